/*
 * Runs external programs with posix_spawn. run_child feeds stdin from the given descriptor or
 * /dev/null, collects stdout and stderr through two pipes until both close, then reaps the child
 * and reports whether it exited with 0. spawn_child starts a program found on PATH with the
 * caller's stdio and returns at once; wait_child_succeeded reaps it later.
 */
#include "lib/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "lib/os_error.h"
#include "lib/unique_fd.h"

extern char** environ;

namespace nemba {
namespace {

// Pointers into argv's own strings, valid only while argv lives, with the null that ends an exec
// argument list.
std::vector<char*> argument_pointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const std::string& a : argv) pointers.push_back(const_cast<char*>(a.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

std::string status_words(int status) {
  if (WIFEXITED(status)) return fmt::format("exit status: {}", WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return fmt::format("signal: {}", WTERMSIG(status));
  return fmt::format("wait status: {}", status);
}

int wait_for(pid_t pid) {
  int status = 0;
  // waitpid is retried when a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Reads both pipes until the child closes them.
void drain(int out_fd, int err_fd, ChildExit& exit) {
  std::array<pollfd, 2> fds{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&exit.out, &exit.err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    // No timeout: poll blocks until a pipe has data or its writer has gone, and any error but
    // EINTR abandons the reading.
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A finished pipe is marked -1 and skipped; after a hang-up the read returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// Both ends of a pipe, closed on every way out.
struct Pipe {
  UniqueFd read_end, write_end;
};

Result<Pipe> make_pipe() {
  int ends[2];
  // O_CLOEXEC keeps the ends out of other spawned programs; the dup2 onto 0, 1 and 2 in the child
  // makes copies without the flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace

Result<ChildExit> run_child(const std::vector<std::string>& argv, int input_fd) {
  auto out_pipe = make_pipe();
  if (!out_pipe) return Error{out_pipe.error()};
  auto err_pipe = make_pipe();
  if (!err_pipe) return Error{err_pipe.error()};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_pipe.value().write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe.value().write_end.get(), STDERR_FILENO);
  auto pointers = argument_pointers(argv);
  pid_t pid = 0;
  // posix_spawn takes argv[0] as a path and does no PATH search, unlike spawn_child.
  int error = ::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only the child keeps the writing ends, so the reads end when it does.
  out_pipe.value().write_end.reset();
  err_pipe.value().write_end.reset();
  if (error != 0) return fail(os_error_text(error));
  ChildExit exit;
  // Reading before waiting keeps a child that fills a pipe from blocking forever.
  drain(out_pipe.value().read_end.get(), err_pipe.value().read_end.get(), exit);
  int status = wait_for(pid);
  // A child killed by a signal counts as failed and is described as "signal: N".
  exit.success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  exit.status = status_words(status);
  return exit;
}

Result<pid_t> spawn_child(const std::vector<std::string>& argv) {
  auto pointers = argument_pointers(argv);
  pid_t pid = 0;
  // The caller must reap the child with wait_child_succeeded.
  int error = ::posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ);
  if (error != 0) return fail(os_error_text(error));
  return pid;
}

bool wait_child_succeeded(pid_t pid) {
  int status = wait_for(pid);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace nemba
