// The <cp_data> text of the warp's control points and the <warp> block that
// wraps it.
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "oxel/gl/splines/warp.h"
#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::gl::splines {

namespace {

constexpr const char* warp_source = "oxel/gl/splines/warp";

// The most grid vertices a saved text may ask for (counts times divisors).
constexpr long long max_grid_vertices = 1LL << 22;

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

// The record a warp's text is read in: a closing tag out of place is bad
// input, one warning of the "gl.splines" channel naming it, and reading goes
// on. The point text is read within its warp's block, or alone as a record
// of its own.
xml_utils::record_scope warp_record(const warp* w, const char* name) {
  return xml_utils::record_scope(xml_utils::record_scope::part, [name] { return std::string(name); }, w,
                                 "gl.splines");
}

long long grid_vertices(int x_cp, int y_cp, int x_div, int y_div) {
  return (static_cast<long long>(x_cp - 1) * x_div + 1) * (static_cast<long long>(y_cp - 1) * y_div + 1);
}

}  // namespace

std::string warp::write_cp_data() const {
  // One stream for the whole text: its numbers are written as a fresh
  // stream writes them (default precision), without a stream per number.
  std::ostringstream out;
  out << " <data> ";
  const int columns = x_axis_cp_ + 2;
  for (int i = 0; i < y_axis_cp_ + 2; ++i) {
    out << " <row> ";
    for (int j = 0; j < columns; ++j) {
      const warp_control_point& p = control_points_[static_cast<std::size_t>(i * columns + j)];
      out << " <elem> ";
      out << " <x>\n" << p.x << "\n</x> ";
      out << " <y>\n" << p.y << "\n</y> ";
      out << " <sel>\n" << p.sel << "\n</sel> ";
      out << " </elem> ";
    }
    out << " </row> ";
  }
  out << " </data> ";
  return out.str();
}

void warp::read_cp_data(const std::string& text) {
  std::istringstream in(text);
  const xml_utils::record_scope record = warp_record(this, "warp control points <cp_data>");
  std::string token;
  if (!(in >> token)) return;
  if (token != "<data>") {
    // Earlier versions wrote the interior points as "x y" pairs.
    if (read_point_pairs(text)) {
      grid_stale_ = true;
      dirty_ = true;
    }
    return;
  }
  const int columns = x_axis_cp_ + 2;
  const int rows = y_axis_cp_ + 2;
  int row = -1;
  while (in >> token && token != "</data>") {
    if (token != "<row>") continue;
    ++row;
    int column = -1;
    while (in >> token && token != "</row>") {
      if (token != "<elem>") continue;
      ++column;
      const bool inside = row < rows && column < columns;
      warp_control_point scratch;
      warp_control_point& p = inside ? control_points_[static_cast<std::size_t>(row * columns + column)] : scratch;
      while (in >> token && token != "</elem>") {
        if (token == "<x>") {
          in >> p.x;
          in >> token;
          xml_utils::record_closes(xml_utils::token_met(in, token), "</x>");
        } else if (token == "<y>") {
          in >> p.y;
          in >> token;
          xml_utils::record_closes(xml_utils::token_met(in, token), "</y>");
        } else if (token == "<sel>") {
          in >> p.sel;
          in >> token;
          xml_utils::record_closes(xml_utils::token_met(in, token), "</sel>");
        }
        // A failed number leaves the stream failed: the loops end.
      }
      xml_utils::record_closes(xml_utils::token_met(in, token), "</elem>");
      if (!std::isfinite(p.x)) p.x = p.rest_x;
      if (!std::isfinite(p.y)) p.y = p.rest_y;
    }
    xml_utils::record_closes(xml_utils::token_met(in, token), "</row>");
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</data>");
  grid_stale_ = true;
  dirty_ = true;
}

// "x y" per interior point, row by row. The border ring continues the
// outermost cells in a straight line, so the surface near the edges keeps
// the shape the pairs describe.
bool warp::read_point_pairs(const std::string& text) {
  std::istringstream in(text);
  std::vector<point> pairs;
  double x = 0.0;
  double y = 0.0;
  while (static_cast<int>(pairs.size()) < x_axis_cp_ * y_axis_cp_ && in >> x >> y)
    pairs.push_back({std::isfinite(x) ? x : 0.0, std::isfinite(y) ? y : 0.0});
  if (pairs.empty()) return false;
  const int n = x_axis_cp_;
  const int m = y_axis_cp_;
  // Worked on a copy: pairs near the float limit give infinite points, in
  // the cast or in the border ring, and then the points stay as they were.
  const std::vector<warp_control_point> kept = control_points_;
  const auto refuse = [&] {
    log_error.begin_message("xml") << warp_source << " : <cp_data> : older point pairs beyond the float range refused"
                                   << log_end;
    control_points_ = kept;
    return false;
  };
  const auto fits_float = [](double v) { return std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()); };
  for (const point& pair : pairs)
    if (!fits_float(pair.x()) || !fits_float(pair.y())) return refuse();
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const int column = static_cast<int>(k) % n;
    const int row = static_cast<int>(k) / n;
    warp_control_point& p = control_points_[static_cast<std::size_t>(index_of(column, row))];
    p.x = static_cast<float>(pairs[k].x());
    p.y = static_cast<float>(pairs[k].y());
  }
  const int columns = n + 2;
  const auto at = [&](int i, int j) -> warp_control_point& {
    return control_points_[static_cast<std::size_t>(i * columns + j)];
  };
  for (int i = 1; i <= m; ++i) {
    at(i, 0).x = 2.0f * at(i, 1).x - at(i, 2).x;
    at(i, 0).y = 2.0f * at(i, 1).y - at(i, 2).y;
    at(i, n + 1).x = 2.0f * at(i, n).x - at(i, n - 1).x;
    at(i, n + 1).y = 2.0f * at(i, n).y - at(i, n - 1).y;
  }
  for (int j = 0; j < columns; ++j) {
    at(0, j).x = 2.0f * at(1, j).x - at(2, j).x;
    at(0, j).y = 2.0f * at(1, j).y - at(2, j).y;
    at(m + 1, j).x = 2.0f * at(m, j).x - at(m - 1, j).x;
    at(m + 1, j).y = 2.0f * at(m, j).y - at(m - 1, j).y;
  }
  for (const warp_control_point& p : control_points_)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return refuse();
  return true;
}

