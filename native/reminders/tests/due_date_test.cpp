// Reading the due time: the pieces taken from the text, and the calendar check.
#include "reminders/due_date.h"

#include <gtest/gtest.h>

namespace nemba {
namespace {

struct DueCase {
  const char* text;
  std::optional<LocalDateTime> due;  // empty: no due date
};

TEST(DueDate, PiecesDigitsAndWhatIsIgnored) {
  const LocalDateTime nine_thirty{2025, 3, 14, 9, 30};
  const DueCase cases[] = {
      {"2025-03-14T09:30:00.000Z", nine_thirty},
      {"2025-03-14 09:30", nine_thirty},
      {"2025-03-14T09:30:00+02:00", nine_thirty},  // the offset is ignored: clock time as written
      {"2025-03-14T09:30-05:00", nine_thirty},
      {"2025-03-14T09:30Z", nine_thirty},
      {"2025-03-14T09:30:59.999", nine_thirty},    // seconds and fractions are dropped
      {"2025-03-14T09:30 and more", nine_thirty},  // pieces after the time are ignored
      {"2025-3-4T9:5", LocalDateTime{2025, 3, 4, 9, 5}},
      {"2025-03-14T09:3", LocalDateTime{2025, 3, 14, 9, 3}},
      {"2025-03-14", std::nullopt},        // a date alone
      {"14/03/2025 09:30", std::nullopt},  // not three date parts
      {"2025-03-14T09", std::nullopt},     // no minutes
      {"2025-03-14T", std::nullopt},
      {"2025-03-14  09:30", std::nullopt},  // two spaces: the time piece is empty
      {"2025-03-14t09:30", std::nullopt},   // only a capital T separates
      {"", std::nullopt},
      {"2025-0a-14T09:30", std::nullopt},  // non-digit pieces
      {"+2025-03-14T09:30", std::nullopt},
      {"2025-03-14T09:3x", std::nullopt},
      {"2025--14T09:30", std::nullopt},
      {"2025-03-14T 9:30", std::nullopt},
      {"2025-03-14T٠٩:30", std::nullopt},  // digits of another script are not digits here
  };
  for (const DueCase& c : cases) {
    auto fields = due_fields(c.text);
    std::optional<LocalDateTime> due = fields ? local_date_time(*fields) : std::nullopt;
    EXPECT_EQ(due, c.due) << c.text;
  }
}

TEST(DueDate, PiecesAreKeptAsWritten) {
  auto fields = due_fields("2025-03-14T09:30:00.000Z");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->year, "2025");
  EXPECT_EQ(fields->month, "03");
  EXPECT_EQ(fields->day, "14");
  EXPECT_EQ(fields->hours, "09");
  EXPECT_EQ(fields->minutes, "30");
}

// Digits that name no moment of the calendar give no due date either.
TEST(DueDate, OnlyCalendarMomentsBecomeDueTimes) {
  const DueCase cases[] = {
      {"2024-02-29T23:59", LocalDateTime{2024, 2, 29, 23, 59}},
      {"2025-02-29T09:30", std::nullopt},
      {"2025-04-31T09:30", std::nullopt},
      {"2025-13-01T09:30", std::nullopt},
      {"2025-00-10T09:30", std::nullopt},
      {"2025-03-00T09:30", std::nullopt},
      {"2025-03-14T24:00", std::nullopt},
      {"2025-03-14T09:60", std::nullopt},
      {"0000-03-14T09:30", std::nullopt},
      {"10000-03-14T09:30", std::nullopt},
      {"99999999999999999999-03-14T09:30", std::nullopt},
  };
  for (const DueCase& c : cases) {
    auto fields = due_fields(c.text);
    ASSERT_TRUE(fields) << c.text;
    EXPECT_EQ(local_date_time(*fields), c.due) << c.text;
  }
}

}  // namespace
}  // namespace nemba
