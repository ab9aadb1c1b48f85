/*
 * Draws a half-size copy of the input into the target, reads it back, sorts its pixels into colour
 * classes and then boxes the green and blue clusters. render drives the path: classify fills
 * classes_ from analysis_, classes that are too small get their count zeroed, and mark_cluster
 * uses both members to place one box. The target first serves as scratch space, so the copy must
 * be read before it is cleared for the result. render needs a current GL context.
 */
#include "oxel/media/fx/pattern_detector_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "oxel/gl/engine.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/media/fx/analysis_readback.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/sg/capture_origin.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

constexpr int pd_threshold_id = 3;
constexpr int pd_power_id = 4;
constexpr int pd_distance_id = 5;
constexpr int pd_window_size_id = 8;
constexpr int pd_id_threshold_id = 7;
constexpr int pd_show_debug_id = 9;
constexpr int pd_feel_lucky_id = 10;

// The class of a pixel by which channels are not zero; -1 for none.
int class_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Yellow is tested first, as the red test below would otherwise take its pixels. Blue needs both
  // other channels at zero: (0, 10, 90) is green, class 1.
  if (r != 0 && g != 0) return 3;
  if (r != 0) return 0;
  if (g != 0) return 1;
  if (b != 0) return 2;
  return -1;
}

// Whether a pixel is a pure member of the green (1) or blue (2) cluster.
bool in_cluster(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Stricter than class_of: (0, 10, 90) counts towards class 1 and its middle, yet does not
  // stretch the green box because its blue is not zero.
  if (index == 1) return g != 0 && r == 0 && b == 0;
  return b != 0 && r == 0 && g == 0;
}

double middle_of(std::vector<double>& values) {
  // Only the middle element's place matters: no need to sort the others.
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  // Needs a non-empty list and reorders it, so xs and ys no longer pair up by position afterwards.
  // An even count gives the upper middle: of 4 values, the one at index 2.
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

pattern_detector_fx::pattern_detector_fx() : light_fx(get_display_name(), "pattern_detector_fx", 1) {
  const auto slider = [&](const char* name, int id, double min, double max, double value) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, min, max, value, ""));
  };
  const auto toggle = [&](const char* name, int id) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  };
  // The threshold, power and distance are kept for saved shows; the
  // analysis takes its input already thresholded.
  slider("treshold", pd_threshold_id, 0, 0.5, 0.01);
  slider("power", pd_power_id, 1, 5, 1);
  slider("distance", pd_distance_id, 0.1, 5, 1);
  slider("window_size", pd_window_size_id, 0, 1, 0.3);
  slider("id_treshold", pd_id_threshold_id, 0, 1, 0.3);
  toggle("show_debug", pd_show_debug_id);
  toggle("feel_lucky", pd_feel_lucky_id);
}

void pattern_detector_fx::classify(int u, int v) {
  classes_ = {};
  const std::uint8_t* p = analysis_.data();
  for (int r = 0; r < v; ++r)
    for (int c = 0; c < u; ++c, p += 3) {
      const int index = class_of(p[0], p[1], p[2]);
      if (index < 0) continue;
      colour_class& k = classes_[static_cast<std::size_t>(index)];
      const double x = static_cast<double>(c) / u;
      const double y = static_cast<double>(r) / v;
      ++k.count;
      k.sum_x += x;
      k.sum_y += y;
      k.xs.push_back(x);
      k.ys.push_back(y);
    }
  // The strict comparison keeps the lower index on a tie, and an all-black picture yields 0.
  // render drops small classes later, so this goes by the raw counts.
  most_populated_ = 0;
  for (int k = 1; k < class_count; ++k)
    if (classes_[static_cast<std::size_t>(k)].count > classes_[static_cast<std::size_t>(most_populated_)].count)
      most_populated_ = k;
}

