#include "oxel/gl/splines/warp.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::gl::splines {

namespace {

constexpr const char* warp_source = "oxel/gl/splines/warp";

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }


// An integer field "<tag> value </tag>"; false when no number was read.
bool read_int_field(std::istream& in, const char* tag, int& value) {
  return xml_utils::read_field(in, tag, warp_source, __LINE__, value);
}

// A count read from a text: at most warp::max_count; a larger one is refused
// with one log line and the current value stays.
bool accept_count(int count, const char* what) {
  if (count <= warp::max_count) return true;
  log_error.begin_message("xml") << warp_source << " : " << what << " " << count << " refused (at most "
                                 << warp::max_count << ")" << log_end;
  return false;
}

}  // namespace

warp::warp() { set_grid_size(4, 4, false); }

warp::warp(const warp& other)
    : columns(other.columns),
      rows(other.rows),
      divisor_x(other.divisor_x),
      divisor_y(other.divisor_y),
      enabled(other.enabled),
      dirty(true),
      selected_point(other.selected_point),
      selected_x_line(other.selected_x_line),
      selected_y_line(other.selected_y_line),
      last_pointer(other.last_pointer),
      selected(other.selected),
      points(other.points),
      mesh(other.mesh) {}

warp& warp::operator=(const warp& other) {
  if (this == &other) return *this;
  columns = other.columns;
  rows = other.rows;
  divisor_x = other.divisor_x;
  divisor_y = other.divisor_y;
  enabled = other.enabled;
  selected_point = other.selected_point;
  selected_x_line = other.selected_x_line;
  selected_y_line = other.selected_y_line;
  last_pointer = other.last_pointer;
  selected = other.selected;
  points = other.points;
  mesh = other.mesh;
  dirty = true;
  return *this;
}

warp::point warp::get_spacing() const {
  return {1.0 / static_cast<double>(columns - 1), 1.0 / static_cast<double>(rows - 1)};
}

warp::point warp::get_point(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return {0.0, 0.0};
  return points[static_cast<std::size_t>(row * columns + column)];
}

void warp::set_point(int column, int row, const point& p) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return;
  points[static_cast<std::size_t>(row * columns + column)] = p;
  dirty = true;
}

void warp::select(std::int32_t index) {
  selected_point = index >= 0 && index < static_cast<std::int32_t>(points.size()) ? index : -1;
  selected.assign(points.size(), false);
  if (selected_point >= 0) selected[static_cast<std::size_t>(selected_point)] = true;
}

bool warp::is_selected(std::int32_t index) const {
  return index >= 0 && index < static_cast<std::int32_t>(selected.size()) && selected[static_cast<std::size_t>(index)];
}

std::vector<std::int32_t> warp::get_selected_points() const {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < selected.size(); ++i)
    if (selected[i]) out.push_back(static_cast<std::int32_t>(i));
  return out;
}

std::int32_t warp::find_nearest_point(float x, float y) const {
  std::int32_t best = -1;
  double best_d = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double dx = points[i].x() - x;
    const double dy = points[i].y() - y;
    const double d = dx * dx + dy * dy;
    if (best < 0 || d < best_d) {
      best = static_cast<std::int32_t>(i);
      best_d = d;
    }
  }
  return best;
}

void warp::select_nearest_point(float x, float y, bool toggle) {
  const std::int32_t nearest = find_nearest_point(x, y);
  last_pointer = {x, y};
  if (nearest < 0) return;
  if (!toggle) {
    select(nearest);
    return;
  }
  selected.resize(points.size(), false);
  const auto i = static_cast<std::size_t>(nearest);
  selected[i] = !selected[i];
  if (selected[i]) selected_point = nearest;
  else if (selected_point == nearest) selected_point = -1;
}

void warp::select_line(float x, float y, int mode) {
  last_pointer = {x, y};
  if (mode == 0) {
    selected_x_line = -1;
    selected_y_line = -1;
    return;
  }
  const std::int32_t nearest = find_nearest_point(x, y);
  if (nearest < 0) return;
  select(nearest);
  if (mode == 1) select_x_line(nearest % columns);
  else if (mode == 2) select_y_line(nearest / columns);
}

void warp::drag_selection_to(float x, float y, float falloff) {
  const float dx = x - static_cast<float>(last_pointer.x());
  const float dy = y - static_cast<float>(last_pointer.y());
  last_pointer = {x, y};
  apply_gaussian_offset(dx, dy, falloff);
}

