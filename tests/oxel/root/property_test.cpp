/*
 * Checks property, which holds one value of a type fixed when it is made, through typed access,
 * text form, ordering and cloning. get_value and set_value must name the held type, and another
 * type is reported and not converted; from_string and to_string work without naming it. A table
 * runs the value types through their text forms, while dates and times also get round trips of
 * their own. The last test streams a date_time directly, without a property around it.
 */
#include "oxel/property.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "oxel/log_level.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

// The type of the argument decides the type of the property, so callers spell it out where a
// literal would deduce another one: a bare 42 would make an int property, and "clip" would deduce
// a character array.
template <typename T>
std::shared_ptr<property> holding(const T& value) {
  std::shared_ptr<property> made = make_property<T>();
  made->set_value(value);
  return made;
}

// 17 May 2024 (a Friday) 09:30:00.250.
date_time friday_morning() { return date_time(2024, 5, 17, 5, 9, 30, 0, 250); }

TEST(property, a_typed_access_of_another_value_type_reports_once_and_falls_back) {
  std::shared_ptr<property> number = holding<std::uint32_t>(42);
  std::shared_ptr<property> date = holding(friday_morning());
  std::shared_ptr<property> text = holding<std::string>("clip");
  test::log_capture log;
  {
    // Only the mismatched accesses run inside this scope; the valid reads after it check that the
    // held values are unchanged.
    test::expect_assertions expected;
    // The fallback is a default value of the type asked for, not the 42 as text. A mismatched
    // set_value leaves the date as it was, and less_than is false in both directions.
    EXPECT_EQ(number->get_value<std::string>(), "");
    EXPECT_EQ(log.count(ERROR, "oxel/property"), 1);
    EXPECT_EQ(log.count(ERROR, "::oxel::get_type_id< value_type >() == type_id_"), 1);
    date->set_value<std::uint64_t>(7);
    EXPECT_FALSE(text->less_than(*number));
    EXPECT_FALSE(number->less_than(*text));
  }
  EXPECT_EQ(log.count(ERROR, "type_id_ == other.get_type_id()"), 2);
  EXPECT_EQ(number->get_value<std::uint32_t>(), 42u);
  EXPECT_EQ(date->get_value<date_time>(), friday_morning());
}

struct text_case {
  const char* what;
  std::shared_ptr<property> (*make)();
  const char* read;     // given to from_string
  const char* written;  // to_string afterwards
};

// Having no parameters, an instance such as made<bool> fits the make pointer of text_case, and
// each case gets a new property.
template <typename T>
std::shared_ptr<property> made() {
  return make_property<T>();
}

// from_string then to_string, per value type: one value is extracted, what
// follows is ignored, and text that does not parse gives the default.
TEST(property, each_value_type_reads_and_writes_its_text_form) {
  // A bool is read as a digit, so the word "true" does not parse and gives false. Doubles are
  // written with six significant digits, so their text form can lose precision: 1234567.891 comes
  // back as 1.23457e+06. A date needs all eight fields; two of them give an all-zero date, not a
  // partly filled one. Only text takes its whole input, blanks and line breaks included.
  const text_case cases[] = {
      {"bool from a word", made<bool>, "true", "0"},
      {"bool from a digit", made<bool>, "1", "1"},
      {"uint32 takes the first number", made<std::uint32_t>, "12 34", "12"},
      {"uint32 from a word", made<std::uint32_t>, "twelve", "0"},
      {"uint64 keeps 64 bits", made<std::uint64_t>, "18446744073709551615", "18446744073709551615"},
      {"double keeps 6 digits", made<double>, "1234567.891", "1.23457e+06"},
      {"double sums", made<double>, "0.30000000000000004", "0.3"},
      {"date", made<date_time>, "2024 5 5 17 9 30 0 250", "2024 5 5 17 9 30 0 250"},
      {"date cut short", made<date_time>, "2024 5", "0 0 0 0 0 0 0 0"},
      {"time", made<timing::time>, "<time>\n<usec> 1500000 </usec>\n</time>\n",
       "<time>\n<usec> 1500000 </usec>\n</time>\n"},
      {"time from no tag", made<timing::time>, "1500000", "<time>\n<usec> 0 </usec>\n</time>\n"},
      {"text keeps lines and blanks", made<std::string>, " two\nlines ", " two\nlines "},
  };
  for (const text_case& c : cases) {
    std::shared_ptr<property> value = c.make();
    value->from_string(c.read);
    EXPECT_EQ(value->to_string(), c.written) << c.what;
  }
}

