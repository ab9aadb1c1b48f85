/*
 * Two picture sources that fill the output from a fragment program: colour bars and a solid
 * colour. Each render fetches its program and hands it to draw_unit_with, which covers the unit
 * square. render reads the members only, so a changed parameter shows after apply_parameters has
 * copied it.
 */
#include "oxel/media/fx/test_pattern_fx.h"

#include <GL/glew.h>

#include "oxel/gl/engine.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/color_source_fx.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int output_type_id = 1;

// Draws the unit quad with the program, under a unit projection; the
// projection is pushed and popped even when there is no program.
void draw_unit_with(gl::cg::fragment_program* program, const std::array<double, 4>* colour) {
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  // With a projection of 0..1 both ways, the unit quad fills the viewport whatever its size in
  // pixels.
  engine.push_ortho(0, 1, 0, 1, -1, 1);
  if (program != nullptr && program->is_loaded()) {
    program->bind();
    // A null colour is for programs that take no colour; otherwise the four components go to
    // parameter 0 while the program is bound.
    if (colour != nullptr)
      program->set_parameter_4f(0, static_cast<float>((*colour)[0]), static_cast<float>((*colour)[1]),
                                static_cast<float>((*colour)[2]), static_cast<float>((*colour)[3]));
    gl::draw_quad(0, 0, 1, 1, GL_QUADS, false, false);
    program->unbind();
  }
  // Both pops belong to the single push_ortho above and stand outside the condition, so the matrix
  // stacks stay balanced.
  engine.pop_projection();
  engine.pop_modelview();
}

}  // namespace

test_pattern_fx::test_pattern_fx() : light_fx(get_display_name(), "test_pattern_fx", 0) {
  fx_parameter& type =
      add_parameter({"Output type", output_type_id, fx_parameter_type::combo, 0, 0, 2, 0, "Set the output type"});
  type.add_item("SMPTE bars 75%", 0);
  type.add_item("SMPTE bars 100%", 1);
}

void test_pattern_fx::render(int /*width*/, int /*height*/) {
  load_effect_programs(get_display_name());
  // Stays null for an output type other than 0 or 1, and draw_unit_with then draws nothing.
  gl::cg::fragment_program* program = nullptr;
  if (output_type == 0) program = effect_fragment_program(get_display_name(), "fp_smpte_bars_75");
  else if (output_type == 1) program = effect_fragment_program(get_display_name(), "fp_smpte_bars_100");
  draw_unit_with(program, nullptr);
}

void test_pattern_fx::apply_parameters() {
  // With the test below, 2.9 gives type 2 and -0.5 gives 0, while 3 or a NaN leaves output_type
  // unchanged.
  const double value = get_parameter(output_type_id).value;
  // Truncated toward zero, then taken only inside 0..2.
  if (value > -1.0 && value < 3.0) output_type = static_cast<int>(value);
}

void test_pattern_fx::store_parameters() { set_parameter_value(output_type_id, output_type, false); }

color_source_fx::color_source_fx() : light_fx(get_display_name(), "color_source_fx", 0) {
  // The toolkit's starting secondary colour, not its current one: a solid
  // colour starts the same whenever it is made.
  const oglui::color4 secondary = oglui::default_secondary_color;
  for (int k = 0; k < 4; ++k) color[static_cast<std::size_t>(k)] = secondary[k];
  const char* names[] = {"Red", "Green", "Blue", "Alpha"};
  // The ids run from 2 for red to 5 for alpha; apply_parameters and store_parameters count on this
  // order.
  for (int k = 0; k < 4; ++k)
    add_parameter({names[k], 2 + k, fx_parameter_type::slider, secondary[k], 0, 1, secondary[k], ""});
}

void color_source_fx::render(int /*width*/, int /*height*/) {
  load_effect_programs(get_display_name());
  draw_unit_with(effect_fragment_program(get_display_name(), "fp_solid_color"), &color);
}

void color_source_fx::apply_parameters() {
  for (int k = 0; k < 4; ++k) color[static_cast<std::size_t>(k)] = get_parameter(2 + k).value;
}

void color_source_fx::store_parameters() {
  // Works from a copy, so that if color changes while the loop runs, for instance by
  // apply_parameters reading a half-stored set, the values still to be stored are not affected.
  const std::array<double, 4> stored = color;
  for (int k = 0; k < 4; ++k) set_parameter_value(2 + k, stored[static_cast<std::size_t>(k)], true);
}

}  // namespace oxel::media::fx
