// The input-stream layer's fake: what the audio thread's tests script.
#include <gtest/gtest.h>

#include "platform/fake/fake_capture_control.h"
#include "platform/input_stream/input_stream.h"

namespace {
namespace fake = nemba::fake_capture;
namespace audio = nemba::audio;

// Resets the fake around every test so scripted failures, clocks and open streams never reach the
// next test.
class FakeInput : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { fake::reset(); }
};

// An extra source with no description and 32-bit samples joins the fake server, and the devices
// listed are the built-in microphone first and that source second.
TEST_F(FakeInput, DevicesAreTheNonMonitorSources) {
  auto server = fake::server();
  nemba::platform::SourceInfo nameless;
  nameless.name = "nameless";
  nameless.format = audio::SampleFormat::I32;
  server.sources.push_back(nameless);
  fake::set_server(server);

  auto devices = audio::input_devices();
  ASSERT_TRUE(devices.ok());
  ASSERT_EQ(devices.value().size(), 2u);
  EXPECT_EQ(devices.value()[0].id, "builtin_mic");
  EXPECT_EQ(devices.value()[0].name, "Built-in Microphone");
  // A source without a description yields a device with no name.
  EXPECT_FALSE(devices.value()[1].name);

  auto config = audio::default_input_config(devices.value()[1]);
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config.value().format, audio::SampleFormat::I32);
  // An id the server does not know is reported as gone.
  EXPECT_EQ(audio::default_input_config({"gone", std::nullopt, true}).error(),
            "The input device is no longer available");

  // Scripted list and config failures replace the fake's answers until cleared with an empty set;
  // an unreachable server yields "Connection refused" from the listing and no default device.
  fake::set_input_failures({.list = "list broke", .config = "config broke"});
  EXPECT_EQ(audio::input_devices().error(), "list broke");
  EXPECT_EQ(audio::default_input_config(devices.value()[0]).error(), "config broke");
  fake::set_input_failures({});
  fake::set_unreachable(6);
  EXPECT_EQ(audio::input_devices().error(), "Connection refused");
  EXPECT_FALSE(audio::default_input_device());
}

// A pushed block is delivered, and push returns true, only while the stream plays and the block's
// sample type matches the stream's. Each InputInfo carries the time from the scripted clock.
TEST_F(FakeInput, BlocksReachOnlyAPlayingStreamOfTheirType) {
  auto device = audio::default_input_device();
  ASSERT_TRUE(device);
  std::vector<int16_t> received;
  std::vector<std::string> errors;
  auto stamp = std::chrono::steady_clock::time_point(std::chrono::seconds(42));
  fake::set_clock([stamp] { return stamp; });
  auto stream = audio::build_input_stream_i16(
      *device, {1, 48000},
      [&](const int16_t* samples, std::size_t count, const audio::InputInfo& info) {
        EXPECT_EQ(info.callback, stamp);
        received.insert(received.end(), samples, samples + count);
      },
      [&](const std::string& error) { errors.push_back(error); });
  ASSERT_TRUE(stream.ok());
  ASSERT_EQ(fake::open_streams().size(), 1u);
  EXPECT_EQ(fake::open_streams()[0].device_id, "builtin_mic");
  EXPECT_EQ(fake::open_streams()[0].sample_type, audio::SampleFormat::I16);

  EXPECT_FALSE(fake::push_input_block(std::vector<int16_t>{1, 2}));  // built paused
  ASSERT_TRUE(stream.value().play().ok());
  // A float block does not reach an int16 stream.
  EXPECT_FALSE(fake::push_input_block(std::vector<float>{0.5f}));
  EXPECT_TRUE(fake::push_input_block(std::vector<int16_t>{1, 2}));
  EXPECT_EQ(received, (std::vector<int16_t>{1, 2}));

  // A raised error reaches the error callback, after which the stream takes no more blocks.
  EXPECT_TRUE(fake::raise_stream_error("device went away"));
  EXPECT_EQ(errors, std::vector<std::string>{"device went away"});
  EXPECT_FALSE(fake::push_input_block(std::vector<int16_t>{3}));

  { auto dropped = std::move(stream.value()); }
  EXPECT_TRUE(fake::open_streams().empty());
  EXPECT_FALSE(fake::raise_stream_error("again"));
}

// A scripted build failure returns its text and leaves no stream open; play and pause failures
// come back from those calls on a built stream. An unknown device fails with "No such entity".
TEST_F(FakeInput, ScriptedStreamFailures) {
  auto device = audio::default_input_device();
  ASSERT_TRUE(device);
  auto ignore = [](const float*, std::size_t, const audio::InputInfo&) {};
  fake::set_input_failures({.build = "build broke"});
  // The error callback may be null here.
  EXPECT_EQ(audio::build_input_stream_f32(*device, {1, 48000}, ignore, nullptr).error(), "build broke");
  EXPECT_TRUE(fake::open_streams().empty());

  fake::set_input_failures({.play = "play broke", .pause = "pause broke"});
  auto stream = audio::build_input_stream_f32(*device, {1, 48000}, ignore, nullptr);
  ASSERT_TRUE(stream.ok());
  EXPECT_EQ(stream.value().play().error(), "play broke");
  EXPECT_EQ(stream.value().pause().error(), "pause broke");
  EXPECT_EQ(audio::build_input_stream_f32({"gone", std::nullopt, true}, {1, 48000}, ignore, nullptr).error(),
            "No such entity");
}

}  // namespace
