/*
 * Draws small pictures with the transform effect and checks both the pixels and which program the
 * draw took: the plain one, the neutral blend or a transform program made of stages. Most pictures
 * are ramps whose colour tells the texel's position, so a shift or a changed filter can be read
 * from the result. The usual path sets fields of the effect, gives the layer as input 0, with a
 * background at input 1 or an alpha source at input 2, calls apply and reads the target back.
 * Other tests cover the curve table, the downscale factors and the link between numbered
 * parameters and fields.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oxel/media/fx/transform_fx.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;

// A picture whose red grows along x and green along y, opaque.
std::vector<rgba_f> ramp_texels(int width, int height) {
  // Rows follow one another, so pixel (x, y) is entry y * width + x. The half texel makes the
  // colour that of the texel's centre: 8 wide, red runs 1/16, 3/16 and so on to 15/16.
  std::vector<rgba_f> texels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      texels.push_back({(static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                        (static_cast<float>(y) + 0.5f) / static_cast<float>(height), 0.25f, 1.0f});
  return texels;
}

// A current context and a fresh texture manager, so that no texture of an
// earlier test's context is deleted or recycled in this one.
class transform_fx_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal failure in the base leaves this function running, and the shaders cannot be loaded
    // without a context.
    if (HasFatalFailure()) return;
    transform_fx::load_shaders();
    ASSERT_TRUE(straight_program.is_loaded());
    // Mode 1 is the starting point for the straight program. Tests that want a blend set another
    // mode themselves.
    fx.blend_mode = 1;
  }
  void TearDown() override {
    // The effect goes first, then the programs, then the context, since the first two need a
    // current context to free what they hold. After the reset, fx refers to nothing and must not
    // be used.
    holder.reset();
    unload_layer_programs();
    texture_test::TearDown();
  }

  // Draws `picture` over a size x size target filling it, and reads it back.
  std::vector<rgba_f> draw_over(int size, const rect_texture& picture, int texture_size) {
    shader_target target(size, size, false);
    EXPECT_TRUE(target.complete());
    fx.set_input(0, test::external_texture(picture.name(), texture_size, texture_size));
    // The current colour is GL state that an earlier draw may have left different.
    glColor4f(1, 1, 1, 1);
    // The picture's centre is at half the target in both directions and the last two values are
    // its scale, so 1 and 1 fill the target.
    fx.apply(size, size, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    return target.read();
  }

  // An optional, so that TearDown can destroy the effect before the context goes. As a plain
  // member it would live until the fixture itself is destroyed.
  std::optional<transform_fx> holder{std::in_place};
  // Bound to the object inside the holder, so it has to be declared after it.
  transform_fx& fx = *holder;
};

TEST_F(transform_fx_test, the_straight_program_is_kept_until_a_setting_leaves_its_default) {
  const int size = 8;
  const rect_texture picture(size, size, ramp_texels(size, size));
  struct row {
    const char* what;
    void (*change)(transform_fx&);
    bool straight;
    bool neutral_blend;
  };
  // The rows stand on both sides of the limits: a hue of 0.0005 still counts as the default and
  // 0.002 does not. Modes -1 and 9 draw straight, while 10 needs a blend. A blend is neutral only
  // until another setting, such as curves, joins it.
  const row rows[] = {
      {"a new effect in mode 1", [](transform_fx&) {}, true, false},
      {"hue 0.0005", [](transform_fx& f) { f.hue = 0.0005; }, true, false},
      {"hue 0.002", [](transform_fx& f) { f.hue = 0.002; }, false, false},
      {"crop_resize alone", [](transform_fx& f) { f.crop_resize = 1.0; }, true, false},
      {"perspective alone", [](transform_fx& f) { f.perspective = 40.0; }, false, false},
      {"blend mode -1", [](transform_fx& f) { f.blend_mode = -1; }, true, false},
      {"blend mode 9", [](transform_fx& f) { f.blend_mode = 9; }, true, false},
      {"blend mode 10", [](transform_fx& f) { f.blend_mode = 10; }, false, true},
      {"blend mode 25 with crop_resize", [](transform_fx& f) { f.blend_mode = 25; f.crop_resize = 1.0; }, false, true},
      {"blend mode 10 with hue 0.002", [](transform_fx& f) { f.blend_mode = 10; f.hue = 0.002; }, false, false},
      {"blend mode 12 with curves", [](transform_fx& f) { f.blend_mode = 12; f.curves_enabled = true; }, false, false},
      {"blend mode 21 with show alpha", [](transform_fx& f) { f.blend_mode = 21; f.show_alpha = true; }, false, false},
      {"curves", [](transform_fx& f) { f.curves_enabled = true; }, false, false},
      {"alpha contrast 1.01", [](transform_fx& f) { f.alpha_contrast = 1.01; }, false, false},
      {"show alpha", [](transform_fx& f) { f.show_alpha = true; }, false, false},
      {"inverted red", [](transform_fx& f) { f.invert_r = true; }, false, false},
  };
  const std::vector<rgba_f> plain = draw_over(size, picture, size);
  for (const row& r : rows) {
    // A new effect for each row, so that changes do not add up from one to the next.
    transform_fx fresh;
    fresh.blend_mode = 1;
    // Called after the mode is set, so a row can replace it.
    r.change(fresh);
    fresh.set_input(0, test::external_texture(picture.name(), size, size));
    shader_target target(size, size, false);
    fresh.apply(size, size, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(fresh.last_apply_was_straight(), r.straight) << r.what;
    EXPECT_EQ(fresh.last_apply_was_neutral_blend(), r.neutral_blend) << r.what;
    if (std::string(r.what) == "perspective alone") {
      // Perspective takes the longer program, yet with no rotation the picture must be the same to
      // the last bit.
      EXPECT_EQ(target.read(), plain) << "perspective changes no pixel by itself";
    }
  }
}

TEST_F(transform_fx_test, a_bound_alpha_source_takes_the_transform_program_and_gives_the_alpha) {
  const int size = 4;
  const rect_texture picture(size, size, std::vector<rgba_f>(size * size, {1, 1, 1, 1}));
  const rect_texture matte(size, size, std::vector<rgba_f>(size * size, {0, 0, 0, 0.25f}));
  // Input 2 is the alpha source. Its colour is black, so a wrong use of it would show at once.
  fx.set_input(2, test::external_texture(matte.name(), size, size));
  const std::vector<rgba_f> got = draw_over(size, picture, size);
  EXPECT_FALSE(fx.last_apply_was_straight());
  // The matte's 0.25 is 63.75 in bytes. The picture's own alpha of 1 would have given 255.
  EXPECT_NEAR(got[5][3], 64.0f, 1.0f) << "the alpha comes from the matte";
}

TEST_F(transform_fx_test, modes_13_and_14_draw_the_same_multiplied_picture) {
  const int size = 8;
  const rect_texture picture(size, size, ramp_texels(size, size));
  const rect_texture back(size, size, std::vector<rgba_f>(size * size, {0.5f, 1.0f, 0.25f, 1.0f}));
  std::vector<std::vector<rgba_f>> pictures;
  for (const int mode : {13, 14}) {
    fx.blend_mode = mode;
    // Input 1 is the background that the layer is multiplied with.
    fx.set_input(1, test::external_texture(back.name(), size, size));
    pictures.push_back(draw_over(size, picture, size));
    EXPECT_FALSE(fx.last_apply_was_straight());
  }
  // Compared exactly: the two modes may not differ even by rounding.
  EXPECT_EQ(pictures[0], pictures[1]);
  // Texel (0, 0): red 1/16, times the background's 0.5.
  EXPECT_NEAR(pictures[0][0][0], 255.0f * (0.5f / 8) * 0.5f, 1.0f);
}

TEST_F(transform_fx_test, apply_places_a_half_size_picture_in_the_centre) {
  const rect_texture picture(4, 4, std::vector<rgba_f>(16, {1, 1, 1, 1}));
  shader_target target(1920, 1080, false);
  ASSERT_TRUE(target.complete());
  fx.set_input(0, test::external_texture(picture.name(), 4, 4));
  // No other draw here has a target of unequal sides, so a mix-up of width and height would show
  // in this one.
  fx.apply(1920, 1080, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f);
  const std::vector<rgba_f> pixels = target.read();
  // The bounds start crossed, so the first covered pixel sets all four. If nothing is drawn they
  // stay crossed and the checks below fail.
  int left = 1920, right = -1, bottom = 1080, top = -1;
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x)
      if (pixels[static_cast<std::size_t>(y * 1920 + x)][3] > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
      }
  // Half of 1920 is 960, which leaves 480 pixels on either side: columns 480 to 1439. In height
  // 540 leaves 270, so rows 270 to 809.
  EXPECT_EQ(left, 480);
  EXPECT_EQ(right, 1439);
  EXPECT_EQ(bottom, 270);
  EXPECT_EQ(top, 809);
}

// A straight draw of whole texels onto whole pixels reads each texel as it
// is; one off by half a pixel still weighs two neighbours; neither leaves the
// picture's own filters changed. So for an overlay (mode 10) at neutral
// settings over a background ramp, read at the pixel centres, whose filters
// stay too.
TEST_F(transform_fx_test, a_straight_draw_keeps_linear_weighting_and_the_pictures_filters) {
  const int w = 16;
  const int h = 8;
  const rect_texture picture(w, h, ramp_texels(w, h));
  const rect_texture back(w, h, ramp_texels(w, h));
  const auto set_linear = [](const rect_texture& t) {
    glBindTexture(GL_TEXTURE_RECTANGLE, t.name());
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  };
  const auto filters = [](const rect_texture& t) {
    GLint min = 0;
    GLint mag = 0;
    glBindTexture(GL_TEXTURE_RECTANGLE, t.name());
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, &mag);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return std::pair{min, mag};
  };
  // Set to linear beforehand, so that a draw that switches a filter and does not put it back is
  // noticed at the end.
  set_linear(picture);
  set_linear(back);
  struct row {
    const char* what;
    float shift;  // pixels to the right
    // On whole pixels, pixel x shows the centre of texel x, at x + 0.5. Half a pixel to the right
    // it lies midway between texels x - 1 and x, whose mean is x + 0, hence the 0.
    float red_at_x;  // the red expected in pixel x, in texels of the ramp
  };
  for (const bool overlay : {false, true})
    for (const row& r : {row{"whole pixels", 0.0f, 0.5f}, row{"half a pixel off", 0.5f, 0.0f}}) {
      SCOPED_TRACE(std::string(r.what) + (overlay ? ", overlay" : ""));
      shader_target target(w, h, false);
      ASSERT_TRUE(target.complete());
      fx.blend_mode = overlay ? 10 : 1;
      fx.set_input(0, test::external_texture(picture.name(), w, h));
      if (overlay) fx.set_input(1, test::external_texture(back.name(), w, h));
      glColor4f(1, 1, 1, 1);
      // The position is a share of the target, so a shift in pixels is divided by the width: half
      // a pixel of 16 is 0.03125.
      fx.apply(w, h, 0.5f + r.shift / static_cast<float>(w), 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
      EXPECT_EQ(fx.last_apply_was_straight(), !overlay);
      EXPECT_EQ(fx.last_apply_was_neutral_blend(), overlay);
      const std::vector<rgba_f> pixels = target.read();
      // Overlay over a background below one half: twice background x layer.
      for (int x = 1; x < (overlay ? w / 2 : w); ++x) {
        const float layer = (static_cast<float>(x) + r.red_at_x) / w;
        const float below = (static_cast<float>(x) + 0.5f) / w;
        // For x = 4 on whole pixels, layer and background are both 4.5 / 16, so the overlay gives
        // 2 * 0.28125 * 0.28125, about 0.158 or 40 in bytes.
        EXPECT_NEAR(pixels[static_cast<std::size_t>(3 * w + x)][0], 255.0f * (overlay ? 2.0f * below * layer : layer),
                    1.0f)
            << "pixel " << x;
      }
      EXPECT_EQ(filters(picture), (std::pair<GLint, GLint>{GL_LINEAR, GL_LINEAR}));
      EXPECT_EQ(filters(back), (std::pair<GLint, GLint>{GL_LINEAR, GL_LINEAR}));
    }
}

// A corrected layer draws with the transform program of the stages its
// settings use, and its picture is the corrected one.
TEST_F(transform_fx_test, a_corrected_layer_draws_with_the_stages_its_settings_use) {
  namespace stage = transform_stage;
  const int size = 16;
  const rect_texture picture(size, size, ramp_texels(size, size));
  const rect_texture back(size, size, ramp_texels(size, size));
  struct row {
    const char* what;
    void (*set)(transform_fx&);
    bool with_back;
    // The exact set of bits expected. A stage too many fails as surely as one that is missing.
    unsigned stages;
  };
  // In these rows a layer without a background ends with the premultiply stage, and the one with a
  // background has the background stage in its place. Each row has either the plain or the resized
  // crop, never both.
  const row rows[] = {
      {"brightness", [](transform_fx& f) { f.brightness = 0.2; }, false,
       stage::brightness_contrast | stage::plain_crop | stage::premultiply},
      {"hue over a background", [](transform_fx& f) { f.blend_mode = 10; f.hue = 90; }, true,
       stage::hsl | stage::hue_turn | stage::plain_crop | stage::background},
      // Drawn texel for pixel: the window is tested only where it cuts, with
      // a soft edge or through the resizing crop.
      {"brightness in a smaller crop window", [](transform_fx& f) { f.brightness = 0.2; f.crop_left = 0.25; }, false,
       stage::brightness_contrast | stage::plain_crop | stage::window_test | stage::premultiply},
      {"curves and a soft edge", [](transform_fx& f) { f.curves_enabled = true; f.crop_soft_edge = 0.1; }, false,
       stage::curves | stage::soft_edge | stage::plain_crop | stage::window_test | stage::premultiply},
      {"gamma through the resizing crop", [](transform_fx& f) { f.gamma_g = 1.5; f.crop_resize = 1; }, false,
       stage::gamma | stage::resized_crop | stage::window_test | stage::premultiply},
      {"alpha gain", [](transform_fx& f) { f.alpha_contrast = 0.5; }, false,
       stage::alpha | stage::plain_crop | stage::premultiply},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    transform_fx layer;
    layer.blend_mode = 1;
    // Runs after the mode is set, so the row with a background can choose mode 10.
    r.set(layer);
    shader_target target(size, size, false);
    ASSERT_TRUE(target.complete());
    layer.set_input(0, test::external_texture(picture.name(), size, size));
    if (r.with_back) layer.set_input(1, test::external_texture(back.name(), size, size));
    glColor4f(1, 1, 1, 1);
    layer.apply(size, size, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FALSE(layer.last_apply_was_straight());
    EXPECT_FALSE(layer.last_apply_was_neutral_blend());
    // Read after apply, since the stages are those of the last draw.
    EXPECT_EQ(layer.last_apply_stages(), r.stages);
    if (r.stages == (stage::brightness_contrast | stage::plain_crop | stage::premultiply)) {
      const std::vector<rgba_f> pixels = target.read();
      for (int x = 0; x < size; ++x) {
        // Brightness is added and the sum stops at 1: pixel 0 gives 1/32 + 0.2, about 59 in bytes,
        // and pixel 15 would pass 1 and gives 255.
        const float red = std::min(1.0f, (static_cast<float>(x) + 0.5f) / size + 0.2f);
        EXPECT_NEAR(pixels[static_cast<std::size_t>(5 * size + x)][0], 255.0f * red, 1.0f) << "pixel " << x;
      }
    }
  }
}

TEST_F(transform_fx_test, down_filter_factors_follow_the_drawn_size_up_to_16) {
  // Nothing is drawn in this test, so the texture name is never read from. The size of 500 is what
  // counts.
  fx.set_input(0, test::external_texture(1, 500, 500));
  struct row {
    int target;
    float factor;
  };
  float fx_ = 0, fy_ = 0;
  fx.get_downscale_factors(1000, 1000, 1.0f, 1.0f, fx_, fy_);
  // With the filter off the factor is -1, which no real reduction can give.
  EXPECT_EQ(fx_, -1.0f) << "off: no filter";
  fx.downscaling_hq = true;
  // The factor is the picture's size over the drawn size, held between 1 and 16: 500 / 1000 stays
  // at 1, 500 / 50 is 10, and 500 / 10 = 50 is cut to 16.
  for (const row r : {row{1000, 1.0f}, row{50, 10.0f}, row{10, 16.0f}}) {
    fx.get_downscale_factors(r.target, r.target, 1.0f, 1.0f, fx_, fy_);
    EXPECT_FLOAT_EQ(fx_, r.factor) << r.target;
    EXPECT_FLOAT_EQ(fy_, r.factor) << r.target;
  }
  // The resize crop narrows the footprint by the window's size.
  fx.crop_resize = 1.0;
  fx.crop_left = 0.25;
  fx.crop_right = 0.75;
  fx.get_downscale_factors(50, 50, 1.0f, 1.0f, fx_, fy_);
  // The window covers half the width, so 250 texels fall on 50 pixels and give 5. The height is
  // not cropped and keeps its 10.
  EXPECT_FLOAT_EQ(fx_, 5.0f);
  EXPECT_FLOAT_EQ(fy_, 10.0f);
  // At a tenth the filter takes the transform program.
  fx.crop_resize = 0.0;
  fx.crop_left = 0.0;
  fx.crop_right = 1.0;
  EXPECT_FALSE(fx.uses_straight_program(50, 50, 1.0f, 1.0f));
  EXPECT_TRUE(fx.uses_straight_program(1000, 1000, 1.0f, 1.0f));
}

TEST_F(transform_fx_test, plain_crop_and_resize_crop_move_the_content_opposite_ways_under_a_pan) {
  const int size = 16;
  const rect_texture picture(size, size, ramp_texels(size, size));
  const std::vector<rgba_f> still = draw_over(size, picture, size);
  // The red of a pixel in the middle row says which texel column it shows.
  const auto column_at = [](const std::vector<rgba_f>& p, int x) {
    // The ramp turned round: texel c has red (c + 0.5) / size, so red times size less 0.5 gives c
    // back. Filtering between texels gives fractions.
    return p[static_cast<std::size_t>(8 * size + x)][0] / 255.0f * size - 0.5f;
  };
  fx.crop_pan_x = 0.25;
  const std::vector<rgba_f> plain = draw_over(size, picture, size);
  // The pan stays set, so the crop mode is the sole difference between the two draws.
  fx.crop_resize = 1.0;
  const std::vector<rgba_f> resized = draw_over(size, picture, size);
  // A pan of 0.25 is 4 of the 16 texels. Pixel 4 then shows column 8, and pixel 8 in the resized
  // draw shows column 4, both well inside the picture.
  const float shift_plain = column_at(plain, 4) - column_at(still, 4);
  const float shift_resized = column_at(resized, 8) - column_at(still, 8);
  EXPECT_NEAR(shift_plain, 4.0f, 0.6f) << "the plain pan shows texels further right";
  EXPECT_NEAR(shift_resized, -4.0f, 0.6f) << "the resize pan shows texels further left";
}

TEST_F(transform_fx_test, a_curves_map_is_applied_and_a_wrong_sized_one_becomes_the_identity) {
  const int size = 8;
  const rect_texture picture(size, size, ramp_texels(size, size));
  const std::vector<rgba_f> still = draw_over(size, picture, size);
  fx.curves_enabled = true;
  fx.curves_map.width = 256;
  fx.curves_map.height = 1;
  // 256 entries of four bytes: red, green, blue and the master curve.
  fx.curves_map.bytes.resize(1024);
  // Colour curves invert; the master curve keeps.
  for (int n = 0; n < 256; ++n) {
    const auto v = static_cast<std::uint8_t>(255 - n);
    const auto k = static_cast<std::uint8_t>(n);
    std::copy_n(std::vector<std::uint8_t>{v, v, v, k}.begin(), 4, fx.curves_map.bytes.begin() + 4 * n);
  }
  const std::vector<rgba_f> inverted = draw_over(size, picture, size);
  for (std::size_t i = 0; i < still.size(); i += 7)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(inverted[i][c], 255.0f - still[i][c], 1.0f) << i << " " << c;

  // Width and bytes agree with each other here, so it is the size alone that is wrong. The draw
  // puts the identity into the effect's own map, and the checks below read it there.
  fx.curves_map.width = 128;
  fx.curves_map.bytes.resize(512);
  const std::vector<rgba_f> identity = draw_over(size, picture, size);
  EXPECT_EQ(fx.curves_map.width, 256);
  EXPECT_EQ(fx.curves_map.height, 1);
  ASSERT_EQ(fx.curves_map.bytes.size(), 1024u);
  // The green byte of entry 200. In the identity an entry's bytes equal its index.
  EXPECT_EQ(fx.curves_map.bytes[4 * 200 + 1], 200);
  for (std::size_t i = 0; i < still.size(); ++i)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(identity[i][c], still[i][c], 1.0f) << i;
}

// Owners write the same table before every draw: it goes to the GL once, and
// again (and into the picture) as soon as one byte of it changes.
TEST_F(transform_fx_test, the_curve_table_is_sent_again_only_when_it_changes) {
  const int size = 8;
  const rect_texture picture(size, size, ramp_texels(size, size));
  fx.curves_enabled = true;
  fx.curves_map.width = 256;
  fx.curves_map.height = 1;
  fx.curves_map.bytes.resize(1024);
  // Entry n holds n four times, which is the identity for the colours and the master curve alike.
  for (int n = 0; n < 256; ++n) std::fill_n(fx.curves_map.bytes.begin() + 4 * n, 4, static_cast<std::uint8_t>(n));
  const std::vector<rgba_f> first = draw_over(size, picture, size);
  const std::vector<rgba_f> again = draw_over(size, picture, size);
  // One upload for two draws. The count belongs to this effect and starts at 0.
  EXPECT_EQ(fx.curve_table_uploads(), 1u);
  EXPECT_EQ(again, first);

  // The red curve maps everything to 0 now; the others stay the identity.
  for (int n = 0; n < 256; ++n) fx.curves_map.bytes[4 * static_cast<std::size_t>(n)] = 0;
  const std::vector<rgba_f> no_red = draw_over(size, picture, size);
  EXPECT_EQ(fx.curve_table_uploads(), 2u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_NEAR(no_red[i][0], 0.0f, 1.0f) << i;
    EXPECT_NEAR(no_red[i][1], first[i][1], 1.0f) << i;
  }
  // Makes sure that the zeros above come from the curve and not from a picture without red.
  EXPECT_GT(first[first.size() - 1][0], 100.0f) << "the ramp's red is high at the far corner";
}

TEST_F(transform_fx_test, as_a_clip_effect_it_renders_its_input_over_the_whole_target_with_its_parameters) {
  const int size = 8;
  const rect_texture picture(size, size, std::vector<rgba_f>(size * size, {0.5f, 0.25f, 1.0f, 1.0f}));
  shader_target target(size, size, false);
  ASSERT_TRUE(target.complete());
  fx.set_input(0, test::external_texture(picture.name(), size, size));
  // This goes through the numbered parameters, not the fields, since process has to apply them
  // itself. Red is 0.5 * 2 = 1, green stays 0.25 and so 64 in bytes, and blue 1 is inverted to 0.
  fx.set_parameter_value(8, 2.0, true);   // color_r
  fx.set_parameter_value(38, 1.0, true);  // invert b
  // A projection of its own: the caller's is kept.
  glMatrixMode(GL_PROJECTION);
  // The identity is easy to recognise afterwards: its first element is 1, while a projection that
  // maps 8 pixels to the target would have another scale there.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  fx.process(size, size);
  const std::vector<rgba_f> pixels = target.read();
  // The first and last pixels are opposite corners, so a picture that does not fill the target
  // fails.
  for (const std::size_t i : {std::size_t{0}, std::size_t{size * size - 1}}) {
    EXPECT_NEAR(pixels[i][0], 255.0f, 1.0f);
    EXPECT_NEAR(pixels[i][1], 64.0f, 1.0f);
    EXPECT_NEAR(pixels[i][2], 0.0f, 1.0f);
  }
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  EXPECT_EQ(projection[0], 1.0) << "the projection is restored";
  fx.release_gl_resources();
}

TEST(transform_fx_parameters, parameters_feed_the_settings_and_are_stored_back) {
  transform_fx fx;
  ASSERT_EQ(std::as_const(fx).get_parameters().size(), 36u);
  // Position and number are different things: "invert r" is at position 21 of the list but has the
  // number 36, as used below.
  EXPECT_EQ(std::as_const(fx).get_parameters()[21].name, "invert r");
  EXPECT_EQ(fx.get_parameter(22).name, "crop_resize");
  EXPECT_EQ(fx.get_parameter(18).max_value, 100.0);
  fx.set_parameter_value(36, 0.7, false);
  fx.set_parameter_value(22, 0.7, false);
  fx.set_parameter_value(17, 2.5, true);
  // A switch is stored as a number, and 0.7 already counts as on.
  EXPECT_TRUE(fx.invert_r);
  EXPECT_EQ(fx.crop_resize, 0.7) << "the resize mode keeps the number";
  EXPECT_EQ(fx.rotate_z, 2.5);
  fx.invert_g = true;
  fx.gamma_b = 1.5;
  // Copies the fields back into the parameters, which the two direct assignments above did not
  // reach.
  fx.store_parameters();
  EXPECT_EQ(fx.get_parameter(37).value, 1.0);
  EXPECT_EQ(fx.get_parameter(25).value, 1.5);
  // The 0.7 set at the start comes back as 1, because the field in between holds just on or off.
  EXPECT_EQ(fx.get_parameter(36).value, 1.0);
}


}  // namespace
}  // namespace oxel::media::fx
