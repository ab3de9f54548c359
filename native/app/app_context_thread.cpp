/*
 * Builds the application context on a dedicated thread with an 8 MiB stack and returns it, or a
 * failure that tells apart a thread that never started from a build that threw. The caller blocks
 * in join, so the Job on its stack is the only shared state.
 */
#include "app/app_context_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>

#include <fmt/format.h>

#include "lib/os_error.h"

namespace nemba {

namespace {
constexpr std::size_t kStackBytes = std::size_t{8} * 1024 * 1024;

struct Job {
  const config::ReleaseSettings& release;
  std::optional<config::AppContext> context;
  std::string error;
};

// An exception escaping a thread's start routine would terminate the process, so every exception
// is caught and its message kept.
void* build(void* raw) {
  auto* job = static_cast<Job*>(raw);
  try {
    job->context = config::build_app_context(config::embedded_assets(), job->release);
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown failure";
  }
  return nullptr;
}
}  // namespace

std::variant<config::AppContext, ContextThreadFailure> build_app_context_on_thread(
    const config::ReleaseSettings& release) {
  Job job{release, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, build, &job);
  pthread_attr_destroy(&attributes);
  // The first field is true here and false below.
  if (rc != 0) {
    return ContextThreadFailure{
        true, fmt::format("unable to create thread with 8MiB stack: {}", os_error_text(rc))};
  }
  pthread_setname_np(thread, "nemba-context");
  pthread_join(thread, nullptr);
  if (!job.context) {
    return ContextThreadFailure{false,
                                fmt::format("failed to create the application context: {}", job.error)};
  }
  return std::move(*job.context);
}

}  // namespace nemba
