#include <cstdlib>

#include "app/startup.h"

int main(int argc, char** argv) {
  // Window placement needs X11; Wayland ignores positions.
  setenv("GDK_BACKEND", "x11", 0);
  return nemba::run(argc, argv, nemba::config::release_settings());
}
