#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "oxel/vision/blob_rescale_shader.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

// The light tracker's block reduction against its arithmetic: a frame of
// 60 x 45 texels reduced to 12 x 9 blocks of 5 x 5, so every sample falls
// on a texel centre's half-way line (no texel borders).
namespace oxel::vision {
namespace {

using gl::test::rgba_f;
using media::fx::effect_test::expect_contract;
using media::fx::effect_test::expect_reference;
using media::fx::effect_test::picture;
using media::fx::effect_test::reference_case;
using uniform_type = platform::cg::parameter_type;

constexpr int frame_w = 60, frame_h = 45, target_w = 12, target_h = 9;

float intensity(const rgba_f& c) { return 0.3333f * c[0] + 0.3333f * c[1] + 0.3333f * c[2]; }

// The pass's arithmetic at frame coordinate t.
rgba_f reference(const picture& frame, float tx, float ty, float wx, float wy) {
  float peak = 0;
  float px = 0, py = 0;
  bool found = false;
  for (float j = 0; j < 2 * wy; ++j)
    for (float i = 0; i < 2 * wx; ++i) {
      const float v = intensity(frame.at(tx + i, ty + j));
      if (v > 0.5f && v > peak) {
        peak = v;
        px = tx + i;
        py = ty + j;
        found = true;
      }
    }
  if (!found) return {0, 0, 1, 1};
  double weight = 0, sx = 0, sy = 0;
  for (float j = -2 * wy; j < 2 * wy; ++j)
    for (float i = -2 * wx; i < 2 * wx; ++i) {
      const float v = intensity(frame.at(px + i, py + j));
      if (v > 0.5f) {
        weight += v;
        sx += i * v;
        sy += j * v;
      }
    }
  return {peak, static_cast<float>((sx / weight + px) / frame_w), static_cast<float>((sy / weight + py) / frame_h),
          1.0f};
}

reference_case blob_case(std::string what, const picture& frame, float passed_threshold) {
  reference_case c;
  c.what = std::move(what);
  c.source = &blob_rescale_shader_source;
  c.entry = "blob_rescale_fp";
  c.width = target_w;
  c.height = target_h;
  const float wx = std::max(1, frame_w / target_w), wy = std::max(1, frame_h / target_h);
  c.set = [&frame, wx, wy, passed_threshold](gl::cg::fragment_program& p) {
    p.set_texture_parameter(0, frame.name());
    p.set_parameter_2f(1, frame_w, frame_h);
    p.set_parameter_2f(2, wx, wy);
    p.set_parameter_4f(3, passed_threshold, 0, 0, 0);
  };
  const float sx = static_cast<float>(frame_w) / target_w, sy = static_cast<float>(frame_h) / target_h;
  c.expected = [&frame, sx, sy, wx, wy](int x, int y) {
    return reference(frame, (static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy, wx, wy);
  };
  c.draw = [](int w, int h) { media::fx::effect_test::draw_quad(w, h, frame_w, frame_h, {1, 1, 1, 1}); };
  return c;
}

std::vector<rgba_f> flat(rgba_f value) { return std::vector<rgba_f>(frame_w * frame_h, value); }


class blob_rescale_test : public gl::test::shader_test {
 protected:
  // The shared program belongs to this test's GL context: a later test would
  // bind its dead name in another context instead of loading it again.
  void TearDown() override {
    blob_rescale_program.unload();
    shader_test::TearDown();
  }
};

TEST_F(blob_rescale_test, lists_its_uniforms_in_the_trackers_order) {
  expect_contract({&blob_rescale_shader_source,
                   "blob_rescale_fp",
                   {{"texture", uniform_type::sampler_rect},
                    {"texture_size", uniform_type::float2},
                    {"window_size", uniform_type::float2},
                    {"params", uniform_type::float4}}});
}

TEST_F(blob_rescale_test, blocks_without_a_texel_above_one_half_report_nothing_whatever_the_threshold) {
  // Grey 0.5 has intensity 0.49995: below the fixed threshold even when the
  // tracker passes a lower one.
  const picture grey(frame_w, frame_h, flat({0.5f, 0.5f, 0.5f, 1}));
  reference_case c = blob_case("grey 0.5", grey, 0.1f);
  c.expected = [](int, int) { return rgba_f{0, 0, 1, 1}; };
  c.tolerance = 0;
  expect_reference(c);
}

TEST_F(blob_rescale_test, one_bright_texel_is_reported_at_its_sample_position_by_every_window_holding_it) {
  std::vector<rgba_f> texels = flat({0.2f, 0.2f, 0.2f, 1});
  texels[static_cast<std::size_t>(23 * frame_w + 31)] = {0.9f, 0.8f, 0.7f, 1};
  const picture frame(frame_w, frame_h, texels);
  const reference_case c = blob_case("one texel at 31, 23", frame, 0.9f);
  expect_reference(c);
  // Checked by hand: the window of output texel (5, 3) starts at (27.5, 17.5)
  // and meets the texel at sample (31.5, 23.5); (4, 3) starts at (22.5, 17.5).
  const std::vector<rgba_f> got = media::fx::effect_test::draw_case(c);
  const rgba_f& hit = got[3 * target_w + 5];
  EXPECT_NEAR(hit[0], 0.3333f * 2.4f, 1e-4);
  EXPECT_NEAR(hit[1], 31.5f / frame_w, 1e-5);
  EXPECT_NEAR(hit[2], 23.5f / frame_h, 1e-5);
  EXPECT_EQ(hit[3], 1.0f);
  EXPECT_NEAR(got[3 * target_w + 4][1], 31.5f / frame_w, 1e-5);
  EXPECT_EQ(got[0], (rgba_f{0, 0, 1, 1}));
}

TEST_F(blob_rescale_test, of_two_equal_peaks_the_first_in_scan_order_wins) {
  std::vector<rgba_f> texels = flat({0, 0, 0, 1});
  // One window holds both: the row of smaller y is scanned first, so (33, 20) wins
  // over (29, 22); in one row the left one would.
  texels[static_cast<std::size_t>(22 * frame_w + 29)] = {0.8f, 0.8f, 0.8f, 1};
  texels[static_cast<std::size_t>(20 * frame_w + 33)] = {0.8f, 0.8f, 0.8f, 1};
  texels[static_cast<std::size_t>(4 * frame_w + 40)] = {0.8f, 0.8f, 0.8f, 1};
  texels[static_cast<std::size_t>(4 * frame_w + 44)] = {0.8f, 0.8f, 0.8f, 1};
  const picture frame(frame_w, frame_h, texels);
  const reference_case c = blob_case("two equal peaks", frame, 0.5f);
  expect_reference(c);
  const std::vector<rgba_f> got = media::fx::effect_test::draw_case(c);
  // Output texel (5, 3): window x 27.5 to 37.5, y 17.5 to 27.5; the centroid
  // weighs both peaks from the winner.
  const rgba_f& both = got[3 * target_w + 5];
  EXPECT_NEAR(both[1], (33.5f + (-4.0f) / 2) / frame_w, 1e-5);
  EXPECT_NEAR(both[2], (20.5f + 2.0f / 2) / frame_h, 1e-5);
}

TEST_F(blob_rescale_test, sparse_random_frames_match_the_reference) {
  auto random = gl::test::seeded_generator("blob rescale");
  std::uniform_real_distribution<float> dark(0.0f, 0.45f), bright(0.55f, 1.0f), chance(0.0f, 1.0f);
  for (int round = 0; round < 3; ++round) {
    std::vector<rgba_f> texels(frame_w * frame_h);
    for (rgba_f& t : texels) {
      const bool lit = chance(random) < 0.03f;
      t = lit ? rgba_f{bright(random), bright(random), bright(random), 1} : rgba_f{dark(random), dark(random), dark(random), 1};
    }
    const picture frame(frame_w, frame_h, texels);
    reference_case c = blob_case("round " + std::to_string(round), frame, 0.6f);
    c.tolerance = 2e-4f;
    expect_reference(c);
  }
}

TEST_F(blob_rescale_test, the_shared_program_loads_once) {
  EXPECT_TRUE(load_blob_rescale_program());
  EXPECT_TRUE(blob_rescale_program.is_loaded());
  EXPECT_TRUE(load_blob_rescale_program());
}

}  // namespace
}  // namespace oxel::vision
