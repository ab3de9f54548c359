// Build-time generator: turns the web build (a folder) into a C++ table of
// Brotli-compressed assets, or one file into a plain byte array.
//   embed_assets table <out.cpp> <folder>
//   embed_assets bytes <out.cpp> <symbol> <file>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> brotli(const std::vector<unsigned char>& input) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  if (size == 0) size = input.size() + 1024;
  std::vector<unsigned char> out(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                             input.data(), &size, out.data())) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string mime_type(const fs::path& path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"},   {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},     {".svg", "image/svg+xml"},     {".png", "image/png"},
      {".ico", "image/x-icon"}, {".json", "application/json"}, {".woff2", "font/woff2"},
      {".woff", "font/woff"},   {".txt", "text/plain"},        {".wasm", "application/wasm"},
      {".jpg", "image/jpeg"},   {".webp", "image/webp"},       {".map", "application/json"},
  };
  auto found = types.find(path.extension().string());
  return found == types.end() ? "application/octet-stream" : found->second;
}

void write_array(std::ostream& out, const std::string& name, const std::vector<unsigned char>& bytes) {
  out << "alignas(16) constexpr std::uint8_t " << name << "[" << std::max<std::size_t>(bytes.size(), 1)
      << "] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n ";
    out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
  }
  if (bytes.empty()) out << "0";
  out << "\n};\n";
}

std::string literal(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

void write_if_changed(const fs::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (old == text) return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_table(const fs::path& out_path, const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::ostringstream out;
  out << "// Generated from the web build; do not edit.\n#include \"config/app_context.h\"\n\n"
         "namespace nemba::config {\nnamespace {\n";
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string name = "asset_" + std::to_string(i);
    auto compressed = brotli(read_file(files[i]));
    write_array(out, name, compressed);
    std::string path = "/" + fs::relative(files[i], folder).generic_string();
    rows.push_back("    {" + literal(path) + ", " + literal(mime_type(files[i])) + ", {" + name + ", " +
                   std::to_string(compressed.size()) + "}},");
  }
  out << "}  // namespace\n\nstd::span<const EmbeddedAsset> embedded_assets() {\n"
         "  static const EmbeddedAsset table[] = {\n";
  for (const auto& row : rows) out << row << "\n";
  if (rows.empty()) out << "    {\"\", \"\", {}},\n";
  out << "  };\n  return {table, " << rows.size() << "};\n}\n\n}  // namespace nemba::config\n";
  write_if_changed(out_path, out.str());
}

void write_bytes(const fs::path& out_path, const std::string& symbol, const fs::path& file) {
  std::ostringstream out;
  auto bytes = read_file(file);
  out << "// Generated from " << file.filename().string()
      << "; do not edit.\n#include <cstdint>\n#include <span>\n\n"
      << "namespace nemba::config {\nnamespace {\n";
  write_array(out, "bytes", bytes);
  out << "}  // namespace\n\nstd::span<const std::uint8_t> " << symbol << "() { return {bytes, "
      << bytes.size() << "}; }\n\n}  // namespace nemba::config\n";
  write_if_changed(out_path, out.str());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "table" && argc == 4) {
      write_table(argv[2], argv[3]);
    } else if (mode == "bytes" && argc == 5) {
      write_bytes(argv[2], argv[3], argv[4]);
    } else {
      std::cerr << "usage: embed_assets table <out.cpp> <folder> | bytes <out.cpp> <symbol> <file>\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << "embed_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
