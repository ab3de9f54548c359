// The updater: versions, manifests, signatures, archives, and the whole road
// from a loopback release server to the executable replaced in a temporary folder.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "lib/base64.h"
#include "lib/command_router.h"
#include "lib/tests/fake_app.h"
#include "lib/tests/test_files.h"
#include "updater/archive.h"
#include "updater/http_fetch.h"
#include "updater/install.h"
#include "updater/manifest.h"
#include "updater/signature.h"
#include "updater/tests/loopback_server.h"
#include "updater/tests/release_fixture.h"
#include "updater/updater.h"
#include "updater/updater_commands.h"
#include "updater/version.h"

namespace nemba::updater {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::bytes_of;
using testing::TarMember;

// Reads the file as raw bytes. A missing file gives an empty string rather than an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes through a temporary stream, so the file is flushed and closed when the statement ends.
void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sorted so that comparisons against an expected list do not depend on directory order. Tests use
// it to show no temporary file is left beside the executable.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each case gives the expected result of compare_versions, which is compared as exactly -1, 0 or
// 1.
TEST(Version, ComparesPartsAsNumbers) {
  struct Case {
    const char *a, *b;
    int expected;
  };
  // Missing trailing parts count as 0; four parts are as good as three.
  const Case cases[] = {
      {"0.1.9", "0.1.8", 1},       {"0.1.8", "0.1.8", 0},   {"0.1.7", "0.1.8", -1},
      {"0.1.10", "0.1.9", 1},      {"1.0", "0.99.99", 1},   {"1.2", "1.2.0", 0},
      {"0.2.0", "0.10.0", -1},     {"1.2", "1.2.1", -1},    {"1.2.1", "1.2", 1},
      {"0.1.8", "0.1.8.1", -1},    {"0.1.8.1", "0.1.8", 1}, {"1.2.3.4", "1.2.3.4", 0},
      {"1.2.3.4", "1.2.3.10", -1}, {"1.2.3.0", "1.2.3", 0}, {"2", "1.9.9.9", 1},
  };
  for (const Case& c : cases) {
    auto a = parse_version(c.a);
    auto b = parse_version(c.b);
    // ASSERT stops at the first case that fails to parse, before its value() is read.
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(compare_versions(a.value(), b.value()), c.expected) << c.a << " against " << c.b;
  }
}

// Covers empty text, empty or dangling parts, a prefix, a letter, a suffix, five parts, a leading
// space and a ten-digit part. Every one must be refused.
TEST(Version, RefusesMalformedText) {
  for (const char* text :
       {"", "1..2", ".1", "1.", "v1.2.3", "1.2.x", "1.2.3-beta", "1.2.3.4.5", " 1.2", "1234567890.0"}) {
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  }
}

// The aarch64 key is requested so the test shows the entry is picked by the argument, not by
// position or by the build's own platform.
TEST(Manifest, ReadsThisPlatformsEntry) {
  auto manifest = parse_manifest(
      R"({"version": "0.1.10", "notes": "Fixes", "pub_date": "2026-12-01T10:00:00Z",
          "platforms": {"linux-x86_64": {"url": "https://x.test/a.tar.gz", "signature": "c2ln"},
                        "linux-aarch64": {"url": "https://x.test/b.tar.gz", "signature": "b3RoZXI="}}})",
      "linux-aarch64");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest.value().version, "0.1.10");
  EXPECT_EQ(manifest.value().url, "https://x.test/b.tar.gz");
  EXPECT_EQ(manifest.value().signature, "b3RoZXI=");
  EXPECT_EQ(manifest.value().notes, "Fixes");
  EXPECT_EQ(manifest.value().date, "2026-12-01T10:00:00Z");

  // A manifest without notes and pub_date still parses and leaves both optionals empty.
  auto bare =
      parse_manifest(R"({"version": "1.0.0", "platforms": {"p": {"url": "u", "signature": "s"}}})", "p");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare.value().notes);
  EXPECT_FALSE(bare.value().date);
}

