/*
 * Draws a linear or circular two-colour gradient with a fragment program, optionally with discs
 * marking its control points. The settings exist twice, as effect parameters and as members:
 * store_parameters copies members to parameters, apply_parameters copies them back, and drawing
 * reads the members alone. The shared render sets up a unit-square projection and hands over to
 * the draw_gradient of the concrete class, which loads the programs, sets its inputs and draws one
 * quad. The circular variant reuses the base's end-point parameters for its radius and
 * eccentricity.
 */
#include "oxel/media/fx/gradient_fx.h"

#include <GL/glew.h>

#include "oxel/gl/engine.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/circular_gradient_fx.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/linear_gradient_fx.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

// The parameter ids of the gradients.
enum gradient_id : int {
  start_x_id = 1,
  start_y_id = 2,
  final_x_id = 3,
  final_y_id = 4,
  // A colour takes four consecutive ids, reached as the first id plus the channel: 5 to 8 for the
  // initial colour and 9 to 12 for the final one. The ids in between must stay free; initial blue,
  // for example, is 5 + 2 = 7.
  initial_r_id = 5,
  final_r_id = 9,
  fuzzyness_id = 13,
  markers_id = 14,
  geometry_label_id = 15,
  initial_label_id = 16,
  final_label_id = 17
};

gl::engine& gradient_engine() { return *singleton<gl::engine>::get_instance(); }

// Both gradients find their programs under the display name of the linear one, the same name
// load_programs uses.
gl::cg::fragment_program* gradient_program(const char* entry) {
  return effect_fragment_program(linear_gradient_fx::get_display_name(), entry);
}

}  // namespace

gradient_fx::gradient_fx(std::string name, std::string class_name) : light_fx(std::move(name), std::move(class_name), 0) {
  // The colours the toolkit starts with, not the ones it holds now (the
  // controller greys the secondary one at start-up): a gradient starts the
  // same whenever it is made.
  const oglui::color4 secondary = oglui::default_secondary_color;
  const oglui::color4 tertiary = oglui::default_tertiary_color;
  // The members are filled here as well as the sliders below, because the closing store_parameters
  // writes the members over the slider values.
  for (int k = 0; k < 4; ++k) {
    initial_color[static_cast<std::size_t>(k)] = secondary[k];
    final_color[static_cast<std::size_t>(k)] = tertiary[k];
  }
  add_parameter({"show_markers", markers_id, fx_parameter_type::toggle, 0, 0, 1, 0, "Show the position markers"});
  add_parameter({"fuzzyness", fuzzyness_id, fx_parameter_type::slider, 1, 0, 10, 1, "Adjust the softness of the gradient transition zone"});
  add_parameter({"Gradient geometry", geometry_label_id, fx_parameter_type::label, 0, 0, 1, 0, ""});
  add_parameter({"start_pos_x", start_x_id, fx_parameter_type::slider, 0, 0, 1, 0, ""});
  add_parameter({"start_pos_y", start_y_id, fx_parameter_type::slider, 0.5, 0, 1, 0.5, ""});
  add_parameter({"final_pos_x", final_x_id, fx_parameter_type::slider, 1, 0, 1, 1, ""});
  add_parameter({"final_pos_y", final_y_id, fx_parameter_type::slider, 0.5, 0, 1, 0.5, ""});
  add_parameter({"initial_color", initial_label_id, fx_parameter_type::label, 0, 0, 1, 0, ""});
  const char* initial_names[] = {"initial_r", "initial_g", "initial_b", "initial_a"};
  // The toolkit colour serves as both the value and the default of a slider, so resetting a
  // parameter to its default gives the starting colour back.
  for (int k = 0; k < 4; ++k)
    add_parameter({initial_names[k], initial_r_id + k, fx_parameter_type::slider, secondary[k], 0, 1, secondary[k], ""});
  add_parameter({"final_color", final_label_id, fx_parameter_type::label, 0, 0, 1, 0, ""});
  const char* final_names[] = {"final_r", "final_g", "final_b", "final_a"};
  for (int k = 0; k < 4; ++k) add_parameter({final_names[k], final_r_id + k, fx_parameter_type::slider, tertiary[k], 0, 1, tertiary[k], ""});
  // Brings the parameters in line with the members, so the two copies agree from the start.
  store_parameters();
}

