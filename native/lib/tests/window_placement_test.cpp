#include "lib/window_placement.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace nemba {
namespace {

struct Screen {
  std::uint32_t width, height;
  double scale;
  MainWindowPlacement expected;  // logical and physical figures
  const char* line;
};

TEST(WindowPlacement, RightEdgeOfEachScreen) {
  const Screen screens[] = {
      {2880,
       1800,
       2.0,
       {1440, 900, 974, 40, 450, 820, 1948, 80, 900, 1640, 2.0},
       "[Window] Positioned at (974, 40), size 450\u00d7820 (screen 1440\u00d7900, scale 2)"},
      {2560,
       1440,
       1.0,
       {2560, 1440, 2094, 40, 450, 900, 2094, 40, 450, 900, 1.0},
       "[Window] Positioned at (2094, 40), size 450\u00d7900 (screen 2560\u00d71440, scale 1)"},
      {2880,
       1620,
       1.5,
       {1920, 1080, 1454, 40, 450, 900, 2181, 60, 675, 1350, 1.5},
       "[Window] Positioned at (1454, 40), size 450\u00d7900 (screen 1920\u00d71080, scale 1.5)"},
      // A screen narrower than the window and its gap: the left edge stays on it.
      {450,
       800,
       1.0,
       {450, 800, 0, 40, 450, 720, 0, 40, 450, 720, 1.0},
       "[Window] Positioned at (0, 40), size 450\u00d7720 (screen 450\u00d7800, scale 1)"},
      // Shorter than the margins: negative height, sent as 0; narrower than the window: its width.
      {800,
       120,
       2.0,
       {400, 60, 0, 40, 400, -20, 0, 80, 800, 0, 2.0},
       "[Window] Positioned at (0, 40), size 400\u00d7-20 (screen 400\u00d760, scale 2)"},
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.line);
    MainWindowPlacement p = place_main_window(s.width, s.height, s.scale);
    EXPECT_EQ(p.screen_width, s.expected.screen_width);
    EXPECT_EQ(p.screen_height, s.expected.screen_height);
    EXPECT_EQ(p.x, s.expected.x);
    EXPECT_EQ(p.y, s.expected.y);
    EXPECT_EQ(p.width, s.expected.width);
    EXPECT_EQ(p.height, s.expected.height);
    EXPECT_EQ(p.physical_x, s.expected.physical_x);
    EXPECT_EQ(p.physical_y, s.expected.physical_y);
    EXPECT_EQ(p.physical_width, s.expected.physical_width);
    EXPECT_EQ(p.physical_height, s.expected.physical_height);
    EXPECT_EQ(window_placement_line(p), s.line);
  }
}

TEST(WindowPlacement, IndicatorKeepsClearOfTheMainWindowsControls) {
  // The main window's controls on a 1440 and on a 450 wide screen, and where the indicator goes.
  const Rect wide{974, 40, 450, 72}, narrow{0, 40, 450, 72};
  struct Case {
    Rect indicator, controls;
    std::pair<std::int32_t, std::int32_t> expected;
  };
  const Case cases[] = {
      {{1216, 56, 200, 44}, wide, {766, 56}},     // its default place: to the left of the main window
      {{1216, 112, 200, 44}, wide, {1216, 112}},  // just below the controls: they do not meet
      {{774, 56, 200, 44}, wide, {774, 56}},      // beside them already
      {{775, 56, 200, 44}, wide, {766, 56}},      // one pixel over
      {{226, 56, 200, 44}, narrow, {52, 64}},     // no room on the left: the top bar's empty middle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.indicator.x << "," << c.indicator.y);
    EXPECT_EQ(indicator_clear_of(c.indicator, c.controls, {52, 64}, 0, 8), c.expected);
  }
}

TEST(WindowPlacement, SaturatingConversions) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(saturating_i32(nan), 0);
  EXPECT_EQ(saturating_i32(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_i32(-1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_i32(-2.7), -2);
  EXPECT_EQ(saturating_u32(-5.0), 0u);
  EXPECT_EQ(saturating_u32(1e12), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(saturating_u32(nan), 0u);
  // A zero scale makes the logical size infinite; it saturates rather than failing.
  MainWindowPlacement p = place_main_window(1000, 1000, 0.0);
  EXPECT_EQ(p.screen_width, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace nemba