// Each text must fail, and its message must contain the fragment given. The fragments follow
// parse_manifest's wording; for example, "no \"url\" for p" comes from where = " for p".
TEST(Manifest, RefusesMalformedOnes) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {
           Case{"not json", "not a JSON object"},
           Case{"[1]", "not a JSON object"},
           Case{R"({"platforms": {"p": {"url": "u", "signature": "s"}}})", "no \"version\""},
           Case{R"({"version": "0.1.x", "platforms": {"p": {"url": "u", "signature": "s"}}})",
                "malformed version"},
           Case{R"({"version": 9, "platforms": {"p": {"url": "u", "signature": "s"}}})", "no \"version\""},
           Case{R"({"version": "0.2.0"})", "no \"platforms\""},
           Case{R"({"version": "0.2.0", "platforms": {"q": {"url": "u", "signature": "s"}}})",
                "no build for p"},
           Case{R"({"version": "0.2.0", "platforms": {"p": {"signature": "s"}}})", "no \"url\" for p"},
           Case{R"({"version": "0.2.0", "platforms": {"p": {"url": "u", "signature": ""}}})",
                "no \"signature\""},
       }) {
    auto manifest = parse_manifest(c.text, "p");
    ASSERT_FALSE(manifest) << c.text;
    EXPECT_NE(manifest.error().find(c.message), std::string::npos) << c.text << ": " << manifest.error();
  }
}

TEST(Address, HttpsOnlyExceptLoopback) {
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const Case& c :
       {Case{"https://updates.example.com/latest.json", true},
        Case{"http://127.0.0.1:8080/latest.json", true}, Case{"http://localhost/x", true},
        Case{"http://[::1]:9/x", true}, Case{"http://127.0.0.1.example.com/x", false},
        Case{"http://updates.example.com/latest.json", false}, Case{"ftp://127.0.0.1/x", false},
        Case{"file:///etc/passwd", false}, Case{"not an address", false}}) {
    EXPECT_EQ(!address_refusal(c.url), c.allowed) << c.url;
  }
}

// A signed release as a manifest entry, made with a throw-away key.
struct Release {
  // Each Release gets a fresh throw-away key and an archive holding one executable named nemba.
  testing::TestKey key = testing::make_test_key();
  Bytes archive = testing::tar_gz({{"nemba", '0', bytes_of("#!/bin/sh\necho 0.1.9\n"), ""}});
  // value() is taken directly, because the setting comes from the same fixture and is expected to
  // parse.
  PublicKey public_key() const { return parse_public_key(key.public_key_setting()).value(); }
  // Only version, parsed version, url and signature are set. The url is never fetched, because
  // verify_release is handed the archive bytes directly.
  Manifest manifest(const std::string& version, const std::string& signature) const {
    Manifest m;
    m.version = version;
    m.parsed_version = parse_version(version).value();
    m.url = "http://127.0.0.1/none";
    m.signature = signature;
    return m;
  }
};

// Round trip: the fixture's setting must give back the same key id and key.
TEST(Signature, PublicKeySettingReadsBack) {
  Release r;
  auto key = parse_public_key(r.key.public_key_setting());
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key.value().key_id, r.key.key_id);
  EXPECT_EQ(key.value().key, r.key.public_key);
  EXPECT_FALSE(parse_public_key("not base64!"));
  EXPECT_FALSE(parse_public_key("aGVsbG8="));  // "hello"
}

