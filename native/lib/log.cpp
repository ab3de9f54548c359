/*
 * Writes whole lines to standard output or standard error. One mutex serialises the writes, so
 * lines from different threads never interleave. An atomic flag moves progress lines to standard
 * error.
 */
#include "lib/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace nemba {
namespace {
std::atomic<bool> progress_to_stderr{false};
std::mutex write_mutex;

void write_line(std::FILE* stream, std::string_view line) {
  std::lock_guard lock(write_mutex);
  std::fwrite(line.data(), 1, line.size(), stream);
  // Adds a newline only when the line lacks one, then flushes so each line appears at once.
  if (line.empty() || line.back() != '\n') std::fputc('\n', stream);
  std::fflush(stream);
}
}  // namespace

void log_progress_line(std::string_view line) {
  write_line(progress_to_stderr.load() ? stderr : stdout, line);
}

void log_failure_line(std::string_view line) { write_line(stderr, line); }

void send_progress_to_stderr(bool on) { progress_to_stderr.store(on); }

}  // namespace nemba
