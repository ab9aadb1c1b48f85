// The saved text of a colour correction.
#include <cmath>
#include <string>
#include <string_view>

#include "oxel/log_stream.h"
#include "oxel/panels/color_correction.h"
#include "oxel/stream_numbers.h"
#include "oxel/stream_words.h"
#include "oxel/xml_utils.h"

namespace oxel {

namespace {

using namespace std::string_view_literals;

// A NaN or an infinity is saved as 0, because the stream would print it as a word such as nan or
// inf instead of digits.
void put_real(std::ostream& out, double value) {
  if (std::isfinite(value))
    out << value;
  else
    out << 0;
}

// The line breaks keep the tags and the value apart as separate words, which read relies on when
// it compares whole words with its tags.
void put_line(std::ostream& out, const char* tag, double value) {
  out << '<' << tag << ">\n";
  put_real(out, value);
  out << "\n</" << tag << ">\n";
}

// Bool fields match this overload exactly, ahead of the int and double ones, and are saved as 1 or
// 0.
void put_line(std::ostream& out, const char* tag, bool value) {
  out << '<' << tag << ">\n" << (value ? 1 : 0) << "\n</" << tag << ">\n";
}

void put_line(std::ostream& out, const char* tag, int value) {
  out << '<' << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// The token is emptied first, so that a word left from earlier is not compared when nothing more
// can be read. The default argument is evaluated where check is called, so a warning carries the
// caller's line; for fields read through take that is the line inside take.
bool check(std::istream& in, std::string& token, std::string_view close_tag, unsigned line = __builtin_LINE()) {
  token.clear();
  text_section::read_word(in, token);
  return xml_utils::check_closing_tag(xml_utils::token_met(in, token), std::string(close_tag),
                                      "oxel/panels/color_correction", line);
}

// The value goes into a local first and reaches the field only when extraction succeeds, so
// unreadable text keeps the field's earlier value. The closing tag is checked in both cases.
template <typename T>
void take(std::istream& in, std::string& token, T& field, std::string_view close_tag) {
  T value{};
  if (text_section::extract(in, value)) field = value;
  check(in, token, close_tag);
}

// One curve: its point count, then that many points; a count above the cap
// is refused before any point is read.
void take_curve(std::istream& in, color_curves::curve& curve) {
  long long count = 0;
  if (!text_section::read_number(in, count)) return;
  if (count > color_curves::max_points) {
    log_error.begin_message("xml") << "color correction : a curve of " << count << " points is refused (at most "
                                   << color_curves::max_points << ")" << log_end;
    return;
  }
  // Clearing waits until the count is accepted, so an unreadable or refused count keeps the
  // earlier points. After that the curve holds whatever was read: a count of 3 followed by two
  // good points leaves two. A count of zero or less leaves it empty.
  curve.clear();
  for (long long i = 0; i < count; ++i) {
    double x = 0.0;
    double y = 0.0;
    if (!text_section::extract_all(in, x, y)) return;
    curve.emplace_back(x, y);
  }
}

}  // namespace

// The order of the fields does not matter to read, which goes by tag, but each tag must be spelled
// the same there: a tag renamed on one side only is passed over as unknown and its field is not
// loaded.
std::ostream& color_correction::write(std::ostream& out, const color_correction& c) {
  out << "<ccd>\n";
  // The name takes one whole line because read fetches it with getline, spaces included.
  out << "<name>\n" << xml_utils::escape_text(c.name) << "\n</name>\n";
  put_line(out, "target", c.target);
  put_line(out, "shadows_hue", c.shadows_hue);
  put_line(out, "shadows_gain", c.shadows_gain);
  put_line(out, "midtones_hue", c.midtones_hue);
  put_line(out, "midtones_gain", c.midtones_gain);
  put_line(out, "highlights_hue", c.highlights_hue);
  put_line(out, "highlights_gain", c.highlights_gain);
  put_line(out, "hue", c.hue);
  put_line(out, "saturation", c.saturation);
  put_line(out, "lightness", c.lightness);
  put_line(out, "brightness", c.brightness);
  put_line(out, "contrast", c.contrast);
  put_line(out, "gamma_r", c.gamma_r);
  put_line(out, "gamma_g", c.gamma_g);
  put_line(out, "gamma_b", c.gamma_b);
  put_line(out, "gain_r", c.gain_r);
  put_line(out, "gain_g", c.gain_g);
  put_line(out, "gain_b", c.gain_b);
  put_line(out, "invert_r", c.invert_r);
  put_line(out, "invert_g", c.invert_g);
  put_line(out, "invert_b", c.invert_b);
  put_line(out, "output_black_level", c.output_black_level);
  put_line(out, "output_white_level", c.output_white_level);
  put_line(out, "input_black_level", c.input_black_level);
  put_line(out, "input_white_level", c.input_white_level);
  out << "<curves>\n";
  // Curves carry no name, so their place in the array is what identifies them on reading. A curve
  // with points (0, 0) and (1, 1) is written as "<cv> 2 0 0 1 1 </cv>".
  for (const auto& curve : c.curves.curves) {
    out << "<cv> " << curve.size();
    for (const auto& point : curve) {
      out << ' ';
      put_real(out, point.x());
      out << ' ';
      put_real(out, point.y());
    }
    out << " </cv>\n";
  }
  // No line break follows the closing tag, so whatever is written next must bring its own
  // separator.
  out << "</curves>\n</ccd>";
  return out;
}

// Reading updates the given correction in place: a field whose tag is absent keeps its value, and
// a repeated tag overwrites the earlier one.
std::istream& color_correction::read(std::istream& in, color_correction& c) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!text_section::read_word(in, token) || token != "<ccd>"sv) {
    // A first word other than <ccd> is given back to the stream. The state must be cleared before
    // seeking, since seekg does not move a failed stream. A stream that cannot tell its position
    // reports -1 and stays after the word.
    if (start != std::istream::pos_type(-1)) {
      in.clear();
      in.seekg(start);
    }
    return in;
  }
  // A closing tag out of place is one warning naming the correction, and
  // reading goes on.
  const xml_utils::record_scope record([&c] { return "color correction <ccd> \"" + c.name + "\""; }, "panels");
  // Each row ties a pair of tags to a member pointer, so a new double field needs one row here and
  // one line in write.
  struct real_field {
    std::string_view open;
    std::string_view close;
    double color_correction::*field;
  };
  static constexpr real_field reals[] = {
      {"<shadows_hue>", "</shadows_hue>", &color_correction::shadows_hue},
      {"<shadows_gain>", "</shadows_gain>", &color_correction::shadows_gain},
      {"<midtones_hue>", "</midtones_hue>", &color_correction::midtones_hue},
      {"<midtones_gain>", "</midtones_gain>", &color_correction::midtones_gain},
      {"<highlights_hue>", "</highlights_hue>", &color_correction::highlights_hue},
      {"<highlights_gain>", "</highlights_gain>", &color_correction::highlights_gain},
      {"<hue>", "</hue>", &color_correction::hue},
      {"<saturation>", "</saturation>", &color_correction::saturation},
      {"<lightness>", "</lightness>", &color_correction::lightness},
      {"<brightness>", "</brightness>", &color_correction::brightness},
      {"<contrast>", "</contrast>", &color_correction::contrast},
      {"<gamma_r>", "</gamma_r>", &color_correction::gamma_r},
      {"<gamma_g>", "</gamma_g>", &color_correction::gamma_g},
      {"<gamma_b>", "</gamma_b>", &color_correction::gamma_b},
      {"<gain_r>", "</gain_r>", &color_correction::gain_r},
      {"<gain_g>", "</gain_g>", &color_correction::gain_g},
      {"<gain_b>", "</gain_b>", &color_correction::gain_b},
      {"<output_black_level>", "</output_black_level>", &color_correction::output_black_level},
      {"<output_white_level>", "</output_white_level>", &color_correction::output_white_level},
      {"<input_black_level>", "</input_black_level>", &color_correction::input_black_level},
      {"<input_white_level>", "</input_white_level>", &color_correction::input_white_level},
  };
  // Unknown words match no branch and are dropped one at a time, so an unfamiliar element is
  // skipped along with its contents. The loop also ends when the words run out.
  while (text_section::read_word(in, token) && token != "</ccd>"sv) {
    bool known = false;
    for (const real_field& f : reals) {
      if (token != f.open) continue;
      take(in, token, c.*(f.field), f.close);
      known = true;
      break;
    }
    if (known) continue;
    if (token == "<name>"sv) {
      std::string line;
      // The rest of the <name> line arrives first as an empty line and is skipped. An empty name
      // is saved as an empty line, which is skipped too, so the line found is then </name> itself:
      // the closing tag is already consumed and must not be checked again.
      while (std::getline(in, line) && line.empty()) {
      }
      if (line != "</name>"sv) {
        c.name = xml_utils::unescape_text(line);
        check(in, token, "</name>");
      } else {
        c.name.clear();
      }
    } else if (token == "<target>"sv) {
      take(in, token, c.target, "</target>");
    } else if (token == "<invert_r>"sv) {
      take(in, token, c.invert_r, "</invert_r>");
    } else if (token == "<invert_g>"sv) {
      take(in, token, c.invert_g, "</invert_g>");
    } else if (token == "<invert_b>"sv) {
      take(in, token, c.invert_b, "</invert_b>");
    } else if (token == "<curves>"sv) {
      std::size_t index = 0;
      while (text_section::read_word(in, token) && token != "</curves>"sv) {
        // This also walks past the points left unread by a refused curve, up to the next <cv>.
        if (token != "<cv>"sv) continue;
        // The index advances even when take_curve gives up, so the curves that follow keep their
        // places. Curves beyond the array's size are not stored.
        if (index < c.curves.curves.size()) take_curve(in, c.curves.curves[index++]);
        check(in, token, "</cv>");
      }
      // The points were put straight into the curves, so the flag is brought up to date once,
      // after the last of them.
      c.curves.update_identity_flag();
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</ccd>", "oxel/panels/color_correction", __LINE__);
  return in;
}

}  // namespace oxel
