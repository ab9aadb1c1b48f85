// The small records of the scene's blocks and the helpers their readers share.
#include "oxel/sg/primitive_data.h"

#include <string>

#include "oxel/assert.h"
#include "oxel/sg/sg_xml.h"

namespace oxel::sg {

namespace {

// Passed to the tag checks as the source they name.
constexpr const char* data_source = "oxel/sg/primitive_data";

// True when the next token is `open`; otherwise the stream goes back.
bool open_tag(std::istream& in, const char* open) {
  // The position is taken before the token is read, so a failed match can return to it and leave
  // the token for another reader.
  const std::streampos at = in.tellg();
  std::string token;
  if (in >> token && token == open) return true;
  block::rewind(in, at);
  return false;
}

// Reads one value and its closing tag. The record readers below call it after they have matched
// the opening tag.
template <class T>
void read_value(std::istream& in, T& value, const char* close) {
  in >> value;
  block::expect_close(in, close, data_source);
}

// The older curve form: "<ctrl_pts>", a count and that many x y pairs, each
// point added with the curve's default handles. The count is bounded by
// what the curve accepts.
void read_older_curve(std::istream& in, gl::splines::curve_interface& curve) {
  // The curve's present points are dropped first, so the loaded ones do not mix with them.
  curve.clear_control_points();
  std::string token;
  while (in >> token && token != "</curve_interpolation>") {
    // Tokens other than the list's opening tag are passed over, which also skips any points left
    // unread after a rejected count.
    if (token != "<ctrl_pts>") continue;
    int count = 0;
    in >> count;
    // An unreadable, negative or too large count is treated as 0. Clearing the stream state is
    // needed for reading to go on after a failed extraction.
    if (!in || count < 0 || count > gl::splines::curve_interface::max_control_points) {
      in.clear();
      count = 0;
    }
    for (int i = 0; i < count; ++i) {
      gl::splines::vector2d point;
      // When fewer pairs follow than the count says, the extraction fails at the '<' of the
      // closing tag without consuming it. After the clear that tag is read as usual: a count of 3
      // with two pairs keeps two points.
      if (!(in >> point.x() >> point.y())) {
        in.clear();
        break;
      }
      curve.add_control_point(point);
    }
    block::expect_close(in, "</ctrl_pts>", data_source);
  }
  // The loop also ends when the stream does, and then the last token is not the closing tag and
  // this check reports it.
  xml::check_close(token, "</curve_interpolation>", data_source);
  // Set after the points are added, so the loaded curve ends with -1 whatever adding them did.
  curve.current_point = -1;
}

}  // namespace

namespace block {

// At the end of the stream the token stays empty, so a missing closing tag shows up as a mismatch.
void expect_close(std::istream& in, const char* close, const char* source) {
  std::string token;
  in >> token;
  xml::check_close(token, close, source);
}

// Works by lines so that the text may contain spaces. The first line read is usually the empty
// rest of the opening tag's line, which is why empty lines are skipped.
std::string read_text(std::istream& in, const char* close, const char* source) {
  std::string line;
  while (std::getline(in, line)) {
    // Files with CRLF line ends leave a '\r' that would make an empty line look filled and keep
    // the closing tag from matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) break;
  }
  if (!in) return {};
  // Compared before unescaping, so only a literal closing tag counts as the empty text.
  if (line == close) return {};
  expect_close(in, close, source);
  return xml_utils::unescape_text(line);
}

void rewind(std::istream& in, std::streampos at) {
  // The state must be cleared first, because seekg does nothing on a stream whose fail bit is set.
  in.clear();
  in.seekg(at);
}

// Writes four rows of four values, with no line break after the last row; the caller adds what
// follows. read_matrix relies on the same row order.
void write_matrix(std::ostream& out, const matrix4& m) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out << (c == 0 ? "" : " ") << xml::finite(m(r, c));
    if (r < 3) out << "\n";
  }
}

void read_matrix(std::istream& in, matrix4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) in >> m(r, c);
}

}  // namespace block

// The closing tags follow the values directly. Reading a number stops at the '<', so the tag is
// still found as a token of its own.
void write_weight_item(std::ostream& out, const weight_item& item) {
  out << "<wi>\n"
      << "<psi>\n" << item.psi << "</psi>\n"
      << "<w>\n" << xml::finite(item.w) << "</w>\n"
      << "<ti>\n" << item.ti << "</ti>\n"
      << "</wi>\n";
}

// Fields whose tags are absent keep the values the caller passed in, and unknown tokens are
// skipped.
void read_weight_item(std::istream& in, weight_item& item) {
  if (!open_tag(in, "<wi>")) return;
  std::string token;
  while (in >> token && token != "</wi>") {
    if (token == "<psi>") read_value(in, item.psi, "</psi>");
    else if (token == "<w>") read_value(in, item.w, "</w>");
    else if (token == "<ti>") read_value(in, item.ti, "</ti>");
  }
}

void write_vertex_info(std::ostream& out, const vertex_info& info) {
  out << "<vi>\n<pos>\n";
  xml::write_vector(out, info.pos);
  out << "</pos>\n<wl>\n";
  for (const weight_item& item : info.wl) {
    out << "<wl_iter>\n";
    write_weight_item(out, item);
    out << "\n</wl_iter>\n";
  }
  out << "</wl>\n</vi>\n";
}

