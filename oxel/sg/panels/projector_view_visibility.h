#pragma once

#include <array>

namespace oxel::sg {

class primitive;
class led_processor;
class led_processor_quad;

// Which windows of the Projector View show, from the task mode (0 Modeling,
// 1 Calibration, 2 Projection Study, 3 Operation), the primitive the view
// names outside Calibration (`viewed`), the device under calibration, else
// `viewed` (`display`), and the "Primitive Presets Window" switch.
struct projector_view_visibility {
  bool projector_view = false;
  bool primitives_presets = false;
  bool primitives_presets_enabled = false;
  bool projector_stats = false;
  bool input_tools = false;
  bool orientation = false;
  bool twister = false;
  bool fixture_control = false;
  bool preview = false;
  bool led_options = false;
  // "Controls Locked" and "Enable Calibration".
  bool calibration_toggles = false;
};

projector_view_visibility projector_view_visibility_for(int task_mode, const primitive* viewed,
                                                        const primitive* display, bool presets_window_shown);

// The LED options' sliders for one quad: the maxima and values of texture
// position and size (source W x H) and of output position and size (OW x
// OH), in pixels with 0 at the top.
struct led_options_values {
  std::array<double, 2> texture_max{1.0, 1.0};
  std::array<double, 2> texture_position{0.0, 0.0};
  std::array<double, 2> texture_size{0.0, 0.0};
  std::array<double, 2> output_max{1.0, 1.0};
  std::array<double, 2> output_position{0.0, 0.0};
  std::array<double, 2> output_size{0.0, 0.0};
};

led_options_values led_options_values_for(const led_processor_quad& quad, const std::array<double, 2>& source,
                                          const std::array<double, 2>& output);

// The resolution of the quad's source primitive; 1 x 1 when it is gone.
std::array<double, 2> led_quad_source_resolution(const primitive* source);

}  // namespace oxel::sg
