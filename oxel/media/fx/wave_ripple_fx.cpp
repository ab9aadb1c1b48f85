/*
 * Simulates ripples on the graphics card by passing height fields through a fragment program and
 * drawing the newest one. Three textures rotate through the roles of current field, previous field
 * and pass target, tracked by current_ and previous_, which must always differ. Each render adds
 * the input to the current field, runs the passes and shows the result, so the surface carries
 * over between frames. The parameters reach the simulation through the members, and read limits
 * what a saved block may set.
 */
#include "oxel/media/fx/wave_ripple_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/simulation_shaders.h"
#include "oxel/media/fx/time_fx_support.h"
#include "platform/cg/cg.h"

namespace oxel::media::fx {

namespace {

constexpr int wr_damping_id = 3;
constexpr int wr_distance_id = 4;
constexpr int wr_iteration_id = 5;
constexpr int wr_mode_id = 6;

// The position in this array is the value of ripple_mode, so reordering the names changes what
// saved modes mean.
constexpr const char* ripple_mode_names[] = {"simple ripples", "sine ripples", "large ripples"};

}  // namespace

wave_ripple_fx::wave_ripple_fx() : light_fx(get_display_name(), "wave_ripple_fx", 1) {
  // Member initialisers have run before the constructor body, so these members already hold their
  // defaults and the class definition stays the one place to change them.
  add_parameter(fx_parameter("damping", wr_damping_id, fx_parameter_type::slider, damping, 0, 0.99, damping, ""));
  add_parameter(
      fx_parameter("distance", wr_distance_id, fx_parameter_type::slider, distance, 0, max_distance, distance, ""));
  add_parameter(
      fx_parameter("iteration", wr_iteration_id, fx_parameter_type::slider, iteration, 0, max_iteration, iteration, ""));
  fx_parameter mode("ripple_mode", wr_mode_id, fx_parameter_type::combo, ripple_mode, 0, 2, ripple_mode, "");
  for (int i = 0; i < 3; ++i) mode.add_item(ripple_mode_names[i], i);
  add_parameter(mode);
}

void wave_ripple_fx::free_gl() {
  // The indices may stay as they are: render finds the current field invalid and has clear_fields
  // allocate it again.
  for (gl::texture_rectangle& f : fields_) f.reset();
}

// One table serves both directions, apply_parameters and store_parameters, so a setting listed
// here cannot be copied one way and forgotten the other.
std::vector<parameter_pair> wave_ripple_fx::parameter_pairs() {
  // Passes and reach drive loops per pixel and frame: held to their ranges.
  return {{wr_damping_id, damping},
          {wr_distance_id, distance, true},
          {wr_iteration_id, iteration, true},
          {wr_mode_id, ripple_mode}};
}

std::vector<settings_field> wave_ripple_fx::settings_fields() const {
  return {{"damping", damping}, {"distance", distance}, {"iteration", iteration}, {"ripple_mode", ripple_mode}};
}

void wave_ripple_fx::apply_parameters() { apply_parameter_pairs(*this, parameter_pairs()); }

void wave_ripple_fx::store_parameters() { store_parameter_pairs(*this, parameter_pairs()); }

void wave_ripple_fx::build_panel(oglui::container& panel, bool single_column) {
  light_fx::build_panel(panel, single_column);
  // The search must follow the base call, which puts the combo in the panel. If it is not found,
  // the base panel is left as built.
  auto* list = dynamic_cast<oglui::combo*>(panel.find_item(get_ui_id_base() + wr_mode_id, oglui::type_combo));
  if (list == nullptr) return;
  list->clear();
  for (int i = 0; i < 3; ++i) list->add_item(oglui::combo_item(ripple_mode_names[i], i));
  list->set_selected_by_id(ripple_mode);
}

void wave_ripple_fx::write(std::ostream& out) const {
  write_settings_line(out, get_class_name(), settings_fields());
}

void wave_ripple_fx::read(std::istream& in) {
  const bool found = detail::read_record(
      in, get_class_name(),
      {{"damping", [&](std::istream& s) { s >> damping; }},
       {"distance", [&](std::istream& s) { s >> distance; }},
       {"iteration", [&](std::istream& s) { s >> iteration; }},
       {"ripple_mode", [&](std::istream& s) { s >> ripple_mode; }},
       // An older form: the sine ripples as a switch.
       {"circular", [&](std::istream& s) {
          // A switch that is off, or cannot be read, leaves ripple_mode alone; one that is on
          // selects mode 1.
          bool circular = false;
          if (s >> circular && circular) ripple_mode = 1;
        }}});
  if (!found) return;
  // Passes and reach drive loops per pixel and frame: held to their ranges.
  iteration = std::clamp(iteration, 0, max_iteration);
  // Clamping lets NaN through because its comparisons are false, so non-finite values are sorted
  // out first and become 0. A finite 35 becomes 20.
  distance = std::isfinite(distance) ? std::clamp(distance, 0.0, max_distance) : 0.0;
  store_parameters();
}

gl::cg::fragment_program* wave_ripple_fx::mode_program() {
  // Large ripples use a program of their own, compiled when the mode is first drawn and tried
  // again at the next call if it did not load. Any mode other than 1 or 2 gets the simple program.
  if (ripple_mode == 2) {
    gl::cg::fragment_program& large = wave_ripple_large_program();
    if (!large.is_loaded() && platform::cg::is_profile_supported(platform::cg::profile::fragment))
      large.load(wave_ripple_shader_source, "large_ripple_fp");
    return large.is_loaded() ? &large : nullptr;
  }
  load_shaders();
  gl::cg::fragment_program* p =
      effect_fragment_program(get_display_name(), ripple_mode == 1 ? "wave_ripple_2_fp" : "wave_ripple_fp");
  return p != nullptr && p->is_loaded() ? p : nullptr;
}

void wave_ripple_fx::clear_fields(int width, int height) {
  glClearColor(0, 0, 0, 0);
  // Requires framebuffer_ to be bound, as render does beforehand. The third texture needs no
  // clearing, since it is fully overwritten before it is read.
  for (int k : {current_, previous_}) {
    // Floating point texels are not limited to 0..1, so sums above 1 survive from pass to pass.
    fields_[k].allocate(width, height, GL_RGBA32F);
    framebuffer_.attach_texture(fields_[k], 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

void wave_ripple_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width < 1 || height < 1) return;
  gl::texture_rectangle input = *input_ptr;
  const int w = input.get_width();
  const int h = input.get_height();
  if (w < 1 || h < 1) return;
  const detail::depth_test_off depth;
  const GLboolean blending = glIsEnabled(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  framebuffer_.bind();
  // The simulation runs at the input's size, not the target's, so the viewport is switched for the
  // passes and restored before the final draw.
  framebuffer_.push_viewport(0, 0, w, h);
  const gl::texture_rectangle& field = fields_[current_];
  // The fields start black at the input's size (again when the size changes).
  if (!field.is_valid() || field.get_width() != w || field.get_height() != h || !fields_[previous_].is_valid())
    clear_fields(w, h);
  // The input adds to the newest field, weighed by its alpha.
  const int added = 3 - current_ - previous_;
  fields_[added].allocate(w, h, GL_RGBA32F);
  framebuffer_.attach_texture(fields_[added], 0);
  glDisable(GL_BLEND);
  // The field is copied with blending off, then the input is added: a height of 0.2 and an input
  // of 0.8 at alpha 0.5 give 0.6. A separate target avoids reading and writing one texture at
  // once.
  detail::draw_full(fields_[current_]);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  detail::draw_full(input);
  glDisable(GL_BLEND);
  // The previous field stays, because adding the input is not a wave step. From current 0 and
  // previous 1 this gives current 2, and the first pass writes to 0.
  current_ = added;
  gl::cg::fragment_program* program = mode_program();
  // Without a program, or with 0 iterations, the surface stands still but still takes in the input
  // and is drawn.
  for (int pass = 0; program != nullptr && pass < iteration; ++pass) {
    const int target = 3 - current_ - previous_;
    framebuffer_.attach_texture(fields_[target], 0);
    program->set_texture_parameter(0, fields_[current_].get_id());
    program->set_texture_parameter(1, fields_[previous_].get_id());
    program->set_texture_parameter(2, input.get_id());
    program->set_parameter_2f(3, static_cast<float>(w), static_cast<float>(h));
    program->set_parameter_3f(4, static_cast<float>(damping), static_cast<float>(distance), 0.0f);
    if (ripple_mode == 2) glClear(GL_DEPTH_BUFFER_BIT);
    program->bind();
    gl::draw_quad(0.0f, 0.0f, 1.0f, 1.0f, GL_QUADS, true, false);
    program->unbind();
    // The order matters: the field just read becomes the previous one before current_ moves on,
    // which frees the oldest texture as the next target.
    previous_ = current_;
    current_ = target;
  }
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
  glColor4f(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  detail::draw_full(fields_[current_]);
  if (blending == GL_TRUE) glEnable(GL_BLEND);
}

}  // namespace oxel::media::fx
