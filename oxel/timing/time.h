#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace oxel::timing {

// A point or span of show time in microseconds. It has no frame rate of its
// own: hours, minutes, seconds and frames are derived on demand, frames at the
// global frame rate rounded to whole frames per second (timecode counting).
// Values whose timecode reaches several tens of hours lose frame accuracy to
// the double's resolution.
class time {
 public:
  time() = default;
  explicit time(double usec) : usec_(usec) {}
  // The time of a timecode at the current frame rate.
  time(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t frames);

  // Sets the value to a timecode at the current frame rate.
  void set_timecode(std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
                    std::int64_t frames);
  // Sets the value to a timecode written as the decimal number HHMMSSFF.
  void from_timecode_number(std::int64_t number);
  // Sets the value to the start of frame `frames`.
  void from_frames(std::int64_t frames);
  void from_milliseconds(double milliseconds);

  double get_usec() const { return usec_; }
  std::int64_t get_milliseconds() const;
  // Whole hours, not limited to a day.
  std::int64_t get_hours() const;
  // Minute of the hour, second of the minute and frame of the second.
  std::int64_t get_minutes() const;
  std::int64_t get_seconds() const;
  std::int64_t get_frames() const;
  // Total number of whole frames.
  std::int64_t to_frames() const;
  // Position inside the current frame, 0 to 99.
  std::int64_t get_subframe_percent() const;
  // The same two at a rounded frame rate (get_frame_rate_milli_rounded) that
  // the caller fetched once: inline, for loops that convert at every value.
  std::int64_t to_frames_at(std::int64_t rounded_rate) const { return frames_in(usec_, rounded_rate); }
  std::int64_t get_subframe_percent_at(std::int64_t rounded_rate) const;
  // The timecode as the decimal number HHMMSSFF.
  std::int64_t to_timecode_number() const;
  // The timecode as "HH:MM:SS:FF".
  std::string to_string() const;
  // Reads a typed timecode into `value`: "HH:MM:SS:FF" read from the right
  // (frames first), or digits taken in pairs from the right; a leading '+' or
  // '-' adds to or subtracts from `value` instead of replacing it. False, and
  // `value` unchanged, for an empty or unreadable text.
  // (The reading of a time-code text into a time, `from_string`, is this.)
  static bool parse(const std::string& text, time& value);
  // The time a typed timecode gives when read from `start` (see `parse`);
  // `start` itself when the text does not read.
  static time from_timecode_text(const std::string& text, const time& start);
  bool is_zero() const { return usec_ == 0.0; }

  // Writes one `<time>` element: the microseconds with 32 significant digits.
  static std::ostream& write(std::ostream& out, const time& value);
  // Reads one `<time>` element, also the older `<time_frame>` frame count at
  // the global frame rate; when none starts here, nothing is read.
  static std::istream& read(std::istream& in, time& value);

  // Comparisons look at whole microseconds only (inline: keyframe searches
  // make a dozen of them per value).
  bool operator==(const time& other) const { return whole_usec() == other.whole_usec(); }
  bool operator!=(const time& other) const { return whole_usec() != other.whole_usec(); }
  bool operator<(const time& other) const { return whole_usec() < other.whole_usec(); }
  bool operator<=(const time& other) const { return whole_usec() <= other.whole_usec(); }
  bool operator>(const time& other) const { return whole_usec() > other.whole_usec(); }
  bool operator>=(const time& other) const { return whole_usec() >= other.whole_usec(); }

  // Sums and differences keep the fractions of a microsecond.
  time operator+(const time& other) const { return time(usec_ + other.usec_); }
  time operator-(const time& other) const { return time(usec_ - other.usec_); }
  time& operator+=(const time& other);
  time& operator-=(const time& other);

 private:
  // Lifts products that land a hair below a whole frame back onto it; too
  // small to round anything to the nearest frame.
  static constexpr double rounding_guard = 5e-10;
  static constexpr std::int64_t highest_subframe_percent = 99;
  // `rate` is the rounded frame rate in thousandths of a frame per second.
  static std::int64_t frames_in(double usec, std::int64_t rate) {
    return static_cast<std::int64_t>(static_cast<double>(rate) * usec * 1e-9 + rounding_guard);
  }
  std::int64_t whole_usec() const { return static_cast<std::int64_t>(usec_); }

  double usec_ = 0.0;
};

// A time-code number HHMMSSFF as "HH:MM:SS:FF": each pair taken from its
// digits (hours mod 100), written with two digits.
std::string timecode_number_to_string(std::int64_t number);

// A time shifted by a number of microseconds.
time operator+(const time& value, double usec);
time operator+(double usec, const time& value);
time operator-(const time& value, double usec);
time operator-(double usec, const time& value);

inline std::int64_t time::get_subframe_percent_at(std::int64_t rate) const {
  const std::int64_t frame = frames_in(usec_, rate);
  // The frame's start, truncated to a whole microsecond.
  const std::int64_t frame_start = -((frame * -1000000000) / rate);
  const auto percent = static_cast<std::int64_t>(
      static_cast<double>(rate) * (usec_ - static_cast<double>(frame_start)) * 1e-7 + rounding_guard);
  // The truncated start lies up to a microsecond early, which would read 100
  // at the very end of frames whose length is not a whole microsecond.
  return percent > highest_subframe_percent ? highest_subframe_percent : percent;
}

}  // namespace oxel::timing
