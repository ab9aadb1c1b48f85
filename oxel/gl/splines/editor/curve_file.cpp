// The curve editor's ".crv" files: export of the current curve and import of
// the xml and basic forms.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "oxel/file_utils.h"
#include "oxel/gl/splines/editor/curve_editor_interface_impl.h"
#include "oxel/gl/splines/editor/curve_file_internal.h"
#include "oxel/log_stream.h"
#include "oxel/math/vector_io.h"
#include "oxel/xml_utils.h"

namespace oxel::gl::splines {
namespace {

constexpr const char* source = "oxel/gl/splines/curve_editor_interface_impl";

void warn(const std::string& text) { log_warning.begin_message("gl.splines") << text << log_end; }

// The points of a ".crv" file as read, before normalisation; `complete` is
// false as soon as anything in the file does not have the expected form.
struct crv_content {
  std::vector<control_point> points;
  bool has_handles = false;
  bool complete = true;
};

// The target is written only on success. Infinite values are refused because one of them would
// make the range infinite and spoil the normalisation of the other points.
bool read_pair(std::istream& in, vector2d& value) {
  vector2d read;
  if (!math::read_vector2(in, read) || !std::isfinite(read.x()) || !std::isfinite(read.y())) return false;
  value = read;
  return true;
}

// Two numbers and the element's closing tag.
bool read_pair_element(std::istream& in, const std::string& tag, vector2d& value) {
  if (!read_pair(in, value)) return false;
  return xml_utils::expect_closing_tag(in, xml_utils::get_close_tag(tag), source, __LINE__);
}

// Interpolation has to be nonzero, since the widget's update_handles skips points where it is 0.
control_point imported_point(const vector2d& position) {
  control_point p;
  p.position = position;
  p.interpolation = 1;
  return p;
}

// Number pairs up to "</curve>".
void read_basic(std::istream& in, crv_content& content) {
  std::string token;
  while (in) {
    // The position is kept because a token has to be read to recognise the closing tag; when it is
    // something else, the stream goes back and the same text is read as numbers.
    const std::streampos at = in.tellg();
    if (!(in >> token)) break;
    if (token == "</curve>") return;
    // Reading a token that ends with the file leaves the end-of-file state set, which is dropped
    // before going back.
    in.clear();
    in.seekg(at);
    vector2d position;
    if (!read_pair(in, position)) {
      content.complete = false;
      return;
    }
    content.points.push_back(imported_point(position));
  }
  // Reached only when the input ends before the closing tag, so the content counts as incomplete
  // even if all pairs were read.
  xml_utils::check_closing_tag(token, "</curve>", source, __LINE__);
  content.complete = false;
}

// One <point> element after its opening tag.
bool read_point(std::istream& in, crv_content& content) {
  // Elements may come in any order, and unknown tokens are passed over. A point without a position
  // element stays at (0, 0).
  control_point p = imported_point(vector2d(0.0, 0.0));
  std::string token;
  while (in >> token && token != "</point>") {
    bool ok = true;
    if (token == "<position>") {
      ok = read_pair_element(in, "position", p.position);
    } else if (token == "<ease_in>") {
      ok = read_pair_element(in, "ease_in", p.ease_in);
      // One handle anywhere in the file is enough to set this, and read_crv then computes no
      // straight handles for any point.
      content.has_handles = true;
    } else if (token == "<ease_out>") {
      ok = read_pair_element(in, "ease_out", p.ease_out);
      content.has_handles = true;
    }
    if (!ok) return false;
  }
  // The loop also ends when the input runs out; this check tells the two cases apart, so a point
  // cut short is not added.
  if (!xml_utils::check_closing_tag(token, "</point>", source, __LINE__)) return false;
  content.points.push_back(p);
  return true;
}

// <point> elements up to "</curve>"; other tokens are skipped.
void read_xml_points(std::istream& in, crv_content& content) {
  std::string token;
  while (in >> token && token != "</curve>") {
    if (token == "<point>" && !read_point(in, content)) {
      content.complete = false;
      return;
    }
  }
  if (!xml_utils::check_closing_tag(token, "</curve>", source, __LINE__)) content.complete = false;
}

// The type element is optional, and only the exact word basic selects the number pairs; any other
// type is read as xml. A closing tag straight after the opening one is complete content without
// points, which read_crv reports as empty rather than malformed.
crv_content read_body(std::istream& in) {
  crv_content content;
  std::string token;
  in >> token;
  bool basic = false;
  if (token == "<type>") {
    std::string type;
    in >> type;
    basic = type == "basic";
    if (!xml_utils::expect_closing_tag(in, "</type>", source, __LINE__)) {
      content.complete = false;
      return content;
    }
  } else if (token == "</curve>") {
    return content;
  } else if (token == "<point>" && !read_point(in, content)) {
    // Without a type element the first token already belongs to the xml body.
    content.complete = false;
    return content;
  }
  if (basic) read_basic(in, content);
  else read_xml_points(in, content);
  return content;
}

// Moves the positions into the unit square, the handles with them, and keeps the range found.
void normalise(std::vector<control_point>& points, double& min_x, double& max_x, double& min_y,
               double& max_y) {
  double low_x = std::numeric_limits<int>::max(), high_x = std::numeric_limits<int>::min();
  double low_y = low_x, high_y = high_x;
  // Only positions count for the range; handles are scaled with it but may end up outside the unit
  // square. Positions at x 10, 20 and 30 become 0, 0.5 and 1, with 10 and 30 kept as the range.
  for (const control_point& p : points) {
    low_x = std::min(low_x, p.position.x());
    high_x = std::max(high_x, p.position.x());
    low_y = std::min(low_y, p.position.y());
    high_y = std::max(high_y, p.position.y());
  }
  // When all points share a coordinate the range has no width, so the value is passed through
  // instead of being divided by zero.
  const auto unit = [](double v, double low, double high) { return low != high ? (v - low) / (high - low) : v; };
  for (control_point& p : points) {
    for (vector2d* v : {&p.position, &p.ease_in, &p.ease_out})
      *v = vector2d(unit(v->x(), low_x, high_x), unit(v->y(), low_y, high_y));
  }
  min_x = low_x;
  max_x = high_x;
  min_y = low_y;
  max_y = high_y;
}

// Handles on the straight lines to the neighbours, a third of the x distance away.
void place_straight_handles(std::vector<control_point>& points) {
  // The points have to be in x order already, since neighbours are taken by slot. The first
  // point's incoming handle and the last one's outgoing handle are left as they were. With points
  // at x = 0.3 and 0.6, the handles between them lie at 0.4 and 0.5.
  const int last = static_cast<int>(points.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    control_point& p = points[i];
    if (i > 0) {
      const vector2d& q = points[i - 1].position;
      p.ease_in = p.position + (q - p.position) / 3.0;
    }
    if (i < last) {
      const vector2d& q = points[i + 1].position;
      p.ease_out = p.position + (q - p.position) / 3.0;
    }
  }
}

}  // namespace

namespace detail {

// The caller's curve is assigned only on the way to ok; with any other status it still holds what
// it held before.
crv_status read_crv(std::istream& in, crv_curve& curve) {
  std::string token;
  in >> token;
  if (token != "<curve>") return crv_status::not_a_curve;
  crv_content content = read_body(in);
  if (!content.complete) return crv_status::malformed;
  if (content.points.empty()) return crv_status::empty;
  crv_curve read;
  normalise(content.points, read.min_x, read.max_x, read.min_y, read.max_y);
  // A stable sort keeps points with the same x in file order, so a vertical step does not turn
  // round.
  std::stable_sort(content.points.begin(), content.points.end(),
                   [](const control_point& a, const control_point& b) { return a.position.x() < b.position.x(); });
  // Has to follow the sort, which decides the neighbours the handles point at.
  if (!content.has_handles) place_straight_handles(content.points);
  read.points = std::move(content.points);
  curve = std::move(read);
  return crv_status::ok;
}

}  // namespace detail

void curve_editor_interface::on_import(const std::string& path) {
  std::ifstream in(file_utils::convert_path_separators(path, false));
  if (!in) {
    warn("curve_editor_interface::on_import : failted to open curve file");
    return;
  }
  detail::crv_curve curve;
  switch (detail::read_crv(in, curve)) {
    case detail::crv_status::not_a_curve:
      warn("curve_editor_interface::on_import : invalid curve file format");
      return;
    case detail::crv_status::malformed:
      // A partly read file would replace the curve by a wrong one.
      warn("curve_editor_interface::on_import : invalid curve file format : " + path);
      return;
    case detail::crv_status::empty:
      warn("curve_editor_interface::on_import : empty curve file");
      return;
    case detail::crv_status::ok:
      break;
  }
  // The points are already scaled to the unit square, so the range carries the file's original
  // values. Both calls are reached only after a complete read.
  set_range(curve.min_x, curve.max_x, curve.min_y, curve.max_y);
  set_control_points(curve.points);
}

void curve_editor_interface::export_curve(const std::string& path) {
  std::string file = path;
  if (file.find(".crv") == std::string::npos) file += ".crv";
  std::ofstream out(file_utils::convert_path_separators(file, false));
  if (!out) {
    std::cout << "Error: \nunable to open curve file : " << file << std::endl;
    warn("curve_editor_interface::export_curve : unable to open curve file : " + file);
    return;
  }
  // Without a current curve this copy is empty, and the file then holds the curve and type
  // elements but no points.
  const curve_interface curve = get_curve(current_curve_);
  // The spaces around the values matter: read_body splits at white space, so a tag joined to its
  // value would not be recognised.
  out << "<curve>\n<type> xml </type>\n";
  for (const control_point& p : curve.control_points) {
    out << "\n<point>\n<position> ";
    math::write_vector2(out, p.position) << " </position>\n<ease_in> ";
    math::write_vector2(out, p.ease_in) << " </ease_in>\n<ease_out> ";
    math::write_vector2(out, p.ease_out) << " </ease_out>\n</point>\n";
  }
  out << "\n</curve>\n";
  if (!out) warn("curve_editor_interface::export_curve : writing the curve file failed : " + file);
}

}  // namespace oxel::gl::splines