TEST(property, a_date_round_trips_with_default_separators_and_ignores_the_day_of_week_in_order) {
  std::shared_ptr<property> date = holding(friday_morning());
  // The text puts the day of the week before the day of the month: the first 5 is May, the second
  // is Friday, then comes 17. The constructor call in friday_morning passes 17 before that second
  // 5.
  EXPECT_EQ(date->to_string(), "2024 5 5 17 9 30 0 250");
  date_time other = friday_morning();
  other.date_separator = "-";
  other.time_separator = ".";
  std::shared_ptr<property> read = holding(other);
  read->from_string(date->to_string());
  EXPECT_EQ(read->get_value<date_time>(), friday_morning());
  // The text carries no separators, so reading puts back the defaults over the "-" and "." this
  // property held before.
  EXPECT_EQ(read->get_value<date_time>().date_separator, "/");
  EXPECT_EQ(read->get_value<date_time>().time_separator, ":");

  date_time monday = friday_morning();
  // Only this field changes while the day stays the 17th. Neither date is less than the other, so
  // the two rank as equal.
  monday.day_of_week = 1;
  std::shared_ptr<property> a = holding(monday);
  EXPECT_FALSE(a->less_than(*date));
  EXPECT_FALSE(date->less_than(*a));
  date_time later = friday_morning();
  later.milliseconds = 251;
  EXPECT_TRUE(date->less_than(*holding(later)));
}

TEST(property, a_time_of_one_and_a_half_seconds_writes_its_microseconds_on_three_lines) {
  std::shared_ptr<property> duration = holding(timing::time(1500000.0));
  const std::string text = duration->to_string();
  EXPECT_EQ(text, "<time>\n<usec> 1500000 </usec>\n</time>\n");
  std::shared_ptr<property> read = make_property<timing::time>();
  read->from_string(text);
  EXPECT_DOUBLE_EQ(read->get_value<timing::time>().get_usec(), 1500000.0);
}

TEST(property, orders_within_a_type) {
  EXPECT_TRUE(holding<std::string>("ab")->less_than(*holding<std::string>("abc")));
  EXPECT_FALSE(holding<std::string>("b")->less_than(*holding<std::string>("abc")));
  EXPECT_TRUE(holding(false)->less_than(*holding(true)));
  EXPECT_FALSE(holding(true)->less_than(*holding(true)));
  // Compared as numbers; as text, "10" would come before "2".
  EXPECT_TRUE(holding<std::uint64_t>(2)->less_than(*holding<std::uint64_t>(10)));
  // Times compare their whole microseconds.
  EXPECT_FALSE(holding(timing::time(10.2))->less_than(*holding(timing::time(10.9))));
  // The whole parts are 10 and 11, so these differ although they are only 0.1 apart, less than the
  // 0.7 between the equal pair above.
  EXPECT_TRUE(holding(timing::time(10.9))->less_than(*holding(timing::time(11.0))));
}

TEST(property, a_clone_is_an_independent_equal_value) {
  date_time when = friday_morning();
  when.date_separator = "-";
  std::shared_ptr<property> original = holding(when);
  std::shared_ptr<property> copy = original->clone();
  EXPECT_EQ(copy->get_type_id(), original->get_type_id());
  // A clone keeps the separators, which a trip through the text form would reset.
  EXPECT_EQ(copy->get_value<date_time>().date_separator, "-");
  copy->set_value(date_time());
  // The original still has "-" where friday_morning has the default, so this also shows that
  // equality of dates ignores separators.
  EXPECT_EQ(original->get_value<date_time>(), friday_morning());
}

TEST(date_time, writes_and_reads_its_eight_fields) {
  std::ostringstream out;
  friday_morning().write(out);
  EXPECT_EQ(out.str(), "2024 5 5 17 9 30 0 250");
  // Reading takes exactly eight numbers, so other data can follow a date in the same stream.
  std::istringstream in(out.str() + " rest");
  date_time read;
  read.read(in);
  EXPECT_EQ(read, friday_morning());
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "rest");
}

}  // namespace
}  // namespace oxel
