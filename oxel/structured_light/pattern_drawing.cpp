/*
 * Paints one frame of a structured light pattern with fixed-function GL. The free draw_pattern
 * sets up a pattern_gl_state, handles the two closing frames, then hands the rest to the painter
 * of the mode; the painters turn code positions into line or triangle lists for the shared engine.
 * The stretched inverse frames enter separately, through detail::draw_stretched_inverted_frame,
 * but use the same state guard and stripe filler. Painters change GL state freely because the
 * guard's destructor restores it, so they must run while a guard is alive.
 */
#include <GL/glew.h>

#include <array>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/vertex_layouts.h"
#include "oxel/rate_limited_assert.h"
#include "oxel/singleton.h"
#include "oxel/structured_light/binary_code.h"
#include "oxel/structured_light/gaussian_spot.h"
#include "oxel/structured_light/pattern_drawing_internal.h"

namespace oxel::structured_light {

namespace {

gl::engine& pattern_engine() { return *singleton<gl::engine>::get_instance(); }

// The spot of every reference frame (main thread only).
gaussian_spot& reference_spot() {
  // Kept between calls so that the profile texture can be reused from one reference frame to the
  // next.
  static gaussian_spot spot;
  return spot;
}

// One line across the area at each coordinate: vertical lines from (c, start)
// to (c, end), or horizontal ones from (start, c) to (end, c).
void draw_lines_at(const std::vector<float>& at, bool rows, float start, float end) {
  if (at.empty()) return;
  std::vector<gl::vertex_2f> vertices;
  vertices.reserve(at.size() * 2);
  for (const float c : at) {
    if (rows) {
      vertices.push_back({start, c});
      vertices.push_back({end, c});
    } else {
      vertices.push_back({c, start});
      vertices.push_back({c, end});
    }
  }
  pattern_engine().draw_float_vertices(vertices, GL_LINES);
}

// White lines of `line_width`, smoothed.
void use_white_smooth_lines(float line_width) {
  glEnable(GL_LINE_SMOOTH);
  glColor4f(1, 1, 1, 1);
  glLineWidth(line_width);
}

// Mode 3: the left (lower) edge of every lit stripe of bit e, or of every
// stripe in the axis's last frame.
void draw_edge_frame(const binary_code& code, int f, int width, int height) {
  const int bits = code.max_iteration_;
  // Keeps the divisor bits + 1 at 1 or more.
  if (bits < 0) return;
  // An axis takes bits + 1 frames: with 10 bits, frame 15 has a = 1 and e = 4, the edges of bit 4
  // along the rows.
  const int a = f / (bits + 1);
  const int e = f % (bits + 1);
  const bool rows = f >= bits + 1;
  const int slides = code.get_slide_count();
  const float cell = static_cast<float>(rows ? height : width) / static_cast<float>(code.resolution_);
  const float offset = static_cast<float>(slides > 0 ? a / slides : 0) * cell;
  use_white_smooth_lines(5.0f);
  std::vector<float> at;
  // The test for the last frame comes first, so gray_bit is not asked for bit number `bits`, which
  // lies past the code.
  for (int i = 0; i < code.resolution_; ++i)
    if (e == bits || detail::gray_bit(e, i)) at.push_back(static_cast<float>(i) * cell + offset);
  draw_lines_at(at, rows, 0.0f, static_cast<float>(rows ? width : height));
}

// Mode 1 slide frames: a line at the same fraction of every cell.
void draw_slide_frame(const binary_code& code, int f, int width, int height) {
  const int per_axis = code.get_frame_count_per_axis();
  const int slides = code.get_slide_count();
  if (slides <= 0 || per_axis <= 0) return;
  const int s = f % per_axis - code.max_iteration_;
  const bool rows = f >= per_axis;
  const float cell = static_cast<float>(rows ? height : width) / static_cast<float>(code.resolution_);
  const float offset = static_cast<float>(s % slides) / static_cast<float>(slides) * cell;
  use_white_smooth_lines(2.5f);
  std::vector<float> at;
  for (int i = 0; i < code.resolution_; ++i) at.push_back(static_cast<float>(i) * cell + offset);
  draw_lines_at(at, rows, 0.0f, static_cast<float>(rows ? width : height));
}

// Mode 0 reference frame: a Gaussian spot at the centre of every code cell.
void draw_spot_frame(const binary_code& code, int width, int height) {
  const int n = code.resolution_;
  if (n <= 0) return;
  std::vector<std::array<float, 2>> centres;
  centres.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  // The added half moves each spot from the cell's corner to its middle: 4 cells over 800 pixels
  // put the centres at 100, 300, 500 and 700.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      centres.push_back({static_cast<float>((j + 0.5) * width / n), static_cast<float>((i + 0.5) * height / n)});
  // The radius is a full cell height, not half of one, so neighbouring spots overlap and their
  // light adds up under the guard's blending.
  reference_spot().draw_many(centres, static_cast<float>(height) / static_cast<float>(n), 20);
}

// Mode 2: one-pixel lines, one per projector pixel column (row), lit where
// the pixel's Gray bit is set on even frames and clear on odd ones.
void draw_inverted_frame(const binary_code& code, int f, int width, int height) {
  const int bits = code.max_iteration_;
  // Also protects the remainder by `bits` below from a zero divisor.
  if (bits <= 0) return;
  const int per_axis = 2 * bits;
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  // Smoothing and blending would spread a line over neighbouring pixels or mix it with the
  // background; here a pixel is either lit or left alone. The guard in draw_pattern turns both
  // back to what they were.
  glDisable(GL_BLEND);
  const bool rows = f >= per_axis;
  // Two frames share each bit, the plain one first. With 10 bits, frame 25 is a row frame: (25 -
  // 20) / 2 = 2 selects bit 2, and being odd it shows the inverse. The frames per axis are even in
  // number, so the parity of f serves both axes.
  const int d = ((rows ? f - per_axis : f) / 2) % bits;
  const bool inverse = f % 2 == 1;
  if (rows)
    OXEL_ASSERT_RATE_LIMITED(height <= code.resolution());
  else
    OXEL_ASSERT_RATE_LIMITED(width <= code.resolution());
  std::vector<float> at;
  // The half added to i puts the line on the pixel's centre, so a line one pixel wide covers
  // exactly that column or row.
  for (int i = 0; i < (rows ? height : width); ++i)
    if (detail::gray_bit(d, i) != inverse) at.push_back(static_cast<float>(i) + 0.5f);
  draw_lines_at(at, rows, 0.5f, static_cast<float>(rows ? width : height) + 0.5f);
}

}  // namespace

namespace detail {

// Reads the caller's state before changing any of it, then sets a projection in which one unit is
// one pixel and y grows upwards from the bottom edge. Both matrices are pushed, so each guard
// needs two free stack levels and must be destroyed in the context where it was made.
pattern_gl_state::pattern_gl_state(int width, int height) {
  depth_test_ = glIsEnabled(GL_DEPTH_TEST);
  blend_ = glIsEnabled(GL_BLEND);
  line_smooth_ = glIsEnabled(GL_LINE_SMOOTH);
  glGetFloatv(GL_LINE_WIDTH, &line_width_);
  glGetIntegerv(GL_MATRIX_MODE, &matrix_mode_);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_BLEND);
  // Adds what is drawn to what is there, so overlapping shapes brighten each other instead of
  // covering.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

// Each pop acts on the stack of the selected mode, so the mode is chosen before each one and the
// caller's own mode is put back only after both.
pattern_gl_state::~pattern_gl_state() {
  glColor4f(1, 1, 1, 1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(matrix_mode_));
  const auto restore = [](GLenum capability, GLboolean on) {
    if (on == GL_TRUE)
      glEnable(capability);
    else
      glDisable(capability);
  };
  restore(GL_BLEND, blend_);
  restore(GL_LINE_SMOOTH, line_smooth_);
  restore(GL_DEPTH_TEST, depth_test_);
  glLineWidth(line_width_);
}

void fill_code_stripes(const binary_code& code, bool rows, int bit, bool inverted, int width, int height) {
  const int n = code.resolution_;
  if (n <= 0) return;
  const float step = static_cast<float>(rows ? height : width) / static_cast<float>(n);
  const float across = static_cast<float>(rows ? width : height);
  std::vector<gl::vertex_2f> triangles;
  for (int i = 0; i < n; ++i) {
    // Bit 0 of the Gray values of positions 0 to 3 is 0, 1, 1, 0: the plain frame fills stripes 1
    // and 2, the inverted one stripes 0 and 3.
    if (gray_bit(bit, i) == inverted) continue;
    // Computed afresh from i rather than by adding up `step`, so rounding errors do not grow
    // across the area.
    const float a = static_cast<float>(i) * static_cast<float>(rows ? height : width) / static_cast<float>(n);
    const float b = a + step;
    const std::array<gl::vertex_2f, 4> corners =
        rows ? std::array<gl::vertex_2f, 4>{{{0, a}, {across, a}, {across, b}, {0, b}}}
             : std::array<gl::vertex_2f, 4>{{{a, 0}, {b, 0}, {b, across}, {a, across}}};
    // Two triangles that share the diagonal from corner 0 to corner 2 make up the stripe.
    for (const int k : {0, 1, 2, 0, 2, 3}) triangles.push_back(corners[static_cast<std::size_t>(k)]);
  }
  if (!triangles.empty()) pattern_engine().draw_float_vertices(triangles, GL_TRIANGLES);
}

void draw_stretched_inverted_frame(const binary_code& code, int frame, int width, int height) {
  const int bits = code.max_iteration_;
  if (bits <= 0 || frame < 0) return;
  pattern_gl_state state(width, height);
  // Has to follow the guard, whose constructor turns blending on.
  glDisable(GL_BLEND);
  const int per_axis = 2 * bits;
  const bool rows = frame >= per_axis;
  const int d = ((rows ? frame - per_axis : frame) / 2) % bits;
  fill_code_stripes(code, rows, d, frame % 2 == 1, width, height);
}

}  // namespace detail

void draw_pattern(const binary_code& code, int frame_index, int width, int height) {
  if (width <= 0) width = code.total_resolution_;
  if (height <= 0) height = code.total_resolution_;
  // Leaves before the guard exists, so a frame that cannot be drawn touches no GL state.
  if (width <= 0 || height <= 0 || frame_index < 0) return;
  // Lives to the end of the function, so every return below restores the caller's state.
  detail::pattern_gl_state state(width, height);
  const int f = frame_index;
  const int total = code.get_total_frame_count();
  gl::engine& engine = pattern_engine();
  // The closing frames are tested before the mode, because the painters would take these indices
  // for code frames or draw something else. They therefore work in an unknown mode too.
  if (f == total + 1) {
    // Black under additive blending: the background the caller filled stays.
    glColor4f(0, 0, 0, 1);
    engine.draw_rectangle(0, 0, static_cast<float>(width), static_cast<float>(height));
    return;
  }
  if (f == total) {
    engine.draw_rectangle(0, 0, static_cast<float>(width), static_cast<float>(height));
    return;
  }
  const std::uint32_t mode = code.pattern_mode_;
  if (mode == binary_code::stripe_edges) {
    draw_edge_frame(code, f, width, height);
    return;
  }
  if (mode == binary_code::gray_inverted) {
    draw_inverted_frame(code, f, width, height);
    return;
  }
  if (mode != binary_code::gaussian_grid && mode != binary_code::sliding_pattern && mode != binary_code::plain_stripes)
    return;
  const int per_axis = code.get_frame_count_per_axis();
  if (per_axis <= 0) return;
  // With both axes and 10 bits in mode 0, frames 0 to 9 are column stripes, 10 to 19 row stripes,
  // and frame 20 falls through to the spots. In mode 1 the remainder passes the bit count once an
  // axis reaches its slides.
  if (f < 2 * per_axis && f % per_axis < code.max_iteration_) {
    detail::fill_code_stripes(code, f >= per_axis, f % per_axis, false, width, height);
    return;
  }
  if (mode == binary_code::sliding_pattern)
    draw_slide_frame(code, f, width, height);
  else if (mode == binary_code::gaussian_grid)
    draw_spot_frame(code, width, height);
}

}  // namespace oxel::structured_light