void warp::write(std::ostream& out, const warp& w) {
  out << " <warp> " << " <divisors> ";
  out << " <x_axis_divisor>\n" << w.x_divisor_ << "\n</x_axis_divisor> ";
  out << " <y_axis_divisor>\n" << w.y_divisor_ << "\n</y_axis_divisor> ";
  out << " </divisors> " << " <control_points> ";
  out << " <x_axis_control_points>\n" << w.x_axis_cp_ << "\n</x_axis_control_points> ";
  out << " <y_axis_control_points>\n" << w.y_axis_cp_ << "\n</y_axis_control_points> ";
  out << " <cp_data> " << w.write_cp_data() << " </cp_data> ";
  out << "</control_points> ";
  out << " <is_active> " << (w.is_active_ ? 1 : 0) << " </is_active> ";
  out << "<sel_p_index> " << w.selected_point_ << " </sel_p_index> ";
  out << "<sel_lx_index> " << w.selected_row_line_ << " </sel_lx_index> ";
  out << "<sel_ly_index> " << w.selected_column_line_ << " </sel_ly_index> ";
  out << "</warp> ";
}

void warp::read(std::istream& in, warp& w) {
  if (!xml_utils::read_open_tag(in, "warp")) return;
  const xml_utils::record_scope record = warp_record(&w, "warp record <warp>");
  std::string token;
  // The divisors are applied again after the counts: a new count resets
  // them from the target sizes, and the saved ones must win.
  int x_divisor = -1;
  int y_divisor = -1;
  const auto apply_divisors = [&] {
    if (x_divisor < 2 && y_divisor < 2) return;
    const int x = x_divisor >= 2 ? x_divisor : w.x_divisor_;
    const int y = y_divisor >= 2 ? y_divisor : w.y_divisor_;
    if (grid_vertices(w.x_axis_cp_, w.y_axis_cp_, x, y) > max_grid_vertices) {
      log_error.begin_message("xml") << warp_source << " : divisors " << x << " x " << y
                                     << " refused (grid too large)" << log_end;
      return;
    }
    if (x != w.x_divisor_) w.set_x_axis_divisor(x);
    if (y != w.y_divisor_) w.set_y_axis_divisor(y);
  };
  while (in >> token && token != "</warp>") {
    if (token == "<divisors>") {
      while (in >> token && token != "</divisors>") {
        int value = 0;
        if (token == "<x_axis_divisor>") {
          if (read_int_field(in, "x_axis_divisor", value) && accept_count(value, "x_axis_divisor")) x_divisor = value;
        } else if (token == "<y_axis_divisor>") {
          if (read_int_field(in, "y_axis_divisor", value) && accept_count(value, "y_axis_divisor")) y_divisor = value;
        }
      }
      xml_utils::record_closes(xml_utils::token_met(in, token), "</divisors>");
      apply_divisors();
    } else if (token == "<control_points>") {
      // The counts come first whatever their order in the text: the point
      // text is taken for the lattice they give.
      int x_count = w.x_axis_cp_;
      int y_count = w.y_axis_cp_;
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
          xml_utils::record_closes(xml_utils::token_met(in, token), "</cp_data>");
        }
      }
      xml_utils::record_closes(xml_utils::token_met(in, token), "</control_points>");
      if (x_count >= 2 && x_count != w.x_axis_cp_) w.set_x_axis_control_points(x_count);
      if (y_count >= 2 && y_count != w.y_axis_cp_) w.set_y_axis_control_points(y_count);
      apply_divisors();
      if (has_text) w.read_cp_data(cp_text);
    } else if (token == "<is_active>") {
      bool on = w.is_active_;
      if (xml_utils::read_field(in, "is_active", warp_source, __LINE__, on)) w.is_active_ = on;
    } else if (token == "<sel_p_index>") {
      int index = -1;
      if (read_int_field(in, "sel_p_index", index)) w.select_point(index);
    } else if (token == "<sel_lx_index>") {
      int index = -1;
      if (read_int_field(in, "sel_lx_index", index)) w.set_selected_line(index, 1);
    } else if (token == "<sel_ly_index>") {
      int index = -1;
      if (read_int_field(in, "sel_ly_index", index)) w.set_selected_line(index, 2);
    }
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</warp>");
  w.compute_distances();
}

}  // namespace oxel::gl::splines
