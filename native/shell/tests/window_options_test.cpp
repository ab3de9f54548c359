/*
 * Checks the pure window-option helpers: resolving page addresses against the embedded content
 * origin, reading a page's create options with their defaults and refusals, and building options
 * from the configured main window. It also covers converting Logical and Physical values and
 * describing and finding monitors. Each case compares a helper's result with literal expected
 * values.
 */
#include <gtest/gtest.h>

#include "config/app_context.h"
#include "shell/window_options.h"

namespace nemba::shell {
namespace {

// Relative paths, paths with a leading slash, and a query holding another address all resolve
// under the content origin. Addresses with a scheme, protocol-relative ones and file addresses are
// refused.
TEST(WindowOptions, PagesMustBeOurOwnContent) {
  struct Case {
    const char* url;
    const char* page;  // empty: refused
  } cases[] = {
      {"", "nemba-app://localhost/index.html"},
      {"index.html?nemba-window=indicator", "nemba-app://localhost/index.html?nemba-window=indicator"},
      {"/index.html?next=https://x", "nemba-app://localhost/index.html?next=https://x"},
      {"nemba-app://localhost/index.html", "nemba-app://localhost/index.html"},
      {"https://example.com", ""},
      {"javascript:alert(1)", ""},
      {"//example.com/x", ""},
      {"file:///etc/passwd", ""},
  };
  for (const auto& c : cases) {
    auto page = page_url(c.url);
    if (*c.page == '\0') {
      EXPECT_FALSE(page.ok()) << c.url;
    } else {
      ASSERT_TRUE(page.ok()) << c.url << ": " << page.error();
      EXPECT_EQ(page.value(), c.page);
    }
  }
}

TEST(WindowOptions, CreateOptionsAreReadWithDefaults) {
  // Every option is given a non-default value except shadow, whose null must leave its default of
  // true.
  auto options = parse_window_options({{"label", "recording-indicator"},
                                       {"url", "index.html?nemba-window=indicator"},
                                       {"width", 240},
                                       {"height", 56},
                                       {"x", 10},
                                       {"y", 20},
                                       {"transparent", true},
                                       {"decorations", false},
                                       {"alwaysOnTop", true},
                                       {"skipTaskbar", true},
                                       {"focus", false},
                                       {"visibleOnAllWorkspaces", true},
                                       {"shadow", nullptr}});
  ASSERT_TRUE(options.ok()) << options.error();
  const WindowOptions& o = options.value();
  EXPECT_EQ(o.label, "recording-indicator");
  EXPECT_EQ(o.width, 240);
  EXPECT_EQ(o.height, 56);
  EXPECT_EQ(o.x, 10);
  EXPECT_EQ(o.y, 20);
  EXPECT_TRUE(o.transparent && !o.decorations && o.always_on_top && o.skip_taskbar && !o.focus &&
              o.all_workspaces);
  EXPECT_TRUE(o.shadow && o.visible && o.resizable);

  // With only a label, the width falls back to 800 and the position stays unset.
  auto plain = parse_window_options({{"label", "meeting-toast-7"}});
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value().width, 800);
  EXPECT_FALSE(plain.value().x.has_value());
}

TEST(WindowOptions, BadOptionsAreRefused) {
  // Refused in turn: a non-object, a missing label, a label with a space, a width given as a
  // string, a flag given as a number, a zero width and a foreign page address.
  for (const Json& bad :
       {Json(nullptr), Json{{"url", "index.html"}}, Json{{"label", "has space"}},
        Json{{"label", "a"}, {"width", "9"}}, Json{{"label", "a"}, {"focus", 1}},
        Json{{"label", "a"}, {"width", 0}}, Json{{"label", "a"}, {"url", "https://example.com"}}}) {
    EXPECT_FALSE(parse_window_options(bad).ok()) << bad.dump();
  }
}

TEST(WindowOptions, ConfiguredMainWindow) {
  config::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "nemba";
  main.width = 450;
  main.height = 800;
  main.min_width = 320;
  main.min_height = 400;
  // The relative configured address becomes the absolute content address; visible and focus come
  // from WindowConfig's own defaults.
  WindowOptions o = options_from_config(main);
  EXPECT_EQ(o.url, "nemba-app://localhost/index.html");
  EXPECT_EQ(o.min_width, 320);
  EXPECT_TRUE(o.visible && o.focus);
}

TEST(WindowOptions, SizesAndPositionsInEitherUnit) {
  auto logical = logical_value({{"type", "Logical"}, {"width", 450}, {"height", 820}}, "width", "height", 2);
  ASSERT_TRUE(logical.ok());
  EXPECT_EQ(logical.value().first, 450);
  // Physical values are divided by the scale: 1948 / 2 = 974 and 80 / 2 = 40, while Logical values
  // pass unchanged.
  auto physical = logical_value({{"type", "Physical"}, {"x", 1948}, {"y", 80}}, "x", "y", 2);
  ASSERT_TRUE(physical.ok());
  EXPECT_EQ(physical.value().first, 974);
  EXPECT_EQ(physical.value().second, 40);
  // An unknown type and a missing second key are both refused.
  EXPECT_FALSE(logical_value({{"type", "Inches"}, {"x", 1}, {"y", 1}}, "x", "y", 1).ok());
  EXPECT_FALSE(logical_value({{"type", "Logical"}, {"x", 1}}, "x", "y", 1).ok());
}

TEST(WindowOptions, MonitorsAsThePageSeesThem) {
  // The fields are, in order, name, x, y, width, height and scale factor.
  MonitorInfo left{"A", 0, 0, 2880, 1800, 2};
  MonitorInfo right{"", 2880, 0, 1920, 1080, 1};
  EXPECT_EQ(
      monitor_json(left),
      Json::parse(
          R"({"name":"A","position":{"x":0,"y":0},"size":{"width":2880,"height":1800},"scaleFactor":2.0})"));
  EXPECT_TRUE(monitor_json(right)["name"].is_null());
  // The point (3000, 10) lies in the right monitor, which spans x 2880 to 4800. At y 1500 the
  // point is below that monitor's 1080 height, and x -1 is left of every monitor, so both lookups
  // find nothing.
  EXPECT_EQ(monitor_at({left, right}, 3000, 10)->x, 2880);
  EXPECT_FALSE(monitor_at({left, right}, 3000, 1500).has_value());
  EXPECT_FALSE(monitor_at({left, right}, -1, 0).has_value());
}

}  // namespace
}  // namespace nemba::shell
