/*
 * Checks the context that build_app_context makes from the embedded web build: which shell
 * commands each window may call, the opener's URL scope, the glob matcher, that every embedded
 * file decompresses to its file in the web build, and the main window's identity and icons. One
 * context, built on first use, serves every test.
 */
#include "config/app_context.h"

#include <brotli/decode.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "config/acl.h"

namespace nemba::config {
namespace {

// A function-local static, so the context and its access tables are built once and shared by all
// tests rather than rebuilt per test.
const AppContext& context() {
  static const AppContext built = build_app_context(embedded_assets());
  return built;
}

TEST(AccessTables, GrantsFollowTheWindowLabel) {
  struct Case {
    const char* command;
    const char* label;
    bool local;
    bool allowed;
  };
  // "meeting-toast-" passes because "*" also matches an empty run; "recording-indicator-2" and
  // "Main" fail because a pattern without "*" must equal the label exactly, case included; remote
  // content is refused before the table is looked at; "start_recording" lacks the "plugin:"
  // prefix, so the binary search misses it.
  const Case cases[] = {
      {"plugin:window|set_always_on_top", "meeting-toast-abc_1", true, true},
      {"plugin:window|set_always_on_top", "meeting-toast-", true, true},
      {"plugin:window|set_always_on_top", "settings", true, false},
      {"plugin:window|set_always_on_top", "main", false, false},  // remote content
      {"plugin:window|show", "main", true, true},
      {"plugin:window|show", "recording-indicator", true, true},
      {"plugin:window|show", "recording-indicator-2", true, false},
      {"plugin:window|show", "Main", true, false},
      {"plugin:webview|create_webview_window", "main", true, true},
      {"plugin:event|listen", "main", true, true},
      {"plugin:process|restart", "main", true, true},
      // In the manifests but never granted.
      {"plugin:window|set_title", "main", true, false},
      {"plugin:opener|open_path", "main", true, false},
      {"plugin:window|set_decorations", "main", true, false},
      // Our own commands are not shell commands.
      {"start_recording", "main", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from " + c.label);
    EXPECT_EQ(acl_allows(context(), c.command, c.label, c.local), c.allowed);
  }
  EXPECT_EQ(acl_refusal("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
}

TEST(AccessTables, ResolvedTableHasEveryGrantOnce) {
  const auto& allowed = context().access->allowed_commands;
  // 126 is 60 keys answered by the shell, 5 by the updater and 61 by nothing; because the table is
  // sorted, adjacent_find catches any key granted twice.
  EXPECT_EQ(allowed.size(), 126u);
  EXPECT_TRUE(std::adjacent_find(allowed.begin(), allowed.end()) == allowed.end());
}

TEST(AccessTables, OpenerScope) {
  const AccessTables& tables = *context().access;
  for (const char* url : {"https://example.com/a", "http://x", "mailto:a@b.c", "tel:+1"})
    EXPECT_TRUE(opener_url_allowed(tables, url)) << url;
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "nemba://x", "HTTPS://x"})
    EXPECT_FALSE(opener_url_allowed(tables, url)) << url;
}

TEST(AccessTables, GlobMatching) {
  EXPECT_TRUE(label_matches("a*b*c", "axxbyyc"));
  EXPECT_TRUE(label_matches("*", ""));
  // The star first matches nothing, then "b" after backtracking, yet "-" is left with no pattern
  // to match it.
  EXPECT_FALSE(label_matches("a*b", "ab-"));
  // Once the label is used up, trailing stars are skipped, so "a" matches.
  EXPECT_TRUE(label_matches("a**", "a"));
}

// Repeats while the decoder wants more output room, so an asset larger than one 64 KiB buffer
// comes out whole; any other final result, such as truncated input, fails the expectation below.
std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> compressed) {
  std::vector<std::uint8_t> out;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  const std::uint8_t* next_in = compressed.data();
  std::size_t avail_in = compressed.size();
  BrotliDecoderResult result;
  do {
    std::uint8_t buffer[65536];
    std::uint8_t* next_out = buffer;
    std::size_t avail_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS);
  return out;
}

TEST(EmbeddedContent, ServedBytesEqualTheBuild) {
  namespace fs = std::filesystem;
  std::size_t files = 0;
  // Each regular file must be in the table under "/" plus its relative path with forward slashes,
  // and must decompress to the same bytes; the count check afterwards rules out table entries with
  // no file behind them.
  for (const auto& entry : fs::recursive_directory_iterator(NEMBA_WEB_DIST)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string path = "/" + fs::relative(entry.path(), NEMBA_WEB_DIST).generic_string();
    SCOPED_TRACE(path);
    const EmbeddedAsset* asset = find_asset(context().assets, path);
    ASSERT_NE(asset, nullptr);
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(decompress(asset->brotli), expected);
  }
  EXPECT_EQ(files, context().assets.size());
  ASSERT_NE(find_asset(context().assets, "/index.html"), nullptr);
  EXPECT_EQ(find_asset(context().assets, "/index.html")->mime_type, "text/html");
  EXPECT_EQ(find_asset(context().assets, "/missing.js"), nullptr);
  EXPECT_EQ(find_asset(context().assets, "index.html"), nullptr);  // paths are exact
}

TEST(AppContext, IdentityAndMainWindow) {
  const AppContext& c = context();
  EXPECT_EQ(c.identifier, "com.quietbrookstudio.nemba");
  EXPECT_EQ(c.version, "0.1.8");
  ASSERT_EQ(c.windows.size(), 1u);
  EXPECT_EQ(c.windows[0].label, "main");
  EXPECT_EQ(c.windows[0].width, 450);
  EXPECT_EQ(c.windows[0].height, 800);
  EXPECT_EQ(c.plugins["deep-link"]["desktop"]["schemes"], nlohmann::json::array({"nemba"}));
  // 32 × 32 pixels at 4 bytes each (RGBA) is 4096 bytes.
  EXPECT_EQ(c.window_icon_rgba.size(), 32u * 32u * 4u);
  auto png = tray_icon_png();
  ASSERT_GT(png.size(), 8u);
  // The second byte of the PNG signature is 'P'.
  EXPECT_EQ(png[1], 'P');
}

}  // namespace
}  // namespace nemba::config
