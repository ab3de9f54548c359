#include "lib/window_placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace nemba {

namespace {
constexpr std::int32_t kWidth = 450;
constexpr std::int32_t kRightGap = 466;  // width plus 16 to the screen edge
constexpr std::int32_t kTop = 40;
constexpr std::int32_t kMaxHeight = 900;
constexpr std::int32_t kVerticalMargin = 80;
}  // namespace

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
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
}  // namespace

MainWindowPlacement place_main_window(std::uint32_t monitor_width, std::uint32_t monitor_height,
                                      double scale) {
  MainWindowPlacement p;
  p.scale = scale;
  p.screen_width = saturating_i32(static_cast<double>(monitor_width) / scale);
  p.screen_height = saturating_i32(static_cast<double>(monitor_height) / scale);
  p.x = wrapping_sub(p.screen_width, kRightGap);
  p.y = kTop;
  p.width = kWidth;
  p.height = std::min(wrapping_sub(p.screen_height, kVerticalMargin), kMaxHeight);
  p.physical_x = saturating_i32(static_cast<double>(p.x) * scale);
  p.physical_y = saturating_i32(static_cast<double>(kTop) * scale);
  p.physical_width = saturating_u32(static_cast<double>(kWidth) * scale);
  p.physical_height = saturating_u32(static_cast<double>(p.height) * scale);
  return p;
}

std::string window_placement_line(const MainWindowPlacement& p) {
  return fmt::format("[Window] Positioned at ({}, {}), size {}\u00d7{} (screen {}\u00d7{}, scale {})", p.x,
                     p.y, p.width, p.height, p.screen_width, p.screen_height, p.scale);
}

}  // namespace nemba
