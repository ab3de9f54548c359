#pragma once
// The release manifest the update address serves:
//   {"version": "0.1.9", "notes": "…", "pub_date": "2026-…",
//    "platforms": {"linux-x86_64": {"url": "https://…/nemba.tar.gz",
//                                   "signature": "<Base64 of the signature file>"}}}
// "notes" and "pub_date" may be absent.
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "updater/version.h"

namespace nemba::updater {

struct Manifest {
  std::string version;
  Version parsed_version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::string url;        // the archive for this platform
  std::string signature;  // Base64 of the archive's signature file
};

// The manifest's key for the platform this program was built for.
std::string_view platform_key();

Result<Manifest> parse_manifest(std::string_view text, std::string_view platform);

}  // namespace nemba::updater
