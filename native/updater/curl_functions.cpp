/*
 * Looks up the libcurl functions the updater uses. The shared library is opened, and every symbol
 * found, on the first call to curl_functions only. The result is kept for the life of the program,
 * so a missing library or symbol stays an error on every later call.
 */
#include "updater/curl_functions.h"

#include "lib/shared_library.h"

namespace nemba::updater {

namespace {
Result<CurlFunctions> find_all() {
  // A function-local static is created on the first call to find_all, which curl_functions makes
  // only once.
  static SharedLibrary library(NEMBA_CURL_SONAME);
  CurlFunctions f;
  // Each find fills one field of `f`. all_found gathers the outcomes, and any failure turns the
  // whole lookup into an error.
  auto found = all_found(
      {library.find("curl_global_init", f.global_init), library.find("curl_easy_init", f.easy_init),
       library.find("curl_easy_cleanup", f.easy_cleanup), library.find("curl_easy_setopt", f.easy_setopt),
       library.find("curl_easy_perform", f.easy_perform), library.find("curl_easy_getinfo", f.easy_getinfo),
       library.find("curl_easy_strerror", f.easy_strerror), library.find("curl_url", f.url),
       library.find("curl_url_cleanup", f.url_cleanup), library.find("curl_url_set", f.url_set),
       library.find("curl_url_get", f.url_get), library.find("curl_free", f.free)});
  if (!found) return fail(found.error());
  return f;
}
}  // namespace

const Result<CurlFunctions>& curl_functions() {
  // The lookup, and its failure if any, happen once; later calls return the same stored result.
  static const Result<CurlFunctions> functions = find_all();
  return functions;
}

}  // namespace nemba::updater