// Each case runs verify_release with a manifest version alongside the archive. A refusal can then
// come from the key id, either signature, or a signed version that differs from the offered one.
TEST(Signature, ChecksKeyArchiveCommentAndVersion) {
  Release r;
  testing::TestKey other = testing::make_test_key();
  Bytes altered = r.archive;
  // Flipping the low bit of the middle byte changes the archive while leaving its signature as it
  // was.
  altered[altered.size() / 2] ^= 0x01;
  const std::string good = testing::sign(r.key, r.archive, "timestamp:1\tfile:nemba.tar.gz\tversion:0.1.9");

  // The same signature file with its trusted comment changed after signing.
  std::string file_text;
  {
    auto decoded = base64_decode(good).value();
    file_text.assign(decoded.begin(), decoded.end());
    // Both strings are 13 characters long, so the file keeps its layout and only the signed
    // comment text differs.
    file_text.replace(file_text.find("version:0.1.9"), 13, "version:0.2.0");
  }
  const std::string altered_comment = base64_encode(bytes_of(file_text));
  // Another key whose id was forged to match: the signature itself must fail.
  testing::TestKey forged = testing::make_test_key();
  // Same id but a different key: the id check passes, so the Ed25519 check has to refuse it.
  forged.key_id = r.key.key_id;

  struct Case {
    const char* name;
    Bytes archive;
    std::string signature;
    std::string manifest_version;
    const char* error;  // null: accepted
  };
  // In the altered-comment case the manifest offers 0.2.0 to match the changed comment, so only
  // the global signature can refuse it.
  const std::vector<Case> cases = {
      {"good", r.archive, good, "0.1.9", nullptr},
      {"good, unhashed", r.archive, testing::sign(r.key, r.archive, "version:0.1.9", false), "0.1.9",
       nullptr},
      {"wrong key id", r.archive, testing::sign(other, r.archive, "version:0.1.9"), "0.1.9", "another key"},
      {"forged key id", r.archive, testing::sign(forged, r.archive, "version:0.1.9"), "0.1.9",
       "does not match its signature"},
      {"altered archive", altered, good, "0.1.9", "archive does not match"},
      {"altered trusted comment", r.archive, altered_comment, "0.2.0", "trusted comment does not match"},
      {"another version signed", r.archive, testing::sign(r.key, r.archive, "version:0.1.7"), "0.1.9",
       "signed update is version 0.1.7, not the offered 0.1.9"},
      {"no version signed", r.archive, testing::sign(r.key, r.archive, "timestamp:1"), "0.1.9",
       "names no version"},
      {"not a signature", r.archive, base64_encode(bytes_of("hello")), "0.1.9", "not a signature file"},
  };
  for (const Case& c : cases) {
    // On success, verify_release returns the executable's bytes from the archive, which must equal
    // the script the Release packs.
    auto verified =
        verify_release(c.archive, r.manifest(c.manifest_version, c.signature), r.public_key(), "nemba");
    if (c.error == nullptr) {
      ASSERT_TRUE(verified) << c.name << ": " << verified.error();
      EXPECT_EQ(std::string(verified.value().begin(), verified.value().end()), "#!/bin/sh\necho 0.1.9\n");
    } else {
      ASSERT_FALSE(verified) << c.name;
      EXPECT_NE(verified.error().find(c.error), std::string::npos) << c.name << ": " << verified.error();
    }
  }
}

// read_single_member must find exactly one regular file named nemba, either at the top or under
// "./". Any other member, a second copy, a folder, a link, or a path that leaves the folder is
// refused with a message naming the member.
TEST(Archive, HoldsExactlyTheExecutable) {
  const Bytes program = bytes_of("program");
  struct Case {
    const char* name;
    std::vector<TarMember> members;
    const char* error;  // null: accepted
  };
  const std::vector<Case> cases = {
      {"one member", {{"nemba", '0', program, ""}}, nullptr},
      {"dot folder", {{"./nemba", '0', program, ""}}, nullptr},
      {"another member",
       {{"nemba", '0', program, ""}, {"README", '0', program, ""}},
       "another member: README"},
      {"twice", {{"nemba", '0', program, ""}, {"nemba", '0', program, ""}}, "another member: nemba"},
      {"folder", {{"bin/", '5', {}, ""}, {"bin/nemba", '0', program, ""}}, "another member: bin/"},
      {"symbolic link", {{"nemba", '2', {}, "/bin/sh"}}, "a link: nemba"},
      {"hard link", {{"nemba", '1', {}, "/etc/passwd"}}, "a link: nemba"},
      {"parent path", {{"../nemba", '0', program, ""}}, "outside its folder: ../nemba"},
      {"absolute path", {{"/usr/bin/nemba", '0', program, ""}}, "outside its folder: /usr/bin/nemba"},
      {"empty", {}, "holds no nemba"},
  };
  for (const Case& c : cases) {
    auto member = read_single_member(testing::tar_gz(c.members), "nemba");
    if (c.error == nullptr) {
      ASSERT_TRUE(member) << c.name << ": " << member.error();
      EXPECT_EQ(member.value(), program) << c.name;
    } else {
      ASSERT_FALSE(member) << c.name;
      EXPECT_NE(member.error().find(c.error), std::string::npos) << c.name << ": " << member.error();
    }
  }
  // Half of a gzip stream and text that is not gzip at all must both be refused.
  Bytes cut = testing::tar_gz({{"nemba", '0', Bytes(5000, 'x'), ""}});
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(read_single_member(cut, "nemba"));
  EXPECT_FALSE(read_single_member(bytes_of("plain text"), "nemba"));
}

