#pragma once
// Takes a command's arguments from its call. Each failure carries the shell's
// argument-error text, so a body never runs on bad input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command.h"

namespace nemba {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const CommandPayload& payload, const RepeatedKeys& repeated = {})
      : command_(command), payload_(payload), repeated_(repeated) {}

  const std::string& command() const { return command_; }
  Result<std::string> text(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::uint64_t> u64(std::string_view key) const;
  Result<std::uint32_t> u32(std::string_view key) const;
  // Any JSON number.
  Result<double> number(std::string_view key) const;
  Result<Json> object(std::string_view key) const;
  // Absent and null both read as "not given".
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::optional<std::int32_t>> optional_i32(std::string_view key) const;
  // The value as given, of any type; null when absent.
  Result<Json> optional_value(std::string_view key) const;
  // The value as given, of any type; for a body that reads a record itself.
  Result<Json> value(std::string_view key) const;
  // The keys given more than once directly inside the argument `key`, for a
  // record reader that refuses them.
  std::vector<std::string> repeated_in(std::string_view key) const;
  // The argument error for `key` with the reason (a record reader's message).
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  Result<const Json*> lookup(std::string_view key, bool optional) const;

  std::string command_;
  const CommandPayload& payload_;
  RepeatedKeys repeated_;
};

// "invalid type: string \"no\", expected a boolean" and its kin.
std::string describe_unexpected(const Json& value, std::string_view expected);

}  // namespace nemba