void gradient_fx::load_programs() { load_effect_programs(linear_gradient_fx::get_display_name()); }

// The projection maps the viewport to 0 to 1 on both axes, so the quad needs no pixel size. The
// size is handed on for the markers and for the circular program. The push is matched by popping
// both the projection and the modelview.
void gradient_fx::render(int width, int height) {
  gl::engine& engine = gradient_engine();
  engine.push_ortho(0, 1, 0, 1, -1, 1);
  draw_gradient(width, height);
  engine.pop_projection();
  engine.pop_modelview();
}

// Takes the parameters into the members; until this runs, a changed parameter has no effect on the
// drawing. The labels carry no value and are left out. A setting added here needs its counterpart
// in store_parameters, or the two copies drift apart.
void gradient_fx::apply_parameters() {
  start_pos = {get_parameter(start_x_id).value, get_parameter(start_y_id).value};
  final_pos = {get_parameter(final_x_id).value, get_parameter(final_y_id).value};
  for (int k = 0; k < 4; ++k) {
    initial_color[static_cast<std::size_t>(k)] = get_parameter(initial_r_id + k).value;
    final_color[static_cast<std::size_t>(k)] = get_parameter(final_r_id + k).value;
  }
  fuzzyness = static_cast<float>(get_parameter(fuzzyness_id).value);
  // A toggle is kept as a number, 1 for on and 0 for off, so the middle of the range decides.
  show_markers = get_parameter(markers_id).value > 0.5;
}

// The reverse of apply_parameters. In the circular gradient the two final position ids carry the
// radius and the eccentricity, and the same code serves for them.
void gradient_fx::store_parameters() {
  set_parameter_value(start_x_id, start_pos[0], false);
  set_parameter_value(start_y_id, start_pos[1], false);
  for (int k = 0; k < 4; ++k) set_parameter_value(initial_r_id + k, initial_color[static_cast<std::size_t>(k)], false);
  set_parameter_value(final_x_id, final_pos[0], false);
  set_parameter_value(final_y_id, final_pos[1], false);
  for (int k = 0; k < 4; ++k) set_parameter_value(final_r_id + k, final_color[static_cast<std::size_t>(k)], false);
  set_parameter_value(fuzzyness_id, fuzzyness, false);
  set_parameter_value(markers_id, show_markers ? 1.0 : 0.0, false);
}

// The end point is an argument because the circular gradient marks a point on its rim instead of
// final_pos. Positions are fractions of the view: in 640 x 480, (0.25, 0.5) lands on pixel (160,
// 240).
void gradient_fx::draw_markers(int width, int height, const std::array<double, 2>& final_point) const {
  gl::engine& engine = gradient_engine();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // A projection in pixels, nested in the one set by render, keeps the discs round and equally
  // large whatever the shape of the view.
  engine.push_ortho(0, w, 0, h, -1, 1);
  // Alpha is fixed at 1, so a marker stays visible when its gradient colour is transparent.
  engine.set_color(static_cast<float>(final_color[0]), static_cast<float>(final_color[1]),
                   static_cast<float>(final_color[2]), 1.0f);
  engine.draw_disc(10.0f, 20, w * static_cast<float>(final_point[0]), h * static_cast<float>(final_point[1]));
  engine.set_color(static_cast<float>(initial_color[0]), static_cast<float>(initial_color[1]),
                   static_cast<float>(initial_color[2]), 1.0f);
  // Drawn second, so the start marker lies on top when the two points coincide.
  engine.draw_disc(10.0f, 20, w * static_cast<float>(start_pos[0]), h * static_cast<float>(start_pos[1]));
  engine.pop_projection();
  engine.pop_modelview();
}

linear_gradient_fx::linear_gradient_fx() : gradient_fx(get_display_name(), "linear_gradient_fx") {}