// tar_gz_of_zeros builds archives that are far larger unpacked than packed. Each case sets the
// limit passed to read_single_member and checks both the outcome and how many bytes were inflated
// before the call returned.
TEST(Archive, RefusedAsSoonAsItWouldUnpackPastTheLimit) {
  constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
  struct Case {
    const char* name;
    std::uint64_t size, tail, limit;
    bool accepted;
    // Bytes unpacked before the call returned, at most: what follows the end marker
    // is unpacked a megabyte at a time, so a refusal of it may pass the limit
    // by less than that.
    std::uint64_t inflated;
  };
  // Header, 4096 bytes of member, end marker: 5632 bytes.
  const Case cases[] = {
      {"within the limit", 4096, 0, 5632, true, 5632},
      {"a block over the limit", 4096, 512, 5632, false, 6144},
      {"a member past the limit, refused by its header", 2 * mebibyte, 0, mebibyte, false, 512},
      {"several megabytes within the limit", 3 * mebibyte + 100, 0, 4 * mebibyte, true, 3 * mebibyte + 2048},
      {"zeros after the end marker, within the limit", 1000, mebibyte / 2, mebibyte, true,
       mebibyte / 2 + 2560},
      {"zeros after the end marker, past the limit", 1000, 64 * mebibyte, mebibyte, false, mebibyte + 2048},
      {"a gigabyte member at the program's own limit", max_unpacked_bytes, 0, max_unpacked_bytes, false, 512},
  };
  // For example, "a block over the limit" adds a 512-byte tail to 5632 bytes, so 6144 are unpacked
  // and refused. A 2 MiB member under a 1 MiB limit is refused from its 512-byte header alone.
  for (const Case& c : cases) {
    // read_single_member stores here the number of bytes it unpacked.
    std::uint64_t inflated = 0;
    auto member =
        read_single_member(testing::tar_gz_of_zeros("nemba", c.size, c.tail), "nemba", c.limit, &inflated);
    EXPECT_LE(inflated, c.inflated) << c.name;
    if (c.accepted) {
      ASSERT_TRUE(member) << c.name << ": " << member.error();
      EXPECT_EQ(member.value(), Bytes(c.size, 0)) << c.name;
    } else {
      ASSERT_FALSE(member) << c.name;
      EXPECT_EQ(member.error(), "The update archive is too large") << c.name;
    }
  }
}

// Mode 0750 is set first, so the test can show that install_executable keeps the target's
// permissions.
TEST(Install, ReplacesTheExecutableWhole) {
  nemba::testing::TempFolders folders;
  const fs::path target = folders.temp() / "nemba";
  write_text(target, "old program");
  ::chmod(target.c_str(), 0750);
  ASSERT_TRUE(install_executable(bytes_of("new program"), target));
  EXPECT_EQ(read_text(target), "new program");
  struct stat info {};
  ::stat(target.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0750u);  // permissions kept
  // Only the target remains, so the temporary file beside it was renamed into place rather than
  // left behind.
  EXPECT_EQ(names_in(folders.temp()), std::vector<std::string>{"nemba"});
}

TEST(Install, AFolderThatCannotBeWrittenIsAnError) {
  // /proc refuses new files to everyone, root included.
  auto refused = install_executable(bytes_of("new program"), "/proc/nemba");
  ASSERT_FALSE(refused);
  // The message must name the parent folder, which is taken from the target path.
  EXPECT_NE(refused.error().find("the folder /proc is not writable"), std::string::npos) << refused.error();
}

