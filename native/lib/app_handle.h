#pragma once
// What the program needs of its desktop shell, without naming GTK. The GTK
// shell implements it for the real program; the command driver and the tests
// implement it without windows.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

#include "lib/result.h"
#include "lib/window_placement.h"

namespace nemba {

struct MonitorInfo {
  std::string name;
  std::int32_t x = 0;  // physical pixels, desktop coordinates
  std::int32_t y = 0;
  std::uint32_t width = 0;  // physical pixels
  std::uint32_t height = 0;
  double scale_factor = 1.0;
};

// Where a window is on the desktop, in physical pixels: its frame (the
// system's title bar included) and the top of its page.
struct WindowArea {
  Rect frame;
  std::int32_t content_y = 0;
};

class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual std::string label() const = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> set_focus() = 0;
  virtual Result<bool> is_visible() = 0;
  // The page extends under a transparent title bar where the platform allows it.
  virtual Result<void> set_title_bar_overlay() = 0;
  // Empty when the window is on no monitor.
  virtual Result<std::optional<MonitorInfo>> current_monitor() = 0;
  virtual Result<void> set_position_physical(std::int32_t x, std::int32_t y) = 0;
  virtual Result<void> set_size_physical(std::uint32_t width, std::uint32_t height) = 0;
  virtual Result<WindowArea> area() = 0;
};

struct TrayMenuItem {
  std::string id;  // empty for a separator
  std::string label;
};

struct TrayMenu {
  std::string id;
  std::vector<std::uint8_t> symbolic_svg;  // the icon the panel tints to its own colours
  // Full colour, for panels that cannot tint: scalable, and a PNG the shell decodes and scales.
  std::vector<std::uint8_t> colour_svg;
  std::vector<std::uint8_t> png;
  bool menu_on_left_click = false;
  std::vector<TrayMenuItem> items;
  std::function<void(const std::string& item_id)> on_menu_event;  // main thread
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Null when no window carries the label.
  virtual std::shared_ptr<WindowHandle> window(std::string_view label) = 0;
  // Delivers an event to every window that listens for it and to native
  // listeners. Safe from any thread.
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // Whether anything would receive the event now, so that a sender may skip
  // building a payload nobody takes. Safe from any thread and never waits;
  // true when it cannot tell.
  virtual bool listens(std::string_view /*event*/) { return true; }
  virtual Result<std::filesystem::path> app_data_dir() = 0;
  // Runs a task on the main loop. Safe from any thread.
  virtual void run_on_main(std::function<void()> task) = 0;
  virtual Result<void> build_tray(TrayMenu menu) = 0;
  // Makes the program the handler of its URL schemes for this user. The
  // desktop files it writes and the tools it runs need not hold up the
  // start: the work may go on after the call has answered.
  virtual Result<void> register_deep_link_schemes() = 0;
  // Ends the event loop; the process exits with the code.
  virtual void exit(int code) = 0;
  // Ends the event loop and starts the program again after clean-up.
  virtual void restart() = 0;
};

}  // namespace nemba
