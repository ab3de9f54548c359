#pragma once
// Where the main window goes: the right edge of its screen, 16 logical pixels
// from the edge, 40 from the top, never off the screen's left edge; and where
// the recording indicator goes beside it.
#include <cstdint>
#include <string>
#include <utility>

namespace nemba {

struct MainWindowPlacement {
  std::int32_t screen_width = 0;   // logical
  std::int32_t screen_height = 0;  // logical
  std::int32_t x = 0;              // logical
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t physical_x = 0;
  std::int32_t physical_y = 0;
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  double scale = 1.0;
};

MainWindowPlacement place_main_window(std::uint32_t monitor_width, std::uint32_t monitor_height,
                                      double scale);

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Where the recording indicator goes so that it leaves the main window's
// controls (its title bar and the page's top bar, `controls`) free: where it
// is when the two do not meet; else to the left of the main window when it
// fits there on the screen (whose left edge is `screen_left`), `gap` away;
// else at `free_spot`, the empty middle of the top bar.
std::pair<std::int32_t, std::int32_t> indicator_clear_of(const Rect& indicator, const Rect& controls,
                                                         std::pair<std::int32_t, std::int32_t> free_spot,
                                                         std::int32_t screen_left, std::int32_t gap);

// "[Window] Positioned at (x, 40), size 450×h (screen W×H, scale s)"
std::string window_placement_line(const MainWindowPlacement& placement);

// Truncation toward zero with saturation; not-a-number gives 0.
std::int32_t saturating_i32(double value);
std::uint32_t saturating_u32(double value);

}  // namespace nemba