// The whole road: a release server on loopback, a check, the download with
// its progress, the install into a temporary folder.
struct Road {
  // Members are built in declaration order and destroyed in reverse. The server's thread therefore
  // stops before the temporary folder is removed.
  nemba::testing::TempFolders folders;
  testing::LoopbackServer server;
  testing::TestKey key = testing::make_test_key();
  fs::path executable;
  std::vector<Json> progress;

  Road() {
    executable = folders.temp() / "nemba";
    write_text(executable, "old program");
    ::chmod(executable.c_str(), 0755);
  }

  // The archive goes under a fixed path and the manifest under /latest.json. signed_version goes
  // into the trusted comment, so a test can sign a different version from the one the manifest
  // offers.
  void publish(const std::string& version, const Bytes& archive, const std::string& signed_version) {
    server.put("/nemba.tar.gz", std::string(archive.begin(), archive.end()));
    Json manifest = {{"version", version},
                     {"notes", "Release notes"},
                     {"platforms",
                      {{std::string(platform_key()),
                        {{"url", server.url("/nemba.tar.gz")},
                         {"signature", testing::sign(key, archive, "version:" + signed_version)}}}}}};
    server.put("/latest.json", manifest.dump());
  }
  static Bytes archive_of(std::string_view program) {
    return testing::tar_gz({{"nemba", '0', bytes_of(program), ""}});
  }
  // The current version is fixed at 0.1.8, so a published 0.1.10 is newer and 0.1.8 is not. An
  // empty endpoint means the server's own manifest address.
  UpdaterSettings settings(const std::string& endpoint = "") {
    return {endpoint.empty() ? server.url("/latest.json") : endpoint, key.public_key_setting(), "0.1.8",
            executable};
  }
  Updater updater(const std::string& endpoint = "") { return Updater(settings(endpoint)); }
  // Appends every progress event to `progress`. The lambda captures this Road, so the sink must
  // not be used after the Road is gone.
  ProgressSink sink() {
    return [this](const Json& event) { progress.push_back(event); };
  }
};

TEST(Updater, FindsDownloadsAndInstallsANewerRelease) {
  Road road;
  const std::string program(std::size_t{200} * 1024, 'n');
  road.publish("0.1.10", Road::archive_of(program), "0.1.10");
  Updater updater = road.updater();

  auto found = updater.check();
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found.value());
  // found is a Result holding an optional: the outer level says whether the check worked, the
  // inner one whether a newer release exists.
  const UpdateInfo& info = *found.value();
  EXPECT_EQ(info.version, "0.1.10");
  EXPECT_EQ(info.current_version, "0.1.8");
  EXPECT_EQ(info.notes, "Release notes");

  // Downloaded and verified, but not yet installed.
  ASSERT_TRUE(updater.download(info.rid, road.sink()));
  // download only fetches and verifies; the executable changes only when install runs.
  EXPECT_EQ(read_text(road.executable), "old program");
  ASSERT_TRUE(updater.install(info.rid));
  EXPECT_EQ(read_text(road.executable), program);
  EXPECT_EQ(names_in(road.folders.temp()), std::vector<std::string>{"nemba"});
  EXPECT_EQ(::access(road.executable.c_str(), X_OK), 0);

  // At least Started, one Progress and Finished must arrive. The chunk lengths of all Progress
  // events must add up to the contentLength that Started announced.
  ASSERT_GE(road.progress.size(), 3u);
  EXPECT_EQ(road.progress.front()["event"], "Started");
  EXPECT_EQ(road.progress.back(), Json({{"event", "Finished"}}));
  std::uint64_t archive_size = road.progress.front()["data"]["contentLength"].get<std::uint64_t>();
  std::uint64_t total = 0;
  for (const Json& event : road.progress) {
    if (event["event"] == "Progress") total += event["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(total, archive_size);
}

// With no Content-Length from the server, Started carries a null contentLength, yet the update
// still completes.
TEST(Updater, ADownloadWithoutLengthStartsWithNone) {
  Road road;
  road.publish("0.2.0", Road::archive_of("new program"), "0.2.0");
  road.server.send_length(false);
  Updater updater = road.updater();
  auto found = updater.check();
  ASSERT_TRUE(found && found.value()) << (found ? "" : found.error());
  ASSERT_TRUE(updater.download_and_install(found.value()->rid, road.sink()));
  EXPECT_TRUE(road.progress.front()["data"]["contentLength"].is_null());
  EXPECT_EQ(read_text(road.executable), "new program");
}

// A second check replaces the first's state. The new rid has no download yet, and the old rid no
// longer installs anything.
TEST(Updater, ANewCheckForgetsThePreviousDownload) {
  Road road;
  road.publish("0.1.10", Road::archive_of("program 0.1.10"), "0.1.10");
  Updater updater = road.updater();
  auto first = updater.check();
  ASSERT_TRUE(first && first.value());
  ASSERT_TRUE(updater.download(first.value()->rid, road.sink()));

  road.publish("0.1.11", Road::archive_of("program 0.1.11"), "0.1.11");
  auto second = updater.check();
  ASSERT_TRUE(second && second.value());
  auto early = updater.install(second.value()->rid);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error(), "The update has not been downloaded yet");
  EXPECT_FALSE(updater.install(first.value()->rid));
  EXPECT_EQ(read_text(road.executable), "old program");
  ASSERT_TRUE(updater.download_and_install(second.value()->rid, road.sink()));
  EXPECT_EQ(read_text(road.executable), "program 0.1.11");
}

