/*
 * Extracts the single executable from a gzip-compressed tar while bounding how much is unpacked.
 * Gunzip inflates the archive on demand into caller buffers. read_member walks the 512-byte tar
 * headers, checks each one, and refuses any entry other than one regular file with the requested
 * name. It unpacks that file's contents piece by piece, then unpacks the rest of the stream only
 * to count it against the limit. `at` tracks unpacked tar bytes so that a limit breach is refused
 * before the bytes are inflated.
 */
#include "updater/archive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace nemba::updater {
namespace {

// The tar header and record size; member data is padded up to a multiple of it.
constexpr std::size_t block = 512;
// The member grows by pieces of this size as it is unpacked, and what follows
// it is unpacked into a scratch piece of this size.
constexpr std::size_t piece = std::size_t{1} << 20;

constexpr const char* cut_short = "The update archive is cut short";
constexpr const char* too_large = "The update archive is too large";

// A gzip stream unpacked on demand, straight into the caller's buffers.
class Gunzip {
 public:
  explicit Gunzip(std::span<const std::uint8_t> packed) {
    // 16 + MAX_WBITS makes zlib accept only a gzip wrapper. An input longer than zlib's uInt count
    // can express leaves the stream unready, and every read then fails.
    ready_ =
        packed.size() <= std::numeric_limits<uInt>::max() && inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK;
    stream_.next_in = const_cast<Bytef*>(packed.data());
    stream_.avail_in = static_cast<uInt>(packed.size());
  }
  ~Gunzip() {
    if (ready_) inflateEnd(&stream_);
  }
  Gunzip(const Gunzip&) = delete;
  Gunzip& operator=(const Gunzip&) = delete;

  // Fills `into` whole; an error when the stream ends first or is not gzip.
  Result<void> read(std::span<std::uint8_t> into) {
    auto got = read_some(into);
    if (!got) return Error{got.error()};
    if (got.value() < into.size()) return fail(cut_short);
    return {};
  }

  // Fills as much of `into` as the stream holds: less only at its end.
  Result<std::size_t> read_some(std::span<std::uint8_t> into) {
    if (!ready_) return fail("The update archive could not be unpacked");
    stream_.next_out = into.data();
    stream_.avail_out = static_cast<uInt>(into.size());
    // The loop ends when the output span is full or the gzip stream has ended. After the end,
    // later reads return 0 bytes.
    while (stream_.avail_out > 0 && !ended_) {
      int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        ended_ = true;
      } else if (status == Z_BUF_ERROR ||
                 (status == Z_OK && stream_.avail_in == 0 && stream_.avail_out != 0)) {
        return fail(cut_short);  // the input ran out inside the stream
      } else if (status != Z_OK) {
        return fail("The update archive is not a gzip-compressed tar file");
      }
    }
    // The byte count filled is the span's size minus the output room left.
    return into.size() - stream_.avail_out;
  }

  std::uint64_t inflated() const { return stream_.total_out; }

 private:
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
};

// The member's `size` bytes, unpacked piece by piece.
Result<std::vector<std::uint8_t>> read_contents(Gunzip& gunzip, std::uint64_t size) {
  std::vector<std::uint8_t> contents;
  // The reserve is bounded because read_member has already checked the padded size against the
  // limit.
  contents.reserve(size);
  while (contents.size() < size) {
    const std::size_t at = contents.size();
    // Growth is at most one piece per step; a 2.5 MiB member is read as 1 MiB, 1 MiB and 0.5 MiB.
    contents.resize(at + std::min<std::uint64_t>(piece, size - at));
    if (auto read = gunzip.read(std::span(contents).subspan(at)); !read) return Error{read.error()};
  }
  return contents;
}

// After the end marker: the rest of the stream is unpacked only to check it,
// up to the limit.
Result<void> read_rest(Gunzip& gunzip, std::uint64_t unpacked, std::uint64_t limit) {
  // The first all-zero block ends the walk. The rest of the stream, normally the second zero block
  // and padding, is inflated here and discarded.
  std::vector<std::uint8_t> scratch(piece);
  for (;;) {
    auto got = gunzip.read_some(scratch);
    if (!got) return Error{got.error()};
    unpacked += got.value();
    if (unpacked > limit) return fail(too_large);
    // A short read means the gzip stream has ended, so everything after the end marker fitted
    // under the limit.
    if (got.value() < scratch.size()) return {};
  }
}

std::string field_text(const std::uint8_t* header, std::size_t offset, std::size_t length) {
  const char* start = reinterpret_cast<const char*>(header + offset);
  // The text stops at the first NUL or at the field's length, whichever comes first.
  return std::string(start, std::find(start, start + length, '\0'));
}