// The program inputs are set by index, so their order must match the entry's: the final colour is
// at 1 and the initial colour at 3. Without a loaded program the gradient is left out, but the
// markers are still drawn.
void linear_gradient_fx::draw_gradient(int width, int height) {
  load_programs();
  gl::cg::fragment_program* program = gradient_program("fp_rectangular_gradient");
  if (program != nullptr && program->is_loaded()) {
    program->set_parameter_2f(0, static_cast<float>(start_pos[0]), static_cast<float>(start_pos[1]));
    program->set_parameter_4f(1, static_cast<float>(final_color[0]), static_cast<float>(final_color[1]),
                              static_cast<float>(final_color[2]), static_cast<float>(final_color[3]));
    program->set_parameter_2f(2, static_cast<float>(final_pos[0]), static_cast<float>(final_pos[1]));
    program->set_parameter_4f(3, static_cast<float>(initial_color[0]), static_cast<float>(initial_color[1]),
                              static_cast<float>(initial_color[2]), static_cast<float>(initial_color[3]));
    program->set_parameter_1f(4, fuzzyness);
    program->bind();
    gl::draw_quad(0, 0, 1, 1, GL_QUADS, false, false);
    program->unbind();
  }
  if (show_markers) draw_markers(width, height, final_pos);
}

// The base constructor has already added the linear parameters. They are copied, altered and put
// back under the same ids, so apply_parameters and store_parameters work unchanged, and the ranges
// from 0 to 1 stay.
circular_gradient_fx::circular_gradient_fx() : gradient_fx(get_display_name(), "circular_gradient_fx") {
  fx_parameter radius = get_parameter(final_x_id);
  radius.name = "radius";
  radius.value = radius.default_value = 0.25;
  set_parameter(final_x_id, radius);
  fx_parameter eccentricity = get_parameter(final_y_id);
  eccentricity.name = "eccentricity";
  eccentricity.value = eccentricity.default_value = 0.0;
  set_parameter(final_y_id, eccentricity);
  // The linear gradient starts at the left edge, x = 0; a circle starts from the middle of the
  // view.
  for (const int id : {start_x_id, start_y_id}) {
    fx_parameter centre = get_parameter(id);
    centre.value = centre.default_value = 0.5;
    set_parameter(id, centre);
  }
  // The members need the same values as the parameters just changed; otherwise the next
  // store_parameters would write the linear end points back.
  start_pos = {0.5, 0.5};
  final_pos = {0.25, 0.0};
}

void circular_gradient_fx::draw_gradient(int width, int height) {
  load_programs();
  gl::cg::fragment_program* program = gradient_program("fp_circular_gradient");
  if (program != nullptr && program->is_loaded()) {
    program->set_parameter_2f(0, static_cast<float>(start_pos[0]), static_cast<float>(start_pos[1]));
    program->set_parameter_4f(1, static_cast<float>(final_color[0]), static_cast<float>(final_color[1]),
                              static_cast<float>(final_color[2]), static_cast<float>(final_color[3]));
    program->set_parameter_2f(2, static_cast<float>(final_pos[0]), static_cast<float>(final_pos[1]));
    program->set_parameter_4f(3, static_cast<float>(initial_color[0]), static_cast<float>(initial_color[1]),
                              static_cast<float>(initial_color[2]), static_cast<float>(initial_color[3]));
    // The circular program also takes the view size, at index 4, which moves the softness to index
    // 5; in the linear program it is at 4.
    program->set_parameter_2f(4, static_cast<float>(width), static_cast<float>(height));
    program->set_parameter_1f(5, fuzzyness);
    program->bind();
    gl::draw_quad(0, 0, 1, 1, GL_QUADS, false, false);
    program->unbind();
  }
  // The second marker sits one radius to the right of the centre at the same height. With the
  // starting values that is x = 0.5 + 0.25 = 0.75, or pixel 480 in a view 640 wide. The
  // eccentricity does not move it.
  if (show_markers) draw_markers(width, height, {start_pos[0] + final_pos[0], start_pos[1]});
}

}  // namespace oxel::media::fx
