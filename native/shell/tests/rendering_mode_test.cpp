/*
 * Checks that choose_rendering turns compositing off only where the facts point to software
 * rendering and nothing overrides it, and that every choice carries a non-empty reason.
 */
#include <gtest/gtest.h>

#include "shell/rendering_mode.h"

namespace nemba::shell {
namespace {

TEST(RenderingMode, NoCompositingWhereNoGpuRendersUnlessTheUserChose) {
  using enum RenderingMode;
  std::optional<std::string> none;
  std::string llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
  struct Case {
    RenderingFacts facts;
    RenderingMode expected;
  };
  // A set third or fourth fact gives as_webkit_chooses even where the first two would turn
  // compositing off. A hardware driver name, or no name with the first fact true, also leaves the
  // choice to WebKit.
  Case cases[] = {
      {{false, none, none, none}, without_compositing},
      {{true, llvmpipe, none, none}, without_compositing},
      {{true, "softpipe", none, none}, without_compositing},
      {{true, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", none, none}, as_webkit_chooses},
      {{true, none, none, none}, as_webkit_chooses},
      {{false, none, "0", none}, as_webkit_chooses},
      {{true, llvmpipe, "0", none}, as_webkit_chooses},
      {{false, none, none, "1"}, as_webkit_chooses},
  };
  for (const auto& c : cases) {
    auto choice = choose_rendering(c.facts);
    EXPECT_EQ(choice.mode, c.expected) << choice.reason;
    EXPECT_FALSE(choice.reason.empty());
  }
}

}  // namespace
}  // namespace nemba::shell
