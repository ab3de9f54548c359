/*
 * Reads typed arguments out of a command call's payload and turns every mismatch into the shell's
 * argument-error text. Each typed reader goes through lookup, which refuses a bytes payload and
 * finds the key in a JSON object. The reader then checks the type and, for integers, the range.
 * describe_unexpected words the value that was found, and invalid wraps any reason with the key
 * and command name, so bodies can return that Error as it is. The class holds a reference to the
 * payload, so the call's payload must outlive the CommandArgs.
 */
#include "lib/command_args.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace nemba {

// Names the kind of value found, with its text for scalars. For example, the string "no" where a
// boolean was wanted gives: invalid type: string "no", expected a boolean. Arrays and objects are
// named without their content.
std::string describe_unexpected(const Json& value, std::string_view expected) {
  std::string found;
  switch (value.type()) {
    case Json::value_t::null:
      found = "null";
      break;
    case Json::value_t::boolean:
      found = fmt::format("boolean `{}`", value.get<bool>());
      break;
    case Json::value_t::string:
      found = fmt::format("string {}", value.dump());
      break;
    case Json::value_t::number_integer:
      found = fmt::format("integer `{}`", value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      found = fmt::format("integer `{}`", value.get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      found = fmt::format("floating point `{}`", value.get<double>());
      break;
    case Json::value_t::array:
      found = "sequence";
      break;
    case Json::value_t::object:
      found = "map";
      break;
    default:
      found = "value";
      break;
  }
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

// Gives the text: invalid args `key` for command `name`: reason.
Error CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  return fail(fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason));
}

// Keeps only the repeats whose parent is exactly /key, so only keys one level inside the argument
// count. With repeats /reminder/title and /reminder/due/at, repeated_in("reminder") gives just
// "title".
std::vector<std::string> CommandArgs::repeated_in(std::string_view key) const {
  const Json::json_pointer argument = Json::json_pointer() / std::string(key);
  std::vector<std::string> keys;
  for (const Json::json_pointer& pointer : repeated_) {
    if (!pointer.empty() && pointer.parent_pointer() == argument) keys.push_back(pointer.back());
  }
  return keys;
}

// A JSON payload that is not an object (an array, null or a number) has no keys. Every key is then
// absent: optional readers see null and required ones fail with "missing required key".
Result<const Json*> CommandArgs::lookup(std::string_view key, bool optional) const {
  if (std::holds_alternative<RawBytes>(payload_)) {
    return invalid(key,
                   fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                               command_, key));
  }
  const Json& body = std::get<Json>(payload_);
  if (body.is_object()) {
    auto found = body.find(std::string(key));
    if (found != body.end()) return &*found;
  }
  // Success with a null pointer marks an absent optional key; callers check for null before
  // dereferencing.
  if (optional) return static_cast<const Json*>(nullptr);
  return invalid(key, fmt::format("command {} missing required key {}", command_, key));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  auto value = lookup(key, false);
  // Passes lookup's error on unchanged, already wrapped with the key and command.
  if (!value) return Error{value.error()};
  if (!value.value()->is_string()) return invalid(key, describe_unexpected(*value.value(), "a string"));
  return value.value()->get<std::string>();
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return Error{value.error()};
  if (!value.value()->is_boolean()) return invalid(key, describe_unexpected(*value.value(), "a boolean"));
  return value.value()->get<bool>();
}

Result<std::optional<bool>> CommandArgs::optional_boolean(std::string_view key) const {
  auto value = lookup(key, true);
  if (!value) return Error{value.error()};
  const Json* found = value.value();
  // An explicit JSON null counts the same as an absent key.
  if (found == nullptr || found->is_null()) return std::optional<bool>{};
  if (!found->is_boolean()) return invalid(key, describe_unexpected(*found, "a boolean"));
  return std::optional<bool>{found->get<bool>()};
}

