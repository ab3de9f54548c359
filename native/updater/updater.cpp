/*
 * Checks a release manifest for a newer version, then downloads, verifies and installs it under a
 * handle (rid) that each check hands out. The offer, its rid and the verified executable are
 * shared under mutex_, and download and install find the offer by rid and fail once a later check
 * has replaced it. Fetching and writing run without the lock, so download rechecks the rid
 * afterwards and install copies the bytes first.
 */
#include "updater/updater.h"

#include <fmt/format.h>

#include "lib/log.h"
#include "updater/archive.h"
#include "updater/http_fetch.h"
#include "updater/install.h"

namespace nemba::updater {
namespace {

// Size caps handed to fetch: 1 << 20 is 1 MiB for the manifest and 512 << 20 is 512 MiB for the
// archive.
constexpr std::size_t max_manifest_bytes = 1 << 20;
constexpr std::size_t max_archive_bytes = std::size_t{512} << 20;
// Progress events are gathered to about one per 64 KiB, so a large download
// does not flood the page.
constexpr std::size_t progress_step = std::size_t{64} * 1024;
constexpr const char* no_longer_offered = "This update is no longer offered; check for updates again";

}  // namespace

Json UpdateInfo::to_json() const {
  Json json = {{"rid", rid}, {"version", version}, {"currentVersion", current_version}};
  json["notes"] = notes ? Json(*notes) : Json(nullptr);
  json["date"] = date ? Json(*date) : Json(nullptr);
  return json;
}

Result<std::vector<std::uint8_t>> verify_release(std::span<const std::uint8_t> archive,
                                                 const Manifest& manifest, const PublicKey& key,
                                                 std::string_view member) {
  // The signature is checked before anything in the archive is read, and the version in its
  // trusted comment must equal the manifest's, so an archive signed for a different release is
  // refused.
  auto comment = verify_signature(archive, manifest.signature, key);
  if (!comment) return fail(comment.error());
  std::string signed_version = trusted_comment_version(comment.value());
  if (signed_version.empty()) return fail("The update's trusted comment names no version");
  if (signed_version != manifest.version) {
    return fail(
        fmt::format("The signed update is version {}, not the offered {}", signed_version, manifest.version));
  }
  return read_single_member(archive, member);
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

std::optional<std::string> Updater::not_configured() {
  if (!settings_.endpoint.empty() && !settings_.public_key.empty()) return std::nullopt;
  std::string why = fmt::format("{}: this build has no {}", updates_not_configured,
                                settings_.endpoint.empty() ? "update address" : "update signing key");
  std::call_once(not_configured_logged_, [&] { log_progress("[Updater] {}", why); });
  return why;
}

Result<std::optional<UpdateInfo>> Updater::check() {
  // Nothing was checked, so the answer cannot be "no update".
  if (auto why = not_configured()) return fail(*why);
  auto current = parse_version(settings_.current_version);
  if (!current) return fail(current.error());
  auto body = fetch(settings_.endpoint, max_manifest_bytes);
  if (!body) return fail(body.error());
  auto manifest = parse_manifest(
      std::string_view(reinterpret_cast<const char*>(body.value().data()), body.value().size()),
      settings_.platform);
  if (!manifest) return fail(manifest.error());
  // Equal or older is a successful empty answer, not an error: with current 0.1.10 and offered
  // 0.1.9 the comparison gives -1.
  if (compare_versions(manifest.value().parsed_version, current.value()) <= 0)
    return std::optional<UpdateInfo>();

  // Locked only after the fetch; each newer check issues a new rid, so earlier handles stop
  // matching and bytes verified for the old offer are dropped.
  std::lock_guard lock(mutex_);
  UpdateInfo info;
  info.rid = next_rid_++;
  info.version = manifest.value().version;
  info.current_version = settings_.current_version;
  info.notes = manifest.value().notes;
  info.date = manifest.value().date;
  offered_ = std::move(manifest.value());
  offered_rid_ = info.rid;
  verified_.reset();
  return std::optional<UpdateInfo>(std::move(info));
}

Result<Manifest> Updater::found(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  if (!offers_locked(rid)) return fail(no_longer_offered);
  return *offered_;
}

Result<void> Updater::download(std::uint64_t rid, const ProgressSink& progress) {
  auto manifest = found(rid);
  if (!manifest) return fail(manifest.error());
  auto key = parse_public_key(settings_.public_key);
  if (!key) return fail(key.error());
  {
    std::lock_guard lock(mutex_);
    // Only one download runs at a time; a second call fails rather than waits.
    if (downloading_) return fail("An update is already being downloaded");
    downloading_ = true;
  }
  // Clears downloading_ on every return below, including failures.
  struct Done {
    Updater& self;
    ~Done() {
      std::lock_guard lock(self.mutex_);
      self.downloading_ = false;
    }
  } done{*this};

  std::size_t unreported = 0;
  FetchProgress watch;
  watch.started = [&](std::optional<std::uint64_t> length) {
    progress({{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
  };
  // Lengths accumulate until 64 KiB: four 16 KiB chunks give one Progress event with chunkLength
  // 65536.
  watch.chunk = [&](std::size_t length) {
    unreported += length;
    if (unreported < progress_step) return;
    progress({{"event", "Progress"}, {"data", {{"chunkLength", unreported}}}});
    unreported = 0;
  };
  auto archive = fetch(manifest.value().url, max_archive_bytes, watch);
  if (!archive) return fail(archive.error());
  // Reports the remainder under 64 KiB so the Progress lengths add up to all chunks fetched.
  if (unreported > 0) progress({{"event", "Progress"}, {"data", {{"chunkLength", unreported}}}});

  auto executable = verify_release(archive.value(), manifest.value(), key.value(),
                                   settings_.executable.filename().string());
  if (!executable) return fail(executable.error());
  progress({{"event", "Finished"}});

  std::lock_guard lock(mutex_);
  // A check may have run during the unlocked download; its bytes are kept only if rid still names
  // the offer.
  if (!offers_locked(rid)) return fail(no_longer_offered);
  verified_ = std::move(executable.value());
  return {};
}

Result<void> Updater::install(std::uint64_t rid) {
  std::vector<std::uint8_t> executable;
  std::string version;
  {
    std::lock_guard lock(mutex_);
    if (!offers_locked(rid)) return fail(no_longer_offered);
    if (!verified_) return fail("The update has not been downloaded yet");
    // Copied under the lock so the write below runs without holding it.
    executable = *verified_;
    version = offered_->version;
  }
  auto installed = install_executable(executable, settings_.executable);
  if (!installed) return installed;
  log_progress("[Updater] Installed version {} at {}", version, settings_.executable.string());
  return {};
}

Result<void> Updater::download_and_install(std::uint64_t rid, const ProgressSink& progress) {
  // Nothing is installed when the download or its verification fails.
  if (auto downloaded = download(rid, progress); !downloaded) return downloaded;
  return install(rid);
}

}  // namespace nemba::updater
