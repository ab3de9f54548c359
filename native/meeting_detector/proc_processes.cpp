#include "meeting_detector/proc_processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "lib/path_text.h"
#include "lib/unique_fd.h"

namespace nemba::meeting_detector {
namespace {

constexpr std::size_t kKeptNameBytes = 15;
// A command line's first word longer than this is cut here; a name is never
// that long (NAME_MAX is 255).
constexpr std::size_t kArgv0Limit = 4096;

// Up to `limit` bytes of a small /proc file; none when it cannot be opened.
std::optional<std::string> read_head(const std::filesystem::path& path, std::size_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text(limit, '\0');
  std::size_t have = 0;
  while (have < limit) {
    ssize_t got = ::read(fd.get(), text.data() + have, limit - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  text.resize(have);
  return text;
}

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string full_process_name(std::string_view comm, std::string_view argv0) {
  std::string_view name = comm;
  if (comm.size() == kKeptNameBytes) {
    std::string_view last = argv0.substr(argv0.rfind('/') + 1);  // all of it when there is no '/'
    if (last.size() > comm.size() && last.substr(0, comm.size()) == comm) name = last;
  }
  return lossy_utf8(name);
}

std::vector<std::string> read_process_names(const std::filesystem::path& proc) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(proc, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    const std::string pid = entry.path().filename().string();
    if (!all_digits(pid)) continue;
    std::optional<std::string> comm = read_head(entry.path() / "comm", 64);
    if (!comm) continue;  // ended meanwhile
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    std::string argv0;
    if (comm->size() == kKeptNameBytes) {
      argv0 = read_head(entry.path() / "cmdline", kArgv0Limit).value_or("");
      argv0.resize(std::min(argv0.find('\0'), argv0.size()));
    }
    names.push_back(full_process_name(*comm, argv0));
  }
  return names;
}

}  // namespace nemba::meeting_detector
