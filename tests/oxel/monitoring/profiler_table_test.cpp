/*
 * Feeds hand-made snapshots to make_profiler_table and checks the text, colours and widths that
 * come back. The cell tests go through one_section, which puts a single section under a thread's
 * root row, and cells_of, which returns that section's cells. They pick cells by index: 0 to 2 for
 * mean, minimum and maximum, 3 for the share of the second and 4 for the calls.
 */
#include "oxel/monitoring/profiler_table.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>

namespace oxel::monitoring {
namespace {

constexpr profiler_colour red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr profiler_colour olive{0.5f, 0.5f, 0.0f, 1.0f};
constexpr profiler_colour orange{0.7f, 0.4f, 0.0f, 1.0f};

// One thread with one section holding the given figures.
profiler_snapshot one_section(double minimum, double maximum, double total, int calls) {
  profiler_row section{"s", minimum, maximum, total, calls, false, {}};
  profiler_row root{"7", 0, 0, 0, calls, false, {section}};
  return {{7u, root}};
}

// Row 0 is the thread's root, so the section lands in row 1; at() throws if the table comes back
// shorter.
std::vector<profiler_cell> cells_of(const profiler_snapshot& snapshot) {
  return make_profiler_table(snapshot).rows.at(1).values;
}

struct duration_case {
  double ms;
  const char* text;
  std::optional<profiler_colour> colour;
  friend void PrintTo(const duration_case& c, std::ostream* os) { *os << c.ms << " ms"; }
};

class profiler_duration_cell : public ::testing::TestWithParam<duration_case> {};

// Mean, minimum and maximum share one rule, so one section with equal
// figures checks all three columns at once.
TEST_P(profiler_duration_cell, is_truncated_to_four_decimals_and_coloured_by_the_shown_value) {
  const auto& c = GetParam();
  const auto cells = cells_of(one_section(c.ms, c.ms, c.ms, 1));
  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(cells[column].text, c.text);
    EXPECT_EQ(cells[column].colour, c.colour);
  }
}

// Red starts above a shown 0.1, olive covers at least 0.05 to 0.1, and 0.01 stays uncoloured.
// Truncation comes before printing: 123.456789 becomes 123.4567, which six digits round to
// 123.457.
INSTANTIATE_TEST_SUITE_P(
    cases, profiler_duration_cell,
    ::testing::Values(duration_case{0.123456, "0.1234", red},
                      duration_case{0.10004, "0.1", olive},  // truncated to 0.1: not above
                      duration_case{0.05, "0.05", olive},
                      duration_case{0.01, "0.01", std::nullopt},
                      duration_case{0.00009, "0", std::nullopt},
                      duration_case{123.456789, "123.457", red},  // 6 significant digits
                      duration_case{1234567.0, "1.23457e+06", red}));

struct share_case {
  double total_ms;
  const char* text;
  std::optional<profiler_colour> colour;
  friend void PrintTo(const share_case& c, std::ostream* os) { *os << c.total_ms << " ms"; }
};

class profiler_share_cell : public ::testing::TestWithParam<share_case> {};

TEST_P(profiler_share_cell, counts_whole_milliseconds_of_the_second) {
  const auto& c = GetParam();
  EXPECT_EQ(cells_of(one_section(0, 0, c.total_ms, 1))[3].text, c.text);
  EXPECT_EQ(cells_of(one_section(0, 0, c.total_ms, 1))[3].colour, c.colour);
}

// The total is cut to whole milliseconds and divided by ten: 503.7 gives 503, then 50.3. The
// colour follows the cut value, so 500.9 counts as 50 and stays orange, and 150.9 counts as 15 and
// gets none.
INSTANTIATE_TEST_SUITE_P(cases, profiler_share_cell,
                         ::testing::Values(share_case{503.7, "50.3", red},
                                           share_case{500.9, "50", orange},
                                           share_case{160.2, "16", orange},
                                           share_case{150.9, "15", std::nullopt},
                                           share_case{0.9, "0", std::nullopt}));

TEST(profiler_table, calls_per_second_turn_red_above_62) {
  EXPECT_EQ(cells_of(one_section(0, 0, 0, 62))[4].text, "62");
  EXPECT_EQ(cells_of(one_section(0, 0, 0, 62))[4].colour, std::nullopt);
  EXPECT_EQ(cells_of(one_section(0, 0, 0, 63))[4].colour, red);
}

// 3.0 over 4 calls is 0.75; the midpoint of the extremes would give 1.25.
TEST(profiler_table, mean_is_total_over_calls) {
  EXPECT_EQ(cells_of(one_section(0.5, 2.0, 3.0, 4))[0].text, "0.75");
}

TEST(profiler_table, header_names_the_columns_with_their_widths) {
  const auto& header = get_profiler_header();
  const char* titles[] = {"Name", "Mean (ms)", "Min (ms)", "Max (ms)", "CPU Usage (%)", "Call / Sec"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(header[i].title, titles[i]);
    EXPECT_EQ(header[i].width, i == 0 ? 240 : 120);
  }
}

TEST(profiler_table, deep_rows_never_get_a_negative_name_width) {
  profiler_row row{"13", 0, 0, 0, 1, false, {}};
  for (int depth = 0; depth < 13; ++depth) {
    // Each pass wraps the row so far in a new parent, so the first row ends up innermost, 13
    // levels down.
    profiler_row parent{"d" + std::to_string(depth), 1, 1, 1, 1, false, {row}};
    row = parent;
  }
  const auto rows = make_profiler_table({{1u, row}}).rows;
  ASSERT_EQ(rows.size(), 14u);
  // Each level takes 20 from the name's 240: 12 levels leave 0, and the 13th would leave -20,
  // which is held at 0 while the spacer still grows to 13 x 20 = 260.
  EXPECT_EQ(rows[12].name_width, 0);
  EXPECT_EQ(rows[13].name_width, 0);
  EXPECT_EQ(rows[13].spacer_width, 260);
}

TEST(profiler_table, format_writes_truncated_milliseconds) {
  EXPECT_EQ(format_profiler_ms(2.99999), "2.9999");
  EXPECT_EQ(format_profiler_ms(std::numeric_limits<double>::max()), "inf");
}

}  // namespace
}  // namespace oxel::monitoring
