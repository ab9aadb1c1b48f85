/*
 * Saves control points and curves as tagged text and reads them back token by token, split at
 * white space. The curve's reader first sizes its list from the stored count, then lets each point
 * block overwrite the entry at its position. Elements that are absent keep the values the object
 * already had, and unknown tokens are passed over. Unreadable values are meant to cost one element
 * and not the rest of the stream, so the helpers take care to leave the stream behind the closing
 * tag.
 */
#include <charconv>
#include <string>

#include "oxel/assert.h"
#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/log_stream.h"
#include "oxel/math/vector_io.h"
#include "oxel/xml_utils.h"

namespace oxel::gl::splines {
namespace {

// Reads the next token and reports it unless it closes `tag`.
void check_close_tag(std::istream& in, const std::string& tag) {
  // The token is used up even when it does not match, so the caller's loop goes on behind it.
  std::string token;
  in >> token;
  xml_utils::closes_as_expected("curve_interface::read_xml", token, xml_utils::get_close_tag(tag));
}

// Two doubles and the closing tag; a value that cannot be read is skipped and
// the vector kept, so that the rest of the stream stays readable.
void read_vector_element(std::istream& in, const std::string& tag, vector2d& value) {
  // Read into a local first, so a pair whose second number fails does not leave `value` half
  // changed.
  vector2d read;
  if (math::read_vector2(in, read)) {
    value = read;
  } else if (xml_utils::detail::skip_unreadable_value(in, tag)) {
    // On a true result no closing tag is read here; otherwise the check below still takes the next
    // token.
    return;
  }
  check_close_tag(in, tag);
}

// The count is written against its closing tag ("3</control_points_size>"),
// so it is read as one token; `closed` tells whether that token held the tag.
// False, with one log line, when the token holds no number.
bool read_count(std::istream& in, int& count, bool& closed) {
  static const std::string close = xml_utils::get_close_tag("control_points_size");
  std::string text;
  in >> text;
  // For "3</control_points_size>" this is true and "3" remains. The size must be strictly greater,
  // so a token that is just the closing tag is not cut to an empty text and is dealt with in the
  // error branch.
  closed = text.size() > close.size() && text.ends_with(close);
  if (closed) text.resize(text.size() - close.size());
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole token has to be a number: "3x" stops early and fails on `end`, and a value too large
  // for int fails on `error`. A negative number passes and is left to the caller's range check.
  if (error != std::errc() || end != text.data() + text.size()) {
    log_error.begin_message("gl.splines")
        << "curve_interface::read_xml : the value of <control_points_size> cannot be read from \""
        << text << "\"; the curve keeps its points." << log_end;
    // A lone closing tag where the number belongs still closes the element.
    closed = closed || text == close;
    // `count` is untouched on this path.
    return false;
  }
  count = value;
  return true;
}

template <typename T>
void write_element(std::ostream& out, const char* tag, const T& value) {
  // The blanks round the value matter: they make the opening tag, the value and the closing tag
  // separate tokens for the readers.
  out << xml_utils::get_open_tag(tag) << ' ' << value << ' ' << xml_utils::get_close_tag(tag)
      << '\n';
}

}  // namespace

// ease_visible is neither written here nor read below, so reading a point leaves that field as it
// was.
void control_point::write_xml(std::ostream& out) const {
  out << "<control_point>\n";
  write_element(out, "position", position);
  write_element(out, "ease_in", ease_in);
  write_element(out, "ease_out", ease_out);
  write_element(out, "draw_ease_in", draw_ease_in);
  write_element(out, "draw_ease_out", draw_ease_out);
  write_element(out, "ease_angle", ease_angle);
  write_element(out, "selected", selected ? 1 : 0);
  write_element(out, "interpolation", interpolation);
  write_element(out, "id", id);
  out << "</control_point>\n";
}

void control_point::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "control_point")) return;
  // A part of the curve it is read in; the record itself when read alone.
  const xml_utils::record_scope record(
      xml_utils::record_scope::part, [] { return std::string("control point <control_point>"); }, this,
      "gl.splines");
  const std::string close = "</control_point>";
  std::string token;
  // Elements may come in any order. A token that opens no known element is dropped by itself, so
  // the contents of an unknown element are walked through token by token.
  while (in >> token && token != close) {
    const auto opens = [&token](const char* tag) { return token == xml_utils::get_open_tag(tag); };
    if (opens("position")) {
      read_vector_element(in, "position", position);
    } else if (opens("ease_in")) {
      read_vector_element(in, "ease_in", ease_in);
    } else if (opens("ease_out")) {
      read_vector_element(in, "ease_out", ease_out);
    } else if (opens("draw_ease_in")) {
      read_vector_element(in, "draw_ease_in", draw_ease_in);
    } else if (opens("draw_ease_out")) {
      read_vector_element(in, "draw_ease_out", draw_ease_out);
    } else if (opens("ease_angle")) {
      xml_utils::read_close_tag(in, "ease_angle", ease_angle);
    } else if (opens("selected")) {
      xml_utils::read_close_tag(in, "selected", selected);
    } else if (opens("interpolation")) {
      xml_utils::read_close_tag(in, "interpolation", interpolation);
    } else if (opens("id")) {
      xml_utils::read_close_tag(in, "id", id);
    }
  }
  // The loop also ends when the stream runs out, and a failed read can leave the previous token in
  // place, so the stream is passed along with the token.
  xml_utils::closes_as_expected("control_point::read_xml", xml_utils::token_met(in, token), close);
}

