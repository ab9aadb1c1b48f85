/*
 * Draws small pictures through two keying effects, chroma_keying_fx and keyer_fx, and compares the
 * pixels read back with values worked out on the CPU. The reference functions form a chain:
 * hsv_reference feeds chroma_reference, and the keyed image then goes through edge_reference,
 * which erodes the alpha and blurs it. The fixtures hand a picture to an effect with give and draw
 * it with frame. The keyer tests also send pointer events, whose picked key reaches the fixture's
 * effect through the toolkit's event callback. A last test runs both keyers inside a stack_fx.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/media/fx/chroma_keying_fx.h"
#include "oxel/media/fx/keyer_fx.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/stack_fx.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/filter_test_support.h"
#include "tests/oxel/media/fx/stack_output.h"

namespace oxel::media::fx {
namespace {

using test::image;
using test::q8;
using test::rgba_f;

// Hue in degrees (-1 for greys), saturation and value, as the keying programs compute them.
std::array<float, 3> hsv_reference(const rgba_f& c) {
  // Example: (1, 0, 0.5) has high 1 and low 0, so s is 1 and h is (0 - 0.5) / 1 = -0.5, which
  // becomes -30 and then 330 degrees. Black keeps s 0 and h -1, as the guard on high avoids a
  // division by zero.
  const float high = std::max({c[0], c[1], c[2]});
  const float low = std::min({c[0], c[1], c[2]});
  const float s = high > 0.001f ? (high - low) / high : 0.0f;
  float h = -1.0f;
  if (s >= 0.001f) {
    const float d = high - low;
    // The largest channel is found by 8-bit level and not by exact float equality, so two channels
    // that round to the same level count as equal. Red is then preferred to green, and green to
    // blue.
    const auto level = [](float v) { return std::floor(v * 255.0f + 0.5f); };
    if (level(c[0]) == level(high)) h = (c[1] - c[2]) / d;
    else if (level(c[1]) == level(high)) h = 2.0f + (c[2] - c[0]) / d;
    else h = 4.0f + (c[0] - c[1]) / d;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    if (h > 360.0f) h -= 360.0f;
  }
  return {h, s, high};
}

// In mode 0 key is an RGB colour; in the other mode only key[0] counts, as a hue divided by 360.
// The defaults have to match those of the effect, because the edge test compares an effect with an
// untouched key against chroma_reference with empty settings.
struct key_settings {
  int mode = 0;
  std::array<float, 3> key{0, 1, 0};
  float tolerance = 0.15f;
  float feather = 0.08f;
  float threshold = 0.2f;
  bool invert = false;
};

// Keeps the colour and gives a new alpha: 0 within the tolerance, a linear ramp over the feather,
// the source alpha beyond it. For (148 / 255, 1, 0) and the defaults d is 0.1935, e is 0.0435 and
// the alpha 0.0435 / 0.08 = 0.54.
rgba_f chroma_reference(const rgba_f& c, const key_settings& k) {
  const std::array<float, 3> hsv = hsv_reference(c);
  float d;
  if (k.mode == 0) {
    const float dr = c[0] - k.key[0], dg = c[1] - k.key[1], db = c[2] - k.key[2];
    // Divided by 3, not by the square root of 3, so the largest possible distance is 0.577 and a
    // tolerance of 0.15 covers an RGB distance of 0.45.
    d = std::sqrt(dr * dr + dg * dg + db * db) / 3.0f;
  } else {
    // The difference does not wrap round the colour circle: hue 0 is 0.99 away from key 0.99. A
    // grey has hue -1, which gives -1 / 360 and so lies next to a key of 0.
    d = std::abs(hsv[0] / 360.0f - k.key[0]);
  }
  rgba_f out{c[0], c[1], c[2], 0};
  // A pixel darker than the threshold keeps its alpha even on the key. The feather step tests the
  // value again for the same pixels: on the key e is negative and would give them a negative
  // alpha.
  if (d > k.tolerance || hsv[2] < k.threshold) {
    out[3] = c[3];
    const float e = d - k.tolerance;
    if (e < k.feather && hsv[2] >= k.threshold) out[3] = c[3] * e / k.feather;
  }
  if (k.invert) out[3] = 1.0f - out[3];
  return out;
}

// The keyers' edge passes on an 8-bit target: the alpha eroded to the
// smallest over the square of half width r, softened by the alpha-only
// gauss of radius r along x, then along y. The colour stays.
image edge_thin_reference(const image& in, float r) {
  // Alpha is read from in and written to out, so an eroded texel never feeds the next one.
  image out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      float a = in.get(x, y)[3];
      // trunc(-r) starts at a whole offset: r 0.5 gives offset 0 alone and changes nothing, r 1
      // and r 1.5 both give -1, 0 and 1.
      for (float i = std::trunc(-r); i <= r; i += 1.0f)
        for (float j = std::trunc(-r); j <= r; j += 1.0f)
          a = std::min(a, in.get(x + static_cast<int>(i), y + static_cast<int>(j))[3]);
      out.at(x, y)[3] = a;
    }
  return out;
}

image alpha_blur_reference(const image& in, float r, int dx, int dy) {
  image out = in;
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) {
      float sum = 0.0f;
      float weights = 0.0f;
      // The upper end is excluded, so a whole radius is lopsided: r 2 reads -2, -1, 0 and 1, while
      // r 1.5 reads -1, 0 and 1.
      for (float i = std::trunc(-r); i < r; i += 1.0f) {
        // a stays between -0.5 and 0.5, so the weights fall only from 2.5 at the centre to about
        // 2.21 at offset -r. The factor 2.5 cancels in the division by weights.
        const float a = i / (2.0f * r);
        const float w = 2.5f * std::pow(2.71f, -(a * a) / 2.0f);
        const int k = static_cast<int>(i);
        sum += w * in.get(x + k * dx, y + k * dy)[3];
        weights += w;
      }
      // Rounded after each pass, because the second pass reads what the 8-bit target kept of the
      // first.
      out.at(x, y)[3] = q8(sum / weights);
    }
  return out;
}

image edge_reference(const image& keyed, float thin, float soft) {
  image out = thin > 0.0f ? edge_thin_reference(keyed, thin) : keyed;
  if (soft > 0.0f) out = alpha_blur_reference(alpha_blur_reference(out, soft, 1, 0), soft, 0, 1);
  return out;
}

// Edge settings for both keyers: thin, soft.
constexpr std::array<std::pair<float, float>, 4> edge_cases{{{0, 1}, {0, 1.5f}, {0, 3.5f}, {1, 2}}};

class chroma_keying_test : public test::filter_test {
 protected:
  static void apply(chroma_keying_fx& fx, const key_settings& k) {
    const std::pair<int, double> values[] = {{2, k.mode},      {3, k.key[0]},   {4, k.key[1]},
                                             {5, k.key[2]},    {8, k.tolerance}, {9, k.feather},
                                             {10, k.threshold}, {11, k.invert ? 1.0 : 0.0}};
    for (const auto& [id, v] : values) fx.set_parameter_value(id, v, true);
  }
};

TEST_F(chroma_keying_test, pixels_near_the_key_lose_their_alpha_as_the_reference_says) {
  std::mt19937 random = gl::test::seeded_generator("chroma keying");
  image in = test::random_image(random, 12, 8);
  // Pure green; half way into the feather ((148 / 255) / 3 = 0.1935); dark
  // and on the key of the third row; pure red; pure blue.
  in.at(0, 0) = {0, 1, 0, 1};
  in.at(1, 0) = {148 / 255.0f, 1, 0, 1};
  in.at(2, 0) = {0, 0.1f, 0, 1};
  in.at(3, 0) = {1, 0, 0, 1};
  in.at(4, 0) = {0, 0, 1, 1};
  // A ramp of red across the tolerance: x 8 gives (0.4, 0.9, 0.1) at distance 0.141, still keyed,
  // and x 9 gives 0.157, inside the feather.
  for (int x = 0; x < 12; ++x) in.at(x, 1) = q8(rgba_f{0.05f * x, 0.9f, 0.1f, 1});
  in.at(2, 0) = q8(in.at(2, 0));
  key_settings dark;
  dark.key = {0, 0.1f, 0};
  key_settings inverted;
  inverted.invert = true;
  key_settings wide;
  wide.tolerance = 0.25f;
  wide.feather = 0.2f;
  // Key 0 takes hues up to 54 degrees (0.15 x 360) and also greys with their hue of -1. Key 0.99
  // below takes hues from about 302 degrees up and leaves pure red alone.
  key_settings red_hue;
  red_hue.mode = 1;
  red_hue.key = {0, 0, 0};
  key_settings far_hue;
  far_hue.mode = 1;
  far_hue.key = {0.99f, 0, 0};
  const std::pair<const char*, key_settings> cases[] = {{"default", {}}, {"dark key", dark}, {"inverted", inverted},
                                                        {"wide", wide},  {"red hue", red_hue}, {"hue 0.99", far_hue}};
  for (const auto& [name, k] : cases) {
    SCOPED_TRACE(name);
    chroma_keying_fx fx;
    apply(fx, k);
    give(fx, in, 0);
    const std::vector<rgba_f> out = frame(fx, in.width, in.height);
    image want(in.width, in.height);
    for (std::size_t i = 0; i < in.texels.size(); ++i) want.texels[i] = chroma_reference(in.texels[i], k);
    test::expect_pixels_near(out, want);
    fx.release_gl_resources();
  }
}

TEST_F(chroma_keying_test, the_named_pixels_key_as_a_user_expects) {
  image in(4, 1);
  in.at(0, 0) = {0, 1, 0, 1};             // the key itself
  in.at(1, 0) = {0.6f, 1, 0, 1};          // distance 0.2: tolerance + feather / 2
  in.at(2, 0) = {0, 0.1f, 0, 1};          // dark
  in.at(3, 0) = {1, 0, 1, 1};             // far from the key
  chroma_keying_fx fx;
  fx.set_parameter_value(9, 0.1, true);
  give(fx, in, 0);
  std::vector<rgba_f> out = frame(fx, 4, 1);
  EXPECT_EQ(out[0], (rgba_f{0, 255, 0, 0})) << "fully transparent, colour kept";
  EXPECT_NEAR(out[1][3], 127.5f, 1.0f) << "half alpha half way into the feather";
  EXPECT_EQ(out[2][3], 255);
  EXPECT_EQ(out[3][3], 255);
  // The key moves onto the dark pixel. Its distance is 0, but its value 0.1 is below the threshold
  // 0.2, so the alpha is 1 and inversion makes it 0. The magenta pixel is far from the key and
  // ends the same way.
  fx.set_parameter_value(3, 0, false);
  fx.set_parameter_value(4, 0.1, false);
  fx.set_parameter_value(11, 1, true);
  out = frame(fx, 4, 1);
  EXPECT_EQ(out[2][3], 0) << "a dark pixel on the key stays opaque, inverted";
  EXPECT_EQ(out[3][3], 0);
  fx.release_gl_resources();
}

TEST_F(chroma_keying_test, edge_thin_one_removes_one_texel_of_the_opaque_border) {
  image in(10, 10, {0, 1, 0, 1});
  for (int y = 3; y < 7; ++y)
    for (int x = 2; x < 8; ++x) in.at(x, y) = {1, 0, 0, 1};
  chroma_keying_fx fx;
  fx.set_parameter_value(14, 1, true);
  give(fx, in, 0);
  const std::vector<rgba_f> out = frame(fx, 10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool opaque = x >= 3 && x < 7 && y >= 4 && y < 6;
      EXPECT_EQ(out[static_cast<std::size_t>(y * 10 + x)][3], opaque ? 255 : 0) << x << ", " << y;
    }
  fx.release_gl_resources();
}

TEST_F(chroma_keying_test, edge_soft_blurs_the_keyed_alpha_as_the_reference_says) {
  std::mt19937 random = gl::test::seeded_generator("chroma keying edges");
  image in = test::random_image(random, 14, 10);
  // A green block with a feathered column, so the edges have alpha to soften.
  for (int y = 2; y < 8; ++y)
    for (int x = 3; x < 10; ++x) in.at(x, y) = {0, 1, 0, 1};
  for (int y = 2; y < 8; ++y) in.at(10, y) = {148 / 255.0f, 1, 0, 1};
  // The key result is rounded before the edge passes use it, as they read it back from an 8-bit
  // target. The effects below set nothing but edge parameters, hence the empty key_settings.
  image keyed(in.width, in.height);
  for (std::size_t i = 0; i < in.texels.size(); ++i) keyed.texels[i] = q8(chroma_reference(in.texels[i], {}));
  for (const auto& [thin, soft] : edge_cases) {
    SCOPED_TRACE("thin " + std::to_string(thin) + ", soft " + std::to_string(soft));
    chroma_keying_fx fx;
    fx.set_parameter_value(14, thin, false);
    fx.set_parameter_value(13, soft, true);
    give(fx, in, 0);
    test::expect_pixels_near(frame(fx, in.width, in.height), edge_reference(keyed, thin, soft));
    EXPECT_TRUE(fx.edge_texture.is_valid()) << "the edge passes copy the target";
    fx.release_gl_resources();
  }
  // Thin 0 and soft 0: the key pass alone, nothing copied.
  chroma_keying_fx single;
  give(single, in, 0);
  test::expect_pixels_near(frame(single, in.width, in.height), keyed);
  EXPECT_FALSE(single.edge_texture.is_valid());
  single.release_gl_resources();
}

TEST(chroma_keying_detection, the_key_is_the_mean_colour_or_the_most_frequent_hue) {
  // Repeats each colour in a run, so {a, b} with repeat 3 gives a a a b b b. The order matters to
  // the hue cases: at equal counts the hue that comes first in the pixels wins.
  const auto pixels = [](std::initializer_list<std::array<std::uint8_t, 3>> list, int repeat) {
    std::vector<std::uint8_t> rgb;
    for (const auto& p : list)
      for (int i = 0; i < repeat; ++i) rgb.insert(rgb.end(), p.begin(), p.end());
    return rgb;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> rgb;
    bool hue;
    std::array<double, 3> key;
  } cases[] = {
      {"uniform green", pixels({{0, 255, 0}}, 6), false, {0, 1, 0}},
      {"mean of two", pixels({{255, 0, 0}, {0, 0, 255}}, 3), false, {0.5, 0, 0.5}},
      {"red first, then as much blue", pixels({{255, 0, 0}, {0, 0, 255}}, 4), true, {0, 0, 0}},
      {"blue first, then as much red", pixels({{0, 0, 255}, {255, 0, 0}}, 4), true, {240.0 / 360, 0, 0}},
      {"more green", pixels({{255, 0, 0}, {0, 255, 0}, {0, 255, 0}}, 1), true, {120.0 / 360, 0, 0}},
      {"grey falls in bin 0", pixels({{128, 128, 128}}, 5), true, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Filled with -1, outside the expected results, so a component that detect_key leaves
    // unwritten fails the check. In hue mode the other two components have to be 0.
    std::array<double, 3> key{-1, -1, -1};
    ASSERT_TRUE(chroma_keying_fx::detect_key(c.rgb, c.hue, key)) << c.name;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(key[i], c.key[i], 1e-9) << c.name << " component " << i;
  }
  std::array<double, 3> untouched{0.25, 0.5, 0.75};
  EXPECT_FALSE(chroma_keying_fx::detect_key({}, false, untouched));
  EXPECT_EQ(untouched, (std::array<double, 3>{0.25, 0.5, 0.75}));
}

TEST_F(chroma_keying_test, auto_detect_reads_the_input_and_names_the_key_for_the_panel) {
  chroma_keying_fx fx;
  fx.set_ui_id_base(3000);
  fx.set_parameter_value(4, 0.3, true);
  std::vector<fx_parameter*> changed;
  oglui::event press(oglui::type_button, 3006);
  fx.on_panel_event(press, changed);
  EXPECT_EQ(fx.get_parameter(4).value, 0.3) << "no input: nothing detected";

  image in(6, 4, {0.2f, 0.8f, 0.4f, 1});
  give(fx, in, 0);
  shader_target target(6, 4, false);
  changed.clear();
  EXPECT_TRUE(fx.on_panel_event(press, changed));
  EXPECT_NEAR(fx.get_parameter(3).value, 51 / 255.0, 1e-9);
  EXPECT_NEAR(fx.get_parameter(4).value, 204 / 255.0, 1e-9);
  EXPECT_NEAR(fx.get_parameter(5).value, 102 / 255.0, 1e-9);
  std::vector<int> ids;
  for (const fx_parameter* p : changed) ids.push_back(p->id);
  // The button's own parameter is reported first, then the three key components it changed.
  EXPECT_EQ(ids, (std::vector<int>{6, 3, 4, 5}));
  fx.release_gl_resources();
}

// ---- keyer ---------------------------------------------------------------

class keyer_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here.
    if (HasFatalFailure()) return;
    singleton<oglui::oglui_interface>::destroy_instance();
    fx.set_ui_id_base(base);
    // The application's handler hands the effect's slider events back to it.
    singleton<oglui::oglui_interface>::get_instance()->set_event_callback([this](oglui::event& e) {
      std::vector<fx_parameter*> changed;
      return fx.on_panel_event(e, changed);
    });
  }
  void TearDown() override {
    fx.release_gl_resources();
    // The callback holds this fixture, so the toolkit instance goes before the fixture does.
    singleton<oglui::oglui_interface>::destroy_instance();
    filter_test::TearDown();
  }
  // A pointer event of the output view, in pixels of the picture (y upwards).
  bool pointer(int x, int y, int state, bool ctrl = true, bool shift = false, int button = 0, bool routed = true) {
    // The view is 20 x 20 like the picture of patches, so event positions are texel positions.
    // State 0 is a press, 3 a move during the drag and 1 the release.
    oglui::mouse_event e(x, y, 20, 20, button, state, 0, "", ctrl, false, shift);
    e.output_view = routed;
    return fx.on_mouse_event(e);
  }
  bool drag(int x0, int y0, int x1, int y1, bool shift = false) {
    bool handled = pointer(x0, y0, 0, true, shift);
    // pointer stands left of && so that the event is sent even when an earlier one was refused;
    // otherwise a drag could end without its release.
    handled = pointer((x0 + x1) / 2, (y0 + y1) / 2, 3, true, shift) && handled;
    return pointer(x1, y1, 1, true, shift) && handled;
  }
  // Parameters 2 to 4 hold the centre of the key box and 5 to 7 its widths.
  std::array<double, 6> key() const {
    std::array<double, 6> k{};
    for (int i = 0; i < 6; ++i) k[static_cast<std::size_t>(i)] = fx.get_parameter(2 + i).value;
    return k;
  }

  static constexpr int base = 7000;
  keyer_fx fx;
};

// A 20 x 20 picture: grey, an orange patch at x 2..7, y 2..5 and a blue one at x 10..14, y 10..13.
image patches() {
  image in(20, 20, {0.5f, 0.5f, 0.5f, 1});
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 8; ++x) in.at(x, y) = {1, 0.5f, 0, 1};
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 15; ++x) in.at(x, y) = {0, 0, 1, 1};
  return in;
}

TEST(keyer_key_box, the_box_is_the_mean_and_the_largest_distance_from_it) {
  using triple = keyer_fx::triple;
  const triple green{150.0 / 360.0, 2.0 / 3.0, 0.6};
  const struct {
    const char* name;
    std::vector<triple> samples;
    triple centre;
    triple spread;
  } cases[] = {
      {"none", {}, {0, 0, 0}, {0, 0, 0}},
      // A patch of a picture: the widths are exactly 0, so nothing is keyed.
      {"1200 equal samples", std::vector<triple>(1200, green), green, {0, 0, 0}},
      {"two colours", {{0.25, 0.5, 1}, {0.75, 0.5, 0}}, {0.5, 0.5, 0.5}, {0.25, 0, 0.5}},
      {"one far sample", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {0.25, 0, 0}, {0.75, 0, 0}},
  };
  for (const auto& c : cases) {
    triple centre{-1, -1, -1};
    triple spread{-1, -1, -1};
    keyer_fx::key_box(c.samples, centre, spread);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(centre[k], c.centre[k], 1e-12) << c.name << " component " << k;
      EXPECT_NEAR(spread[k], c.spread[k], 1e-12) << c.name << " component " << k;
    }
    // EXPECT_NEAR would let a width of 1e-16 pass. Here the mean of 1200 equal values has to be
    // that value itself, and the widths exactly 0.
    if (c.samples.size() == 1200) {
      EXPECT_EQ(centre, green) << c.name;
      EXPECT_EQ(spread, (triple{0, 0, 0})) << c.name;
    }
  }
}

TEST_F(keyer_test, only_ctrl_drags_routed_from_the_output_view_pick) {
  give(fx, patches(), 0);
  shader_target target(20, 20, false);
  const std::array<double, 6> before = key();
  EXPECT_FALSE(pointer(3, 3, 0, false));
  EXPECT_FALSE(pointer(6, 5, 1, false));
  EXPECT_FALSE(pointer(3, 3, 0, true, false, 0, false)) << "not from the output view";
  EXPECT_TRUE(pointer(3, 3, 0, true, false, 2)) << "another button is swallowed";
  EXPECT_FALSE(fx.selecting);
  EXPECT_EQ(key(), before);
  EXPECT_TRUE(fx.samples.empty());
}

TEST_F(keyer_test, a_drag_over_a_patch_gives_its_colour_and_a_shift_drag_widens_the_box) {
  give(fx, patches(), 0);
  shader_target target(20, 20, false);
  fx.set_parameter_value(14, 0, true);  // RGB
  EXPECT_TRUE(pointer(2, 2, 0));
  EXPECT_TRUE(fx.selecting);
  EXPECT_TRUE(pointer(6, 4, 3));
  EXPECT_NEAR(fx.selection_end[0], 0.3, 1e-12);
  EXPECT_NEAR(fx.selection_end[1], 0.2, 1e-12);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(pointer(7, 5, 1));
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Keyer Mouse Up 7 5\n"), std::string::npos) << console;
  EXPECT_NE(console.find("Key Color : 1 "), std::string::npos) << console;
  EXPECT_NE(console.find("Key Width : 0 0 0\n"), std::string::npos) << console;
  EXPECT_FALSE(fx.selecting);
  // The end of the rectangle is excluded: from (2, 2) to (7, 5) it holds 5 x 3 = 15 texels, and
  // the later drag from (10, 10) to (14, 13) holds 4 x 3 = 12.
  ASSERT_EQ(fx.samples.size(), 15u);
  std::array<double, 6> k = key();
  EXPECT_NEAR(k[0], 1, 1e-9);
  EXPECT_NEAR(k[1], 128 / 255.0, 1e-9);
  EXPECT_NEAR(k[2], 0, 1e-9);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(k[static_cast<std::size_t>(i)], 0) << "a uniform patch has no spread";

  EXPECT_TRUE(drag(10, 10, 14, 13, true));
  ASSERT_EQ(fx.samples.size(), 15u + 12u);
  k = key();
  // Over both picks red is 1 in 15 of 27 samples, mean 0.556, and blue is 1 in 12, mean 0.444. A
  // component takes just two values here, so its width is the larger of their distances to the
  // mean: 0.556 for red.
  const double n = 27;
  const double mean_r = 15 / n, mean_g = 15 * (128 / 255.0) / n, mean_b = 12 / n;
  EXPECT_NEAR(k[0], mean_r, 1e-9);
  EXPECT_NEAR(k[1], mean_g, 1e-9);
  EXPECT_NEAR(k[2], mean_b, 1e-9);
  EXPECT_NEAR(k[3], std::max(1 - mean_r, mean_r), 1e-9);
  EXPECT_NEAR(k[4], std::max(128 / 255.0 - mean_g, mean_g), 1e-9);
  EXPECT_NEAR(k[5], std::max(1 - mean_b, mean_b), 1e-9);

  EXPECT_TRUE(drag(10, 10, 14, 13));
  EXPECT_EQ(fx.samples.size(), 12u) << "without Shift a pick starts again";
  EXPECT_EQ(key()[3], 0);
}

TEST_F(keyer_test, before_its_panel_has_ids_a_pick_sets_the_key_itself) {
  // A keyer of a clip's stack whose panel was never built: no base id, so no
  // handler owns slider events, though the toolkit runs.
  keyer_fx own;
  ASSERT_LT(own.get_ui_id_base(), 0);
  // Asserted so that the key is set directly for want of a base id and not for want of a toolkit.
  ASSERT_TRUE(singleton<oglui::oglui_interface>::exists());
  give(own, patches(), 0);
  shader_target target(20, 20, false);
  own.set_parameter_value(14, 0, true);  // RGB
  for (const auto& [x, y, state] : {std::array<int, 3>{10, 10, 0}, {12, 12, 3}, {14, 13, 1}}) {
    oglui::mouse_event e(x, y, 20, 20, 0, state, 0, "", true, false, false);
    e.output_view = true;
    EXPECT_TRUE(own.on_mouse_event(e));
  }
  const std::array<double, 6> blue{0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(own.get_parameter(2 + i).value, blue[static_cast<std::size_t>(i)], 1e-9) << i;
  own.release_gl_resources();
}

TEST_F(keyer_test, rectangles_on_the_left_or_bottom_edge_or_as_wide_as_the_view_are_ignored) {
  give(fx, patches(), 0);
  shader_target target(20, 20, false);
  EXPECT_TRUE(drag(2, 2, 7, 5));
  ASSERT_FALSE(fx.samples.empty());
  const std::array<double, 6> picked = key();
  // These start at x 0, start at y 0, have no width, and are 20 wide like the view. Shift is held,
  // so a pick that took in other texels would widen the box and move the key.
  for (const auto& [x0, y0, x1, y1] : {std::array<int, 4>{0, 3, 5, 6}, {3, 0, 6, 5}, {4, 4, 4, 8}, {1, 1, 21, 5}}) {
    EXPECT_TRUE(drag(x0, y0, x1, y1, true));
    EXPECT_EQ(key(), picked) << x0 << ", " << y0 << " to " << x1 << ", " << y1;
  }
}

TEST_F(keyer_test, keyed_pixels_turn_transparent_red_in_the_debug_view_and_edge_thin_erodes) {
  image in(10, 10, {0, 0, 1, 1});
  for (int y = 3; y < 7; ++y)
    for (int x = 2; x < 8; ++x) in.at(x, y) = {1, 1, 0, 1};
  give(fx, in, 0);
  // Key blue in RGB.
  for (const auto& [id, v] : {std::pair{2, 0.0}, std::pair{3, 0.0}, std::pair{4, 1.0}, std::pair{14, 0.0}})
    fx.set_parameter_value(id, v, true);
  std::vector<rgba_f> out = frame(fx, 10, 10);
  EXPECT_EQ(out[0], (rgba_f{0, 0, 255, 0}));
  EXPECT_EQ(out[4 * 10 + 4], (rgba_f{255, 255, 0, 255}));

  fx.set_parameter_value(15, 1, true);
  out = frame(fx, 10, 10);
  EXPECT_EQ(out[0], (rgba_f{204, 0, 51, 0})) << "80 % red over 20 % of the colour";
  EXPECT_EQ(out[4 * 10 + 4], (rgba_f{255, 255, 0, 255}));
  fx.set_parameter_value(16, 1, true);
  EXPECT_EQ(frame(fx, 10, 10)[0][3], 255) << "inverted, the keyed pixels are the opaque ones";

  fx.set_parameter_value(15, 0, false);
  fx.set_parameter_value(16, 0, false);
  // Thin 0.5 reaches offset 0 alone and removes nothing; thin 1.5 reaches -1 to 1 and takes one
  // texel off each side, leaving x 3..6 and y 4..5.
  for (const auto& [thin, border] : {std::pair{0.5, 0}, std::pair{1.5, 1}}) {
    fx.set_parameter_value(12, thin, true);
    out = frame(fx, 10, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool opaque = x >= 2 + border && x < 8 - border && y >= 3 + border && y < 7 - border;
        EXPECT_EQ(out[static_cast<std::size_t>(y * 10 + x)][3], opaque ? 255 : 0)
            << "edge thin " << thin << " at " << x << ", " << y;
      }
  }
}

TEST_F(keyer_test, edge_soft_blurs_the_keyed_alpha_as_the_reference_says) {
  // Blue keyed out in RGB around a yellow block and a lone yellow texel.
  image in(14, 10, {0, 0, 1, 1});
  for (int y = 3; y < 7; ++y)
    for (int x = 2; x < 9; ++x) in.at(x, y) = {1, 1, 0, 1};
  in.at(11, 5) = {1, 1, 0, 1};
  image keyed = in;
  for (rgba_f& t : keyed.texels) t[3] = t[2] > 0.5f ? 0.0f : 1.0f;
  for (const auto& [id, v] : {std::pair{2, 0.0}, std::pair{3, 0.0}, std::pair{4, 1.0}, std::pair{14, 0.0}})
    fx.set_parameter_value(id, v, true);
  give(fx, in, 0);
  // Thin 0 and soft 0: the key pass alone, nothing copied.
  test::expect_pixels_near(frame(fx, in.width, in.height), keyed);
  // This check has to come before the loop, as the same effect draws the edge cases and gets its
  // work_texture there.
  EXPECT_FALSE(fx.work_texture.is_valid());
  for (const auto& [thin, soft] : edge_cases) {
    SCOPED_TRACE("thin " + std::to_string(thin) + ", soft " + std::to_string(soft));
    fx.set_parameter_value(12, thin, false);
    fx.set_parameter_value(11, soft, true);
    test::expect_pixels_near(frame(fx, in.width, in.height), edge_reference(keyed, thin, soft));
    EXPECT_TRUE(fx.work_texture.is_valid()) << "the edge passes copy the target";
  }
}

TEST_F(keyer_test, in_hsv_mode_a_pick_keys_its_own_colour) {
  image in = patches();
  give(fx, in, 0);
  shader_target target(20, 20, false);
  EXPECT_TRUE(drag(2, 2, 7, 5));
  // Uniform patch: widths 0, which keys nothing.
  for (const rgba_f& p : frame(fx, 20, 20)) EXPECT_EQ(p[3], 255);
  // Widened a little, the patch is keyed.
  for (int id : {5, 6, 7}) fx.set_parameter_value(id, 0.02, true);
  const std::vector<rgba_f> out = frame(fx, 20, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool keyed = x >= 2 && x < 8 && y >= 2 && y < 6;
      EXPECT_EQ(out[static_cast<std::size_t>(y * 20 + x)][3], keyed ? 0 : 255) << x << ", " << y;
    }
}

class keyers_in_stack_test : public test::filter_test {
 protected:
  void SetUp() override {
    filter_test::SetUp();
    if (HasFatalFailure()) return;
    // The factory is a singleton, so it is built anew before the effects are registered and
    // dropped in TearDown, which leaves no registration to later tests.
    singleton<light_fx_factory>::destroy_instance();
    singleton<light_fx_factory>::get_instance()->register_all("", {}, "");
  }
  void TearDown() override {
    singleton<light_fx_factory>::destroy_instance();
    filter_test::TearDown();
  }
};

TEST_F(keyers_in_stack_test, both_keyers_cut_green_out_of_the_stacks_output) {
  image in(8, 8, {0, 1, 0, 1});
  in.at(3, 3) = {1, 0, 0, 1};
  for (const char* name : {"Color Keying", "Keyer"}) {
    SCOPED_TRACE(name);
    stack_fx stack;
    stack_fx::entry* e = stack.add_fx(name);
    ASSERT_NE(e, nullptr);
    if (std::string(name) == "Keyer") {
      ASSERT_NE(dynamic_cast<keyer_fx*>(e->fx.get()), nullptr);
      e->fx->set_parameter_value(14, 0, true);  // RGB, key (0, 1, 0)
    } else {
      ASSERT_NE(dynamic_cast<chroma_keying_fx*>(e->fx.get()), nullptr);
    }
    give(stack, in, 0);
    // Whatever blending the host left on.
    glEnable(GL_BLEND);
    // GL_MIN ignores the blend factors and keeps the smaller value. If it reached the keying
    // passes, the red texel's alpha of 255 could not rise above what the target already held, so
    // the stack must not draw with it.
    glBlendEquation(GL_MIN);
    stack.process(8, 8);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    const std::vector<rgba_f> out = test::stack_output_pixels(stack);
    ASSERT_EQ(out.size(), 64u);
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i][3], i == 3 * 8 + 3 ? 255 : 0) << i;
    stack.release_gl_resources();
  }
}

}  // namespace
}  // namespace oxel::media::fx