// A check waits on the release server; the window's calls are answered meanwhile.
TEST(UpdaterCommands, TheCheckLeavesTheMainLoopFree) {
  // The server waits a second before answering. If dispatching the check blocked, the configured
  // call would be answered only after the server had answered.
  Road road;
  road.publish("0.2.0", Road::archive_of("new program"), "0.2.0");
  road.server.answer_after(std::chrono::seconds(1));
  CommandTable table;
  table.add(updater_commands(std::make_shared<Updater>(road.settings())));
  FakeApp app;
  TaskRuntime runtime;
  std::promise<CommandAnswer> checked;
  ASSERT_TRUE(dispatch_command(table,
                               {"plugin:updater|check", Json::object(), "main",
                                [&](CommandAnswer a) { checked.set_value(std::move(a)); }},
                               app, runtime));
  std::optional<CommandAnswer> configured;
  ASSERT_TRUE(dispatch_command(
      table,
      {"plugin:updater|configured", Json::object(), "main", [&](const CommandAnswer& a) { configured = a; }},
      app, runtime));
  ASSERT_TRUE(configured);
  // answers() still at zero means the configured call was answered while the check was still
  // waiting on the server.
  EXPECT_EQ(road.server.answers(), 0u) << "the main loop waited for the release server";
  // Blocks until the check's callback has run, then reads the offered version from its JSON.
  CommandAnswer answer = checked.get_future().get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(std::get<Json>(answer.value())["version"], "0.2.0");
}

// Equal and older versions give an empty optional, not an error.
TEST(Updater, OffersNothingThatIsNotNewer) {
  for (const char* version : {"0.1.8", "0.1.7", "0.0.99"}) {
    Road road;
    road.publish(version, Road::archive_of("older program"), version);
    auto found = road.updater().check();
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(found.value()) << version;
  }
}

