/*
 * Saves the interface options as a block of tagged text and reads such a block back from a stream.
 * Writing follows a fixed order, while reading looks up each opening tag in two tables, so the
 * fields may come in any order. A field has to stand in write and in one of read's tables under
 * the same tag, or it does not survive a save and load.
 */
#include "header/ui_options.h"

#include <string>

#include "header/project_text.h"

namespace {

// The spaces around the value matter, since read splits the text at white space and compares whole
// tags.
template <typename T>
void write_field(std::ostream& out, const char* tag, T value) {
  out << "<" << tag << "> " << value << " </" << tag << ">\n";
}

}  // namespace

void ui_options::write(std::ostream& out) const {
  out << "<ui_options>\n";
  write_field(out, "slider_projection_control_scale", slider_projection_control_scale);
  write_field(out, "projector_x_offset", projector_x_offset);
  write_field(out, "projector_resolution_x", projector_resolution_x);
  write_field(out, "projector_resolution_y", projector_resolution_y);
  // The explicit 1 or 0 holds even when the caller has set boolalpha on the stream.
  write_field(out, "custom_projector_resolution", custom_projector_resolution ? 1 : 0);
  write_field(out, "controller_resolution_x", controller_resolution_x);
  write_field(out, "controller_resolution_y", controller_resolution_y);
  write_field(out, "custom_controller_resolution", custom_controller_resolution ? 1 : 0);
  write_field(out, "auto_move_windows", auto_move_windows ? 1 : 0);
  write_field(out, "varelo_crash_restart", varelo_crash_restart ? 1 : 0);
  write_field(out, "menu_top_toggle", menu_top_toggle ? 1 : 0);
  write_field(out, "output_sdi", output_sdi ? 1 : 0);
  write_field(out, "draw_canvas_view", draw_canvas_view ? 1 : 0);
  out << "</ui_options>\n";
}

void ui_options::read(std::istream& in) {
  using Varelo::project_text::read_value;
  // Kept so that a stream without this block is handed back where it was found, with the options
  // unchanged. This needs a seekable stream.
  const auto start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<ui_options>") {
    // seekg fails on a stream in a failed state, as after reading at the end of the text, so the
    // state is cleared first.
    in.clear();
    in.seekg(start);
    return;
  }
  struct int_field {
    const char* tag;
    int* value;
  };
  struct bool_field {
    const char* tag;
    bool* value;
  };
  const int_field ints[] = {
      {"slider_projection_control_scale", &slider_projection_control_scale},
      {"projector_x_offset", &projector_x_offset},
      {"projector_resolution_x", &projector_resolution_x},
      {"projector_resolution_y", &projector_resolution_y},
      {"controller_resolution_x", &controller_resolution_x},
      {"controller_resolution_y", &controller_resolution_y},
  };
  const bool_field bools[] = {
      {"custom_projector_resolution", &custom_projector_resolution},
      {"custom_controller_resolution", &custom_controller_resolution},
      {"auto_move_windows", &auto_move_windows},
      {"varelo_crash_restart", &varelo_crash_restart},
      {"menu_top_toggle", &menu_top_toggle},
      {"output_sdi", &output_sdi},
      {"draw_canvas_view", &draw_canvas_view},
  };
  // Words that match no tag are skipped. Text that ends before the closing tag also ends the loop,
  // and check_close then gets whatever token was left.
  while (in.good() && token != "</ui_options>") {
    // A read that finds only white space leaves the string alone, so the previous tag would
    // otherwise be matched a second time.
    token.clear();
    in >> token;
    bool known = false;
    for (const int_field& f : ints) {
      if (token == std::string("<") + f.tag + ">") {
        read_value(in, f.tag, *f.value, "ui_options");
        known = true;
        break;
      }
    }
    if (known) continue;
    for (const bool_field& f : bools) {
      if (token == std::string("<") + f.tag + ">") {
        read_value(in, f.tag, *f.value, "ui_options");
        break;
      }
    }
  }
  Varelo::project_text::check_close(token, "</ui_options>", "ui_options");
}
