#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>

namespace oxel {

// A calendar date and time, field for field as the system reports local time.
struct date_time {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t day_of_week = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  std::string date_separator = "/";
  std::string time_separator = ":";

  // All numbers 0, default separators.
  date_time() = default;
  // Takes the day before the day of week, as dates are usually written; the
  // fields keep the system record's order.
  date_time(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t day_of_week,
            std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
            std::uint16_t milliseconds);

  // The current local date and time, of the calendar clock
  // (timing::get_calendar_time).
  static date_time get_local_time();
  // A time stamp (seconds and nanoseconds since the epoch) as local date and time.
  static date_time from_time_point(std::time_t seconds, long nanoseconds);

  // Text form: the eight numbers in field order (year, month, day of week, day,
  // hour, minute, second, milliseconds), single blanks between, no separators.
  void write(std::ostream& out) const;
  // Reads eight numbers in the same order; the separators are left as they are.
  // When the text does not hold eight numbers the stream fails and the fields
  // read so far are kept.
  void read(std::istream& in);

  // Equal when all eight fields are (the separators are not compared).
  bool operator==(const date_time& other) const;
  bool operator!=(const date_time& other) const { return !(*this == other); }
  // Year, month, day, hour, minute, second, milliseconds in turn, each as a
  // signed 16-bit number; the day of week is not compared.
  bool operator<(const date_time& other) const;

  // Year, month and day (the last two with two digits), joined by the date separator.
  std::string to_string() const;
  // Hours, minutes and seconds, two digits each, joined by the time separator.
  std::string get_time_string() const;
  // The date (as to_string gives it), one blank, the hour on the 12-hour
  // clock with two digits, the time separator, the minute with two digits,
  // one blank and "AM" or "PM": 13:05 gives "01:05 PM", 12:30 "12:30 PM",
  // 0:10 "00:10 AM".
  std::string to_string_12h() const;
};

// Field-by-field comparison: year, month, day, hour, minute, second, millisecond.
bool is_earlier(const date_time& a, const date_time& b);

}  // namespace oxel
