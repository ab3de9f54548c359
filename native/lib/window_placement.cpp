/*
 * Computes the main window's logical and physical placement from a monitor's pixel size and scale,
 * picks where the recording indicator may sit without covering the window's controls, and formats
 * a log line. Doubles become 32-bit integers through saturating conversions, so a zero or huge
 * scale gives limit values instead of an out-of-range cast.
 */
#include "lib/window_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace nemba {

namespace {
constexpr std::int32_t window_width = 450;
// 450 for the window plus 16 to the screen edge.
constexpr std::int32_t right_gap = 466;  // width plus 16 to the screen edge
constexpr std::int32_t window_top = 40;
constexpr std::int32_t max_height = 900;
constexpr std::int32_t vertical_margin = 80;
}  // namespace

// Range checks come before the cast, so it only sees values that fit; -2.7 truncates to -2.
std::int32_t saturating_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(value));
}

std::uint32_t saturating_u32(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(std::trunc(value));
}

namespace {
// Whole-number arithmetic that stays in 32 bits the way the placement rules demand.
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
  // Subtracting through uint32_t wraps instead of overflowing a signed value; for a screen 450
  // wide, 450 - 466 gives -16, which the caller raises to 0.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
}  // namespace

MainWindowPlacement place_main_window(std::uint32_t monitor_width, std::uint32_t monitor_height,
                                      double scale) {
  MainWindowPlacement p;
  p.scale = scale;
  // A 2880-pixel width at scale 2 gives 1440 logical pixels; scale 0 divides to infinity, which
  // saturates to the int32 maximum.
  p.screen_width = saturating_i32(static_cast<double>(monitor_width) / scale);
  p.screen_height = saturating_i32(static_cast<double>(monitor_height) / scale);
  // A screen narrower than the window and its gap keeps the window's left
  // edge (and its menu button) on the screen, and one narrower than the
  // window itself gives it the screen's width.
  p.x = std::max(wrapping_sub(p.screen_width, right_gap), 0);
  p.y = window_top;
  p.width = std::min(window_width, p.screen_width);
  // A logical height of 60 gives 60 - 80 = -20, kept as is here; saturating_u32 then turns its
  // physical height into 0.
  p.height = std::min(wrapping_sub(p.screen_height, vertical_margin), max_height);
  p.physical_x = saturating_i32(static_cast<double>(p.x) * scale);
  // At scale 1.5 the 40-pixel top becomes 60 physical pixels.
  p.physical_y = saturating_i32(static_cast<double>(window_top) * scale);
  p.physical_width = saturating_u32(static_cast<double>(p.width) * scale);
  p.physical_height = saturating_u32(static_cast<double>(p.height) * scale);
  return p;
}

namespace {
bool meet(const Rect& a, const Rect& b) {
  // Ends are summed in 64 bits, so x plus width cannot overflow int32.
  auto end = [](std::int32_t start, std::int32_t length) { return std::int64_t(start) + length; };
  // Strict comparisons mean touching edges do not meet: an indicator at 774, 200 wide, ends at
  // 974, where the controls begin.
  return a.x < end(b.x, b.width) && b.x < end(a.x, a.width) && a.y < end(b.y, b.height) &&
         b.y < end(a.y, a.height);
}
}  // namespace

std::pair<std::int32_t, std::int32_t> indicator_clear_of(const Rect& indicator, const Rect& controls,
                                                         std::pair<std::int32_t, std::int32_t> free_spot,
                                                         std::int32_t screen_left, std::int32_t gap) {
  if (!meet(indicator, controls)) return {indicator.x, indicator.y};
  // On the 1440-wide screen, 974 - 8 - 200 = 766 fits; with the controls at 0 it would be -208, so
  // the free spot is used.
  std::int64_t left = std::int64_t(controls.x) - gap - indicator.width;
  if (left >= screen_left) return {std::int32_t(left), indicator.y};
  return free_spot;
}

std::string window_placement_line(const MainWindowPlacement& p) {
  // fmt prints the scale in its shortest form, so 2.0 reads "2" and 1.5 reads "1.5".
  return fmt::format("[Window] Positioned at ({}, {}), size {}\u00d7{} (screen {}\u00d7{}, scale {})", p.x,
                     p.y, p.width, p.height, p.screen_width, p.screen_height, p.scale);
}

}  // namespace nemba
