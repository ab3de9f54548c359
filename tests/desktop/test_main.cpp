// The program as the desktop tests build it: the start-up of
// native/app/main.cpp with what only tests may set, read from the
// environment, which the program's own main() never reads:
// - NEMBA_SHELL_TEST_SCRIPT: a file whose script every local page runs once
//   it has loaded;
// - in the update test's builds (NEMBA_TEST_VERSION baked in), the update
//   address and signing key: NEMBA_TEST_UPDATE_ENDPOINT,
//   NEMBA_TEST_UPDATER_PUBKEY.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/startup.h"
#include "lib/log.h"

namespace {
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string page_script() {
  const std::string path = setting("NEMBA_SHELL_TEST_SCRIPT");
  if (path.empty()) return {};
  std::ifstream in(path);
  if (!in.is_open()) {
    nemba::log_failure("[test] cannot read NEMBA_SHELL_TEST_SCRIPT {}", path);
    std::exit(2);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

nemba::config::ReleaseSettings release() {
#ifdef NEMBA_TEST_VERSION
  return {NEMBA_TEST_VERSION, setting("NEMBA_TEST_UPDATE_ENDPOINT"), setting("NEMBA_TEST_UPDATER_PUBKEY")};
#else
  return nemba::config::release_settings();
#endif
}
}  // namespace

int main(int argc, char** argv) {
  setenv("GDK_BACKEND", "x11", 0);
  return nemba::run(argc, argv, release(), page_script());
}
