// The selection rules and mappings of the capture module, as tables.
#include <gtest/gtest.h>

#include "platform/source_table.h"

namespace {
using nemba::platform::ServerState;
using nemba::platform::SourceInfo;

// Sets only the fields the rules read; rate, channels and format keep their defaults.
SourceInfo source(std::string name, bool monitor, std::string form_factor, std::string bus) {
  SourceInfo info;
  info.name = std::move(name);
  info.monitor = monitor;
  info.form_factor = std::move(form_factor);
  info.bus = std::move(bus);
  return info;
}

struct BuiltinCase {
  const char* what;
  std::vector<SourceInfo> sources;
  // what labels each failure message.
  const char* expected;  // nullptr: none
};

// The rows pin down the order of the rule. The form factor "internal" wins over any bus match,
// even when a pci source comes first. Monitors never count, even when marked internal. The pci or
// platform bus is the fallback, and usb alone gives none.
TEST(CaptureRules, BuiltInMicrophoneSelection) {
  const BuiltinCase cases[] = {
      {"internal wins over an earlier pci source",
       {source("usb_cam", false, "webcam", "usb"), source("hda", false, "", "pci"),
        source("laptop_mic", false, "internal", "usb")},
       "laptop_mic"},
      {"a monitor marked internal is skipped",
       {source("speakers.monitor", true, "internal", "pci"), source("mic", false, "internal", "pci")},
       "mic"},
      {"no internal: first on the pci bus",
       {source("usb_headset", false, "headset", "usb"), source("hda", false, "", "pci"),
        source("soc", false, "", "platform")},
       "hda"},
      {"no internal: platform bus counts too",
       {source("usb_headset", false, "headset", "usb"), source("soc", false, "", "platform")},
       "soc"},
      {"only monitors: none",
       {source("a.monitor", true, "internal", "pci"), source("b.monitor", true, "", "platform")},
       nullptr},
      {"only usb: none", {source("usb_headset", false, "headset", "usb")}, nullptr},
      {"no sources: none", {}, nullptr},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh state, so default_source and default_sink stay empty.
    ServerState server;
    server.sources = c.sources;
    const SourceInfo* found = nemba::platform::find_builtin_source(server);
    if (c.expected == nullptr) {
      EXPECT_EQ(found, nullptr) << c.what;
    } else {
      // ASSERT ends the test before found is dereferenced when an expected source is missing.
      ASSERT_NE(found, nullptr) << c.what;
      EXPECT_EQ(found->name, c.expected) << c.what;
    }
  }
}

TEST(CaptureRules, DefaultInputIsNeverAMonitor) {
  ServerState server;
  // One source list with four defaults: the input itself, a monitor, an empty name, and a name
  // absent from the list. Only the first yields a source.
  server.sources = {source("speakers.monitor", true, "", ""), source("usb_mic", false, "", "usb")};
  const std::pair<std::string, const char*> cases[] = {
      {"usb_mic", "usb_mic"}, {"speakers.monitor", nullptr}, {"", nullptr}, {"gone", nullptr}};
  for (const auto& [default_source, expected] : cases) {
    server.default_source = default_source;
    const SourceInfo* found = nemba::platform::default_input_source(server);
    if (expected == nullptr) {
      EXPECT_EQ(found, nullptr) << default_source;
    } else {
      ASSERT_NE(found, nullptr) << default_source;
      EXPECT_EQ(found->name, expected);
    }
  }
}

TEST(CaptureRules, MicrophonePermissionFromTheConnection) {
  // 0 connected, 1 access refused, 6 connection refused, 24 time-out, 3 authentication key.
  const std::pair<int, int> cases[] = {{0, 3}, {1, 2}, {6, 0}, {24, 0}, {3, 0}};
  // Only 0 maps to authorised and only access refused to denied; every other error maps to 0,
  // including 3, which equals the authorised status.
  for (auto [error, status] : cases) {
    EXPECT_EQ(nemba::platform::mic_permission_from_connect_error(error), status) << error;
  }
}

TEST(CaptureRules, SampleFormatNames) {
  using nemba::audio::SampleFormat;
  const std::pair<SampleFormat, const char*> cases[] = {
      {SampleFormat::I8, "I8"},   {SampleFormat::I16, "I16"}, {SampleFormat::I32, "I32"},
      {SampleFormat::I64, "I64"}, {SampleFormat::U8, "U8"},   {SampleFormat::U16, "U16"},
      {SampleFormat::U32, "U32"}, {SampleFormat::U64, "U64"}, {SampleFormat::F32, "F32"},
      {SampleFormat::F64, "F64"}};
  // Every format listed maps to the text of its own enumerator name.
  for (auto [format, name] : cases) EXPECT_STREQ(nemba::audio::sample_format_name(format), name);
}

}  // namespace
