#pragma once
// How WebKit is to draw, from what the machine offers. Pure; the shell reads
// the machine once, before the first web view, and gives each the choice.
#include <optional>
#include <string>

namespace nemba::shell {

enum class RenderingMode { as_webkit_chooses, without_compositing };

struct RenderingFacts {
  bool has_render_node = false;                  // a /dev/dri/renderD* device
  std::optional<std::string> gl_renderer;        // unknown where it could not be asked
  std::optional<std::string> user_cpu_painting;  // WEBKIT_SKIA_ENABLE_CPU_RENDERING
  std::optional<std::string> user_compositing;   // WEBKIT_DISABLE_COMPOSITING_MODE
};

struct RenderingChoice {
  RenderingMode mode = RenderingMode::as_webkit_chooses;
  std::string reason;
};

RenderingChoice choose_rendering(const RenderingFacts& facts);

}  // namespace nemba::shell
