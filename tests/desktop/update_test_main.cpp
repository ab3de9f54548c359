// The program as the desktop update test builds it: the same start-up as
// native/app/main.cpp, with the version baked in by this test build
// (NEMBA_TEST_VERSION) and the update address and signing key taken from the
// environment (NEMBA_TEST_UPDATE_ENDPOINT, NEMBA_TEST_UPDATER_PUBKEY). Only
// these test builds read them; the program's own main() never does.
#include <cstdlib>
#include <string>

#include "startup.h"

namespace {
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
}  // namespace

int main(int argc, char** argv) {
  setenv("GDK_BACKEND", "x11", 0);
  nemba::config::ReleaseSettings release{NEMBA_TEST_VERSION, setting("NEMBA_TEST_UPDATE_ENDPOINT"),
                                         setting("NEMBA_TEST_UPDATER_PUBKEY")};
  return nemba::run(argc, argv, release);
}
