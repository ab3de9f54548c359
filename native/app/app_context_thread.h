#pragma once
#include "config/app_context.h"
#include "lib/result.h"

namespace nemba {

// Builds the application context on a thread of its own with an 8 MiB stack
// and waits for it. Errors: the thread could not be created ("unable to
// create thread with 8MiB stack: …"), or building the context failed.
struct ContextThreadFailure {
  bool thread_not_created = false;
  std::string text;
};

std::variant<config::AppContext, ContextThreadFailure> build_app_context_on_thread(
    const config::ReleaseSettings& release);

}  // namespace nemba