void warp::apply_gaussian_offset(float dx, float dy, float radius) {
  const std::vector<std::int32_t> chosen = get_selected_points();
  if (chosen.empty()) return;
  const std::vector<point> before = points;
  const point offset{dx, dy};
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (is_selected(static_cast<std::int32_t>(i))) {
      points[i] += offset;
      continue;
    }
    if (!(radius > 0.0f)) continue;
    double nearest = -1.0;
    for (const std::int32_t c : chosen) {
      const point d = before[i] - before[static_cast<std::size_t>(c)];
      const double d2 = d.x() * d.x() + d.y() * d.y();
      if (nearest < 0.0 || d2 < nearest) nearest = d2;
    }
    const double r = radius;
    points[i] += offset * std::exp(-nearest / (2.0 * r * r));
  }
  dirty = true;
}

void warp::move_selected_lines(float x, float y) {
  const double dx = x < 0.0f ? 0.0 : x - last_pointer.x();
  const double dy = y < 0.0f ? 0.0 : y - last_pointer.y();
  std::vector<bool> rows_moved(static_cast<std::size_t>(rows), false);
  std::vector<bool> columns_moved(static_cast<std::size_t>(columns), false);
  for (const std::int32_t i : get_selected_points()) {
    const int c = i % columns;
    const int r = i / columns;
    if (dy != 0.0 && !rows_moved[static_cast<std::size_t>(r)]) {
      rows_moved[static_cast<std::size_t>(r)] = true;
      for (int k = 0; k < columns; ++k) points[static_cast<std::size_t>(r * columns + k)].y() += dy;
    }
    if (dx != 0.0 && !columns_moved[static_cast<std::size_t>(c)]) {
      columns_moved[static_cast<std::size_t>(c)] = true;
      for (int k = 0; k < rows; ++k) points[static_cast<std::size_t>(k * columns + c)].x() += dx;
    }
  }
  if (x >= 0.0f) last_pointer.x() = x;
  if (y >= 0.0f) last_pointer.y() = y;
  recompute();
}

void warp::select_x_line(std::int32_t index) {
  selected_x_line = -1;
  selected_y_line = -1;
  if (index >= 0 && index < columns) selected_x_line = index;
}

void warp::select_y_line(std::int32_t index) {
  selected_x_line = -1;
  selected_y_line = -1;
  if (index >= 0 && index < rows) selected_y_line = index;
}

warp::point warp::sample(double u, double v) const {
  const double x = std::clamp(u, 0.0, 1.0) * (columns - 1);
  const double y = std::clamp(v, 0.0, 1.0) * (rows - 1);
  const int c = std::min(static_cast<int>(x), columns - 2);
  const int r = std::min(static_cast<int>(y), rows - 2);
  const double fx = x - c;
  const double fy = y - r;
  const point a = get_point(c, r) * (1.0 - fx) + get_point(c + 1, r) * fx;
  const point b = get_point(c, r + 1) * (1.0 - fx) + get_point(c + 1, r + 1) * fx;
  return a * (1.0 - fy) + b * fy;
}

void warp::set_grid_size(int grid_columns, int grid_rows, bool resample) {
  if (grid_columns < 2 || grid_rows < 2) return;
  std::vector<point> next;
  next.reserve(static_cast<std::size_t>(grid_columns) * static_cast<std::size_t>(grid_rows));
  const bool from_old = resample && points.size() == static_cast<std::size_t>(columns * rows) && columns >= 2 &&
                        rows >= 2;
  for (int r = 0; r < grid_rows; ++r) {
    for (int c = 0; c < grid_columns; ++c) {
      const double u = static_cast<double>(c) / (grid_columns - 1);
      const double v = static_cast<double>(r) / (grid_rows - 1);
      next.push_back(from_old ? sample(u, v) : point{u, v});
    }
  }
  columns = grid_columns;
  rows = grid_rows;
  points = std::move(next);
  selected.assign(points.size(), false);
  selected_point = -1;
  selected_x_line = -1;
  selected_y_line = -1;
  dirty = true;
}

void warp::set_grid_size(int grid_columns, int grid_rows, double /*cell_width*/, double /*cell_height*/,
                         bool regular) {
  set_grid_size(grid_columns, grid_rows, !regular);
}

void warp::set_divisors(int x, int y) {
  if (x >= 2) divisor_x = x;
  if (y >= 2) divisor_y = y;
  dirty = true;
}

std::string warp::get_control_point_text() const {
  std::ostringstream text;
  bool first = true;
  for (const point& p : points) {
    if (!first) text << ' ';
    first = false;
    text << finite_or_zero(p.x()) << ' ' << finite_or_zero(p.y());
  }
  return text.str();
}

