/*
 * Reads the configured deep-link schemes, picks out command-line arguments that are addresses in
 * them, and registers the program as their handler for the current user. deep_link_schemes feeds
 * both deep_link_urls and register_schemes. Registration renders the embedded desktop-entry
 * template with an Exec line for this executable and writes it into the data home's applications
 * folder. It then runs xdg-mime once per scheme to make that entry the default handler.
 */
#include "shell/deep_links.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "lib/app_paths.h"
#include "lib/os_error.h"
#include "nemba_desktop_entry.h"

namespace nemba::shell {

std::vector<std::string> deep_link_schemes(const nlohmann::json& plugins) {
  std::vector<std::string> schemes;
  // contains() is false when any level of the pointer is missing, so absent or partial config
  // gives no schemes. Entries that are not strings are skipped.
  const nlohmann::json::json_pointer where("/deep-link/desktop/schemes");
  if (!plugins.is_object() || !plugins.contains(where)) return schemes;
  const nlohmann::json& list = plugins.at(where);
  if (!list.is_array()) return schemes;
  for (const auto& s : list) {
    if (s.is_string()) schemes.push_back(s.get<std::string>());
  }
  return schemes;
}

namespace {
// A case-insensitive prefix match that needs ':' right after the scheme and at least one more
// character. With "nemba", "NEMBA:x" matches, but "nemba:" and "nembax:y" do not.
bool has_scheme(std::string_view url, std::string_view scheme) {
  if (url.size() <= scheme.size() + 1 || url[scheme.size()] != ':') return false;
  return std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// Runs a program with an argument vector and waits for it.
Result<void> run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH and passes this process's environment. It returns an error number
  // instead of setting errno, and a failure inside the child shows only as its exit status.
  int spawned = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (spawned != 0) return fail(fmt::format("{}: {}", argv[0], os_error_text(spawned)));
  int status = 0;
  // The wait is retried after a signal interrupts it, so the child's status is not lost.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(fmt::format("{}: {}", argv[0], os_error_text(errno)));
  }
  // A child killed by a signal is reported with status -1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return fail(
        fmt::format("{} failed with status {}", argv[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1));
  }
  return {};
}

}  // namespace

std::vector<std::string> deep_link_urls(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& schemes) {
  std::vector<std::string> urls;
  for (const auto& argument : arguments) {
    if (std::any_of(schemes.begin(), schemes.end(), [&](const auto& s) { return has_scheme(argument, s); })) {
      urls.push_back(argument);
    }
  }
  return urls;
}

// Copies the template line by line, replacing every line that starts with "Exec=". %u lets the
// launcher pass one URL, and every output line ends in "\n". For example, /opt/a%b/app becomes
// Exec="/opt/a%%b/app" %u.
std::string desktop_entry(std::string_view template_text, const std::filesystem::path& executable) {
  std::istringstream in{std::string(template_text)};
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.starts_with("Exec=")) {
      // Desktop-entry quoting: the path in double quotes, with ", `, $ and \ escaped
      // and % doubled (a single % starts a field code).
      std::string quoted;
      for (char c : executable.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
      }
      line = fmt::format("Exec=\"{}\" %u", quoted);
    }
    out += line + "\n";
  }
  return out;
}

Result<void> register_schemes(const std::vector<std::string>& schemes, std::string_view identifier,
                              const std::filesystem::path& executable) {
  if (schemes.empty()) return {};
  // A line break in the path would end the Exec line and start a new key in the entry.
  if (executable.string().find_first_of("\n\r") != std::string::npos) {
    return fail("the program's path cannot stand in a desktop entry");
  }
  auto data_home = resolve_data_home();
  if (!data_home) return fail(data_home.error());
  std::filesystem::path dir = data_home.value() / "applications";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(fmt::format("create {}: {}", dir.string(), os_error_text(ec)));

  std::string file_name = fmt::format("{}.desktop", identifier);
  std::filesystem::path file = dir / file_name;
  {
    // Truncation replaces any entry written by an earlier registration.
    std::ofstream out(file, std::ios::trunc);
    out << desktop_entry(desktop_entry_template, executable);
    if (!out) return fail(fmt::format("write {}: failed", file.string()));
  }
  for (const auto& scheme : schemes) {
    // xdg-mime takes the entry's file name, not its path. The loop stops at the first failing
    // scheme, and the schemes before it stay registered.
    auto done = run_program({"xdg-mime", "default", file_name, "x-scheme-handler/" + scheme});
    if (!done) return done;
  }
  return {};
}

}  // namespace nemba::shell
