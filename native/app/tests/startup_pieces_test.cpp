/*
 * Tests the main window's close, reopen and show handlers, the recording indicator's placement,
 * the tray menu and the setup hook, each against a FakeApp whose windows record every operation
 * called on them in `calls`. Each test builds its own FakeApp and AppState, and case tables run
 * several inputs through one handler. The setup-hook tests capture stdout and stderr and compare
 * the output by whole lines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/main_window.h"
#include "app/setup_hook.h"
#include "app/tray.h"
#include "config/app_context.h"
#include "lib/tests/fake_app.h"
#include "recording/recording_manager.h"

namespace nemba {
namespace {

using Calls = std::vector<std::string>;

// Closing "main" is taken over (true) and only hides the window while the quit flag is clear; once
// quit is set the request passes on untouched, with no call on the window, so the program can
// really close.
TEST(MainWindow, CloseHidesUntilQuitting) {
  FakeApp app;
  AppState state;
  auto main = app.add_window("main");
  EXPECT_TRUE(handle_main_close_request(app, state, "main"));
  EXPECT_FALSE(main->visible);
  // Other windows close normally.
  EXPECT_FALSE(handle_main_close_request(app, state, "recording-indicator"));
  EXPECT_FALSE(handle_main_close_request(app, state, "meeting-toast-1"));
  state.quit.value = true;
  main->calls.clear();
  EXPECT_FALSE(handle_main_close_request(app, state, "main"));
  EXPECT_EQ(main->calls, Calls{});
}

// Only a window known to be hidden is brought back with show, unminimize and focus; a failed
// visibility query counts as visible, so nothing is called.
TEST(MainWindow, ReopenShowsOnlyAHiddenWindow) {
  struct Case {
    bool visible, unreadable;
    Calls calls;
  };
  const Case cases[] = {
      {false, false, {"show", "unminimize", "focus"}},
      {true, false, {}},
      {false, true, {}},  // unreadable counts as visible
  };
  for (const Case& c : cases) {
    FakeApp app;
    auto main = app.add_window("main");
    main->visible = c.visible;
    main->visibility_unreadable = c.unreadable;
    handle_reopen(app);
    EXPECT_EQ(main->calls, c.calls);
  }
  // window("main") gives null here, and handle_reopen must simply return.
  FakeApp no_window;
  handle_reopen(no_window);  // nothing to do, nothing breaks
}

// operations_fail makes every window call fail; the expected list shows show_main goes on to
// unminimize and focus after show fails instead of stopping at the first error.
TEST(MainWindow, ShowMainRunsEveryStepDespiteFailures) {
  FakeApp app;
  auto main = app.add_window("main");
  main->operations_fail = true;
  show_main(app);
  EXPECT_EQ(main->calls, (Calls{"show", "unminimize", "focus"}));
}

TEST(MainWindow, IndicatorMovesOffTheShownMainWindowsControls) {
  for (bool main_shown : {true, false}) {
    FakeApp app;
    auto main = app.add_window("main");
    main->visible = main_shown;
    // The main frame spans x 1948 to 2848, and the indicator (x 2432 to 2832, y 112) sits inside
    // its top bar.
    main->monitor = MonitorInfo{"", 0, 0, 2880, 1800, 2.0};
    main->desktop_area = {{1948, 80, 900, 1640}, 80};  // the top bar: y 80 to 184
    auto indicator = app.add_window("recording-indicator");
    indicator->desktop_area = {{2432, 112, 400, 88}, 112};
    keep_indicator_clear(app, *indicator);
    if (main_shown) {
      // 1532 + 400 puts the indicator's right edge at 1932, 16 physical pixels left of main's
      // frame at 1948; y stays at 112.
      EXPECT_EQ(indicator->position, (std::pair<std::int32_t, std::int32_t>{1532, 112}));
    } else {
      // With main hidden the indicator is not touched at all.
      EXPECT_EQ(indicator->calls, Calls{});
    }
  }
}

TEST(Tray, MenuItemsAndTheirActions) {
  FakeApp app;
  AppState state;
  auto main = app.add_window("main");
  ASSERT_TRUE(build_tray(app, state).ok());
  ASSERT_TRUE(app.tray);
  EXPECT_EQ(app.tray->id, "nemba-tray");
  // The panel's symbolic icon, and the full-colour images where a panel cannot tint it.
  EXPECT_TRUE(std::ranges::equal(app.tray->symbolic_svg, config::tray_icon_symbolic_svg()));
  EXPECT_TRUE(std::ranges::equal(app.tray->colour_svg, config::tray_icon_colour_svg()));
  EXPECT_TRUE(std::ranges::equal(app.tray->png, config::tray_icon_png()));
  EXPECT_TRUE(app.tray->menu_on_left_click);
  std::vector<std::string> labels;
  for (const auto& item : app.tray->items) labels.push_back(item.label);
  EXPECT_EQ(labels, (Calls{"Open Nemba", "Start Quick Note", "Settings\u2026", "", "Quit Nemba"}));

  struct Case {
    const char* id;
    Calls window_calls;
    std::vector<std::string> events;
  };
  // Ids match exactly: a wrong case, a trailing space or an unknown id does nothing, and the
  // quick-note and settings items show main before emitting with a null payload.
  const Case cases[] = {
      {"tray_open", {"show", "unminimize", "focus"}, {}},
      {"tray_quick", {"show", "unminimize", "focus"}, {"nemba:tray:quick-note"}},
      {"tray_settings", {"show", "unminimize", "focus"}, {"nemba:tray:settings"}},
      {"Tray_quit", {}, {}},
      {"tray_quit ", {}, {}},
      {"other", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    main->calls.clear();
    app.events.clear();
    app.tray->on_menu_event(c.id);
    EXPECT_EQ(main->calls, c.window_calls);
    std::vector<std::string> names;
    for (const auto& [name, payload] : app.events) {
      names.push_back(name);
      EXPECT_TRUE(payload.is_null());
    }
    EXPECT_EQ(names, c.events);
    EXPECT_FALSE(app.exit_code);
    EXPECT_FALSE(state.quit.value);
  }
  // Quit runs last because it sets state.quit and gives the FakeApp exit code 0, which the loop
  // above checks stay unset.
  app.tray->on_menu_event("tray_quit");
  EXPECT_TRUE(state.quit.value);
  EXPECT_EQ(app.exit_code, 0);
}

// With no main window show_main finds nothing, yet the quick-note event still goes out.
TEST(Tray, QuickNoteWithoutMainStillEmits) {
  FakeApp app;
  AppState state;
  handle_tray_menu_event(app, state, "tray_quick");
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "nemba:tray:quick-note");
}

// The state the setup hook gets: a recorder on the scripted platform.
void give_recorder(AppState& state) {
  auto recorder = RecordingManager::create();
  // A fatal assertion in a void helper only returns from the helper; the calling test carries on.
  ASSERT_TRUE(recorder.ok());
  state.recorder = recorder.value();
}

// Output lines in sorted order: the detector's thread writes beside the hook.
Calls sorted_lines(const std::string& text) {
  Calls lines;
  std::istringstream in(text);
  // getline drops each newline, so a final newline adds no empty entry.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Matched as one whole line of stdout.
const std::string detector_started = "[MeetingDetector] starting (poll 5s, mic probe initial = Some(false))";

// A tray that cannot be built does not fail setup_hook: the error goes to stderr while placement
// and the detector still run.
TEST(SetupHook, TrayFailureIsLoggedPlacementRunsAndTheDetectorStarts) {
  FakeApp app;
  AppState state;
  give_recorder(state);
  auto main = app.add_window("main");
  // At scale 2 the 2880×1800 monitor is 1440×900 logical; the logged logical (974, 40) and 450×820
  // are physical (1948, 80) and 900×1640, the values checked at the end.
  main->monitor = MonitorInfo{"X", 0, 0, 2880, 1800, 2.0};
  app.tray_error = "no tray host";
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(setup_hook(app, state).ok());
  EXPECT_TRUE(state.meeting_detector.joinable());
  state.meeting_detector = {};  // its start line is out once it has stopped
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[Tray] Failed to build tray icon: no tray host\n");
  EXPECT_EQ(sorted_lines(out),
            (Calls{detector_started,
                   "[Window] Positioned at (974, 40), size 450\u00d7820 (screen 1440\u00d7900, scale 2)"}));
  EXPECT_EQ(main->position, (std::pair<std::int32_t, std::int32_t>{1948, 80}));
  EXPECT_EQ(main->size, (std::pair<std::uint32_t, std::uint32_t>{900, 1640}));
}

// Both a window on no monitor and a failing monitor query skip placement: no position line, and
// the title-bar overlay is the only window call.
TEST(SetupHook, NoMonitorMeansNoPlacement) {
  for (bool query_fails : {false, true}) {
    FakeApp app;
    AppState state;
    give_recorder(state);
    auto main = app.add_window("main");
    main->monitor_query_fails = query_fails;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(setup_hook(app, state).ok());
    state.meeting_detector = {};
    EXPECT_EQ(sorted_lines(testing::internal::GetCapturedStdout()), Calls{detector_started});
    EXPECT_EQ(main->calls, Calls{"overlay"});
  }
}

}  // namespace
}  // namespace nemba