Result<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  auto value = lookup(key, true);
  if (!value) return Error{value.error()};
  const Json* found = value.value();
  if (found == nullptr || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) return invalid(key, describe_unexpected(*found, "a string"));
  return std::optional<std::string>{found->get<std::string>()};
}

Result<std::optional<std::int32_t>> CommandArgs::optional_i32(std::string_view key) const {
  auto value = lookup(key, true);
  if (!value) return Error{value.error()};
  const Json* found = value.value();
  if (found == nullptr || found->is_null()) return std::optional<std::int32_t>{};
  // True for both signed and unsigned JSON integers but false for a float, so 3.0 is refused even
  // though it is whole.
  if (!found->is_number_integer()) return invalid(key, describe_unexpected(*found, "i32"));
  // Unsigned values need only the upper bound checked, and signed ones both ends. For example,
  // 2147483648 is refused and -2147483648 is accepted.
  bool in_range = found->is_number_unsigned()
                      ? found->get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<std::int32_t>::max()}
                      : found->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                            found->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
  if (!in_range) return invalid(key, fmt::format("invalid value: integer `{}`, expected i32", found->dump()));
  return std::optional<std::int32_t>{found->get<std::int32_t>()};
}

Result<Json> CommandArgs::optional_value(std::string_view key) const {
  auto value = lookup(key, true);
  if (!value) return Error{value.error()};
  // Absent becomes JSON null, so the caller cannot tell an absent key from an explicit null.
  return value.value() == nullptr ? Json(nullptr) : *value.value();
}

Result<Json> CommandArgs::value(std::string_view key) const {
  auto found = lookup(key, false);
  if (!found) return Error{found.error()};
  return *found.value();
}

Result<double> CommandArgs::number(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return Error{value.error()};
  // Integers are accepted too and converted to double; an integer above 2^53 may be rounded.
  if (!value.value()->is_number()) return invalid(key, describe_unexpected(*value.value(), "f64"));
  return value.value()->get<double>();
}

namespace {
// Whole, non-negative numbers only; anything else is refused with a reason.
Result<std::uint64_t> whole_unsigned(const Json& value, std::uint64_t max, std::string_view expected) {
  // Non-negative JSON integers usually arrive as unsigned, so this branch handles most inputs; max
  // gives the u32 bound.
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > max) return fail(fmt::format("invalid value: integer `{}`, expected {}", n, expected));
    return n;
  }
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    // For example, -1 gives: invalid value: integer `-1`, expected u64.
    if (n < 0) return fail(fmt::format("invalid value: integer `{}`, expected {}", n, expected));
    if (static_cast<std::uint64_t>(n) > max)
      return fail(fmt::format("invalid value: integer `{}`, expected {}", n, expected));
    return static_cast<std::uint64_t>(n);
  }
  // Floats, including whole ones such as 5.0, and all non-numbers get the type message.
  return fail(describe_unexpected(value, expected));
}
}  // namespace

Result<std::uint64_t> CommandArgs::u64(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return Error{value.error()};
  auto n = whole_unsigned(*value.value(), std::numeric_limits<std::uint64_t>::max(), "u64");
  // Wraps the bare reason with the key and command, for example: invalid args `size` for command
  // `x`: invalid value: integer `-1`, expected u64.
  if (!n) return invalid(key, n.error());
  return n.value();
}

Result<std::uint32_t> CommandArgs::u32(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return Error{value.error()};
  auto n = whole_unsigned(*value.value(), std::numeric_limits<std::uint32_t>::max(), "u32");
  if (!n) return invalid(key, n.error());
  // The cast cannot truncate, because whole_unsigned already capped the value at the u32 maximum.
  return static_cast<std::uint32_t>(n.value());
}

Result<Json> CommandArgs::object(std::string_view key) const {
  auto value = lookup(key, false);
  if (!value) return Error{value.error()};
  if (!value.value()->is_object()) return invalid(key, describe_unexpected(*value.value(), "a map"));
  return *value.value();
}

}  // namespace nemba
