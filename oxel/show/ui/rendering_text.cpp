// The offline rendering settings of the show section.
#include <cmath>
#include <string>
#include <string_view>

#include "oxel/show/show_text.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/show_panels.h"

namespace oxel::show {

using namespace std::string_view_literals;

// Turns the panel's fields into a tagged text record and reads such a record back. The writer
// emits the fields in a fixed order, while the reader loops over tokens and picks a branch by
// opening tag, so fields may come in another order or be absent, and an absent one keeps its
// present value. Fields are stored in the panel as they are met, not collected first. The update
// callback comes last, once the closing tag has been reached.
std::ostream& write_rendering(std::ostream& out, const rendering_interface& panel) {
  out << "<rendering_interface>\n<output_resolution> ";
  text::write_real(out, panel.output_width);
  out << ' ';
  text::write_real(out, panel.output_height);
  out << " </output_resolution>\n<time_in> ";
  timing::time::write(out, panel.time_in);
  out << " </time_in>\n<time_out> ";
  timing::time::write(out, panel.time_out);
  out << " </time_out>\n";
  text::write_line(out, "output_video_format", panel.output_video_format);
  text::write_line(out, "sequence_id", panel.sequence_id);
  text::write_line(out, "sub_sequence_id", panel.sub_sequence_id);
  text::write_line(out, "rendering_mode", panel.rendering_mode);
  text::write_line(out, "frame_rate", panel.frame_rate);
  text::write_line(out, "msaa", panel.msaa);
  text::write_line_text(out, "file_name", panel.file_name);
  out << "</rendering_interface>\n";
  return out;
}

namespace {

// A size read as a real, kept when it is no whole number a picture can have.
void apply_size(double value, int& field) {
  // The range test comes before the cast, because casting a NaN or a double too large for an int
  // is undefined. 1920.7 is stored as 1920; -5 leaves the field as it was.
  if (std::isfinite(value) && value >= 0.0 && value <= 1e9) field = static_cast<int>(value);
}

}  // namespace

std::istream& read_rendering(std::istream& in, rendering_interface& panel) {
  std::string token;
  if (!text::open_record(in, token, {"<rendering_interface>"})) return in;
  while (in && token != "</rendering_interface>"sv) {
    if (!(in >> token)) break;
    if (token == "<output_resolution>"sv) {
      double width = 0.0;
      double height = 0.0;
      // Both numbers must parse before either is applied, so a half-written pair changes neither
      // side.
      if (in >> width >> height) {
        apply_size(width, panel.output_width);
        apply_size(height, panel.output_height);
      }
      text::read_check(in, token, "</output_resolution>");
    } else if (token == "<time_in>"sv) {
      text::read_time(in, token, panel.time_in, "</time_in>");
    } else if (token == "<time_out>"sv) {
      text::read_time(in, token, panel.time_out, "</time_out>");
    } else if (token == "<output_video_format>"sv) {
      text::read_value_or(in, token, panel.output_video_format, 2, "</output_video_format>");
      // A stored 0 is turned into 2, the same value the call above takes as its fallback.
      if (panel.output_video_format == 0) panel.output_video_format = 2;
    } else if (token == "<sequence_id>"sv) {
      text::read_value(in, token, panel.sequence_id, "</sequence_id>");
    } else if (token == "<sub_sequence_id>"sv) {
      text::read_value(in, token, panel.sub_sequence_id, "</sub_sequence_id>");
    } else if (token == "<rendering_mode>"sv) {
      text::read_value_or(in, token, panel.rendering_mode, 0, "</rendering_mode>");
    } else if (token == "<frame_rate>"sv) {
      // The fallback 29970 is also the id of the "29.97 ND" entry in the dialog's frame rate list.
      text::read_value_or(in, token, panel.frame_rate, 29970, "</frame_rate>");
    } else if (token == "<msaa>"sv) {
      text::read_value_or(in, token, panel.msaa, 0, "</msaa>");
    } else if (token == "<file_name>"sv) {
      text::read_text_line(in, token, panel.file_name, "</file_name>", "");
    }
  }
  // A stream that ends before the closing tag gives no callback, though the fields read up to then
  // stay changed.
  if (text::check(token, "</rendering_interface>") && panel.has_update_callback()) panel.call_update_callback(1);
  return in;
}

}  // namespace oxel::show
