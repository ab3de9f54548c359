/*
 * Reads a due text in two steps: due_fields cuts it at "T" or a space, then the date at "-" and
 * the time at ":", and keeps five digit-only pieces; local_date_time turns those into numbers and
 * checks them against the calendar. For "2025-03-14T09:30:00.000Z" the pieces are "2025", "03",
 * "14", "09" and "30". Text after a second "T" or space is ignored.
 */
#include "reminders/due_date.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace nemba {
namespace {

// Every piece between separators, empty pieces included.
std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find_first_of(separators, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int> number(std::string_view digits) {
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Too many digits for an int, as in the year "99999999999", gives result_out_of_range, so the
  // text names no date.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// 2024 and 2000 are leap years; 1900 is not.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Indexes by month - 1, so month must already be 1 to 12; local_date_time checks this before
  // calling.
  return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<DueFields> due_fields(std::string_view due_text) {
  auto pieces = split(due_text, "T ");
  if (pieces.size() < 2) return std::nullopt;
  auto date = split(pieces[0], "-");
  auto time = split(pieces[1], ":");
  if (date.size() != 3 || time.size() < 2) return std::nullopt;
  DueFields fields{std::string(date[0]), std::string(date[1]), std::string(date[2]), std::string(time[0]),
                   std::string(time[1].substr(0, 2))};
  for (const std::string* piece :
       {&fields.year, &fields.month, &fields.day, &fields.hours, &fields.minutes}) {
    if (!all_digits(*piece)) return std::nullopt;
  }
  return fields;
}

std::optional<LocalDateTime> local_date_time(const DueFields& fields) {
  auto year = number(fields.year);
  auto month = number(fields.month);
  auto day = number(fields.day);
  auto hour = number(fields.hours);
  auto minute = number(fields.minutes);
  if (!year || !month || !day || !hour || !minute) return std::nullopt;
  if (*year < 1 || *year > 9999 || *month < 1 || *month > 12) return std::nullopt;
  if (*day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  if (*hour > 23 || *minute > 59) return std::nullopt;
  return LocalDateTime{*year, *month, *day, *hour, *minute};
}

}  // namespace nemba
