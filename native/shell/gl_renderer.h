#pragma once
// The name of the OpenGL ES renderer Mesa or a GPU's driver gives this
// process without a window, as WebKit's web process finds it.
#include <optional>
#include <string>

namespace nemba::shell {

std::optional<std::string> gl_renderer_name();

}  // namespace nemba::shell
