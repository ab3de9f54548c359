// Signs test releases the way a release is signed, with a throw-away key:
//   nemba_release_signer keypair KEY_FILE
//     makes a key, keeps it in KEY_FILE (readable by its owner only) and
//     prints the public-key setting (Base64 of the public-key file);
//   nemba_release_signer sign KEY_FILE ARCHIVE TRUSTED_COMMENT
//     prints the manifest's "signature" (Base64 of the signature file).
// The desktop update test runs it; it is never part of the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "updater/tests/release_fixture.h"

namespace {

using nemba::updater::testing::Bytes;
using nemba::updater::testing::TestKey;

constexpr std::size_t key_file_size = 8 + 32 + 64;

bool write_key(const std::string& path, const TestKey& key) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  Bytes raw(key.key_id.begin(), key.key_id.end());
  raw.insert(raw.end(), key.public_key.begin(), key.public_key.end());
  raw.insert(raw.end(), key.secret_key.begin(), key.secret_key.end());
  bool written = ::write(fd, raw.data(), raw.size()) == static_cast<ssize_t>(raw.size());
  return ::close(fd) == 0 && written;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool read_key(const std::string& path, TestKey& key) {
  Bytes raw = read_file(path);
  if (raw.size() != key_file_size) return false;
  auto at = raw.begin();
  std::copy_n(at, 8, key.key_id.begin());
  std::copy_n(at + 8, 32, key.public_key.begin());
  std::copy_n(at + 40, 64, key.secret_key.begin());
  return true;
}

int usage() {
  std::cerr << "usage: nemba_release_signer keypair KEY_FILE\n"
               "       nemba_release_signer sign KEY_FILE ARCHIVE TRUSTED_COMMENT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string_view verb = argv[1];
  const std::string key_path = argv[2];
  if (verb == "keypair" && argc == 3) {
    TestKey key = nemba::updater::testing::make_test_key();
    if (!write_key(key_path, key)) {
      std::perror(key_path.c_str());
      return 1;
    }
    std::cout << key.public_key_setting() << '\n';
    return 0;
  }
  if (verb == "sign" && argc == 5) {
    TestKey key;
    if (!read_key(key_path, key)) {
      std::cerr << key_path << ": not a key file of this tool\n";
      return 1;
    }
    std::ifstream probe(argv[3], std::ios::binary);
    if (!probe) {
      std::perror(argv[3]);
      return 1;
    }
    std::cout << nemba::updater::testing::sign(key, read_file(argv[3]), argv[4]) << '\n';
    return 0;
  }
  return usage();
}
