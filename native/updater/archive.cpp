#include "archive.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace nemba::updater {
namespace {

// Larger than any build of the program will be; a bigger archive is not one of ours.
constexpr std::size_t max_unpacked_bytes = std::size_t{1} << 30;
constexpr std::size_t block = 512;

Result<std::vector<std::uint8_t>> gunzip(std::span<const std::uint8_t> packed) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return fail("The update archive could not be unpacked");
  std::vector<std::uint8_t> out;
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (out.size() >= max_unpacked_bytes) {
      inflateEnd(&stream);
      return fail("The update archive is too large");
    }
    std::size_t used = out.size();
    out.resize(used + std::size_t{256} * 1024);
    stream.next_out = out.data() + used;
    stream.avail_out = static_cast<uInt>(out.size() - used);
    status = inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - stream.avail_out);
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&stream);
      return fail("The update archive is not a gzip-compressed tar file");
    }
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      return fail("The update archive is cut short");
    }
  }
  inflateEnd(&stream);
  return out;
}

std::string field_text(const std::uint8_t* header, std::size_t offset, std::size_t length) {
  const char* start = reinterpret_cast<const char*>(header + offset);
  return std::string(start, std::find(start, start + length, '\0'));
}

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
  for (std::size_t i = 0; i < block; ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
  return sum == *stored;
}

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

}  // namespace

Result<std::vector<std::uint8_t>> read_single_member(std::span<const std::uint8_t> archive,
                                                     std::string_view member) {
  auto unpacked = gunzip(archive);
  if (!unpacked) return fail(unpacked.error());
  const std::vector<std::uint8_t>& tar = unpacked.value();

  std::optional<std::vector<std::uint8_t>> found;
  std::size_t at = 0;
  while (true) {
    if (at + block > tar.size()) return fail("The update archive is cut short");
    const std::uint8_t* header = tar.data() + at;
    if (std::all_of(header, header + block, [](std::uint8_t b) { return b == 0; })) break;  // end marker
    if (!checksum_ok(header)) return fail("The update archive is not a tar file");

    std::string name = field_text(header, 0, 100);
    if (std::string_view(reinterpret_cast<const char*>(header + 257), 5) == "ustar") {
      std::string prefix = field_text(header, 345, 155);
      if (!prefix.empty()) name = prefix.append("/").append(name);
    }
    const char type = static_cast<char>(header[156]);
    auto size = octal_field(header, 124, 12);
    if (!size) return fail("The update archive is not a tar file");

    if (leaves_folder(name))
      return fail(fmt::format("The update archive holds a path outside its folder: {}", name));
    if (type == '1' || type == '2') return fail(fmt::format("The update archive holds a link: {}", name));
    std::string_view bare = name;
    while (bare.starts_with("./")) bare.remove_prefix(2);
    const bool regular = type == '0' || type == '\0';
    if (!regular || bare != member || found) {
      return fail(fmt::format("The update archive holds another member: {}", name));
    }

    at += block;
    if (*size > tar.size() - at) return fail("The update archive is cut short");
    found.emplace(tar.begin() + static_cast<std::ptrdiff_t>(at),
                  tar.begin() + static_cast<std::ptrdiff_t>(at + *size));
    at += (*size + block - 1) / block * block;
  }
  if (!found) return fail(fmt::format("The update archive holds no {}", member));
  return std::move(*found);
}

}  // namespace nemba::updater
