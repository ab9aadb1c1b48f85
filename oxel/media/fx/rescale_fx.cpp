/*
 * Draws the first input into a viewport of size_x by size_y, whatever size the caller passes to
 * render. The sizes live both in the members and in the sliders: apply_parameters copies them from
 * the sliders through a limit, store_parameters copies them back. box_for then picks the way of
 * drawing: a box above zero selects the averaging program, a zero box a plain linear draw.
 */
#include "oxel/media/fx/rescale_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/filter_passes.h"

namespace oxel::media::fx {

namespace {

constexpr int size_x_id = 3;
constexpr int size_y_id = 4;
constexpr int reset_size_id = 5;
constexpr int largest_declared_size = 4096;

}  // namespace

rescale_fx::rescale_fx() : light_fx(get_display_name(), "rescale_fx", 1) {
  add_parameter(fx_parameter("size_x", size_x_id, fx_parameter_type::slider, 128.0, 8.0, 4096.0, 128.0, ""));
  add_parameter(fx_parameter("size_y", size_y_id, fx_parameter_type::slider, 128.0, 8.0, 4096.0, 128.0, ""));
  add_parameter(fx_parameter("reset_size", reset_size_id, fx_parameter_type::button, 0.0, 0.0, 1.0, 0.0, ""));
}

void rescale_fx::apply_parameters() {
  size_x = filter::allocation_size(get_parameter(size_x_id).value, "rescale size_x", largest_declared_size);
  size_y = filter::allocation_size(get_parameter(size_y_id).value, "rescale size_y", largest_declared_size);
}

void rescale_fx::store_parameters() {
  set_parameter_value(size_x_id, size_x, false);
  set_parameter_value(size_y_id, size_y, false);
}

// Shrinking in one direction is enough to need a box, and the other side is then raised to 1. An
// input of 1920 x 1080 into 128 x 128 gives 15 x 8, as 8.4375 is cut; 100 x 400 into 200 x 100
// gives 1 x 4. Both sizes must be above zero.
std::pair<int, int> rescale_fx::box_for(int input_width, int input_height) const {
  if (size_x >= input_width && size_y >= input_height) return {0, 0};
  const double bx = std::trunc(static_cast<double>(input_width) / static_cast<double>(size_x));
  const double by = std::trunc(static_cast<double>(input_height) / static_cast<double>(size_y));
  return {static_cast<int>(std::max(1.0, bx)), static_cast<int>(std::max(1.0, by))};
}

void rescale_fx::render(int /*width*/, int /*height*/) {
  const gl::texture_rectangle* found = filter::usable_input(get_inputs(), 0);
  if (found == nullptr) return;
  load_shaders();
  gl::texture_rectangle input = *found;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glViewport(0, 0, size_x, size_y);
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const auto [bx, by] = box_for(input.get_width(), input.get_height());
  gl::cg::fragment_program* program = nullptr;
  if (bx > 0) {
    program = effect_fragment_program(get_display_name(), "rescale_fp");
    if (program != nullptr && program->is_loaded()) {
      program->set_texture_parameter(0, input.get_id());
      program->set_parameter_2f(1, static_cast<float>(input.get_width()), static_cast<float>(input.get_height()));
      program->set_parameter_2f(2, static_cast<float>(bx), static_cast<float>(by));
    }
  }
  // Enlarging draws the input itself, filtered linearly whatever filters its
  // texture keeps (pictures decoded by the pixel buffer sample nearest).
  std::array<GLint, 2> kept_filters{};
  if (bx <= 0) kept_filters = input.set_filters({GL_LINEAR, GL_LINEAR});
  filter::texture_pass(program, input);
  // Filters are state of the GL texture, which the copied handle shares with the input's owner, so
  // they are put back.
  if (bx <= 0) input.set_filters(kept_filters);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

bool rescale_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool handled = light_fx::on_panel_event(e, changed);
  // Widget ids carry the panel's base, so it is subtracted before the comparison with the
  // parameter id.
  if (e.id - get_ui_id_base() != reset_size_id) return handled;
  if (const gl::texture_rectangle* input = filter::usable_input(get_inputs(), 0)) {
    size_x = input->get_width();
    size_y = input->get_height();
    // The order matters: the new size is stored in the sliders first, then read back through the
    // limits. Applying alone would overwrite it with the old slider values.
    store_parameters();
    apply_parameters();
  }
  return true;
}

}  // namespace oxel::media::fx
