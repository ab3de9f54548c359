#pragma once
// The updater: looks for a newer release, downloads and verifies it, and
// installs it over the executable the program was started from. One updater
// lives for the whole process; its operations may run on any worker thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "lib/json.h"
#include "lib/result.h"
#include "updater/manifest.h"
#include "updater/signature.h"

namespace nemba::updater {

struct UpdaterSettings {
  std::string endpoint;              // the release manifest's address; empty: updates are off
  std::string public_key;            // Base64 of the public-key file; empty: updates are off
  std::string current_version;       // the running version
  std::filesystem::path executable;  // saved at start-up; the install replaces it
  std::string platform{platform_key()};
};

// The start of the check's error in a build without update settings; the
// page tells it apart from a failed check.
inline constexpr const char* updates_not_configured = "Updates are not configured";

// What a check found: the offered release and the handle that downloads it.
struct UpdateInfo {
  std::uint64_t rid = 0;
  std::string version;
  std::string current_version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  Json to_json() const;
};

// The download's progress, as the page sees it: "Started" (with the announced
// length, null when none), "Progress" (the length of each piece), "Finished".
using ProgressSink = std::function<void(const Json& event)>;

class Updater {
 public:
  explicit Updater(UpdaterSettings settings);

  // Why this build cannot check for updates (it lacks an address or a key),
  // or nothing when it can. The reason begins with `updates_not_configured`
  // and is logged the first time it is found.
  std::optional<std::string> not_configured();
  // A newer release, or none. Without an address or key nothing can be
  // checked: the error is `not_configured()`'s reason.
  Result<std::optional<UpdateInfo>> check();
  // Downloads the release a check found and verifies it; nothing is written.
  Result<void> download(std::uint64_t rid, const ProgressSink& progress);
  // Installs what the download verified.
  Result<void> install(std::uint64_t rid);
  Result<void> download_and_install(std::uint64_t rid, const ProgressSink& progress);

  const UpdaterSettings& settings() const { return settings_; }

 private:
  Result<Manifest> found(std::uint64_t rid);
  // Whether `rid` names the release the last check found; mutex_ held.
  bool offers_locked(std::uint64_t rid) const { return offered_ && rid == offered_rid_; }

  const UpdaterSettings settings_;
  std::once_flag not_configured_logged_;
  std::mutex mutex_;  // guards the fields below
  std::optional<Manifest> offered_;
  std::uint64_t offered_rid_ = 0;
  std::uint64_t next_rid_ = 1;
  std::optional<std::vector<std::uint8_t>> verified_;  // the executable, for offered_rid_
  bool downloading_ = false;
};

// Checks a downloaded archive against its manifest entry and the key, and
// answers the executable inside it. Nothing is written.
Result<std::vector<std::uint8_t>> verify_release(std::span<const std::uint8_t> archive,
                                                 const Manifest& manifest, const PublicKey& key,
                                                 std::string_view member);

}  // namespace nemba::updater
