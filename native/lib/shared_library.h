#pragma once
// A system library opened the first time its code is needed instead of when
// the program starts: the start then reads neither it nor the libraries it
// brings, and a library that cannot be opened fails only the work that needs
// it. Safe from any thread.
#include <initializer_list>
#include <mutex>
#include <string>

#include "lib/result.h"

namespace nemba {

class SharedLibrary {
 public:
  // soname: the name the dynamic loader knows the library by ("libcurl.so.4").
  explicit SharedLibrary(std::string soname) : soname_(std::move(soname)) {}
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Fills the function pointer with the named function of the library (or of
  // a library it needs), opening the library first.
  template <class F>
  Result<void> find(const char* name, F*& function) {
    auto found = symbol(name);
    if (!found) return fail(found.error());
    function = reinterpret_cast<F*>(found.value());
    return {};
  }

 private:
  Result<void*> symbol(const char* name);

  std::string soname_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  std::string open_error_;
};

// Success when every look-up succeeded; else the first failure.
Result<void> all_found(std::initializer_list<Result<void>> look_ups);

}  // namespace nemba