void warp::parse_control_point_text(const std::string& text) {
  std::istringstream in(text);
  for (point& p : points) {
    double x = 0.0;
    double y = 0.0;
    if (!(in >> x >> y)) break;
    p = {finite_or_zero(x), finite_or_zero(y)};
  }
  dirty = true;
}

void warp::recompute() {
  mesh.clear();
  mesh.reserve(static_cast<std::size_t>(divisor_x) * static_cast<std::size_t>(divisor_y));
  for (int j = 0; j < divisor_y; ++j)
    for (int i = 0; i < divisor_x; ++i)
      mesh.push_back(sample(static_cast<double>(i) / (divisor_x - 1), static_cast<double>(j) / (divisor_y - 1)));
  dirty = false;
}

void warp::write(std::ostream& out, const warp& w) {
  out << " <warp> " << " <divisors> ";
  out << " <x_axis_divisor>\n" << w.divisor_x << "\n</x_axis_divisor> ";
  out << " <y_axis_divisor>\n" << w.divisor_y << "\n</y_axis_divisor> ";
  out << " </divisors> " << " <control_points> ";
  out << " <x_axis_control_points>\n" << w.columns << "\n</x_axis_control_points> ";
  out << " <y_axis_control_points>\n" << w.rows << "\n</y_axis_control_points> ";
  out << " <cp_data> " << w.get_control_point_text() << " </cp_data> ";
  out << "</control_points> ";
  out << " <is_active> " << (w.enabled ? 1 : 0) << " </is_active> ";
  out << "<sel_p_index> " << w.selected_point << " </sel_p_index> ";
  out << "<sel_lx_index> " << w.selected_x_line << " </sel_lx_index> ";
  out << "<sel_ly_index> " << w.selected_y_line << " </sel_ly_index> ";
  out << "</warp> ";
}

void warp::read(std::istream& in, warp& w) {
  if (!xml_utils::read_open_tag(in, "warp")) return;
  std::string token;
  while (in >> token && token != "</warp>") {
    if (token == "<divisors>") {
      while (in >> token && token != "</divisors>") {
        int value = 0;
        if (token == "<x_axis_divisor>") {
          if (read_int_field(in, "x_axis_divisor", value) && accept_count(value, "x_axis_divisor"))
            w.set_divisors(value, w.divisor_y);
        } else if (token == "<y_axis_divisor>") {
          if (read_int_field(in, "y_axis_divisor", value) && accept_count(value, "y_axis_divisor"))
            w.set_divisors(w.divisor_x, value);
        }
      }
      xml_utils::check_closing_tag(token, "</divisors>", warp_source, __LINE__);
    } else if (token == "<control_points>") {
      // The counts come first whatever their order in the text: the point
      // text is taken for the grid they give.
      int x_count = w.columns;
      int y_count = w.rows;
      std::string cp_text;
      bool has_text = false;
      while (in >> token && token != "</control_points>") {
        int value = 0;
        if (token == "<x_axis_control_points>") {
          if (read_int_field(in, "x_axis_control_points", value) && accept_count(value, "x_axis_control_points"))
            x_count = value;
        } else if (token == "<y_axis_control_points>") {
          if (read_int_field(in, "y_axis_control_points", value) && accept_count(value, "y_axis_control_points"))
            y_count = value;
        } else if (token == "<cp_data>") {
          has_text = true;
          cp_text.clear();
          while (in >> token && token != "</cp_data>") {
            if (!cp_text.empty()) cp_text += ' ';
            cp_text += token;
          }
          xml_utils::check_closing_tag(token, "</cp_data>", warp_source, __LINE__);
        }
      }
      xml_utils::check_closing_tag(token, "</control_points>", warp_source, __LINE__);
      if (x_count != w.columns || y_count != w.rows) w.set_grid_size(x_count, y_count, true);
      if (has_text) w.parse_control_point_text(cp_text);
    } else if (token == "<is_active>") {
      bool on = w.enabled;
      if (xml_utils::read_field(in, "is_active", warp_source, __LINE__, on)) w.enabled = on;
    } else if (token == "<sel_p_index>") {
      int index = -1;
      if (read_int_field(in, "sel_p_index", index)) w.select(index);
    } else if (token == "<sel_lx_index>") {
      int index = -1;
      if (read_int_field(in, "sel_lx_index", index)) w.select_x_line(index);
    } else if (token == "<sel_ly_index>") {
      int index = -1;
      if (read_int_field(in, "sel_ly_index", index)) w.select_y_line(index);
    }
  }
  xml_utils::check_closing_tag(token, "</warp>", warp_source, __LINE__);
  w.recompute();
}

}  // namespace oxel::gl::splines
