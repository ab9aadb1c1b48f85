/*
 * Draws a scrolling sine curve as points and keeps the settings of a waveform view with their
 * saved form. The settings pass between parameters and members through apply_parameters and
 * store_parameters, while read and write work on the members. The scroll position is one counter
 * for the whole process, advanced at the end of each completed render. The device and channel
 * choices are filled in separately by refresh_parameter_choices.
 */
#include "oxel/media/fx/wave_fx.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "oxel/audio/audio_device_manager.h"
#include "oxel/gl/engine.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// Green and blue have no names of their own: they are wave_color_r_id + 1 and + 2, so 5 and 6 are
// taken and must not be given to another parameter.
enum wave_id : int {
  wave_color_r_id = 4,
  wave_blend_id = 8,
  wave_position_x_id = 9,
  wave_position_y_id = 10,
  wave_expansion_x_id = 11,
  wave_expansion_y_id = 12,
  wave_resolution_id = 13,
  wave_line_width_id = 14,
  wave_line_height_id = 15,
  wave_device_id = 16,
  wave_channel_id = 17
};

// Counts completed draws of all instances together: two wave effects drawn in one frame scroll the
// curve by two points.
int shared_wave_phase = 0;

void write_vector3(std::ostream& out, const std::array<double, 3>& v) {
  out << fx_utils::savable(v[0]) << ' ' << fx_utils::savable(v[1]) << ' ' << fx_utils::savable(v[2]);
}

// The three numbers go to a temporary first, so a vector that breaks off after two numbers leaves
// v as it was instead of half replaced.
void read_vector3(std::istream& in, const std::string& tag, std::array<double, 3>& v) {
  std::array<double, 3> read_in{};
  if (in >> read_in[0] >> read_in[1] >> read_in[2]) v = read_in;
  block_reading::expect_close(in, "</" + tag + '>');
}

}  // namespace

int wave_fx::get_wave_phase() { return shared_wave_phase; }
void wave_fx::set_wave_phase(int phase) { shared_wave_phase = phase; }

// The defaults repeat the member initialisers in the class and have to be changed together with
// them. Threshold and the third components of position and scale have no parameter, so they change
// through read or direct access.
wave_fx::wave_fx() : light_fx(get_display_name(), "wave_fx", 1) {
  // Both combos start without entries; the machine's devices are not asked for until
  // refresh_parameter_choices runs.
  add_parameter({"Device", wave_device_id, fx_parameter_type::combo, 0, 0, 1, 0, ""});
  add_parameter({"Channel", wave_channel_id, fx_parameter_type::combo, 0, 0, 1, 0, ""});
  add_parameter({"line_resolution", wave_resolution_id, fx_parameter_type::slider, 1, 1, 100, 1, ""});
  add_parameter({"color_r", wave_color_r_id, fx_parameter_type::slider, 1, 0, 1, 1, ""});
  add_parameter({"color_g", wave_color_r_id + 1, fx_parameter_type::slider, 1, 0, 1, 1, ""});
  add_parameter({"color_b", wave_color_r_id + 2, fx_parameter_type::slider, 0, 0, 1, 0, ""});
  add_parameter({"blend", wave_blend_id, fx_parameter_type::slider, 0.67, 0, 1, 0.67, ""});
  add_parameter({"position_x", wave_position_x_id, fx_parameter_type::slider, 0, -0.1, 0.1, 0, ""});
  add_parameter({"position_y", wave_position_y_id, fx_parameter_type::slider, 0.008, -0.1, 0.1, 0.008, ""});
  add_parameter({"expansion_x", wave_expansion_x_id, fx_parameter_type::slider, 0.008, -1, 1, 0.008, ""});
  add_parameter({"expansion_y", wave_expansion_y_id, fx_parameter_type::slider, 0, -1, 1, 0, ""});
  add_parameter({"line_width", wave_line_width_id, fx_parameter_type::slider, 1, 0.1, 100, 1, ""});
  add_parameter({"line_height", wave_line_height_id, fx_parameter_type::slider, 1, 0, 50, 1, ""});
}

void wave_fx::free_gl() { wave_texture_.reset(); }

void wave_fx::render(int /*width*/, int /*height*/) {
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  engine.set_color(1, 1, 1, 1);
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  // The return comes before the clear, so a missing input leaves the target's contents and the
  // scroll position as they were.
  if (inputs.empty() || !inputs[0].is_valid()) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  engine.set_color(0, 1, 1, 1);
  std::vector<gl::vertex_2f> points;
  points.reserve(100);
  for (int i = 0; i < 100; ++i) {
    // The remainder wraps the period, so phase 100 draws the same curve as phase 0. At phase 0,
    // point 25 has m = 0.25, sine 1 and y = 1, and point 75 has y = 0. At phase 25 the peak has
    // moved to point 0, so the curve runs to the left.
    const double m = static_cast<double>((i + shared_wave_phase) % 100) * 0.01;
    points.push_back({static_cast<float>(i * 0.01), static_cast<float>((std::sin(2.0 * std::numbers::pi * m) + 1.0) * 0.5)});
  }
  engine.draw_float_vertices(points, GL_POINTS);
  // Advancing after the draw means a phase given to set_wave_phase is the one the next render
  // shows.
  ++shared_wave_phase;
}

