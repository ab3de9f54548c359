/*
 * Checks the CommandArgs readers against JSON payloads: the exact error wording for missing keys,
 * bytes payloads and wrong types; the range rules of u64, u32 and i32; null read as absent by the
 * optional readers; and extra keys being ignored.
 */
#include "lib/command_args.h"

#include <gtest/gtest.h>

namespace nemba {
namespace {

TEST(CommandArgs, ErrorsCarryTheShellWording) {
  Json empty = Json::object();
  CommandPayload no_path{empty};
  // An empty object has no path, so text() fails, naming the command and the key both in the
  // prefix and in the inner message.
  auto missing = CommandArgs("recording_file_size", no_path).text("path");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "invalid args `path` for command `recording_file_size`: command recording_file_size missing "
            "required key "
            "path");

  // A raw-bytes payload has no keys, so asking for any value fails with wording that names the
  // bytes payload.
  CommandPayload bytes{RawBytes{{1, 2, 3}}};
  auto raw = CommandArgs("read_recording_file", bytes).text("path");
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.error(),
            "invalid args `path` for command `read_recording_file`: command read_recording_file expected a "
            "value for "
            "key path but the IPC call used a bytes payload");
}

TEST(CommandArgs, NumbersMustBeWholeAndInRange) {
  struct Case {
    Json args;
    bool offset_ok, length_ok;
  };
  // Both bounds are tried: u64 takes 18446744073709551615, and u32 takes 4294967295 but refuses
  // 5000000000; negatives, fractions like 1.5 and numeric strings like "10" fail for both.
  const Case cases[] = {
      {{{"offset", 0}, {"length", 4294967295u}}, true, true},
      {{{"offset", 18446744073709551615u}, {"length", 5000000000u}}, true, false},
      {{{"offset", -1}, {"length", -1}}, false, false},
      {{{"offset", 1.5}, {"length", "10"}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    CommandPayload payload{c.args};
    CommandArgs args("read_recording_file_chunk", payload);
    EXPECT_EQ(args.u64("offset").ok(), c.offset_ok);
    EXPECT_EQ(args.u32("length").ok(), c.length_ok);
  }
  // The u32 range failure quotes the integer and the expected type.
  CommandPayload too_long{Json{{"length", 5000000000u}}};
  EXPECT_EQ(
      CommandArgs("read_recording_file_chunk", too_long).u32("length").error(),
      "invalid args `length` for command `read_recording_file_chunk`: invalid value: integer `5000000000`, "
      "expected u32");
}

TEST(CommandArgs, OptionalBooleanTreatsNullAsAbsent) {
  struct Case {
    Json args;
    bool ok;
    std::optional<bool> value;
  };
  // A missing key and a null both succeed as nullopt; a string is a type error, not an absent
  // value.
  const Case cases[] = {
      {Json::object(), true, std::nullopt},
      {{{"captureSystemAudio", nullptr}}, true, std::nullopt},
      {{{"captureSystemAudio", false}}, true, false},
      {{{"captureSystemAudio", "no"}}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    CommandPayload payload{c.args};
    auto got = CommandArgs("start_recording", payload).optional_boolean("captureSystemAudio");
    ASSERT_EQ(got.ok(), c.ok);
    if (got.ok()) {
      EXPECT_EQ(got.value(), c.value);
    }
  }
  CommandPayload wrong{Json{{"captureSystemAudio", "no"}}};
  EXPECT_EQ(CommandArgs("start_recording", wrong).optional_boolean("captureSystemAudio").error(),
            "invalid args `captureSystemAudio` for command `start_recording`: invalid type: string \"no\", "
            "expected a "
            "boolean");
}

// The readings the shell's own commands use.
TEST(CommandArgs, OptionalTextIntegerAndAnyValue) {
  // One payload serves every reader, so each key meets several types: integer 7 fails text,
  // 4294967296 overflows i32, and 12.5 fails i32 but reads as a number.
  CommandPayload payload{Json{{"label", "main"},
                              {"bad", 7},
                              {"code", -3},
                              {"huge", 4294967296u},
                              {"x", 12.5},
                              {"payload", {{"a", 1}}},
                              {"none", nullptr}}};
  CommandArgs args("show", payload);
  EXPECT_EQ(args.optional_text("label").value(), "main");
  EXPECT_EQ(args.optional_text("missing").value(), std::nullopt);
  EXPECT_EQ(args.optional_text("none").value(), std::nullopt);
  EXPECT_EQ(args.optional_text("bad").error(),
            "invalid args `bad` for command `show`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(args.optional_i32("code").value(), -3);
  EXPECT_EQ(args.optional_i32("missing").value(), std::nullopt);
  EXPECT_EQ(args.optional_i32("huge").error(),
            "invalid args `huge` for command `show`: invalid value: integer `4294967296`, expected i32");
  EXPECT_FALSE(args.optional_i32("x").ok());
  // number() accepts integers too, widening -3 to -3.0, but refuses strings.
  EXPECT_EQ(args.number("x").value(), 12.5);
  EXPECT_EQ(args.number("code").value(), -3.0);
  EXPECT_EQ(args.number("label").error(),
            "invalid args `label` for command `show`: invalid type: string \"main\", expected f64");
  EXPECT_EQ(args.optional_value("payload").value(), (Json{{"a", 1}}));
  // A missing key read by optional_value gives JSON null rather than an error.
  EXPECT_EQ(args.optional_value("missing").value(), nullptr);
}

TEST(CommandArgs, ExtraKeysAreIgnored) {
  // The extra key "other" does not affect reading "path".
  CommandPayload payload{Json{{"path", "/tmp/a"}, {"other", 1}}};
  auto path = CommandArgs("recording_file_size", payload).text("path");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), "/tmp/a");
}

}  // namespace
}  // namespace nemba
