#pragma once
// The resolved permission table that the shell checks its own commands
// against, and the opener's URL scope.
#include <string>
#include <string_view>
#include <vector>

namespace nemba::config {

struct AccessTables {
  // Keys "plugin:<namespace>|<command>".
  std::vector<std::string> allowed_commands;
  // Window label patterns; "*" matches any run of characters.
  std::vector<std::string> window_patterns;
  // URL patterns of the opener's global scope.
  std::vector<std::string> opener_scope;
};

AccessTables build_access_tables();

// The granted keys that nothing in the program answers (acl.cpp says why),
// sorted: the rest of the table is the shell's and the updater's.
std::vector<std::string> grants_nothing_answers();

bool label_matches(std::string_view pattern, std::string_view label);
bool opener_url_allowed(const AccessTables& tables, std::string_view url);

}  // namespace nemba::config
