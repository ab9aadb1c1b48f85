/*
 * Turns clock readings into calendar fields, the fields into display text or a stream of numbers
 * and back, and compares two such records. get_local_time hands the clock's seconds and
 * nanoseconds to from_time_point, which converts them to local time. write and read rely on the
 * same field order, so a change to one needs the same change in the other. Equality includes the
 * day of week while both orderings leave it out, so two values can be unequal with neither before
 * the other.
 */
#include "oxel/date_time.h"

#include <time.h>

#include <istream>
#include <ostream>
#include <tuple>

#include "oxel/timing/clock.h"

namespace oxel {

date_time::date_time(std::uint16_t year_, std::uint16_t month_, std::uint16_t day_,
                     std::uint16_t day_of_week_, std::uint16_t hour_, std::uint16_t minute_,
                     std::uint16_t second_, std::uint16_t milliseconds_)
    : year(year_),
      month(month_),
      day_of_week(day_of_week_),
      day(day_),
      hour(hour_),
      minute(minute_),
      second(second_),
      milliseconds(milliseconds_) {}

std::string date_time::to_string() const {
  auto two_digits = [](std::uint16_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  // Padding adds a zero but cuts nothing: 7 gives "07" and 123 stays "123". The year is not
  // padded.
  return std::to_string(year) + date_separator + two_digits(month) + date_separator + two_digits(day);
}

std::string date_time::get_time_string() const {
  auto two_digits = [](std::uint16_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return two_digits(hour) + time_separator + two_digits(minute) + time_separator + two_digits(second);
}

std::string date_time::to_string_12h() const {
  auto two_digits = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  const bool afternoon = hour >= 12;
  const int shown = hour > 12 ? hour - 12 : hour;
  return to_string() + " " + two_digits(shown) + time_separator + two_digits(minute) + (afternoon ? " PM" : " AM");
}

date_time date_time::from_time_point(std::time_t seconds, long nanoseconds) {
  std::tm local{};
  // localtime_r fills the caller's own struct, so threads converting at once share no buffer.
  localtime_r(&seconds, &local);
  date_time value;
  // std::tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  value.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  value.month = static_cast<std::uint16_t>(local.tm_mon + 1);
  value.day_of_week = static_cast<std::uint16_t>(local.tm_wday);
  value.day = static_cast<std::uint16_t>(local.tm_mday);
  value.hour = static_cast<std::uint16_t>(local.tm_hour);
  value.minute = static_cast<std::uint16_t>(local.tm_min);
  value.second = static_cast<std::uint16_t>(local.tm_sec);
  // Cut to whole milliseconds, not rounded: 999,999,999 ns gives 999.
  value.milliseconds = static_cast<std::uint16_t>(nanoseconds / 1000000);
  return value;
}

date_time date_time::get_local_time() {
  const timing::calendar_time now = timing::get_calendar_time();
  return from_time_point(static_cast<std::time_t>(now.seconds), static_cast<long>(now.nanoseconds));
}

void date_time::write(std::ostream& out) const {
  out << year << ' ' << month << ' ' << day_of_week << ' ' << day << ' ' << hour << ' ' << minute << ' '
      << second << ' ' << milliseconds;
}

void date_time::read(std::istream& in) {
  for (std::uint16_t* field : {&year, &month, &day_of_week, &day, &hour, &minute, &second, &milliseconds}) {
    std::uint16_t value = 0;
    // Extraction goes through a local because a failed one can overwrite its target; the field
    // keeps its old number.
    if (!(in >> value)) return;
    *field = value;
  }
}

bool date_time::operator==(const date_time& other) const {
  return std::tie(year, month, day_of_week, day, hour, minute, second, milliseconds) ==
         std::tie(other.year, other.month, other.day_of_week, other.day, other.hour, other.minute, other.second,
                  other.milliseconds);
}

bool date_time::operator<(const date_time& other) const {
  const auto key = [](const date_time& d) {
    // As signed numbers, 65535 counts as -1 and sorts before 0.
    return std::make_tuple(static_cast<std::int16_t>(d.year), static_cast<std::int16_t>(d.month),
                           static_cast<std::int16_t>(d.day), static_cast<std::int16_t>(d.hour),
                           static_cast<std::int16_t>(d.minute), static_cast<std::int16_t>(d.second),
                           static_cast<std::int16_t>(d.milliseconds));
  };
  return key(*this) < key(other);
}

bool is_earlier(const date_time& a, const date_time& b) {
  // Compares unsigned, so 65535 sorts last here; up to 32767 this agrees with operator<.
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.milliseconds) <
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.milliseconds);
}

}  // namespace oxel