// Every case goes through download_and_install, must fail with its message, and must leave the old
// executable as the folder's only file. A later install has nothing verified to use.
TEST(Updater, WritesNothingOnAnyRefusal) {
  struct Case {
    const char* name;
    Bytes archive;
    const char* signed_version;
    const char* error;
    bool altered_in_transit = false;  // the server sends the archive with one bit changed
  };
  testing::TestKey stranger = testing::make_test_key();
  const std::vector<Case> cases = {
      {"an archive altered after signing", Road::archive_of("new program"), "0.2.0",
       "archive does not match its signature", true},
      {"an older signed build offered as newer", Road::archive_of("older program"), "0.1.7",
       "signed update is"},
      {"a link", testing::tar_gz({{"nemba", '2', {}, "/bin/sh"}}), "0.2.0", "a link"},
      {"another member", testing::tar_gz({{"nemba", '0', bytes_of("p"), ""}, {"x", '0', bytes_of("p"), ""}}),
       "0.2.0", "another member"},
      // A megabyte download that would unpack to a gigabyte is refused before it is unpacked.
      {"a gigabyte of zeros", testing::tar_gz_of_zeros("nemba", max_unpacked_bytes), "0.2.0",
       "The update archive is too large"},
  };
  for (const Case& c : cases) {
    Road road;
    road.publish("0.2.0", c.archive, c.signed_version);
    if (c.altered_in_transit) {
      std::string altered(c.archive.begin(), c.archive.end());
      // The manifest's signature was already made over the unaltered archive when this replacement
      // is stored.
      altered[altered.size() / 2] ^= 0x01;
      road.server.put("/nemba.tar.gz", altered);
    }
    Updater updater = road.updater();
    auto found = updater.check();
    ASSERT_TRUE(found && found.value()) << c.name;
    auto installed = updater.download_and_install(found.value()->rid, road.sink());
    ASSERT_FALSE(installed) << c.name;
    EXPECT_NE(installed.error().find(c.error), std::string::npos) << c.name << ": " << installed.error();
    EXPECT_EQ(read_text(road.executable), "old program") << c.name;
    EXPECT_EQ(names_in(road.folders.temp()), std::vector<std::string>{"nemba"}) << c.name;
    EXPECT_FALSE(updater.install(found.value()->rid)) << c.name;  // nothing verified to install
  }

  // A signature from another key, on an otherwise sound release.
  Road road;
  Bytes archive = Road::archive_of("new program");
  road.publish("0.2.0", archive, "0.2.0");
  // The key is swapped after publishing, so the release stays signed by the old key while
  // settings() hands the updater the stranger's public key.
  road.key = stranger;  // the program trusts another key than the one that signed
  Updater updater = road.updater();
  auto found = updater.check();
  ASSERT_TRUE(found && found.value());
  auto installed = updater.download_and_install(found.value()->rid, road.sink());
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("another key"), std::string::npos) << installed.error();
  EXPECT_EQ(read_text(road.executable), "old program");
}

// A 404, a manifest that is not JSON, and plain HTTP to a host other than loopback all make the
// check fail.
TEST(Updater, FailuresOfTheCheckAreErrors) {
  Road road;
  auto missing = road.updater().check();  // nothing published: 404
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();

  road.server.put("/latest.json", "{");
  EXPECT_FALSE(road.updater().check());

  auto plain = road.updater("http://updates.example.com/latest.json").check();
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.error().find("only over HTTPS"), std::string::npos) << plain.error();

  // A redirect may only lead to HTTPS, loopback or not.
  for (const std::string& target :
       {road.server.url("/moved.json"), std::string("http://updates.example.com/x")}) {
    // A redirect is refused even when it points to loopback HTTP, and the error names the
    // redirect's target.
    road.server.redirect("/latest.json", target);
    auto redirected = road.updater().check();
    ASSERT_FALSE(redirected) << target;
    EXPECT_EQ(redirected.error(), "Updates are fetched only over HTTPS: " + target);
  }

  // install refuses a rid that no check has returned.
  EXPECT_FALSE(road.updater().install(1));  // a handle no check gave
}

TEST(Updater, WithoutAnAddressOrKeyNothingIsChecked) {
  Road road;
  road.publish("0.2.0", Road::archive_of("new program"), "0.2.0");
  // The UpdaterSettings fields, in order, are the endpoint, the public-key setting, the current
  // version and the executable's path.
  Updater no_address({"", road.key.public_key_setting(), "0.1.8", road.executable});
  Updater no_key({road.server.url("/latest.json"), "", "0.1.8", road.executable});
  const std::pair<Updater*, std::string> cases[] = {
      {&no_address, "Updates are not configured: this build has no update address"},
      {&no_key, "Updates are not configured: this build has no update signing key"},
  };
  for (const auto& [updater, why] : cases) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(updater->not_configured(), why);
    // Two checks give the same error each time. The captured output shows the reason printed only
    // once.
    for (int i = 0; i < 2; ++i) {
      auto found = updater->check();
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error(), why);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Updater] " + why + "\n");  // once
  }
  // A Road's own settings have both an address and a key, so nothing is reported as missing.
  EXPECT_EQ(road.updater().not_configured(), std::nullopt);
}

}  // namespace
}  // namespace nemba::updater