void pattern_detector_fx::mark_cluster(int index, int u, int v, double window_size, bool show_debug) {
  colour_class& k = classes_[static_cast<std::size_t>(index)];
  if (k.count == 0 || k.xs.empty()) return;
  const double mx = middle_of(k.xs);
  const double my = middle_of(k.ys);
  // The window: sx columns left of the middle and sx - 1 right of it, rows
  // alike, each pixel clamped into the picture.
  const double half = window_size * 0.5;
  // With window_size 0.5 and u = 320, half is 0.25 and sx is 80: columns from 80 left to 79 right
  // are visited. At window_size 0 the loops do not run and nothing is drawn.
  const int sx = static_cast<int>(half * u);
  const int sy = static_cast<int>(half * v);
  const int column = static_cast<int>(mx * u);
  // The edges start inside out, so the first matching pixel sets all four; right staying at -1
  // means none matched.
  int left = u;
  int right = -1;
  int bottom = v;
  int top = -1;
  const std::uint8_t* bytes = analysis_.data();
  for (int dx = -sx; dx < sx; ++dx)
    for (int dy = -sy; dy < sy; ++dy) {
      const int c = std::clamp(column + dx, 0, u - 1);
      const int r = std::clamp(static_cast<int>(dy + my * v), 0, v - 1);
      const std::uint8_t* p = bytes + (static_cast<std::size_t>(r) * static_cast<std::size_t>(u) + static_cast<std::size_t>(c)) * 3;
      if (!in_cluster(index, p[0], p[1], p[2])) continue;
      left = std::min(left, c);
      right = std::max(right, c);
      bottom = std::min(bottom, r);
      top = std::max(top, r);
    }
  // The x and y middles are found separately, so they can meet where the cluster has no pixel and
  // the window holds none.
  if (right < 0) return;
  // Opaque: the layer composes the picture by its alpha, and the clear
  // leaves alpha 0 around the boxes.
  if (index == 1) glColor4f(0, 1, 0, 1);
  else glColor4f(0, 0, 1, 1);
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  if (show_debug)
    engine.draw_rectangle_outline(static_cast<float>(mx - half), static_cast<float>(my - half),
                                  static_cast<float>(window_size), static_cast<float>(window_size));
  // The box covers its pixels whole.
  engine.draw_rectangle(static_cast<float>(left) / static_cast<float>(u), static_cast<float>(bottom) / static_cast<float>(v),
                        static_cast<float>(right + 1 - left) / static_cast<float>(u),
                        static_cast<float>(top + 1 - bottom) / static_cast<float>(v));
  glColor4f(1, 1, 1, 1);
}

void pattern_detector_fx::render(int width, int height) {
  const gl::texture_rectangle* first = filter::usable_input(get_inputs(), 0);
  if (first == nullptr || width <= 0 || height <= 0) return;
  // Half the input, its width a multiple of 4.
  const int u = first->get_width() / 2 / 4 * 4;
  // An input of 1366 x 768 gives u = 680 and v = 384. An RGB row then takes 2040 bytes, a multiple
  // of 4, and classify expects rows without padding.
  const int v = first->get_height() / 2;
  glColor4f(1, 1, 1, 1);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (u < 1 || v < 1) {
    classes_ = {};
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  const bool show_debug = get_parameter(pd_show_debug_id).value > 0.5;
  const gl::unit_view view;
  gl::texture_rectangle input = *first;
  input.draw(0.0f, 0.0f, static_cast<float>(u) / static_cast<float>(width),
             static_cast<float>(v) / static_cast<float>(height), true, false, false);
  glDisable(input.get_target());
  if (show_debug)
    debug_texture_.copy_from_framebuffer(sg::fx_capture_origin.x, sg::fx_capture_origin.y, u, v, GL_RGB8, GL_RGB,
                                         GL_UNSIGNED_BYTE);
  analysis::read(u, v, analysis_, GL_RGB);
  classify(u, v);
  // A class too small to be told from noise counts as absent.
  const int least = static_cast<int>(get_parameter(pd_id_threshold_id).value * 0.01 * u * v);
  for (colour_class& k : classes_)
    if (k.count < least) k.count = 0;

  if (show_debug && debug_texture_.is_valid()) {
    debug_texture_.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    glDisable(debug_texture_.get_target());
    glClear(GL_DEPTH_BUFFER_BIT);
  } else {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  const double window_size = get_parameter(pd_window_size_id).value;
  const bool lucky = get_parameter(pd_feel_lucky_id).value > 0.5;
  for (int index : {1, 2}) {
    // Red and yellow get no box, so lucky mode draws nothing when one of them leads, or when the
    // leading class was dropped as too small.
    if (lucky && index != most_populated_) continue;
    mark_cluster(index, u, v, window_size, show_debug);
  }
}

}  // namespace oxel::media::fx