// Leading NULs and spaces are skipped, and the first NUL or space after a digit ends the number.
// Any other non-octal character, or no digit at all, gives none. For example, "00000001750\0"
// gives 1000.
std::optional<std::uint64_t> octal_field(const std::uint8_t* header, std::size_t offset, std::size_t length) {
  std::uint64_t value = 0;
  bool any = false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = static_cast<char>(header[offset + i]);
    if (c == '\0' || c == ' ') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '7') return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

bool checksum_ok(const std::uint8_t* header) {
  auto stored = octal_field(header, 148, 8);
  if (!stored) return false;
  std::uint64_t sum = 0;
  // The checksum field's own 8 bytes count as spaces, as tar computes it, and every other header
  // byte is added unsigned.
  for (std::size_t i = 0; i < block; ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
  return sum == *stored;
}

// A path leaves the folder when it is absolute or has a ".." component. "a/../b" is refused;
// "a..b" and "..a" are not.
bool leaves_folder(std::string_view name) {
  if (name.starts_with('/')) return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

Result<std::vector<std::uint8_t>> read_member(Gunzip& gunzip, std::string_view member, std::uint64_t limit) {
  std::optional<std::vector<std::uint8_t>> found;
  std::array<std::uint8_t, block> header{};
  std::uint64_t at = 0;  // bytes of the tar unpacked so far
  while (true) {
    // The header is checked against the limit before it is inflated, so `at` never exceeds the
    // limit. That keeps `limit - at` below from wrapping.
    if (at + block > limit) return fail(too_large);
    if (auto read = gunzip.read(header); !read) return Error{read.error()};
    at += block;
    if (std::all_of(header.begin(), header.end(), [](std::uint8_t b) { return b == 0; }))
      break;  // end marker
    if (!checksum_ok(header.data())) return fail("The update archive is not a tar file");

    std::string name = field_text(header.data(), 0, 100);
    // In ustar headers the name may be split: a prefix at offset 345 is joined to the name with
    // "/".
    if (std::string_view(reinterpret_cast<const char*>(header.data() + 257), 5) == "ustar") {
      std::string prefix = field_text(header.data(), 345, 155);
      if (!prefix.empty()) name = prefix.append("/").append(name);
    }
    const char type = static_cast<char>(header[156]);
    auto size = octal_field(header.data(), 124, 12);
    if (!size) return fail("The update archive is not a tar file");

    // A path that leaves the folder is refused even before the type is looked at.
    if (leaves_folder(name))
      return fail(fmt::format("The update archive holds a path outside its folder: {}", name));
    if (type == '1' || type == '2') return fail(fmt::format("The update archive holds a link: {}", name));
    std::string_view bare = name;
    while (bare.starts_with("./")) bare.remove_prefix(2);
    const bool regular = type == '0' || type == '\0';
    // Directories and other non-regular types, a differently named file, and a second copy of the
    // wanted name all refuse the archive.
    if (!regular || bare != member || found) {
      return fail(fmt::format("The update archive holds another member: {}", name));
    }

    // The header says how much follows: a member past the limit is refused
    // before any of it is unpacked.
    const std::uint64_t padded = (*size + block - 1) / block * block;
    if (padded > limit - at) return fail(too_large);
    auto contents = read_contents(gunzip, *size);
    if (!contents) return Error{contents.error()};
    found = std::move(contents.value());
    std::array<std::uint8_t, block> padding{};
    // For example, a 1000-byte member is padded to 1024, so 24 padding bytes are read and dropped.
    if (auto read = gunzip.read(std::span(padding).first(padded - *size)); !read) return Error{read.error()};
    at += padded;
  }
  // The trailing bytes are checked before a missing member is reported. An archive holding only an
  // end marker still has its rest counted against the limit.
  if (auto rest = read_rest(gunzip, at, limit); !rest) return Error{rest.error()};
  if (!found) return fail(fmt::format("The update archive holds no {}", member));
  return std::move(*found);
}

}  // namespace

Result<std::vector<std::uint8_t>> read_single_member(std::span<const std::uint8_t> archive,
                                                     std::string_view member, std::uint64_t limit,
                                                     std::uint64_t* inflated) {
  Gunzip gunzip(archive);
  auto contents = read_member(gunzip, member, limit);
  // The count is reported on refusals too, which shows how much was inflated before stopping.
  if (inflated) *inflated = gunzip.inflated();
  return contents;
}

}  // namespace nemba::updater
