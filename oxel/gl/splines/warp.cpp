#include "oxel/gl/splines/warp.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::gl::splines {

namespace {

constexpr const char* warp_source = "oxel/gl/splines/warp";

void expect_warp_close(std::istream& in, const char* close) {
  std::string token;
  in >> token;
  if (token == close) return;
  log_error.begin_message("xml") << warp_source << " : token == ::std::string( \"" << close << "\" ) fails"
                                 << log_end;
}

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// The largest grid a file may ask for.
constexpr int max_divisions = 256;

}  // namespace

warp::warp() { set_grid_size(4, 4, false); }

warp::warp(const warp& other)
    : columns(other.columns),
      rows(other.rows),
      enabled(other.enabled),
      dirty(true),
      points(other.points),
      selection(other.selection) {}

warp& warp::operator=(const warp& other) {
  if (this == &other) return *this;
  columns = other.columns;
  rows = other.rows;
  enabled = other.enabled;
  points = other.points;
  selection = other.selection;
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
  if (index >= 0 && index < static_cast<std::int32_t>(points.size())) selection.push_back(index);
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
  next.reserve(static_cast<std::size_t>(grid_columns * grid_rows));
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
  selection.clear();
  dirty = true;
}

void warp::write(std::ostream& out, const warp& w) {
  out << "<warp>\n<divisors> " << w.columns << " " << w.rows << " </divisors>\n";
  out << "<enabled> " << (w.enabled ? 1 : 0) << " </enabled>\n<control_points>\n";
  for (const point& p : w.points) out << finite_or_zero(p.x()) << " " << finite_or_zero(p.y()) << "\n";
  out << "</control_points>\n<selection> " << w.selection.size();
  for (const std::int32_t i : w.selection) out << " " << i;
  out << " </selection>\n</warp>\n";
}

void warp::read(std::istream& in, warp& w) {
  if (!xml_utils::read_open_tag(in, "warp")) return;
  std::string token;
  while (in >> token && token != "</warp>") {
    if (token == "<divisors>") {
      int c = 0;
      int r = 0;
      in >> c >> r;
      if (c <= max_divisions && r <= max_divisions) w.set_grid_size(c, r, false);
      expect_warp_close(in, "</divisors>");
    } else if (token == "<enabled>") {
      in >> w.enabled;
      expect_warp_close(in, "</enabled>");
    } else if (token == "<control_points>") {
      for (point& p : w.points) in >> p.x() >> p.y();
      expect_warp_close(in, "</control_points>");
    } else if (token == "<selection>") {
      long long count = 0;
      in >> count;
      w.selection.clear();
      for (long long i = 0; i < count && in; ++i) {
        std::int32_t index = -1;
        if (in >> index) w.select(index);
      }
      expect_warp_close(in, "</selection>");
    }
  }
  w.dirty = true;
}

}  // namespace oxel::gl::splines
