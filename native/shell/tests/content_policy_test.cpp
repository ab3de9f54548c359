/*
 * Checks the content-policy helpers: which URLs count as local, how request paths map to assets,
 * which backend origins the CSP admits, the CSP text, Brotli decoding, and how the bridge scripts
 * embed their values.
 */
#include <gtest/gtest.h>

#include "shell/bridge_script.h"
#include "shell/brotli_decode.h"
#include "shell/content_policy.h"

namespace nemba::shell {
namespace {

TEST(ContentPolicy, LocalUrlsAreOnlyOurOrigin) {
  EXPECT_TRUE(is_local_url("nemba-app://localhost/index.html"));
  EXPECT_TRUE(is_local_url("nemba-app://localhost/index.html?nemba-window=indicator"));
  EXPECT_TRUE(is_local_url("nemba-app://localhost"));
  // A host that only begins with localhost, or localhost placed as user info before '@', must not
  // count as the app's origin.
  EXPECT_FALSE(is_local_url("nemba-app://localhost.evil.com/index.html"));
  EXPECT_FALSE(is_local_url("nemba-app://localhost@evil/index.html"));
  EXPECT_FALSE(is_local_url("https://localhost/index.html"));
  EXPECT_FALSE(is_local_url(""));
}

// A query or fragment is dropped. Missing routes fall back to /index.html, while a missing asset
// keeps its own path so that it stays a miss.
TEST(ContentPolicy, AssetPathsFallBackToTheIndexForRoutes) {
  struct Case {
    const char* request;
    bool exists;
    const char* asset;
  } cases[] = {
      {"/", false, "/index.html"},
      {"/index.html?nemba-window=indicator", true, "/index.html"},
      {"/assets/index-1.js", true, "/assets/index-1.js"},
      {"/assets/missing.js", false, "/assets/missing.js"},  // a missing file stays missing
      {"/notes/12", false, "/index.html"},
      {"/auth/desktop-callback#token", false, "/index.html"},
      {"/logo.png", true, "/logo.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_path_for(c.request, c.exists), c.asset) << c.request;
}

TEST(ContentPolicy, BackendSourcesComeFromTheSettingOrLoopback) {
  // Without a setting, the wildcard-port loopback sources come first, followed by the given origin
  // in both http and ws form.
  EXPECT_EQ(backend_sources(std::nullopt, "http://127.0.0.1:54321"),
            (std::vector<std::string>{"http://127.0.0.1:*", "ws://127.0.0.1:*", "http://127.0.0.1:54321",
                                      "ws://127.0.0.1:54321"}));
  // Only the setting's origin is kept, with its path dropped, and https is paired with wss.
  EXPECT_EQ(backend_sources(std::string("https://api.example.com/rest/v1"), "https://api.example.com"),
            (std::vector<std::string>{"https://api.example.com", "wss://api.example.com"}));
  // A setting that is not an http(s) address is not trusted as a source.
  EXPECT_EQ(backend_sources(std::string("'unsafe-inline' *"), ""),
            (std::vector<std::string>{"http://127.0.0.1:*", "ws://127.0.0.1:*"}));
  // An address that cannot be parsed, here a host containing a space, gives an empty origin.
  EXPECT_EQ(url_origin("http://a b/"), "");
}

TEST(ContentPolicy, PolicyAllowsScriptsFromSelfOnly) {
  std::string csp = content_security_policy({"http://127.0.0.1:*"});
  EXPECT_NE(csp.find("script-src 'self';"), std::string::npos);
  // The given sources follow 'self' in connect-src, in the order they were passed.
  EXPECT_NE(csp.find("connect-src 'self' http://127.0.0.1:*;"), std::string::npos);
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
}

TEST(BrotliDecode, DecodesAndRejectsBrokenStreams) {
  // "hello" compressed with quality 11.
  const std::uint8_t hello[] = {0x0f, 0x02, 0x80, 0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x03};
  auto decoded = brotli_decompress(hello);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded.value(), "hello");
  // The first four bytes of a valid stream are not enough to decode it, so truncation must fail.
  EXPECT_FALSE(brotli_decompress(std::span(hello, 4)).ok());
  const std::uint8_t junk[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(brotli_decompress(junk).ok());
}

TEST(BridgeScript, LabelAndPayloadAreEncodedNotPasted) {
  std::string script = bridge_script("main\"</script>", false);
  // The label appears as a quoted string literal with its quote escaped.
  EXPECT_NE(script.find(R"(const label = "main\"</script>";)"), std::string::npos);
  EXPECT_NE(script.find("const seeThrough = false;"), std::string::npos);
  EXPECT_NE(bridge_script("recording-indicator", true).find("const seeThrough = true;"), std::string::npos);
  EXPECT_NE(script.find("nemba-app://localhost/__ipc/"), std::string::npos);
  // The payload is inserted as a JSON value, so "null" becomes null and not a string.
  EXPECT_EQ(
      dispatch_script("nemba:tray:settings", "null"),
      R"(window.__NEMBA_IPC__ && window.__NEMBA_IPC__.dispatch({"event":"nemba:tray:settings","payload":null});)");
}

}  // namespace
}  // namespace nemba::shell
