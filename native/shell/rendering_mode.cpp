#include "shell/rendering_mode.h"

#include <array>
#include <string_view>

namespace nemba::shell {

namespace {

bool software(const std::string& renderer) {
  constexpr std::array<std::string_view, 3> names = {"llvmpipe", "softpipe", "Software Rasterizer"};
  for (auto name : names) {
    if (renderer.find(name) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Without a GPU, Mesa's llvmpipe does WebKit's GL work, and each composited
// frame costs in proportion to the window's area, whatever changed in it.
// Painting on the CPU into the window, without compositing, costs a fraction
// of that (also of Skia's CPU painting with the layers still composited in GL).
RenderingChoice choose_rendering(const RenderingFacts& facts) {
  if (facts.user_cpu_painting) {
    return {RenderingMode::as_webkit_chooses,
            "WEBKIT_SKIA_ENABLE_CPU_RENDERING=" + *facts.user_cpu_painting + " is set"};
  }
  if (facts.user_compositing) {
    return {RenderingMode::as_webkit_chooses,
            "WEBKIT_DISABLE_COMPOSITING_MODE=" + *facts.user_compositing + " is set"};
  }
  if (!facts.has_render_node) return {RenderingMode::without_compositing, "no GPU render node in /dev/dri"};
  if (!facts.gl_renderer)
    return {RenderingMode::as_webkit_chooses, "a GPU render node, its renderer unknown"};
  if (software(*facts.gl_renderer)) {
    return {RenderingMode::without_compositing, "the GL renderer is " + *facts.gl_renderer};
  }
  return {RenderingMode::as_webkit_chooses, "the GL renderer is " + *facts.gl_renderer};
}

}  // namespace nemba::shell
