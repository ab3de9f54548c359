#include "command_args.h"

#include <gtest/gtest.h>

namespace nemba {
namespace {

TEST(CommandArgs, ErrorsCarryTheShellWording) {
  Json empty = Json::object();
  CommandPayload no_path{empty};
  auto missing = CommandArgs("recording_file_size", no_path).text("path");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "invalid args `path` for command `recording_file_size`: command recording_file_size missing required key "
            "path");

  CommandPayload bytes{RawBytes{{1, 2, 3}}};
  auto raw = CommandArgs("read_recording_file", bytes).text("path");
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.error(),
            "invalid args `path` for command `read_recording_file`: command read_recording_file expected a value for "
            "key path but the IPC call used a bytes payload");
}

TEST(CommandArgs, NumbersMustBeWholeAndInRange) {
  struct Case {
    Json args;
    bool offset_ok, length_ok;
  };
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
  CommandPayload too_long{Json{{"length", 5000000000u}}};
  EXPECT_EQ(CommandArgs("read_recording_file_chunk", too_long).u32("length").error(),
            "invalid args `length` for command `read_recording_file_chunk`: invalid value: integer `5000000000`, "
            "expected u32");
}

TEST(CommandArgs, OptionalBooleanTreatsNullAsAbsent) {
  struct Case {
    Json args;
    bool ok;
    std::optional<bool> value;
  };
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
            "invalid args `captureSystemAudio` for command `start_recording`: invalid type: string \"no\", expected a "
            "boolean");
}

TEST(CommandArgs, ExtraKeysAreIgnored) {
  CommandPayload payload{Json{{"path", "/tmp/a"}, {"other", 1}}};
  auto path = CommandArgs("recording_file_size", payload).text("path");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), "/tmp/a");
}

}  // namespace
}  // namespace nemba
