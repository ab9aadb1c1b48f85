/*
 * Turns a snapshot of the section trees into rows of ready text and colours. make_profiler_table
 * walks each thread's root, and add_rows recurses through the children, letting the cell helpers
 * format each figure and choose its colour by threshold. Nothing is kept between calls.
 */
#include "oxel/monitoring/profiler_table.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace oxel::monitoring {

namespace {

constexpr profiler_colour red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr profiler_colour olive{0.5f, 0.5f, 0.0f, 1.0f};
constexpr profiler_colour orange{0.7f, 0.4f, 0.0f, 1.0f};

// Cuts towards zero instead of rounding: 0.12349 becomes 0.1234.
double truncate_to_4_decimals(double value) { return std::trunc(value * 10000.0) / 10000.0; }

template <typename T>
std::string default_format(T value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

profiler_cell duration_cell(double ms) {
  const double shown = truncate_to_4_decimals(ms);
  profiler_cell cell{default_format(shown), std::nullopt};
  // Compares the truncated value, so the colour agrees with the text: 0.10004 is shown as 0.1 and
  // stays olive.
  if (shown > 0.1)
    cell.colour = red;
  else if (shown > 0.01)
    cell.colour = olive;
  return cell;
}

// For example, 347.8 ms is cut to 347 and shown as 34.7, which is orange.
profiler_cell cpu_usage_cell(double total_ms) {
  // The window is one second, so whole milliseconds x 0.1 is the share in per cent.
  const double percent = std::trunc(total_ms) * 0.1;
  profiler_cell cell{default_format(percent), std::nullopt};
  if (percent > 50.0)
    cell.colour = red;
  else if (percent > 15.0)
    cell.colour = orange;
  return cell;
}

profiler_cell calls_cell(int call_count) {
  profiler_cell cell{default_format(call_count), std::nullopt};
  if (call_count > 62) cell.colour = red;
  return cell;
}

void add_rows(const profiler_row& row, int depth, std::vector<profiler_table_row>& out) {
  profiler_table_row line;
  line.depth = depth;
  line.spacer_width = depth * profiler_indent_per_depth;
  // Name and spacer together keep the column width: depth 3 gives 60 + 180 = 240. From depth 12 on
  // the name width is 0.
  line.name_width = std::max(0, profiler_name_width - depth * profiler_indent_per_depth);
  line.name = row.name;
  if (depth > 0) {
    // Guards the division for the mean and keeps the placeholder minimum of an unclosed section
    // out of the table.
    if (row.call_count > 0) {
      line.values.push_back(duration_cell(row.total / row.call_count));
      line.values.push_back(duration_cell(row.minimum));
      line.values.push_back(duration_cell(row.maximum));
    } else {
      // Active but not yet closed in this window: there is no duration to show.
      for (int i = 0; i < 3; ++i) line.values.push_back(profiler_cell{"-", std::nullopt});
    }
    line.values.push_back(cpu_usage_cell(row.total));
    line.values.push_back(calls_cell(row.call_count));
  }
  // Added before the recursion, so a parent's row precedes its children.
  out.push_back(std::move(line));
  for (const auto& child : row.children) add_rows(child, depth + 1, out);
}

}  // namespace

const std::array<profiler_column, 6>& get_profiler_header() {
  static const std::array<profiler_column, 6> header{{
      {"Name", profiler_name_width},
      {"Mean (ms)", profiler_value_width},
      {"Min (ms)", profiler_value_width},
      {"Max (ms)", profiler_value_width},
      {"CPU Usage (%)", profiler_value_width},
      {"Call / Sec", profiler_value_width},
  }};
  return header;
}

profiler_table make_profiler_table(const profiler_snapshot& snapshot) {
  profiler_table table;
  for (const auto& [thread_id, root] : snapshot) add_rows(root, 0, table.rows);
  return table;
}

// Both steps can shorten the value: 1234.56789 is cut to 1234.5678 and then printed as 1234.57.
std::string format_profiler_ms(double value) { return default_format(truncate_to_4_decimals(value)); }

}  // namespace oxel::monitoring
