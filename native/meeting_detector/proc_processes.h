#pragma once
// The names of the running processes, read from /proc.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nemba::meeting_detector {

// The kernel keeps 15 bytes of a process's name ("comm"). A name of exactly
// that length may have been cut: then the last path component of the command
// line's first word (argv[0]) is the full name, when it begins with the kept
// part and is longer. Otherwise the kept name stands (kernel threads and
// zombies have no command line; a program that rewrote its command line keeps
// its short name). The result is valid UTF-8 (ill-formed bytes become U+FFFD).
std::string full_process_name(std::string_view comm, std::string_view argv0);

// One name per process that could be read; a process that ends while it is
// read is left out. `proc` is the process file system's root.
std::vector<std::string> read_process_names(const std::filesystem::path& proc = "/proc");

}  // namespace nemba::meeting_detector