void curve_interface::write_xml(std::ostream& out) const {
  // The count comes ahead of the points because the reader sizes its list from it before the first
  // block arrives.
  out << "<curve_interface>\n"
      << "<control_points_size> " << control_points.size() << "</control_points_size>\n";
  for (const control_point& point : control_points) {
    out << "<control_point_iter> ";
    point.write_xml(out);
    out << " </control_point_iter>\n";
  }
  out << "</curve_interface>\n";
}

void curve_interface::read_xml(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "curve_interface")) return;
  // A part of the record it is read in (a mapping's warp); the record itself when read alone.
  const xml_utils::record_scope record(
      xml_utils::record_scope::part, [] { return std::string("curve <curve_interface>"); }, this, "gl.splines");
  const std::string close = "</curve_interface>";
  std::size_t iter_count = 0;
  std::string token;
  while (in >> token && token != close) {
    if (token == "<control_points_size>") {
      int list_size = static_cast<int>(control_points.size());
      bool closed = false;
      // Each branch ends with list_size equal to the real number of points, which the assertion
      // below demands.
      if (!read_count(in, list_size, closed)) {
        list_size = static_cast<int>(control_points.size());
      } else if (list_size < 0 || list_size > max_control_points) {
        log_error.begin_message("gl.splines")
            << "curve_interface::read_xml : control_points_size " << list_size
            << " is outside 0 to " << max_control_points << "; the curve keeps its "
            << control_points.size() << " points." << log_end;
        list_size = static_cast<int>(control_points.size());
      } else {
        // Growing goes through add_control_point, so the new entries get free ids and the current
        // point moves to the last one. Reading a count of 3 into an empty curve gives ids 0, 1, 2
        // and current point 2, until the blocks overwrite the ids.
        while (static_cast<int>(control_points.size()) < list_size)
          add_control_point(vector2d(0.0, 0.0));
        // Shrinking drops entries from the front: going from five points to three keeps the last
        // three, which the blocks that follow then overwrite in order.
        if (static_cast<int>(control_points.size()) > list_size)
          control_points.erase(control_points.begin(),
                               control_points.end() - static_cast<std::ptrdiff_t>(list_size));
      }
      const auto& v = control_points;
      OXEL_ASSERT(list_size == (int)v.size());
      if (!closed) check_close_tag(in, "control_points_size");
    } else if (token == "<control_point_iter>") {
      // A block beyond the count is still read, into a throwaway point, so that its tokens are
      // consumed without growing the curve. Without a count, an empty curve therefore stays empty.
      control_point scratch;
      control_point& target =
          iter_count < control_points.size() ? control_points[iter_count] : scratch;
      {
        const xml_utils::record_scope point_record(
            xml_utils::record_scope::part, [iter_count] { return "control point " + std::to_string(iter_count + 1); },
            &target, "gl.splines");
        target.read_xml(in);
      }
      ++iter_count;
      check_close_tag(in, "control_point_iter");
    }
  }
  xml_utils::closes_as_expected("curve_interface::read_xml", xml_utils::token_met(in, token), close);
}

}  // namespace oxel::gl::splines
