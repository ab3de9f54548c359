#pragma once
// The due time of a reminder, read from the text the web UI sends
// ("2025-03-14T09:30:00.000Z", "2025-03-14 09:30", ...). The clock time is
// taken as written: seconds, fractions, "Z" and any offset are dropped and
// nothing is converted between time zones.
#include <optional>
#include <string>
#include <string_view>

namespace nemba {

// The five pieces as they stand in the text, each one or more digits.
struct DueFields {
  std::string year;
  std::string month;
  std::string day;
  std::string hours;
  std::string minutes;
};

// Empty when the text has no date and time in the expected form; the
// reminder then gets no due date.
std::optional<DueFields> due_fields(std::string_view due_text);

// A local wall-clock time without a time zone (a "floating" time).
struct LocalDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// Empty when the pieces name no moment of the calendar (month 13, 31 April,
// hour 24, a year past 9999, ...).
std::optional<LocalDateTime> local_date_time(const DueFields& fields);

}  // namespace nemba
