/*
 * Decides what the Projector View shows and which numbers its LED sliders carry, purely from its
 * arguments and without touching the toolkit. The refresh passes in the task mode and primitives,
 * gets back plain flags, and applies them to the windows. For an LED quad it first asks for the
 * source's resolution and then has the quad's fractions turned into slider pixels. No state is
 * kept between calls, so the order of calls does not matter.
 */
#include "oxel/sg/panels/projector_view_visibility.h"

#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/primitive.h"

namespace oxel::sg {

namespace {

// An exact comparison of types, with null matching no kind, so the rules below need no null tests
// of their own.
bool is_kind(const primitive* p, std::int32_t type) { return p != nullptr && p->type() == type; }

}  // namespace

projector_view_visibility projector_view_visibility_for(int task_mode, const primitive* viewed,
                                                        const primitive* display, bool presets_window_shown) {
  const bool calibration = task_mode == 1;
  const bool study = task_mode == 2;
  const bool operation = task_mode == 3;
  const bool plain_primitive = viewed != nullptr && !is_kind(viewed, morvane_primitive_type) &&
                               !is_kind(viewed, volumetric_model_type) && !is_kind(viewed, automation_primitive_type);
  projector_view_visibility v;
  v.projector_view = calibration || (viewed != nullptr && viewed->is_type_of(virtual_camera_type)) ||
                     (presets_window_shown && plain_primitive);
  v.primitives_presets = calibration || operation;
  // Stays true outside Calibration, even while the window is hidden.
  v.primitives_presets_enabled = !(calibration && display == nullptr);
  v.projector_stats = study && (is_kind(viewed, projector_type) || is_kind(viewed, camera_type));
  v.input_tools = is_kind(display, camera_type) && !study;
  v.orientation = is_kind(display, projector_type) && calibration;
  // Operation shows the twister whatever the display is, even with none; Calibration demands a
  // projector.
  v.twister = (is_kind(display, projector_type) && calibration) || operation;
  v.fixture_control =
      (is_kind(display, projector_type) || is_kind(display, moving_light_type)) && (calibration || operation);
  v.preview = is_kind(display, default_object_type) && !calibration;
  v.led_options = is_kind(display, led_processor_type) && calibration;
  v.calibration_toggles = calibration;
  return v;
}

led_options_values led_options_values_for(const led_processor_quad& quad, const std::array<double, 2>& source,
                                          const std::array<double, 2>& output) {
  led_options_values v;
  const auto place = [](const math::vector<2, double>& position, const math::vector<2, double>& size,
                        const std::array<double, 2>& pixels, std::array<double, 2>& at, std::array<double, 2>& extent) {
    // Fractions count y from the bottom; the sliders count pixels from the top.
    at = {pixels[0] * position[0], pixels[1] * (1.0 - position[1] - size[1])};
    extent = {pixels[0] * size[0], pixels[1] * size[1]};
  };
  v.texture_max = source;
  v.output_max = output;
  place(quad.src_pos, quad.src_size, source, v.texture_position, v.texture_size);
  place(quad.dst_pos, quad.dst_size, output, v.output_position, v.output_size);
  return v;
}

std::array<double, 2> led_quad_source_resolution(const primitive* source) {
  // One by one keeps the slider range above zero.
  if (source == nullptr) return {1.0, 1.0};
  return {static_cast<double>(source->get_pix_res_x()), static_cast<double>(source->get_pix_res_y())};
}

}  // namespace oxel::sg
