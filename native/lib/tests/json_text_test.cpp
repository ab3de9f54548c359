// Argument texts: the keys an object gives twice are noted, with where they stand.
#include "lib/json_text.h"

#include <gtest/gtest.h>

#include "lib/command_args.h"

namespace nemba {
namespace {

// Turns each noted pointer into its JSON Pointer text, so cases compare as plain strings in the
// order noted; a key such as "a/b" then "~" reads "/a~1b/~0".
std::vector<std::string> texts(const RepeatedKeys& pointers) {
  std::vector<std::string> out;
  for (const Json::json_pointer& pointer : pointers) out.push_back(pointer.to_string());
  return out;
}

TEST(JsonText, NotesEachKeyGivenTwiceInOneObject) {
  struct Case {
    const char* text;
    std::vector<std::string> repeated;
    const char* kept;  // the value as parsed
  };
  // A key given three times is noted twice, once for each repeat after the first, and the last
  // value is kept. The same key in separate objects is no repeat. A later "o" replaces the whole
  // earlier object.
  const Case cases[] = {
      {R"({"title":"a","notes":"b"})", {}, R"({"title":"a","notes":"b"})"},
      {R"({"reminder":{"title":"a","title":"b"}})", {"/reminder/title"}, R"({"reminder":{"title":"b"}})"},
      {R"({"a":1,"a":2,"a":3})", {"/a", "/a"}, R"({"a":3})"},
      {R"({"a":{"k":1},"b":{"k":2},"k":3})", {}, R"({"a":{"k":1},"b":{"k":2},"k":3})"},
      {R"([{"x":1},{"y":1,"y":2}])", {"/1/y"}, R"([{"x":1},{"y":2}])"},
      {R"({"list":[1,[2,{"k":0,"k":1}]],"after":{"z":0,"z":0}})",
       {"/list/1/1/k", "/after/z"},
       R"({"list":[1,[2,{"k":1}]],"after":{"z":0}})"},
      {R"({"a/b":{"~":1,"~":2}})", {"/a~1b/~0"}, R"({"a/b":{"~":2}})"},
      {R"({"o":{"o":{"o":1}},"o":2})", {"/o"}, R"({"o":2})"},
      {"7", {}, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_json_text(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(texts(parsed->repeated_keys), c.repeated);
    EXPECT_EQ(parsed->value.dump(), c.kept);
  }
  // Empty, unclosed, trailing-comma and non-JSON texts give no result at all rather than a partial
  // one.
  for (const char* text : {"", "{", R"({"a":1,})", "not json"}) EXPECT_FALSE(parse_json_text(text)) << text;
}

TEST(JsonText, RepeatsBelowAPrefixAndInsideAnArgument) {
  auto parsed = parse_json_text(
      R"({"cmd":"x","args":{"reminder":{"title":"a","title":"b","x":{"notes":1,"notes":2}},
          "other":{"title":1,"title":2},"args":{"k":1,"k":2}},"cmd":"y"})");
  ASSERT_TRUE(parsed);
  // Only repeats under /args are kept, made relative to it: "/args/reminder/title" becomes
  // "/reminder/title", the root "cmd" repeat is dropped, and "/args/args/k" becomes "/args/k".
  RepeatedKeys in_args = repeated_below(parsed->repeated_keys, Json::json_pointer("/args"));
  EXPECT_EQ(texts(in_args),
            (std::vector<std::string>{"/reminder/title", "/reminder/x/notes", "/other/title", "/args/k"}));

  CommandPayload payload{parsed->value["args"]};
  CommandArgs args("add_task_to_reminders", payload, in_args);
  // repeated_in lists only keys repeated directly inside the named argument, so "x", whose "notes"
  // lies at "/reminder/x/notes", reports nothing.
  EXPECT_EQ(args.repeated_in("reminder"), std::vector<std::string>{"title"});
  EXPECT_EQ(args.repeated_in("other"), std::vector<std::string>{"title"});
  EXPECT_EQ(args.repeated_in("args"), std::vector<std::string>{"k"});
  EXPECT_TRUE(args.repeated_in("x").empty());
  // Built without a repeat list, CommandArgs reports no repeats.
  EXPECT_TRUE(CommandArgs("add_task_to_reminders", payload).repeated_in("reminder").empty());
}

}  // namespace
}  // namespace nemba
