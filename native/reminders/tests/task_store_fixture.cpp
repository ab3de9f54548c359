/*
 * Builds a throwaway desktop session for task store tests. It makes a temporary folder tree and
 * points the process's home, XDG and bus variables into it, then starts a dbus-daemon on a socket
 * there and, on request, Evolution Data Server's registry and calendar factory. The constructor
 * returns once the bus socket accepts connections and the shared session connection is held.
 * start_store returns once a TaskStore can open the default list. Each child's output goes to a
 * log file whose tail is put into failure messages; the destructor stops the factory, registry and
 * bus in that order, then removes the folder.
 */
#include "reminders/tests/task_store_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "reminders/task_store.h"

// Children get the environment as it stands after the setenv calls, so they inherit the private
// bus and folders.
extern char** environ;

namespace nemba::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kLibexec = "/usr/libexec";

// Keeps only the last 2000 characters so a failure message carries the end of a log without
// growing without bound.
std::string read_tail(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// Readiness means a connection is accepted, not merely that the socket path exists.
bool socket_answers(const fs::path& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// False once the child has ended; its PID is then forgotten (it may be reused).
bool running(pid_t& pid) {
  // WNOHANG answers 0 while the child lives; its PID (now reaped) or -1 both mean it is gone.
  if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) return true;
  pid = -1;
  return false;
}

}  // namespace

TaskStoreFixture::TaskStoreFixture() {
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the XXXXXX in place, hence the
  // pattern's own buffer.
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      (base != nullptr && *base != 0 ? std::string(base) : std::string("/tmp")) + "/nemba-task-store-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  for (const char* folder : {"home", "config", "data", "cache", "runtime"})
    fs::create_directories(root_ / folder);
  // The runtime folder is made owner-only, as the XDG base directory rules require of a runtime
  // folder.
  fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);

  // A session bus that starts nothing by itself: no service folders.
  const fs::path socket = root_ / "bus";
  std::ofstream(root_ / "bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
      << socket.string()
      << "</listen>\n  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
         "  </policy>\n</busconfig>\n";

  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
  ::setenv("HOME", (root_ / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  // Settings stay in memory: the private bus has no settings service.
  ::setenv("GSETTINGS_BACKEND", "memory", 1);

  bus_ = start({"dbus-daemon", "--nofork", "--config-file=" + (root_ / "bus.conf").string()}, "bus.log");
  // Polls every 20 ms for up to 10 s and gives up early once the daemon has exited. The failure
  // path then collects the log tail, stops the bus and removes the folder before throwing.
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    if (socket_answers(socket)) {
      // The shared session connection ends the process when its bus closes;
      // this bus closes before the process ends.
      session_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
      if (!session_) break;
      g_dbus_connection_set_exit_on_close(session_.get(), FALSE);
      return;
    }
    if (!running(bus_)) break;
    std::this_thread::sleep_for(20ms);
  }
  std::string log = read_tail(root_ / "bus.log");
  stop(bus_);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
  throw std::runtime_error("the session bus did not start: " + log);
}

TaskStoreFixture::~TaskStoreFixture() {
  stop(factory_);
  stop(registry_);
  stop(bus_);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void TaskStoreFixture::start_store() {
  registry_ = start({std::string(kLibexec) + "/evolution-source-registry"}, "registry.log");
  // One process for every backend, kept running between clients, so that stopping it stops them all.
  factory_ = start(
      {std::string(kLibexec) + "/evolution-calendar-factory", "--keep-running", "--backend-per-process=0"},
      "factory.log");
  // One probe is reused for every try, since the store wants one TaskStore per process. Each try
  // waits at most 5 s and the whole wait at most 30 s; an exited registry or factory ends the wait
  // at once.
  std::string last_error;
  TaskStore probe;
  for (auto until = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < until;) {
    if (!running(registry_) || !running(factory_)) break;
    auto list = probe.open_default_task_list(5s);
    if (list) return;
    last_error = list.error();
    std::this_thread::sleep_for(100ms);
  }
  throw std::runtime_error("the task store did not come up: " + last_error +
                           "\nregistry: " + read_tail(root_ / "registry.log") +
                           "\nfactory: " + read_tail(root_ / "factory.log"));
}

void TaskStoreFixture::freeze_store() {
  // A process never started (PID -1) is skipped; stopped processes keep their bus names but answer
  // nothing.
  for (pid_t pid : {registry_, factory_}) {
    if (pid > 0) ::kill(pid, SIGSTOP);
  }
}

// Builds a null-terminated argv pointing into the caller's strings, which outlive the spawn. stdin
// reads /dev/null, and stdout and stderr both append to the log under root_. posix_spawnp searches
// PATH, so a bare dbus-daemon is found while the store's programs get full paths.
pid_t TaskStoreFixture::start(const std::vector<std::string>& argv, const std::string& log_name) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  const std::string log = (root_ / log_name).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Runs after the open above, so stderr lands in the same log file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  int error = ::posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number rather than setting errno.
  if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  return pid;
}

// SIGTERM, then SIGKILL after 5 s; a frozen process is woken to hear the first.
void TaskStoreFixture::stop(pid_t& pid) {
  // Zero or negative means never started or already reaped, so stopping twice does nothing.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::kill(pid, SIGCONT);
  for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
    if (!running(pid)) return;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The blocking waitpid above has reaped the child, so its PID is forgotten only once it is gone.
  pid = -1;
}

}  // namespace nemba::testing
