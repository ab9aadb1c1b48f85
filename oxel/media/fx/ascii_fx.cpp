/*
 * Draws the input as text art by way of the CPU. Each render shrinks the picture into a corner of
 * the target, reads those few pixels back, clears the target and then draws one character per
 * pixel read. The settings exist twice, as plain members that drawing and the saved record use,
 * and as the parameter list; apply_parameters copies the list into the members and
 * store_parameters copies them back.
 */
#include "oxel/media/fx/ascii_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>

#include "oxel/gl/engine.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int ascii_colorize_id = 3;
constexpr int ascii_font_height_id = 4;
constexpr int ascii_resolution_id = 5;
constexpr int ascii_red_id = 6;
constexpr int ascii_green_id = 7;
constexpr int ascii_blue_id = 8;
// Bounds of a size handed to the font from a show (the slider's range).
constexpr int ascii_min_font_height = 1;
constexpr int ascii_max_font_height = 512;

}  // namespace

ascii_fx::ascii_fx() : light_fx(get_display_name(), "ascii_fx", 1) {
  add_parameter(fx_parameter("font_height", ascii_font_height_id, fx_parameter_type::slider, 10.0, 5.0, 50.0, 10.0, ""));
  add_parameter(fx_parameter("resolution", ascii_resolution_id, fx_parameter_type::slider, 100.0, 1.0, 100.0, 100.0, ""));
  add_parameter(fx_parameter("colorize", ascii_colorize_id, fx_parameter_type::slider, 1.0, 0.0, 1.0, 1.0, ""));
  add_parameter(fx_parameter("color_r", ascii_red_id, fx_parameter_type::slider, 100.0, 0.0, 100.0, 100.0, ""));
  add_parameter(fx_parameter("color_g", ascii_green_id, fx_parameter_type::slider, 100.0, 0.0, 100.0, 100.0, ""));
  add_parameter(fx_parameter("color_b", ascii_blue_id, fx_parameter_type::slider, 100.0, 0.0, 100.0, 100.0, ""));
}

// The rows come from the clamped request, not from the rounded columns. A resolution of 50 on a
// 640 x 480 input gives 48 columns and 50 * 480 / 640 = 37 rows. With columns a multiple of 4, an
// RGB row is a multiple of 12 bytes, so a pack alignment of 4 adds no padding.
ascii_fx::grid ascii_fx::grid_for(int resolution, int input_width, int input_height) {
  grid g;
  if (input_width <= 0 || input_height <= 0) return g;
  // The read-back grid is at most 100 columns wide; a wild value from a show
  // is kept to that.
  const int requested = std::clamp(resolution, 0, 100);
  g.columns = requested - requested % 4;
  g.rows = static_cast<int>(static_cast<std::int64_t>(requested) * input_height / input_width);
  // Both counts become zero together, so render can recognise an empty grid by its columns alone.
  // A resolution below 4 ends here, and so does a very flat input: 1000 x 5 at 100 gives 0 rows.
  if (g.columns == 0 || g.rows == 0) g = {};
  return g;
}

char ascii_fx::character_of(int red) const {
  const int n = static_cast<int>(character_ramp.size());
  // Integer division maps 0-255 onto the 36 characters of the default ramp. A red of 128 gives 128
  // * 35 / 255 = 17, the 't'; 0 to 7 give the space, and 255 alone reaches the last character.
  const int k = std::clamp(red, 0, 255) * (n - 1) / 255;
  return character_ramp[static_cast<std::size_t>(k)];
}

void ascii_fx::apply_parameters() {
  colorize = static_cast<float>(get_parameter_value(ascii_colorize_id));
  font_height = detail::to_int(get_parameter_value(ascii_font_height_id));
  resolution = detail::to_int(get_parameter_value(ascii_resolution_id));
  color_r = detail::to_int(get_parameter_value(ascii_red_id));
  color_g = detail::to_int(get_parameter_value(ascii_green_id));
  color_b = detail::to_int(get_parameter_value(ascii_blue_id));
}

void ascii_fx::store_parameters() {
  set_parameter_value(ascii_colorize_id, colorize, false);
  set_parameter_value(ascii_font_height_id, font_height, false);
  set_parameter_value(ascii_resolution_id, resolution, false);
  set_parameter_value(ascii_red_id, color_r, false);
  set_parameter_value(ascii_green_id, color_g, false);
  set_parameter_value(ascii_blue_id, color_b, false);
}