void wave_fx::refresh_parameter_choices() {
  const audio::audio_device_manager& devices = *singleton<audio::audio_device_manager>::get_instance();
  // This is a copy; the new entries take effect when set_parameter puts it back. Clearing the list
  // first keeps a repeated call from adding every device twice.
  fx_parameter device = get_parameter(wave_device_id);
  device.combo_items.clear();
  const std::vector<audio::audio_device_manager::device_description> list = devices.get_devices();
  // The entry's value is the position in the device list, so a stored choice can mean another
  // device once the list changes.
  for (std::size_t i = 0; i < list.size(); ++i) device.add_item(list[i].info.model_name, static_cast<int>(i));
  set_parameter(wave_device_id, device);
  fx_parameter channel = get_parameter(wave_channel_id);
  channel.combo_items.clear();
  // The device comes first because its value decides how many channels are listed: a count of 2
  // gives "Channel 0" and "Channel 1".
  const int count = devices.get_channel_count(static_cast<int>(device.value));
  for (int i = 0; i < count; ++i) channel.add_item("Channel " + std::to_string(i), i);
  set_parameter(wave_channel_id, channel);
}

void wave_fx::apply_parameters() {
  // Ids 4, 5 and 6 fill components 0, 1 and 2, which relies on the three colour ids staying
  // consecutive.
  for (int k = 0; k < 3; ++k) color_1[static_cast<std::size_t>(k)] = get_parameter(wave_color_r_id + k).value;
  position[0] = get_parameter(wave_position_x_id).value;
  position[1] = get_parameter(wave_position_y_id).value;
  scale[0] = get_parameter(wave_expansion_x_id).value;
  scale[1] = get_parameter(wave_expansion_y_id).value;
  line_resolution = static_cast<int>(get_parameter(wave_resolution_id).value);
  line_width = get_parameter(wave_line_width_id).value;
  line_height = get_parameter(wave_line_height_id).value;
  blend_value = get_parameter(wave_blend_id).value;
}

// The mirror of apply_parameters: a setting added to one needs its line in the other, or a loaded
// value is lost at the next apply.
void wave_fx::store_parameters() {
  for (int k = 0; k < 3; ++k) set_parameter_value(wave_color_r_id + k, color_1[static_cast<std::size_t>(k)], false);
  set_parameter_value(wave_position_x_id, position[0], false);
  set_parameter_value(wave_position_y_id, position[1], false);
  set_parameter_value(wave_expansion_x_id, scale[0], false);
  set_parameter_value(wave_expansion_y_id, scale[1], false);
  set_parameter_value(wave_resolution_id, line_resolution, false);
  set_parameter_value(wave_line_width_id, line_width, false);
  set_parameter_value(wave_line_height_id, line_height, false);
  set_parameter_value(wave_blend_id, blend_value, false);
}

void wave_fx::write(std::ostream& out) const {
  const std::string name = get_class_name();
  // The class name serves as the block's tag here and in read, so renaming the class's string
  // makes earlier blocks unreadable.
  out << '<' << name << ">\n";
  out << "<color_1> ";
  write_vector3(out, color_1);
  out << " </color_1> <position> ";
  write_vector3(out, position);
  out << " </position> <scale> ";
  write_vector3(out, scale);
  out << " </scale> ";
  out << "<line_resolution> " << line_resolution << " </line_resolution> ";
  out << "<line_width> " << line_width << " </line_width> ";
  out << " <line_height> " << line_height << " </line_height> ";
  out << " <threshold> " << threshold << " </threshold> ";
  out << " <blend_value> " << blend_value << " </blend_value> ";
  out << "\n</" << name << ">\n";
}

void wave_fx::read(std::istream& in) {
  const std::string name = get_class_name();
  if (!block_reading::open_block(in, name)) return;
  const xml_utils::record_scope record = block_reading::effect_record(name);
  const std::string end_tag = "</" + name + '>';
  std::string token;
  // Fields may come in any order. A field that is absent keeps its member's present value, and
  // unknown tokens are passed over.
  while (in >> token) {
    if (token == end_tag) break;
    if (token == "<color_1>") read_vector3(in, "color_1", color_1);
    else if (token == "<position>") read_vector3(in, "position", position);
    else if (token == "<scale>") read_vector3(in, "scale", scale);
    else if (token == "<line_resolution>") block_reading::read_value(in, "line_resolution", line_resolution);
    else if (token == "<line_width>") block_reading::read_value(in, "line_width", line_width);
    else if (token == "<line_height>") block_reading::read_value(in, "line_height", line_height);
    else if (token == "<threshold>") block_reading::read_value(in, "threshold", threshold);
    else if (token == "<blend_value>") block_reading::read_value(in, "blend_value", blend_value);
  }
  // Leaving the loop does not prove the block was closed, since the stream may have ended first;
  // the last token is compared with the end tag here.
  block_reading::closes(xml_utils::token_met(in, token), end_tag);
  store_parameters();
}

}  // namespace oxel::media::fx
