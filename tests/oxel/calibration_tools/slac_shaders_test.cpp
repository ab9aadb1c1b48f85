/*
 * Draws the Cg programs into small targets and compares the pixels read back with values worked
 * out on the CPU. For the two alignment programs, pic_diff and decimate restate the arithmetic, a
 * reference_case pairs that with the parameters to set, and expect_reference compares the two
 * before a few exact pixels are read through draw_case. The preview's vertex program is first run
 * alone on single points with matrices passed in, then together with its fragment program on two
 * triangles with matrices taken from the GL state. Parameters are set by index throughout, so
 * every test relies on the uniform order the first one pins down.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/calibration_tools/slac_shader_sources.h"
#include "oxel/gl/cg/vertex_program.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

// The structured-light calibration's preview and decoding programs against
// their arithmetic.
namespace oxel::calibration {
namespace {

using gl::test::rgba_f;
using media::fx::effect_test::contract_row;
using media::fx::effect_test::expect_contract;
using media::fx::effect_test::expect_reference;
using media::fx::effect_test::matrix4;
using media::fx::effect_test::picture;
using media::fx::effect_test::reference_case;
using media::fx::effect_test::texel_case;
using media::fx::effect_test::vertex_attributes;
using uniform_type = platform::cg::parameter_type;


class slac_shaders_test : public gl::test::shader_test {};

// The positions matter as much as the names: pic_diff_fp's textures are set at 0 to 3 and min_diff
// at 4, decimate_fp's ratio at 1, and the preview's normal matrix at 1. Reordering a program's
// uniforms means changing those indices too.
TEST_F(slac_shaders_test, entries_list_their_uniforms_in_order) {
  // Rectangle samplers are addressed in texels, not in 0 to 1, which is why the expected values
  // below take plain pixel coordinates.
  const uniform_type rect = uniform_type::sampler_rect;
  const std::vector<contract_row> rows = {
      {&slac_preview_shader_source,
       "main_vp",
       {{"mvp", uniform_type::float4x4}, {"normal_matrix", uniform_type::float4x4}},
       platform::cg::profile::vertex},
      {&slac_preview_shader_source, "main_fp", {}},
      {&async_alignment_cg_source,
       "pic_diff_fp",
       {{"tex_0", rect}, {"tex_1", rect}, {"tex_min", rect}, {"tex_max", rect}, {"min_diff", uniform_type::float1}}},
      {&async_alignment_cg_source,
       "decimate_fp",
       {{"tex_0", rect}, {"decimation_ratio", uniform_type::float2}}},
  };
  for (const contract_row& row : rows) expect_contract(row);
}

constexpr int size = 32;

// The red channels of four frames: t0, t1, min, max at each pixel.
struct diff_inputs {
  // The cases' lambdas hold this by reference, so it has to outlive each draw.
  picture t0, t1, low, high;
};

// Green places t0 within the range: t0 = 0.4 between 0.2 and 0.7 gives 0.4. Alpha is 1 plus the
// four levels, for rejected pixels as well.
rgba_f pic_diff(float t0, float t1, float low, float high, float min_diff) {
  const float alpha = 1 + t0 + t1 + low + high;
  // Tested before the divisions, so with a positive min_diff a range of zero never becomes a
  // divisor. A range equal to min_diff is still normalised.
  if (high - low < min_diff) return {0, 0, 1, alpha};
  return {0.5f + 0.5f * ((t1 - t0) - low) / (high - low), (t0 - low) / (high - low), 0, alpha};
}

TEST_F(slac_shaders_test, pic_diff_normalises_the_change_by_the_range_and_rejects_flat_pixels) {
  auto random = gl::test::seeded_generator("pic diff");
  std::uniform_real_distribution<float> level(0.0f, 1.0f);
  std::vector<rgba_f> t0(size * size), t1(size * size), low(size * size), high(size * size);
  for (int i = 0; i < size * size; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    float a = level(random), b = level(random);
    // Keeps min at or below max, so no range is negative.
    if (a > b) std::swap(a, b);
    // A quarter of the pixels have no range at all: max = min.
    if (i % 4 == 0) b = a;
    // The green and blue values here and below are decoys: the expected value uses red alone, so a
    // program reading another channel would disagree.
    low[k] = {a, level(random), 0, 1};
    high[k] = {b, 0, level(random), 1};
    // Both frames stay between the pixel's min and max, and equal them exactly where the range is
    // zero.
    t0[k] = {a + (b - a) * level(random), 0.3f, 0, 1};
    t1[k] = {a + (b - a) * level(random), 0, 0.7f, 1};
  }
  const diff_inputs in{picture(size, size, t0), picture(size, size, t1), picture(size, size, low),
                       picture(size, size, high)};
  // The small threshold rejects little beyond the flat quarter. The large one also rejects about
  // 36 % of the other pixels, the chance that two uniform draws lie within 0.2 of each other (1 -
  // 0.8 x 0.8).
  for (float min_diff : {0.001f, 0.2f}) {
    reference_case c = texel_case(
        "min_diff " + std::to_string(min_diff), &async_alignment_cg_source, "pic_diff_fp",
        [&in, min_diff](gl::cg::fragment_program& p) {
          p.set_texture_parameter(0, in.t0.name());
          p.set_texture_parameter(1, in.t1.name());
          p.set_texture_parameter(2, in.low.name());
          p.set_texture_parameter(3, in.high.name());
          p.set_parameter_1f(4, min_diff);
        },
        [&in, min_diff](float x, float y) {
          return pic_diff(in.t0.at(x, y)[0], in.t1.at(x, y)[0], in.low.at(x, y)[0], in.high.at(x, y)[0], min_diff);
        });
    // Dividing by a small range magnifies rounding: about 6e-8 in a level near 1 becomes about
    // 6e-5 over a range of 0.001.
    c.tolerance = 1e-4f;
    expect_reference(c);
    const std::vector<rgba_f> got = media::fx::effect_test::draw_case(c);
    // Pixel 0 has max = min: (0, 0, 1).
    EXPECT_EQ(got[0][0], 0.0f);
    // Exact comparison holds because the rejected branch writes constants.
    EXPECT_EQ(got[0][1], 0.0f);
    EXPECT_EQ(got[0][2], 1.0f);
  }
}

// (x, y) is the block's first sample, not its centre; the block runs to x + rx - 1 and y + ry - 1.
rgba_f decimate(const picture& in, float x, float y, float rx, float ry) {
  // Red starts at 0.5, the value of no change, so any sample that differs from it replaces it.
  float r = 0.5f, g = 0, b = 0, count = 0;
  for (float j = 0; j < ry; ++j)
    for (float i = 0; i < rx; ++i) {
      const rgba_f s = in.at(x + i, y + j);
      // Distance from 0.5 decides, in either direction: 0.6 then 0.2 leaves 0.2. The comparison is
      // strict, so of two equally distant samples the first in row order stays.
      if (std::abs(s[0] - 0.5f) > std::abs(r - 0.5f)) r = s[0];
      // Samples without green are left out of the mean rather than counted as dark: 0, 0.4 and 0.8
      // average to 0.6, not 0.4.
      if (s[1] > 0) {
        g += s[1];
        b += s[1];
        ++count;
      }
    }
  // A block with no green keeps 0 instead of dividing 0 by 0.
  if (count > 0) {
    g /= count;
    b /= count;
  }
  return {r, g, b, 1};
}

TEST_F(slac_shaders_test, decimate_keeps_the_strongest_change_and_the_mean_brightness_of_each_block) {
  auto random = gl::test::seeded_generator("decimate");
  std::uniform_real_distribution<float> level(0.0f, 1.0f);
  // The ratio is frame / target. The last target pixel starts at texel 56 and samples up to 71, so
  // the blocks on the far edges also read beyond the frame.
  constexpr int frame = 64, target = 4, ratio = 16;
  std::vector<rgba_f> texels(frame * frame);
  for (int i = 0; i < frame * frame; ++i) {
    // Target pixel (x, y) samples frame texels 16 x + 8 to 16 x + 23 (and
    // likewise in y). Under pixel 0 every red is exactly 0.5 and no green is
    // above 0; under pixel 1 no green is.
    const int fx = i % frame, fy = i / frame;
    const bool under_0 = fx < 24 && fy < 24, under_1 = fx >= 24 && fx < 40 && fy < 24;
    // Elsewhere about 30 % of the greens are zero, so blocks mix counted and skipped samples.
    const float g = under_0 || under_1 || level(random) < 0.3f ? 0.0f : level(random);
    const float r = under_0 ? 0.5f : level(random);
    texels[static_cast<std::size_t>(i)] = {r, g, 0, 1};
  }
  const picture in(frame, frame, texels);
  reference_case c;
  c.what = "16 x 16 blocks";
  c.source = &async_alignment_cg_source;
  c.entry = "decimate_fp";
  c.width = target;
  c.height = target;
  c.set = [&in](gl::cg::fragment_program& p) {
    p.set_texture_parameter(0, in.name());
    p.set_parameter_2f(1, ratio, ratio);
  };
  // Target pixel (x, y) covers frame (16 x, 16 y): the quad's coordinates
  // run over the whole frame, so the fragment's are at 16 x + 8.
  c.expected = [&in](int x, int y) {
    return decimate(in, static_cast<float>(x * ratio + ratio / 2), static_cast<float>(y * ratio + ratio / 2), ratio,
                    ratio);
  };
  c.draw = [](int w, int h) { media::fx::effect_test::draw_quad(w, h, frame, frame, {1, 1, 1, 1}); };
  c.tolerance = 1e-5f;
  expect_reference(c);
  const std::vector<rgba_f> got = media::fx::effect_test::draw_case(c);
  // Exact, since red never leaves its starting 0.5 and green and blue are never divided.
  EXPECT_EQ(got[0], (rgba_f{0.5f, 0, 0, 1}));
  EXPECT_EQ(got[1][1], 0.0f);
  EXPECT_EQ(got[1][2], 0.0f);
}

TEST_F(slac_shaders_test, the_preview_shades_by_facing_0_7_square_on_and_0_3_edge_on) {
  const matrix4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A quarter turn about y: a normal along x faces the viewer afterwards.
  const matrix4 turn{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  struct row {
    const char* what;
    std::array<float, 3> normal;
    const matrix4* normal_matrix;
    float grey;
  };
  // The greys follow 0.3 + 0.4 |z| of the turned normal, so a normal pointing away shades like one
  // facing. Half way, z = 0.8 gives 0.62.
  const std::vector<row> rows = {
      {"facing", {0, 0, 1}, &identity, 0.7f},     {"facing away", {0, 0, -1}, &identity, 0.7f},
      {"edge-on", {1, 0, 0}, &identity, 0.3f},    {"edge-on, up", {0, 1, 0}, &identity, 0.3f},
      {"turned to face", {1, 0, 0}, &turn, 0.7f}, {"half way", {0, 0.6f, 0.8f}, &identity, 0.3f + 0.4f * 0.8f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // On a 32 pixel target, clip x maps to (x + 1) x 16, so this point lands on 10.5, 4.5, the
    // centre of pixel (10, 4). A point on a pixel's border could fall to either neighbour.
    const vertex_attributes a{{0.5f / 16 - 1 + 10.0f / 16, 0.5f / 16 - 1 + 4.0f / 16, 0, 1}, r.normal, {0, 0}, {0, 0, 0, 1}};
    const std::vector<rgba_f> pixels = media::fx::effect_test::draw_point(
        slac_preview_shader_source, "main_vp",
        [&](gl::cg::vertex_program& p) {
          p.set_matrix_parameter(0, identity.data());
          p.set_matrix_parameter(1, r.normal_matrix->data());
        },
        a, "capture_color");
    const int at = media::fx::effect_test::written_pixel(pixels);
    // Stops here when nothing was drawn, before a negative index reaches the pixels.
    ASSERT_GE(at, 0);
    EXPECT_EQ(at, 4 * 32 + 10);
    const rgba_f& p = pixels[static_cast<std::size_t>(at)];
    EXPECT_NEAR(p[0], r.grey, 1e-5);
    EXPECT_NEAR(p[1], r.grey, 1e-5);
    EXPECT_NEAR(p[2], r.grey, 1e-5);
  }
}

// As the preview view draws: both programs, the matrices from the GL state.
TEST_F(slac_shaders_test, the_preview_draws_a_mesh_grey_through_the_gl_matrices) {
  gl::cg::vertex_program vertex;
  vertex.load(slac_preview_shader_source, "main_vp");
  gl::cg::fragment_program fragment;
  fragment.load(slac_preview_shader_source, "main_fp");
  ASSERT_TRUE(vertex.is_initialized());
  ASSERT_TRUE(fragment.is_loaded());
  gl::test::shader_target target(size, size, true);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Turned a quarter about y: the left triangle's normal (1, 0, 0) faces the
  // viewer, the right one's (0, 0, 1) is edge-on.
  glRotatef(-90, 0, 1, 0);
  vertex.bind();
  fragment.bind();
  // Set once the turn is on the modelview stack, as both matrices come from that state.
  vertex.set_state_matrix_parameter(0, gl::cg::state_matrix::modelview_projection,
                                    gl::cg::matrix_transform::identity);
  vertex.set_state_matrix_parameter(1, gl::cg::state_matrix::modelview, gl::cg::matrix_transform::inverse_transpose);
  glBegin(GL_TRIANGLES);
  // In model space, x = 0 plane maps to the view's z = 0 plane after the turn.
  glNormal3f(1, 0, 0);
  // The turn takes (x, y, z) to (-z, y, x), so z from 0 to 1 fills the left half of the view and
  // the second triangle's z from -1 to 0 the right.
  glVertex3f(0, -1, 1);
  glVertex3f(0, -1, 0);
  glVertex3f(0, 1, 1);
  glNormal3f(0, 0, 1);
  glVertex3f(0, -1, -0.0f);
  glVertex3f(0, -1, -1);
  glVertex3f(0, 1, -1);
  glEnd();
  fragment.unbind();
  vertex.unbind();
  // The matrix mode is still modelview, so this removes the turn from the GL state.
  glLoadIdentity();
  const std::vector<rgba_f> pixels = target.read();
  int facing = 0, edge_on = 0;
  for (const rgba_f& p : pixels) {
    // Alpha 0 marks pixels neither triangle covered; drawn ones must be opaque and have one of the
    // two greys.
    if (p[3] == 0) continue;
    EXPECT_EQ(p[3], 1.0f);
    if (std::abs(p[0] - 0.7f) < 1e-5) ++facing;
    else if (std::abs(p[0] - 0.3f) < 1e-5) ++edge_on;
    else ADD_FAILURE() << "grey " << p[0];
  }
  // Each triangle covers a quarter of the 32 x 32 target, about 256 pixels, so 50 leaves ample
  // room for edge rules.
  EXPECT_GT(facing, 50);
  EXPECT_GT(edge_on, 50);
}

}  // namespace
}  // namespace oxel::calibration
