/*
 * Finds edges on a reduced copy of the first input and scatters additive random strokes along
 * them, sized by the second input. A render uses the output as scratch space: it draws the edge
 * pass and reads it back, does the same with the motion input, clears, then walks both pictures on
 * a grid and calls draw_stroke for each edge sample. The public fields steer all this;
 * apply_parameters fills them from the parameters and store_parameters writes them back.
 */
#include "oxel/media/fx/shadow_enhancer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "oxel/media/fx/analysis_readback.h"
#include "oxel/media/fx/filter_passes.h"

namespace oxel::media::fx {

namespace {

// The ids run without gaps from 1, and store_parameters uses id - 1 as an index into its value
// list. A new or moved entry needs the same change there.
enum : int {
  edge_distance_id = 1,
  edge_threshold_id,
  edge_power_id,
  sampling_rate_id,
  resolution_factor_id,
  render_mode_id,
  angle_min_id,
  angle_max_id,
  width_min_id,
  width_max_id,
  length_min_id,
  length_max_id,
  red_id,
  green_id,
  blue_id,
  alpha_id,
  movement_factor_id
};

// The integer part of a value from a show, kept inside int's range.
int integer_part(double value) { return static_cast<int>(std::isfinite(value) ? std::clamp(value, -1e6, 1e6) : 0.0); }

// The next draw of the C library's generator, 0-1 in single precision: its
// low 15 bits, whatever the library's RAND_MAX.
float random_unit() { return static_cast<float>(std::rand() & 0x7fff) * (1.0f / 32767.0f); }

}  // namespace

// The starting values equal the initial values of the fields, so an effect draws the same before
// and after its first apply_parameters.
shadow_enhancer_fx::shadow_enhancer_fx() : light_fx(get_display_name(), "shadow_enhancer_fx", 2) {
  const auto slider = [this](const char* name, int id, double value, double low, double high) {
    add_parameter(fx_parameter(name, id, fx_parameter_type::slider, value, low, high, value, ""));
  };
  slider("Edge Distance", edge_distance_id, 2, 1, 5);
  slider("Edge Threshold", edge_threshold_id, 0.01, 0.01, 0.5);
  slider("Edge Power", edge_power_id, 2, 1, 5);
  fx_parameter& rate =
      add_parameter(fx_parameter("Sampling Rate", sampling_rate_id, fx_parameter_type::combo, 2, 0, 5, 2,
                                 "Specifies the rate a point along the edge will be processed ( 1 out of -Sampling "
                                 "Rate-)"));
  // The entries carry the number itself rather than an index, so the chosen value serves directly
  // as the grid step.
  for (int v : {1, 2, 4, 8, 10}) rate.add_item(std::to_string(v), v);
  fx_parameter& factor = add_parameter(
      fx_parameter("Resolution Factor", resolution_factor_id, fx_parameter_type::combo, 2, 0, 4, 2,
                   "This factor will divide the source resolution to optimize the processing"));
  for (int v : {1, 2, 4, 8}) factor.add_item(std::to_string(v), v);
  fx_parameter& mode =
      add_parameter(fx_parameter("Render Mode", render_mode_id, fx_parameter_type::combo, 0, 0, 2, 0, ""));
  mode.add_item("Line Effect", 0);
  mode.add_item("Circle Effect", 1);
  slider("Angle Min", angle_min_id, 0, 0, 180);
  slider("Angle Max", angle_max_id, 30, 0, 180);
  slider("Width Min", width_min_id, 1, 1, 10);
  slider("Width Max", width_max_id, 5, 1, 10);
  slider("Length Min", length_min_id, 5, 5, 400);
  slider("Length Max", length_max_id, 20, 5, 400);
  slider("Red", red_id, 0.5, 0, 1);
  slider("Green", green_id, 1, 0, 1);
  slider("Blue", blue_id, 0.25, 0, 1);
  slider("Alpha", alpha_id, 0.05, 0, 1);
  slider("Movement Factor", movement_factor_id, 1, 1, 50);
}

void shadow_enhancer_fx::apply_parameters() {
  const auto value = [this](int id) { return get_parameter(id).value; };
  edge_distance = value(edge_distance_id);
  edge_threshold = value(edge_threshold_id);
  edge_power = value(edge_power_id);
  sampling_rate = integer_part(value(sampling_rate_id));
  // Zero would stall the grid walk, and as a resolution factor it would divide by zero, so both
  // fall back to 2. Truncation comes first: 0.9 becomes 0 and then 2.
  if (sampling_rate <= 0) sampling_rate = 2;
  resolution_factor = integer_part(value(resolution_factor_id));
  if (resolution_factor <= 0) resolution_factor = 2;
  render_mode = integer_part(value(render_mode_id));
  const auto range = [&](double& low, double& high, int low_id, int high_id) {
    low = value(low_id);
    high = value(high_id);
    // The swap touches the fields alone; the parameters keep their order until store_parameters
    // writes the fields back.
    if (low > high) std::swap(low, high);
  };
  range(angle_min, angle_max, angle_min_id, angle_max_id);
  range(width_min, width_max, width_min_id, width_max_id);
  range(length_min, length_max, length_min_id, length_max_id);
  red = value(red_id);
  green = value(green_id);
  blue = value(blue_id);
  alpha = value(alpha_id);
  movement_factor = value(movement_factor_id);
}

void shadow_enhancer_fx::store_parameters() {
  const double values[] = {edge_distance, edge_threshold, edge_power, static_cast<double>(sampling_rate),
                           static_cast<double>(resolution_factor), static_cast<double>(render_mode), angle_min,
                           angle_max, width_min, width_max, length_min, length_max, red, green, blue, alpha,
                           movement_factor};
  for (int id = edge_distance_id; id <= movement_factor_id; ++id) set_parameter_value(id, values[id - 1], false);
}

// Picks a random width, length and angle, then draws one line or ellipse from them. The length
// grows with motion, so a sample without motion collapses to a single point.
void shadow_enhancer_fx::draw_stroke(float x, float y, float dx, float dy, float motion) const {
  const auto pick = [](double low, double high, auto shape) {
    if (low == high) return integer_part(low);
    // Truncation makes the upper bound rare: with angles 0 to 30, 30 needs a draw at the very top
    // of the range. Equal bounds return early and use up no random number.
    return integer_part(shape(random_unit()) * (high - low) + low);
  };
  const int line_width = pick(width_min, width_max, [](float u) { return u; });
  // This shape favours short strokes: a draw of 0.6 becomes 0.2, so lengths 5 to 20 give about 8
  // instead of 14. The max keeps rounding from putting a negative number under the root.
  const int length =
      pick(length_min, length_max, [](float u) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - u * u)); });
  const int angle = pick(angle_min, angle_max, [](float u) { return u; });
  glColor4d(red, green, blue, alpha);
  // OpenGL rejects a line width of zero or less.
  glLineWidth(static_cast<float>(std::max(1, line_width)));
  const float k = static_cast<float>(length * motion * movement_factor);
  const float theta = static_cast<float>(angle * std::numbers::pi / 180.0);
  // The angle weighs the two components of the edge direction rather than rotating it: 0 degrees
  // keeps only the horizontal part, 90 in effect only the vertical one.
  const float ex = std::cos(theta) * dx * k;
  const float ey = std::sin(theta) * dy * k;
  if (render_mode == 0) {
    glBegin(GL_LINES);
    glVertex2f(x, y);
    glVertex2f(x + ex, y + ey);
    glEnd();
    return;
  }
  const float u1 = random_unit();
  const float u2 = random_unit();
  // The radii are random shares of the stroke's extent, around its midpoint. They may be negative,
  // which only reverses the way the outline is walked.
  const float rx = ex * u1;
  const float ry = ey * u2;
  const float cx = x + ex / 2.0f;
  const float cy = y + ey / 2.0f;
  glBegin(GL_LINE_LOOP);
  // 72 steps of 5 degrees make the full turn, and the line loop joins the last point to the first.
  for (int step = 0; step < 72; ++step) {
    const float phi = static_cast<float>(step * 5 * std::numbers::pi / 180.0);
    glVertex2f(cx + std::cos(phi) * rx, cy + std::sin(phi) * ry);
  }
  glEnd();
}

