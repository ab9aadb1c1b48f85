/*
 * Checks a countdown effect from the text it is given to the pixels it draws. The table tests call
 * its static parsing and calendar functions directly, and the saved-form test sends a block
 * through write and read. The drawing tests put a settable clock in place through their fixture,
 * draw, and compare both the numbers the effect reports as last drawn and the colours of the
 * frame. That clock is set on the class, not on one effect, so the fixture takes it away again
 * after each test.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/media/fx/countdown_fx.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/oxel/media/fx/generator_test_support.h"

namespace oxel::media::fx {
namespace {

using test::pixel;
using test::rgba_f;

// The casts wrap silently: an int outside 0 to 65535 would come out as another value. The two
// literal zeros fill parts that countdown_fields does not return, so they play no role in the
// comparisons.
date_time countdown_moment(int year, int month, int day, int hour, int minute, int second) {
  return date_time(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month),
                   static_cast<std::uint16_t>(day), 0, static_cast<std::uint16_t>(hour),
                   static_cast<std::uint16_t>(minute), static_cast<std::uint16_t>(second), 0);
}

// The order year, month, day, hour, minute, second is the one the expected arrays in the tables
// have to follow.
std::array<int, 6> countdown_fields(const date_time& d) { return {d.year, d.month, d.day, d.hour, d.minute, d.second}; }

// Both parsers write into a date that already holds values, so a refused part shows up as the old
// value from start. In 2025-13-01 the year is taken, month 13 is refused, and the day stays 6
// although 01 would be acceptable by itself. A refused year, such as 2011 or 2500, leaves the
// whole date untouched. The day is not measured against its month: 2030-02-30 keeps day 30.
TEST(countdown_fx_parsing, dates_and_times_keep_their_accepted_parts_up_to_the_first_refused_one) {
  // These values differ from one another and from the accepted parts in the rows, so an untouched
  // part cannot be mistaken for a parsed one.
  const date_time start = countdown_moment(2020, 5, 6, 7, 8, 9);
  const struct {
    const char* date;
    const char* time;
    std::array<int, 6> expected;
  } cases[] = {
      {"2030-02-30", "", {2030, 2, 30, 7, 8, 9}},
      {"2011-06-01", "", {2020, 5, 6, 7, 8, 9}},
      {"2025-13-01", "", {2025, 5, 6, 7, 8, 9}},
      {"2025-02-31 later", "", {2025, 2, 31, 7, 8, 9}},
      {"2500-01-01", "", {2020, 5, 6, 7, 8, 9}},
      {"20250101", "", {2020, 5, 6, 7, 8, 9}},
      {"", "25:61:10", {2020, 5, 6, 25, 8, 9}},
      {"", "10:75:00", {2020, 5, 6, 10, 8, 9}},
      {"", "23:59:00", {2020, 5, 6, 23, 59, 0}},
      {"", "12:30:60", {2020, 5, 6, 12, 30, 9}},
      {"", "1230", {2020, 5, 6, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    date_time d = start;
    countdown_fx::parse_date(c.date, d);
    countdown_fx::parse_time(c.time, d);
    EXPECT_EQ(countdown_fields(d), c.expected) << c.date << " / " << c.time;
  }
}

// Leap years here follow a plain division by four: 2100-02-28 is followed by 2100-02-29, while
// 2023-02-28 goes to March 1. Stepping back has to agree, so 2024-03-01 returns to February 29.
// The time of day rides along unchanged, which the 01:02:03 of the first row shows.
TEST(countdown_fx_calendar, day_steps_cross_months_years_and_every_fourth_february) {
  const struct {
    date_time from;
    std::array<int, 6> next, previous;
  } cases[] = {
      {countdown_moment(2024, 2, 28, 1, 2, 3), {2024, 2, 29, 1, 2, 3}, {2024, 2, 27, 1, 2, 3}},
      {countdown_moment(2100, 2, 28, 0, 0, 0), {2100, 2, 29, 0, 0, 0}, {2100, 2, 27, 0, 0, 0}},
      {countdown_moment(2023, 2, 28, 0, 0, 0), {2023, 3, 1, 0, 0, 0}, {2023, 2, 27, 0, 0, 0}},
      {countdown_moment(2021, 12, 31, 0, 0, 0), {2022, 1, 1, 0, 0, 0}, {2021, 12, 30, 0, 0, 0}},
      {countdown_moment(2021, 4, 30, 0, 0, 0), {2021, 5, 1, 0, 0, 0}, {2021, 4, 29, 0, 0, 0}},
      {countdown_moment(2021, 1, 1, 0, 0, 0), {2021, 1, 2, 0, 0, 0}, {2020, 12, 31, 0, 0, 0}},
      {countdown_moment(2024, 3, 1, 0, 0, 0), {2024, 3, 2, 0, 0, 0}, {2024, 2, 29, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countdown_fields(countdown_fx::add_one_day(c.from)), c.next) << c.from.to_string();
    EXPECT_EQ(countdown_fields(countdown_fx::subtract_one_day(c.from)), c.previous) << c.from.to_string();
  }
}

// From 10:00:30 to 10:00:10 on the next day the seconds give -20, which borrows a minute and
// becomes 40; the minutes borrow an hour and become 59, the hours borrow the day and become 23.
// Texts have at least two digits, and the day count widens to three at 123. A target equal to the
// reference already counts as reached, and a past one gives zeros instead of negative numbers.
TEST(countdown_fx_calendar, the_time_left_borrows_from_minutes_and_hours) {
  const struct {
    date_time reference, target;
    bool reached;
    std::vector<std::string> texts;
  } cases[] = {
      {countdown_moment(2021, 1, 1, 10, 0, 0), countdown_moment(2021, 1, 3, 9, 0, 0), false, {"01", "23", "00", "00"}},
      {countdown_moment(2021, 1, 1, 10, 0, 0), countdown_moment(2021, 1, 1, 11, 0, 0), false, {"00", "01", "00", "00"}},
      {countdown_moment(2021, 1, 1, 10, 0, 30), countdown_moment(2021, 1, 2, 10, 0, 10), false, {"00", "23", "59", "40"}},
      {countdown_moment(2021, 1, 1, 10, 0, 0), countdown_moment(2021, 5, 4, 10, 0, 0), false, {"123", "00", "00", "00"}},
      {countdown_moment(2021, 1, 1, 10, 0, 0), countdown_moment(2021, 5, 4, 9, 0, 0), false, {"122", "23", "00", "00"}},
      {countdown_moment(2021, 1, 1, 10, 0, 0), countdown_moment(2021, 1, 2, 10, 0, 0), false, {"01", "00", "00", "00"}},
      {countdown_moment(2021, 1, 1, 10, 0, 0), countdown_moment(2021, 1, 1, 10, 0, 1), false, {"00", "00", "00", "01"}},
      {countdown_moment(2021, 1, 1, 10, 0, 0), countdown_moment(2021, 1, 1, 10, 0, 0), true, {"00", "00", "00", "00"}},
      {countdown_moment(2021, 1, 1, 10, 0, 0), countdown_moment(2020, 12, 31, 23, 0, 0), true, {"00", "00", "00", "00"}},
  };
  for (const auto& c : cases) {
    const countdown_fx::remaining_time left = countdown_fx::time_left(c.reference, c.target);
    EXPECT_EQ(left.reached, c.reached) << c.target.to_string();
    EXPECT_EQ(left.texts(), c.texts) << c.target.to_string() << " " << c.target.get_time_string();
  }
}

TEST(countdown_fx_saved_form, a_written_block_reads_back_the_same_members) {
  countdown_fx saved;
  saved.set_parameter_string(3, "2031-07-09", true);
  saved.set_parameter_string(4, "08:07:06", true);
  const struct {
    int id;
    double value;
  } settings[] = {{9, -12.5}, {10, 7.25}, {7, 2.5}, {8, 0.5}, {5, 48}, {6, 12}, {11, 10}, {12, 20},
                  {13, 30}, {14, 40}, {15, 50}, {16, 60}, {17, 70}, {18, 80}, {19, 90}};
  for (const auto& s : settings) saved.set_parameter_value(s.id, s.value, true);
  std::stringstream stream;
  saved.write(stream);
  EXPECT_NE(stream.str().find("<date>\n2031-07-09\n</date>\n<time>\n08:07:06\n</time>\n"), std::string::npos);
  countdown_fx loaded;
  loaded.read(stream);
  EXPECT_EQ(countdown_fields(loaded.target_date), (std::array<int, 6>{2031, 7, 9, 8, 7, 6}));
  // The four position and scale values are exact in binary, so plain equality holds after the trip
  // through text and float.
  EXPECT_EQ(loaded.pos_x, -12.5f);
  EXPECT_EQ(loaded.pos_y, 7.25f);
  EXPECT_EQ(loaded.scale_x, 2.5f);
  EXPECT_EQ(loaded.scale_y, 0.5f);
  // No number occurs twice, so two members swapped between write and read would be noticed.
  const std::array<int, 11> expected{48, 12, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  const std::array<int, 11> read_back{loaded.time_font_size, loaded.title_font_size, loaded.color_text_r,
                                      loaded.color_text_g,   loaded.color_text_b,   loaded.color_bg_r,
                                      loaded.color_bg_g,     loaded.color_bg_b,     loaded.days_offset,
                                      loaded.time_offset,    loaded.title_leading};
  EXPECT_EQ(read_back, expected);
  // The parameters show what was read.
  EXPECT_EQ(loaded.get_parameter(3).s_value, "2031-07-09");
  EXPECT_EQ(loaded.get_parameter(19).value, 90.0);

  // A block of a new effect (year 0) leaves the target as it was.
  std::stringstream fresh;
  countdown_fx().write(fresh);
  // The year is written without padding, the month and day with two digits.
  EXPECT_NE(fresh.str().find("<date>\n0-00-00\n</date>"), std::string::npos);
  loaded.read(fresh);
  EXPECT_EQ(loaded.target_date.year, 2031);
}

// Lets a test move time by assigning to now: the next draw sees the new moment with no further
// setup.
class countdown_fx_test : public test::generator_test {
 protected:
  void SetUp() override {
    generator_test::SetUp();
    // The lambda holds a pointer to the fixture, not a copy of now, so it must not be called once
    // the fixture is gone.
    countdown_fx::set_clock([this] { return now; });
  }
  void TearDown() override {
    // Without this the clock would outlive the test and point at a destroyed fixture when a later
    // test draws.
    countdown_fx::set_clock({});
    generator_test::TearDown();
  }
  date_time now = countdown_moment(2021, 1, 1, 10, 0, 0);
};

TEST_F(countdown_fx_test, a_running_countdown_follows_the_clock_and_passes_its_input_once_the_target_is_reached) {
  const int size = 16;
  const gl::test::rect_texture picture(size, size, std::vector<rgba_f>(size * size, {0.2f, 0.6f, 1.0f, 1.0f}));
  countdown_fx fx;
  fx.set_parameter_string(3, "2021-01-03", true);
  fx.set_parameter_string(4, "09:00:00", true);
  fx.set_parameter_value(14, 50, true);  // BG Red

  // Without an input nothing is drawn.
  const std::vector<rgba_f> none = draw(fx, 64, 32, false, {0.0f, 0.0f, 1.0f, 1.0f});
  EXPECT_EQ(pixel(none, 64, 3, 3), (rgba_f{0, 0, 255, 255}));

  fx.set_input(0, test::external_texture(picture.name(), size, size));
  const int width = 400, height = 200;
  const std::vector<rgba_f> first = draw(fx, width, height);
  EXPECT_EQ(fx.get_last_drawn().texts(), (std::vector<std::string>{"01", "23", "00", "00"}));
  // A background red of 50 is a percentage: 0.5 * 255 = 127.5, which is stored as 128.
  EXPECT_EQ(pixel(first, width, 2, 2), (rgba_f{128, 0, 0, 255})) << "the background";
  int lit = 0;
  // The background has no green and the picture's green is 153, so a green above 200 can come from
  // neither of them.
  for (const rgba_f& p : first) lit += p[1] > 200 ? 1 : 0;
  EXPECT_GT(lit, 20) << "the numbers and captions are drawn in the text colour";

  now = countdown_moment(2021, 1, 1, 10, 0, 1);
  draw(fx, width, height);
  EXPECT_EQ(fx.get_last_drawn().texts(), (std::vector<std::string>{"01", "22", "59", "59"}));
  now = countdown_moment(2021, 1, 1, 10, 0, 2);
  draw(fx, width, height);
  EXPECT_EQ(fx.get_last_drawn().texts(), (std::vector<std::string>{"01", "22", "59", "58"}));

  // At the target the input is shown unchanged.
  now = countdown_moment(2021, 1, 3, 9, 0, 0);
  const std::vector<rgba_f> reached = draw(fx, size, size);
  for (const rgba_f& p : reached) EXPECT_EQ(p, (rgba_f{51, 153, 255, 255}));
  fx.release_gl_resources();
}

// With no date set the target has the year 0, far before the fixture's 2021, so the countdown
// behaves as one already reached. The input's 0.4 comes back as 0.4 * 255 = 102.
TEST_F(countdown_fx_test, a_new_countdown_passes_its_input_through) {
  const int size = 8;
  const gl::test::rect_texture picture(size, size, std::vector<rgba_f>(size * size, {1.0f, 0.0f, 0.4f, 1.0f}));
  countdown_fx fx;
  fx.set_input(0, test::external_texture(picture.name(), size, size));
  const std::vector<rgba_f> pixels = draw(fx, size, size);
  for (const rgba_f& p : pixels) EXPECT_EQ(p, (rgba_f{255, 0, 102, 255}));
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
