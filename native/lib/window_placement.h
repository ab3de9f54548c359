#pragma once
// Where the main window goes: the right edge of its screen, 16 logical pixels
// from the edge, 40 from the top.
#include <cstdint>
#include <string>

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

// "[Window] Positioned at (x, 40), size 450×h (screen W×H, scale s)"
std::string window_placement_line(const MainWindowPlacement& placement);

// Truncation toward zero with saturation; not-a-number gives 0.
std::int32_t saturating_i32(double value);
std::uint32_t saturating_u32(double value);

}  // namespace nemba
