/*
 * Writes the calibration display options as one "cdo" element and fills them again from such text.
 * Writing follows a fixed sequence through small helpers for flags, scalars and vectors. Reading
 * takes one token at a time and lets read_element find the field by its opening tag, through
 * tables that pair tags with member pointers. Both sides must agree on tag and type, so a new
 * setting needs a line in the writer and an entry in the reader.
 */
#include "oxel/sg/calibration_display_keys.h"

#include <cmath>
#include <cstddef>

#include "oxel/xml_utils.h"

namespace oxel::sg {

namespace {

constexpr const char* reader_name = "calibration_display_options::read";

// Stream extraction cannot parse "nan" or "inf" back into a double, so such values are written as
// 0 to keep the text readable.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

template <int N>
void write_vector(std::ostream& out, const std::string& tag, const math::vector<N, double>& v) {
  out << xml_utils::get_open_tag_line(tag);
  for (int i = 0; i < N; ++i) {
    // The blank goes before every component but the first, so (1, 0.5, 0) becomes "1 0.5 0" with
    // no trailing blank.
    if (i > 0) out << ' ';
    out << finite_or_zero(v[i]);
  }
  out << '\n' << xml_utils::get_close_tag_line(tag);
}

template <typename T>
void write_scalar(std::ostream& out, const std::string& tag, const T& value) {
  out << xml_utils::to_xml_element(tag, value);
}

// The integer form matches read_flag, which reads a number and not a word such as "true".
void write_flag(std::ostream& out, const std::string& tag, bool value) { write_scalar(out, tag, value ? 1 : 0); }

template <int N>
void read_vector(std::istream& in, const std::string& tag, math::vector<N, double>& v) {
  // Any size other than 2 takes the three-component branch, so a longer vector would need a branch
  // of its own.
  if constexpr (N == 2)
    xml_utils::read_field(in, tag, __FILE__, __LINE__, v[0], v[1]);
  else
    xml_utils::read_field(in, tag, __FILE__, __LINE__, v[0], v[1], v[2]);
}

template <typename T>
void read_scalar(std::istream& in, const std::string& tag, T& value) {
  xml_utils::read_field(in, tag, __FILE__, __LINE__, value);
}

void read_flag(std::istream& in, const std::string& tag, bool& value) {
  // The number starts from the current value, and the flag is assigned only if the read succeeds,
  // so a failed read keeps the old setting. Any number but 0 counts as true: 2 switches the flag
  // on.
  int number = value ? 1 : 0;
  if (xml_utils::read_field(in, tag, __FILE__, __LINE__, number)) value = number != 0;
}

// Reads the element whose opening tag is `token` into its field; false for a
// token that opens none of them.
bool read_element(std::istream& in, const std::string& token, calibration_display_options& o) {
  // Pairs a tag with a pointer to member, so that one loop can serve every field of the same type.
  struct flag_field {
    const char* tag;
    bool calibration_display_options::*field;
  };
  static const flag_field flags[] = {
      {"display_grid", &calibration_display_options::display_grid},
      {"display_ident", &calibration_display_options::display_ident},
      {"display_zoom", &calibration_display_options::display_zoom},
      {"display_preview", &calibration_display_options::display_preview},
      {"display_calib_cross", &calibration_display_options::display_calib_cross},
      {"display_calib_line", &calibration_display_options::display_calib_line},
      {"lock_control", &calibration_display_options::lock_control},
  };
  struct real_field {
    const char* tag;
    double calibration_display_options::*field;
  };
  static const real_field reals[] = {
      {"p3d_size", &calibration_display_options::p3d_size},
      {"p2d_size", &calibration_display_options::p2d_size},
      {"line_width", &calibration_display_options::line_width},
      {"window_zoom", &calibration_display_options::window_zoom},
  };
  // Holds the tag by address because the shared keys are strings already and read_vector takes a
  // string.
  struct colour_field {
    const std::string* tag;
    math::vector<3, double> calibration_display_options::*field;
  };
  // These strings must be static and stand before the table: colours keeps their addresses for the
  // rest of the program.
  static const std::string bg = "bg_color", mesh = "mesh_color", cross = "cross_color",
                           sel_cross = "sel_cross_color";
  static const colour_field colours[] = {
      {&bg, &calibration_display_options::bg_color},
      {&mesh, &calibration_display_options::mesh_color},
      {&cross, &calibration_display_options::cross_color},
      {&sel_cross, &calibration_display_options::sel_cross_color},
      {&solid_color_key, &calibration_display_options::solid_color},
      {&gradient_src_color_key, &calibration_display_options::gradient_src_color},
      {&gradient_dst_color_key, &calibration_display_options::gradient_dst_color},
  };
  // The comma operator yields true whatever became of the value. The result says that the tag was
  // recognised, not that its field was read.
  for (const flag_field& f : flags)
    if (xml_utils::is_open_tag(token, f.tag)) return read_flag(in, f.tag, o.*f.field), true;
  for (const real_field& f : reals)
    if (xml_utils::is_open_tag(token, f.tag)) return read_scalar(in, f.tag, o.*f.field), true;
  for (const colour_field& f : colours)
    if (xml_utils::is_open_tag(token, *f.tag)) return read_vector(in, *f.tag, o.*f.field), true;
  // Rebuilt on each call, unlike the static tables above; it only holds addresses of the shared
  // keys and member pointers.
  const std::pair<const std::string*, bool calibration_display_options::*> keyed_flags[] = {
      {&display_ident_text_key, &calibration_display_options::display_ident_text},
      {&display_ident_dot_key, &calibration_display_options::display_ident_dot},
      {&gradient_show_positions_key, &calibration_display_options::gradient_show_positions},
  };
  for (const auto& [tag, field] : keyed_flags)
    if (xml_utils::is_open_tag(token, *tag)) return read_flag(in, *tag, o.*field), true;
  if (xml_utils::is_open_tag(token, gradient_fuzzyness_key))
    return read_scalar(in, gradient_fuzzyness_key, o.gradient_fuzzyness), true;
  // The positions are read apart from the colour table, and read_vector takes the number of
  // components from the field's own type.
  if (xml_utils::is_open_tag(token, gradient_src_pos_key))
    return read_vector(in, gradient_src_pos_key, o.gradient_src_pos), true;
  if (xml_utils::is_open_tag(token, gradient_dst_pos_key))
    return read_vector(in, gradient_dst_pos_key, o.gradient_dst_pos), true;
  const std::pair<const std::string*, int calibration_display_options::*> keyed_ints[] = {
      {&output_type_key, &calibration_display_options::output_type},
      {&test_pattern_key, &calibration_display_options::test_pattern},
      {&gradient_type_key, &calibration_display_options::gradient_type},
  };
  for (const auto& [tag, field] : keyed_ints)
    if (xml_utils::is_open_tag(token, *tag)) return read_scalar(in, *tag, o.*field), true;
  return false;
}

}  // namespace

void calibration_display_options::write(std::ostream& out) const {
  const calibration_display_options& o = *this;
  out << xml_utils::get_open_tag_line("cdo");
  write_flag(out, "display_grid", o.display_grid);
  write_flag(out, "display_ident", o.display_ident);
  write_flag(out, "display_zoom", o.display_zoom);
  write_flag(out, "display_preview", o.display_preview);
  write_scalar(out, "p3d_size", finite_or_zero(o.p3d_size));
  write_scalar(out, "p2d_size", finite_or_zero(o.p2d_size));
  write_scalar(out, "line_width", finite_or_zero(o.line_width));
  write_scalar(out, "window_zoom", finite_or_zero(o.window_zoom));
  write_flag(out, "display_calib_cross", o.display_calib_cross);
  write_flag(out, "display_calib_line", o.display_calib_line);
  write_flag(out, "lock_control", o.lock_control);
  write_vector(out, "bg_color", o.bg_color);
  write_vector(out, "mesh_color", o.mesh_color);
  write_vector(out, "cross_color", o.cross_color);
  write_vector(out, "sel_cross_color", o.sel_cross_color);
  write_flag(out, display_ident_text_key, o.display_ident_text);
  write_flag(out, display_ident_dot_key, o.display_ident_dot);
  write_flag(out, gradient_show_positions_key, o.gradient_show_positions);
  // The check is made in place with a float zero, so a float is written as a float and not widened
  // by finite_or_zero.
  write_scalar(out, gradient_fuzzyness_key, std::isfinite(o.gradient_fuzzyness) ? o.gradient_fuzzyness : 0.0f);
  write_vector(out, solid_color_key, o.solid_color);
  write_vector(out, gradient_src_color_key, o.gradient_src_color);
  write_vector(out, gradient_src_pos_key, o.gradient_src_pos);
  write_vector(out, gradient_dst_color_key, o.gradient_dst_color);
  write_vector(out, gradient_dst_pos_key, o.gradient_dst_pos);
  write_scalar(out, output_type_key, o.output_type);
  write_scalar(out, test_pattern_key, o.test_pattern);
  write_scalar(out, gradient_type_key, o.gradient_type);
  out << xml_utils::get_close_tag_line("cdo");
}

void calibration_display_options::read(std::istream& in) {
  // Without the opening tag nothing is read and all fields keep their values.
  if (!xml_utils::read_open_tag(in, "cdo")) return;
  const std::string end = xml_utils::get_close_tag("cdo");
  std::string token;
  // Tokens are split at whitespace, so the end is recognised only where the closing tag stands as
  // a token of its own.
  while (in >> token) {
    if (token == end) return;
    // The result is ignored on purpose: an unknown element such as "<x> 3 </x>" passes as three
    // tokens that match nothing. A known opening tag inside it would still be read.
    read_element(in, token, *this);
  }
  // The text ended: within the editor's record that is its one warning.
  xml_utils::check_close(std::string(), end, [](const std::string& found, const std::string& expected) {
    // A named record scope gets the report in its own name; otherwise the warning carries
    // reader_name.
    if (xml_utils::record_scope::named()) xml_utils::record_scope::report_named(found, expected);
    else xml_utils::report_missing_closing_tag(reader_name, expected);
  });
}

}  // namespace oxel::sg