// Weight items are appended to info.wl, so the caller passes a record whose list is empty unless
// it wants to extend it.
void read_vertex_info(std::istream& in, vertex_info& info) {
  if (!open_tag(in, "<vi>")) return;
  std::string token;
  while (in >> token && token != "</vi>") {
    if (token == "<pos>") {
      xml::read_vector(in, info.pos);
      block::expect_close(in, "</pos>", data_source);
    } else if (token == "<wl>") {
      while (in >> token && token != "</wl>") {
        if (token != "<wl_iter>") continue;
        // A new item for each entry, so a field missing in one entry takes its default and not the
        // value of the entry before.
        weight_item item;
        read_weight_item(in, item);
        info.wl.push_back(item);
        block::expect_close(in, "</wl_iter>", data_source);
      }
      // The inner loop shares the token with the outer one; this check reports a list that the end
      // of the stream cut short.
      xml::check_close(token, "</wl>", data_source);
    }
  }
}

void write_array_data(std::ostream& out, const array_data& d) {
  out << "<da>\n"
      << "<aw>\n" << d.aw << "\n</aw>\n"
      << "<ah>\n" << d.ah << "\n</ah>\n"
      << "<awo>\n" << xml::finite(d.awo) << "\n</awo>\n"
      << "<aho>\n" << xml::finite(d.aho) << "\n</aho>\n"
      << "<atl>\n" << xml::finite(d.atl) << "\n</atl>\n"
      << "<ad>\n" << d.ad << "\n</ad>\n"
      << "<alt>\n" << d.alt << "\n</alt>\n"
      << "</da>\n";
}

// Tags are matched by name, so their order is free, and a field without a tag, z_offset among
// them, keeps the value it had in d.
void read_array_data(std::istream& in, array_data& d) {
  if (!open_tag(in, "<da>")) return;
  std::string token;
  while (in >> token && token != "</da>") {
    if (token == "<aw>") read_value(in, d.aw, "</aw>");
    else if (token == "<ah>") read_value(in, d.ah, "</ah>");
    else if (token == "<awo>") read_value(in, d.awo, "</awo>");
    else if (token == "<aho>") read_value(in, d.aho, "</aho>");
    else if (token == "<atl>") read_value(in, d.atl, "</atl>");
    else if (token == "<ad>") read_value(in, d.ad, "</ad>");
    else if (token == "<alt>") read_value(in, d.alt, "</alt>");
  }
}

// The curve is written only in the newer "<curve_interpolation_v2>" form, while the reader accepts
// both forms.
void write_automation_data(std::ostream& out, const automation_data& d) {
  out << "<automation_data>\n"
      << "<id> " << d.id << " </id>\n"
      << "<axis> " << d.axis << " </axis>\n"
      << "<src_v1> " << xml::finite(d.src_v1) << " </src_v1>\n"
      << "<src_v2> " << xml::finite(d.src_v2) << " </src_v2>\n"
      << "<axis_v1> " << xml::finite(d.axis_v1) << " </axis_v1>\n"
      << "<axis_v2> " << xml::finite(d.axis_v2) << " </axis_v2>\n"
      << "<active> " << d.active << " </active>\n"
      << "<ad_id> " << d.ad_id << " </ad_id>\n"
      << "<clamp_enable> " << d.clamp_enable << " </clamp_enable>\n"
      << "<curve_interpolation_enable> " << d.curve_interpolation_enable << " </curve_interpolation_enable>\n"
      << "<curve_interpolation_v2> ";
  d.curve.write_xml(out);
  out << " </curve_interpolation_v2>\n"
      << "</automation_data>\n";
}

void read_automation_data(std::istream& in, automation_data& d, bool opened) {
  // A caller that picked this reader by its tag has consumed the tag already; testing for it again
  // would fail and skip the block.
  if (!opened && !open_tag(in, "<automation_data>")) return;
  std::string token;
  while (in >> token && token != "</automation_data>") {
    if (token == "<id>") read_value(in, d.id, "</id>");
    else if (token == "<axis>") read_value(in, d.axis, "</axis>");
    else if (token == "<src_v1>") read_value(in, d.src_v1, "</src_v1>");
    else if (token == "<src_v2>") read_value(in, d.src_v2, "</src_v2>");
    else if (token == "<axis_v1>") read_value(in, d.axis_v1, "</axis_v1>");
    else if (token == "<axis_v2>") read_value(in, d.axis_v2, "</axis_v2>");
    else if (token == "<active>") read_value(in, d.active, "</active>");
    else if (token == "<ad_id>") read_value(in, d.ad_id, "</ad_id>");
    else if (token == "<clamp_enable>") read_value(in, d.clamp_enable, "</clamp_enable>");
    else if (token == "<curve_interpolation_enable>")
      read_value(in, d.curve_interpolation_enable, "</curve_interpolation_enable>");
    else if (token == "<curve_interpolation_v2>") {
      d.curve.read_xml(in);
      block::expect_close(in, "</curve_interpolation_v2>", data_source);
    } else if (token == "<curve_interpolation>") {
      // The older reader consumes its own closing tag, so no check follows here, unlike the newer
      // form above.
      read_older_curve(in, d.curve);
    }
  }
}

}  // namespace oxel::sg