void shadow_enhancer_fx::render(int width, int height) {
  // Reset before the early returns, so a frame that draws nothing reports 0.
  last_stroke_count_ = 0;
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  const gl::texture_rectangle* first = filter::usable_input(inputs, 0);
  const gl::texture_rectangle* second = filter::usable_input(inputs, 1);
  if (width < 1 || height < 1 || first == nullptr || second == nullptr) return;
  // Checked again here because the fields are public and can be set without apply_parameters.
  if (resolution_factor < 1) resolution_factor = 2;
  if (sampling_rate < 1) sampling_rate = 2;
  gl::texture_rectangle edges_input = *first;
  gl::texture_rectangle motion_input = *second;
  const int aw = edges_input.get_width() / resolution_factor;
  const int ah = edges_input.get_height() / resolution_factor;
  // An input smaller than the divisor is reduced to nothing: 3 pixels at factor 4 give 0.
  if (aw < 1 || ah < 1) return;
  // Covers the case where registration had no GL context to compile in.
  load_shaders();
  gl::cg::fragment_program* program = effect_fragment_program(get_display_name(), "shadow_enhancer_fp");
  if (program == nullptr || !program->is_loaded()) return;
  const filter::draw_state_scope kept(true);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  program->set_texture_parameter(0, edges_input.get_id());
  program->set_parameter_3f(1, static_cast<float>(edge_distance), static_cast<float>(edge_threshold),
                            static_cast<float>(edge_power));
  glClear(GL_DEPTH_BUFFER_BIT);
  program->bind();
  edges_input.draw(0.0f, 0.0f, static_cast<float>(aw), static_cast<float>(ah), false, false, false);
  program->unbind();
  picture<3> edges;
  analysis::read(aw, ah, edges, GL_RGB);
  // Drawn over the edge pass in the same corner, so the edges must have been read by now. Both
  // inputs are scaled to the same size, so one column and row address the same place in both
  // pictures.
  motion_input.draw(0.0f, 0.0f, static_cast<float>(aw), static_cast<float>(ah), false, false, false);
  analysis::read(aw, ah, motion_picture, GL_RGB);
  // Wipes the two analysis passes, which would otherwise show beneath the strokes.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  // Colours add up where strokes cross: two strokes with red 0.5 reach 1. Alpha does not dim them,
  // as neither factor uses it.
  glBlendFunc(GL_ONE, GL_ONE);
  // Maps analysis pixels to output pixels: 1920 over 960 is 2, so column 10 lands at x 20.
  const float sx = static_cast<float>(width) / static_cast<float>(edges.width());
  const float sy = static_cast<float>(height) / static_cast<float>(edges.height());
  for (int r = 0; r < edges.height(); r += sampling_rate)
    for (int c = 0; c < edges.width(); c += sampling_rate) {
      const int e_red = edges.get_value(c, r, 0);
      const int e_green = edges.get_value(c, r, 1);
      if (e_red == 0 && e_green == 0) continue;
      // 127 stands for no slope: a red of 63 gives 1 and 255 gives -2.
      const float dx = static_cast<float>(127 - e_red) / 64.0f;
      const float dy = static_cast<float>(127 - e_green) / 64.0f;
      // Motion is also centred on 127, but divided by 255, so the sum of squares passed on runs
      // from 0 to about 0.5.
      const float mx = static_cast<float>(127 - motion_picture.get_value(c, r, 0)) / 255.0f;
      const float my = static_cast<float>(127 - motion_picture.get_value(c, r, 1)) / 255.0f;
      if (render_mode == 0 || render_mode == 1) {
        draw_stroke(static_cast<float>(c) * sx, static_cast<float>(r) * sy, dx, dy, mx * mx + my * my);
        ++last_stroke_count_;
      }
    }
  glLineWidth(1.0f);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace oxel::media::fx