void ascii_fx::render(int width, int height) {
  const gl::texture_rectangle* usable = filter::usable_input(get_inputs(), 0);
  if (usable == nullptr) return;
  gl::texture_rectangle input = *usable;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const grid g = grid_for(resolution, input.get_width(), input.get_height());
  // Leaving after the clear means that a grid too small to draw yields an emptied target, whereas
  // an unusable input leaves the target as it was.
  if (g.columns == 0 || width <= 0 || height <= 0) return;
  // The member can come from a saved record as well as from the slider, so it is bounded again
  // before the font sees it.
  const int size = std::clamp(font_height, ascii_min_font_height, ascii_max_font_height);
  if (size != font.get_size()) font.set_size(size);
  // Built before the grid is drawn: the build draws through its own target.
  if (font.is_dirty()) font.build();
  // The size is a fraction of the unit view: 100 columns on a target 800 wide draw at 0.125, so
  // one grid cell covers one pixel.
  input.draw(0.0f, 0.0f, static_cast<float>(g.columns) / static_cast<float>(width),
             static_cast<float>(g.rows) / static_cast<float>(height), true, false, false);
  gl::read_pixels_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, g.columns, g.rows, grid_picture,
                             GL_RGB);
  // Wipes the shrunken picture, which has served its purpose once read and would otherwise show
  // beneath the text.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  engine.push_ortho(0, static_cast<float>(width), 0, static_cast<float>(height), -100, 100);
  const float tint[3] = {static_cast<float>(color_r) * 0.01f, static_cast<float>(color_g) * 0.01f,
                         static_cast<float>(color_b) * 0.01f};
  glColor4f(tint[0], tint[1], tint[2], 1.0f);
  const detail::depth_test_off depth;
  glEnable(GL_BLEND);
  // Additive blending: where neighbouring characters overlap, their colours sum instead of the
  // later one covering the earlier.
  glBlendFunc(GL_ONE, GL_ONE);
  const std::uint8_t* cells = grid_picture.data();
  // The loop takes its bounds from the picture itself, so the index below stays within the bytes
  // it holds.
  const int columns = grid_picture.width();
  const int rows = grid_picture.height();
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      const std::uint8_t* c = cells + (static_cast<std::size_t>(i) * columns + j) * 3;
      // Mixes the cell's colour with the tint. With colorize 0.5, a red byte of 255 and a red tint
      // of 0.2, the result is 0.5 + 0.1 = 0.6. At 0.01 or less, the tint set before the loop stays
      // in force.
      if (colorize > 0.01f)
        glColor4f(c[0] / 255.0f * colorize + tint[0] * (1.0f - colorize),
                  c[1] / 255.0f * colorize + tint[1] * (1.0f - colorize),
                  c[2] / 255.0f * colorize + tint[2] * (1.0f - colorize), 1.0f);
      // Spreads the cells over the whole target: column 10 of 100 on a width of 800 starts at x =
      // 80. Row 0 is the bottom one in both the read-back and this projection, so no flip is
      // needed.
      const double x = static_cast<double>(j) * width / columns;
      const double y = static_cast<double>(i) * height / rows;
      font.draw_text(static_cast<float>(x), static_cast<float>(y), std::string(1, character_of(c[0])));
    }
  glDisable(GL_BLEND);
  // Both stacks are popped to match push_ortho; a return added between the two points would leave
  // the matrices unbalanced.
  engine.pop_projection();
  engine.pop_modelview();
}

// The blanks around each value matter, because stream extraction splits the record into tokens at
// white space.
void ascii_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<colorize> " << colorize << " </colorize> "
      << "<font_height> " << font_height << " </font_height> "
      << "<resolution> " << resolution << " </resolution> "
      << "<color_r> " << color_r << " </color_r> "
      << "<color_g> " << color_g << " </color_g> "
      << "<color_b> " << color_b << " </color_b> ";
  detail::write_record_close(out, get_class_name());
}

void ascii_fx::read(std::istream& in) {
  if (!detail::record_starts(in, get_class_name())) return;
  const std::vector<detail::record_field> fields{
      {"colorize", [this](std::istream& s) { s >> colorize; }},
      {"font_height", [this](std::istream& s) { s >> font_height; }},
      {"resolution", [this](std::istream& s) { s >> resolution; }},
      {"color_r", [this](std::istream& s) { s >> color_r; }},
      {"color_g", [this](std::istream& s) { s >> color_g; }},
      {"color_b", [this](std::istream& s) { s >> color_b; }},
  };
  // The fields are read straight into the members, so the parameter list has to be brought into
  // line afterwards.
  if (detail::read_record(in, get_class_name(), fields)) store_parameters();
}

}  // namespace oxel::media::fx
