/*
 * Converts between microseconds, held as a double, and timecode fields. Setters add the fields up
 * into microseconds; getters remove the larger whole units and truncate what is left. Frames use
 * the global rate rounded to whole frames per second, fetched at each call, so a new rate changes
 * the frame numbers read from a stored value but not the value itself.
 */
#include "oxel/timing/time.h"

#include <sstream>

#include "oxel/timing/frame_rate.h"

namespace oxel::timing {

namespace {
constexpr std::int64_t usec_per_hour = 3600000000;
constexpr std::int64_t usec_per_minute = 60000000;
constexpr std::int64_t usec_per_second = 1000000;
constexpr double hours_per_usec = 1.0 / 3600000000.0;
constexpr double minutes_per_usec = 1.0 / 60000000.0;
constexpr double seconds_per_usec = 0.000001;
// The rate is in thousandths of a frame per second and must not be 0; the rounded global rate is
// at least 1000. Frame 15 at 30000 gives 500000 us.
double usec_of_frames(std::int64_t frames, std::int64_t rate) {
  // 128-bit product: frame counts read from files may be far beyond a show's length.
  return static_cast<double>(static_cast<__int128>(frames) * 1000000000) / static_cast<double>(rate);
}

std::int64_t whole_seconds(double usec) { return static_cast<std::int64_t>(usec * seconds_per_usec); }

void append_two_digits(std::ostringstream& out, std::int64_t value) {
  // Pads but does not cut: 5 becomes 05, while 123 hours keep three digits.
  if (value < 10) out << '0';
  out << value;
}
}  // namespace

time::time(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t frames) {
  set_timecode(hours, minutes, seconds, frames);
}

void time::set_timecode(std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
                        std::int64_t frames) {
  // Fields are summed without range checks, so 0 hours and 90 minutes equal 1 hour and 30 minutes.
  usec_ = static_cast<double>(hours * usec_per_hour) + static_cast<double>(minutes * usec_per_minute) +
          static_cast<double>(seconds * usec_per_second) +
          usec_of_frames(frames, get_frame_rate_milli_rounded());
}

void time::from_timecode_number(std::int64_t number) {
  // Takes decimal pairs and drops digits above the hours. Too large a pair carries over: at 30
  // frames per second, 12345678 reads back as 12:34:58:18.
  set_timecode((number / 1000000) % 100, (number / 10000) % 100, (number / 100) % 100, number % 100);
}

void time::from_frames(std::int64_t frames) {
  usec_ = usec_of_frames(frames, get_frame_rate_milli_rounded());
}

void time::from_milliseconds(double milliseconds) { usec_ = milliseconds * 1000.0; }

// Truncates toward zero: 1999 us gives 1 and -1999 us gives -1.
std::int64_t time::get_milliseconds() const { return static_cast<std::int64_t>(usec_ * 0.001); }

std::int64_t time::get_hours() const { return static_cast<std::int64_t>(usec_ * hours_per_usec); }

std::int64_t time::get_minutes() const {
  // For 5430000000 us the whole hour is taken off, and the remaining 1830000000 us are 30.5
  // minutes, so 30.
  return static_cast<std::int64_t>((usec_ - static_cast<double>(get_hours() * usec_per_hour)) *
                                   minutes_per_usec);
}

std::int64_t time::get_seconds() const {
  // Counts minutes from zero, not within the hour, so a single subtraction removes hours and
  // minutes together.
  const auto whole_minutes = static_cast<std::int64_t>(usec_ * minutes_per_usec);
  return static_cast<std::int64_t>(
      (usec_ - static_cast<double>(whole_minutes * usec_per_minute)) * seconds_per_usec);
}

std::int64_t time::get_frames() const {
  // At 1500000 us, 500000 us remain inside the second, which is frame 15 at a rate of 30000.
  const double inside_second = usec_ - static_cast<double>(whole_seconds(usec_) * usec_per_second);
  return frames_in(inside_second, get_frame_rate_milli_rounded());
}

std::int64_t time::to_frames() const { return to_frames_at(get_frame_rate_milli_rounded()); }

std::int64_t time::get_subframe_percent() const { return get_subframe_percent_at(get_frame_rate_milli_rounded()); }

std::int64_t time::to_timecode_number() const {
  // Each field gets two decimal digits, so 01:02:03:04 becomes 1020304, without the leading zero.
  return get_frames() + get_seconds() * 100 + get_minutes() * 10000 + get_hours() * 1000000;
}

std::string time::to_string() const {
  std::ostringstream out;
  append_two_digits(out, get_hours());
  out << ':';
  append_two_digits(out, get_minutes());
  out << ':';
  append_two_digits(out, get_seconds());
  out << ':';
  append_two_digits(out, get_frames());
  return out.str();
}

time& time::operator+=(const time& other) {
  usec_ += other.usec_;
  return *this;
}

time& time::operator-=(const time& other) {
  usec_ -= other.usec_;
  return *this;
}

// The constructor from double is explicit, so a plain number does not turn into a time by itself;
// these overloads make mixed sums possible.
time operator+(const time& value, double usec) { return time(value.get_usec() + usec); }
time operator+(double usec, const time& value) { return time(usec + value.get_usec()); }
time operator-(const time& value, double usec) { return time(value.get_usec() - usec); }
time operator-(double usec, const time& value) { return time(usec - value.get_usec()); }

}  // namespace oxel::timing
