#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace oxel::sg {

class primitive;

// One caption of the editor's overlays: the text with its baseline's left
// end at (x, y) in toolkit pixels (y downwards), its font size and colour.
struct overlay_text {
  std::string text;
  int x = 0;
  int y = 0;
  int size = 0;
  std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
};

// What the projector view overlay draws over its rectangle.
struct projector_view_overlay {
  // The tinted "CONTROLS LOCKED" rectangle over the whole item.
  bool banner = false;
  std::array<float, 4> banner_colour{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<overlay_text> texts;
};

// The pixel width of a text at a font size.
using text_width_function = std::function<int(const std::string& text, int size)>;

// The overlay for the display shown (null: none): the banner while the
// controls are locked and the display is a camera, projector, moving light
// or LED processor (grey in the Calibration task mode 1, red otherwise), an
// LED processor's "Texture" or "Output", a fixture's pan/tilt control and
// "RT Calib" from the devices' current keys.
projector_view_overlay plan_projector_view_overlay(primitive* display, bool controls_locked, int task_mode, int x,
                                                   int y, int w, int h, float alpha,
                                                   const text_width_function& width_of);

// The six labels of the heat chart's legend, "0 Lux" at the blue end (the
// bottom) up to `lux_max` Lux near the red end.
std::vector<overlay_text> plan_heat_chart_labels(double lux_max, int x, int y, int w, int h, float alpha);

}  // namespace oxel::sg
