#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oxel::monitoring {

// Plain copy of one measured section and of the sections measured inside it.
struct profiler_row {
  std::string name;
  double minimum = 0.0;  // ms; the largest finite double until a call closed
  double maximum = 0.0;  // ms
  double total = 0.0;    // ms
  int call_count = 0;
  bool active = false;
  std::vector<profiler_row> children;  // in name order
};

// Every thread's root row (named after the thread id), keyed by thread id.
using profiler_snapshot = std::map<std::uint32_t, profiler_row>;

struct profiler_colour {
  float red = 1.0f;
  float green = 1.0f;
  float blue = 1.0f;
  float alpha = 1.0f;
  bool operator==(const profiler_colour&) const = default;
};

// One value label; no colour means the label keeps its default text colour.
struct profiler_cell {
  std::string text;
  std::optional<profiler_colour> colour;
};

// One row of the table: a spacer that shows the depth, the section name (also
// its tooltip) and, below the thread rows, the five figures.
struct profiler_table_row {
  int depth = 0;
  int spacer_width = 0;
  int name_width = 0;
  std::string name;
  std::vector<profiler_cell> values;  // mean, min, max, CPU usage, calls per second
};

struct profiler_column {
  const char* title;
  int width;
};

struct profiler_table {
  std::vector<profiler_table_row> rows;
};

inline constexpr int profiler_label_height = 16;
inline constexpr int profiler_label_style = 15;
inline constexpr int profiler_name_width = 240;
inline constexpr int profiler_value_width = 120;
inline constexpr int profiler_indent_per_depth = 20;

// The header labels, left to right.
const std::array<profiler_column, 6>& get_profiler_header();

// Rows depth first for each thread in id order, the thread's root at depth 0.
profiler_table make_profiler_table(const profiler_snapshot& snapshot);

// A value in ms as the table writes it: truncated to 4 decimals, then
// formatted like a default string stream (6 significant digits).
std::string format_profiler_ms(double value);

}  // namespace oxel::monitoring
