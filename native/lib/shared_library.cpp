/*
 * Opens the library lazily under a once_flag on the first symbol look-up and keeps either the
 * handle or the loader's error text, so every later look-up answers from that single attempt.
 */
#include "lib/shared_library.h"

#include <dlfcn.h>

#include <fmt/format.h>

namespace nemba {

Result<void*> SharedLibrary::symbol(const char* name) {
  std::call_once(opened_, [this] {
    // Kept open for the life of the process; its symbols stay its own.
    handle_ = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = dlerror();
      open_error_ = fmt::format("cannot open {}: {}", soname_, why != nullptr ? why : "unknown error");
    }
  });
  // A failed open is not retried; every call returns the saved error.
  if (handle_ == nullptr) return fail(open_error_);
  void* found = dlsym(handle_, name);
  if (found == nullptr) return fail(fmt::format("{} has no {}", soname_, name));
  return found;
}

Result<void> all_found(std::initializer_list<Result<void>> look_ups) {
  for (const auto& found : look_ups) {
    // The list is built before the call, so every look-up has already run; only the first failure
    // is reported.
    if (!found) return found;
  }
  return {};
}

}  // namespace nemba
