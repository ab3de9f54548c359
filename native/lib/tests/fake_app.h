#pragma once
// Application handles for tests: FakeApp, whose windows are records and whose
// events are kept; QuietApp, for benchmarks, with no windows and whose events go
// nowhere.
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "lib/app_handle.h"

namespace nemba {

class FakeWindow : public WindowHandle {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  Result<void> show() override {
    return record("show", [&] { visible = true; });
  }
  Result<void> hide() override {
    return record("hide", [&] { visible = false; });
  }
  Result<void> unminimize() override {
    return record("unminimize", [] {});
  }
  Result<void> set_focus() override {
    return record("focus", [] {});
  }
  Result<bool> is_visible() override {
    if (visibility_unreadable) return fail("unreadable");
    return visible;
  }
  Result<void> set_title_bar_overlay() override {
    return record("overlay", [] {});
  }
  Result<std::optional<MonitorInfo>> current_monitor() override {
    if (monitor_query_fails) return fail("no monitor query");
    return monitor;
  }
  Result<void> set_position_physical(std::int32_t x, std::int32_t y) override {
    return record("position", [&] { position = {x, y}; });
  }
  Result<void> set_size_physical(std::uint32_t w, std::uint32_t h) override {
    return record("size", [&] { size = {w, h}; });
  }
  Result<WindowArea> area() override {
    if (operations_fail) return fail("area failed");
    return desktop_area;
  }

  std::vector<std::string> calls;
  bool visible = true;
  bool visibility_unreadable = false;
  bool monitor_query_fails = false;
  bool operations_fail = false;
  std::optional<MonitorInfo> monitor;
  std::pair<std::int32_t, std::int32_t> position{0, 0};
  std::pair<std::uint32_t, std::uint32_t> size{0, 0};
  WindowArea desktop_area;

 private:
  template <class F>
  Result<void> record(const char* name, F&& apply) {
    calls.emplace_back(name);
    if (operations_fail) return fail(std::string(name) + " failed");
    apply();
    return {};
  }
  std::string label_;
};

class FakeApp : public AppHandle {
 public:
  std::shared_ptr<WindowHandle> window(std::string_view label) override {
    auto found = windows.find(std::string(label));
    return found == windows.end() ? nullptr : found->second;
  }
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(event), payload);
  }
  bool listens(std::string_view) override { return listening.load(); }
  Result<std::filesystem::path> app_data_dir() override {
    if (data_dir.empty()) return fail("no home directory");
    return data_dir;
  }
  // Runs the task at once, unless a test blocked the main loop: the task then
  // waits until the loop turns.
  void run_on_main(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex);
      if (main_blocked) {
        main_tasks.push_back(std::move(task));
        return;
      }
    }
    task();
  }
  Result<void> build_tray(TrayMenu menu) override {
    if (!tray_error.empty()) return fail(tray_error);
    tray = std::move(menu);
    return {};
  }
  Result<void> register_deep_link_schemes() override { return fail("not supported"); }
  void exit(int code) override { exit_code = code; }
  void restart() override { restarted = true; }

  void block_main_loop() {
    std::lock_guard lock(mutex);
    main_blocked = true;
  }
  std::size_t waiting_main_tasks() {
    std::lock_guard lock(mutex);
    return main_tasks.size();
  }
  // Runs the tasks that waited, in order, and lets later ones run at once.
  void turn_main_loop() {
    std::vector<std::function<void()>> waiting;
    {
      std::lock_guard lock(mutex);
      main_blocked = false;
      waiting.swap(main_tasks);
    }
    for (auto& task : waiting) task();
  }

  std::shared_ptr<FakeWindow> add_window(const std::string& label) {
    auto w = std::make_shared<FakeWindow>(label);
    windows[label] = w;
    return w;
  }

  std::map<std::string, std::shared_ptr<FakeWindow>> windows;
  std::mutex mutex;
  bool main_blocked = false;
  std::vector<std::function<void()>> main_tasks;
  std::vector<std::pair<std::string, Json>> events;
  std::atomic<bool> listening{true};  // what listens() returns for every event
  std::filesystem::path data_dir;
  std::string tray_error;
  std::optional<TrayMenu> tray;
  std::optional<int> exit_code;
  bool restarted = false;
};

// No windows, tray or data folder; events go nowhere and nothing listens for
// them, as in the program, whose pages listen for no recorder event;
// main-loop tasks run at once.
class QuietApp : public AppHandle {
 public:
  std::shared_ptr<WindowHandle> window(std::string_view) override { return nullptr; }
  void emit(std::string_view, const Json&) override {}
  bool listens(std::string_view) override { return false; }
  Result<std::filesystem::path> app_data_dir() override { return fail("none"); }
  void run_on_main(std::function<void()> task) override { task(); }
  Result<void> build_tray(TrayMenu) override { return fail("none"); }
  Result<void> register_deep_link_schemes() override { return fail("none"); }
  void exit(int) override {}
  void restart() override {}
};

}  // namespace nemba
