#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/transform_fx.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/show/layer.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/show_player.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::show {
namespace {

using gl::test::read_pixel;
using gl::test::rgba;
using unit_colour = std::array<double, 4>;

constexpr int canvas = 64;

// A layer drawing one clip over a 64 x 64 target cleared to a background.
class layer_compositing : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    target = std::make_unique<gl::test::offscreen_target>(canvas, canvas);
    ASSERT_TRUE(target->complete());
    singleton<media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
    row = std::make_unique<layer>(nullptr);
    clip.values.position_x = 0.5;
    clip.values.position_y = 0.5;
  }
  void TearDown() override {
    row.reset();
    picture.reset();
    target.reset();
    media::fx::unload_layer_programs();
    texture_test::TearDown();
  }
  // A 16 x 16 picture of one colour.
  void make_picture(const unit_colour& c) {
    std::vector<std::uint8_t> bytes(16 * 16 * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = byte_of(c[i % 4]);
    picture.create(16, 16, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  }
  void clear_to(const unit_colour& c) {
    glClearColor(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                 static_cast<float>(c[3]));
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void draw(double brightness, int width = canvas, int height = canvas, bool wrap = false) {
    row->draw_clip(clip, width, height, wrap, picture, nullptr, brightness, true);
  }
  static std::uint8_t byte_of(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }
  static void expect_pixel(const rgba& got, const unit_colour& want, const std::string& what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], std::clamp(want[k], 0.0, 1.0) * 255.0, 1.0) << what << " channel " << k;
  }

  std::unique_ptr<gl::test::offscreen_target> target;
  std::unique_ptr<layer> row;
  layer_container clip;
  gl::texture_rectangle picture;
};

// The fixed-function modes against a model of their blend equations: S is
// the drawn colour (the picture times the vertex colour), a the clip's alpha.
TEST_F(layer_compositing, fixed_function_modes_match_their_blend_equations) {
  const unit_colour texel{0.2, 0.6, 0.8, 1.0};
  const unit_colour back{0.4, 0.4, 0.4, 1.0};
  make_picture(texel);
  const double a = 0.5;
  const double b = 0.8;
  const double k = a * b;
  clip.values.alpha = a;
  struct mode_case {
    int mode;
    // The vertex colour the mode draws with.
    unit_colour colour;
    // The blend of source s (with alpha sa) and destination d, one channel.
    double (*blend)(double s, double sa, double d);
  };
  const mode_case cases[] = {
      {1, {b, b, b, a}, [](double s, double sa, double d) { return s * sa + d * (1 - sa); }},
      {2, {b, b, b, a}, [](double s, double sa, double d) { return s * sa + d; }},
      {3, {b, b, b, a}, [](double s, double sa, double d) { return d - s * sa; }},
      {4, {b, b, b, a}, [](double s, double sa, double d) { return s * sa - d; }},
      {5, {k, k, k, 1}, [](double s, double, double d) { return std::max(s, d); }},
      {6, {k, k, k, 1}, [](double s, double, double d) { return std::min(s, d); }},
      {7, {k, k, k, a}, [](double s, double sa, double d) { return s + d * (1 - sa); }},
      {8, {b, b, b, a}, [](double s, double, double d) { return s * d; }},
      {9, {k, k, k, a}, [](double s, double, double d) { return s + d * (1 - s); }},
      {14, {b, b, b, a}, [](double s, double sa, double d) { return s * d + d * (1 - sa); }},
  };
  for (const mode_case& c : cases) {
    clear_to(back);
    clip.values.blend_mode = c.mode;
    draw(b);
    unit_colour want{};
    const double sa = c.colour[3] * texel[3];
    for (int ch = 0; ch < 3; ++ch) {
      const double s = std::clamp(texel[ch] * texel[3] * c.colour[ch], 0.0, 1.0);
      want[ch] = c.blend(s, sa, back[ch]);
    }
    want[3] = std::max(sa, back[3]);  // alpha keeps the larger value
    expect_pixel(read_pixel(32, 32), want, "mode " + std::to_string(c.mode));
  }
}

TEST_F(layer_compositing, fade_clip_alpha_and_layer_alpha_multiply) {
  const unit_colour texel{0.8, 0.4, 1.0, 1.0};
  make_picture(texel);
  clip.fade_level = 0.5;
  clip.values.alpha = 0.5;
  row->alpha = 1.0;
  clip.values.blend_mode = 1;
  clear_to({0, 0, 0, 0});
  draw(1.0);
  expect_pixel(read_pixel(32, 32), {0.8 * 0.25, 0.4 * 0.25, 0.25, 0.25}, "mix");
  // "Mix Alpha" premultiplies its colour by 0.25 x brightness.
  clip.values.blend_mode = 7;
  clear_to({0, 0, 0, 0});
  draw(0.6);
  expect_pixel(read_pixel(32, 32), {0.8 * 0.25 * 0.6, 0.4 * 0.25 * 0.6, 0.25 * 0.6, 0.25}, "mix alpha");
}

// A shader mode blends in the program with the pixels below: read in place
// where the GL reads a target's pixels in a program and one neutral placement
// covers the whole 8-bit target, else from a copy of the destination.
TEST_F(layer_compositing, shader_modes_blend_with_the_destination_in_place_or_copied) {
  media::fx::transform_fx* fx = get_layer_transform_fx();
  ASSERT_NE(fx, nullptr);
  const bool in_place = media::fx::can_blend_over_target();
  make_picture({0.5, 0.5, 0.5, 1.0});
  // "Multiply + Mix Alpha 2" blends in GL: no destination copy.
  clip.values.blend_mode = 14;
  clear_to({0.4, 0.4, 0.4, 1.0});
  draw(1.0);
  EXPECT_FALSE(row->destination_copy.is_valid());
  expect_pixel(read_pixel(32, 32), {0.2, 0.2, 0.2, 1.0}, "multiply + mix alpha 2");

  // "Multiply + Mix Alpha" multiplies in the program.
  clip.values.blend_mode = 13;
  clear_to({0.4, 0.8, 0.2, 1.0});
  draw(1.0);
  EXPECT_EQ(row->destination_copy.is_valid(), !in_place);
  EXPECT_EQ(fx->last_apply_blended_over_target(), in_place);
  expect_pixel(read_pixel(32, 32), {0.2, 0.4, 0.1, 1.0}, "multiply + mix alpha");
  // Wrapped, the second placement must not read the first: against the copy.
  clear_to({0.4, 0.8, 0.2, 1.0});
  draw(1.0, canvas, canvas, true);
  EXPECT_FALSE(fx->last_apply_blended_over_target());
  ASSERT_TRUE(row->destination_copy.is_valid());
  EXPECT_EQ(row->destination_copy.get_width(), canvas);
  EXPECT_EQ(row->destination_copy.get_height(), canvas);
  expect_pixel(read_pixel(32, 32), {0.2, 0.4, 0.1, 1.0}, "multiply + mix alpha, wrapped");
  // Difference of 0.5 against the background, with a correction (the
  // transform program) and without: both in place where the GL can.
  clip.values.blend_mode = 20;
  for (const double gain : {1.0, 0.5}) {
    clip.values.color_r = gain;
    clear_to({0.9, 0.1, 0.5, 1.0});
    draw(1.0);
    EXPECT_EQ(fx->last_apply_blended_over_target(), in_place);
    EXPECT_EQ(fx->last_apply_was_neutral_blend(), gain == 1.0);
    expect_pixel(read_pixel(32, 32), {std::abs(0.9 - 0.5 * gain), 0.4, 0.0, 1.0}, "difference, red gain " + std::to_string(gain));
  }
  clip.values.color_r = 1.0;

  // An output of 1 x 1 copies the whole viewport.
  row->destination_copy.reset();
  glViewport(0, 0, 48, 40);
  clip.values.blend_mode = 13;
  draw(1.0, 1, 1);
  EXPECT_EQ(row->destination_copy.get_width(), 48);
  EXPECT_EQ(row->destination_copy.get_height(), 40);
  glViewport(0, 0, canvas, canvas);
}

// The layer's picture goes through the transform effect: a neutral layer
// takes its straight program, a shader mode or a matte its transform program.
TEST_F(layer_compositing, a_grey_layer_at_half_opacity_reads_by_mode_through_the_transform_effect) {
  media::fx::transform_fx* fx = get_layer_transform_fx();
  ASSERT_NE(fx, nullptr);
  make_picture({192 / 255.0, 192 / 255.0, 192 / 255.0, 1.0});
  clip.values.alpha = 0.5;
  struct mode_case {
    int mode;
    int byte;
    bool straight;
  };
  for (const mode_case c : {mode_case{1, 128, true}, mode_case{2, 160, true}, mode_case{10, 80, false}}) {
    clear_to({64 / 255.0, 64 / 255.0, 64 / 255.0, 1.0});
    clip.values.blend_mode = c.mode;
    draw(1.0);
    const rgba got = read_pixel(32, 32);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.byte, 1) << "mode " << c.mode;
    EXPECT_EQ(fx->last_apply_was_straight(), c.straight) << "mode " << c.mode;
  }

  // A matte bound as the alpha source forces the transform program and gives the alpha.
  std::vector<std::uint8_t> matte_bytes(16 * 16 * 4, 128);
  gl::texture_rectangle matte;
  matte.create(16, 16, matte_bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  clip.values.alpha = 1.0;
  clip.values.blend_mode = 1;
  clear_to({64 / 255.0, 64 / 255.0, 64 / 255.0, 1.0});
  row->draw_clip(clip, canvas, canvas, false, picture, &matte, 1.0, true);
  EXPECT_FALSE(fx->last_apply_was_straight());
  expect_pixel(read_pixel(32, 32), {128 / 255.0, 128 / 255.0, 128 / 255.0, 1.0}, "the matte's half alpha mixes the layer");

  // A plain crop of the clip's right half leaves the background there.
  clip.values.resize = false;
  clip.values.right = 0.5;
  clear_to({64 / 255.0, 64 / 255.0, 64 / 255.0, 1.0});
  draw(1.0);
  EXPECT_FALSE(fx->last_apply_was_straight());
  EXPECT_NEAR(read_pixel(16, 32)[0], 192, 1);
  EXPECT_NEAR(read_pixel(48, 32)[0], 64, 1);
}

TEST_F(layer_compositing, wrap_draws_a_second_copy_one_canvas_to_the_right) {
  make_picture({1.0, 0.0, 0.0, 1.0});
  // On a 32-pixel-wide canvas the clip covers x 0 to 16.
  clip.values.size_x = 0.5;
  clip.values.position_x = 0.25;
  for (const bool wrap : {false, true}) {
    clear_to({0, 0, 0, 1});
    draw(1.0, 32, canvas, wrap);
    expect_pixel(read_pixel(8, 32), {1, 0, 0, 1}, "first copy");
    expect_pixel(read_pixel(24, 32), {0, 0, 0, 1}, "between");
    expect_pixel(read_pixel(40, 32), wrap ? unit_colour{1, 0, 0, 1} : unit_colour{0, 0, 0, 1},
                 wrap ? "wrapped copy" : "no wrap");
  }
}

// A player whose frames hold part of the file's picture.
class part_player : public null_player {
 public:
  explicit part_player(const video::frame_region& region) : null_player(0), region_(region) {}
  bool is_open() const override { return true; }
  video::frame_region get_frame_region() const override { return region_; }

 private:
  video::frame_region region_;
};

// A picture holding part of the whole one is drawn where that part lies in
// the whole picture, transparent around it: a 4 x 1 picture of red, green,
// blue and white texels (sampled nearest) over a black 32-pixel-wide canvas.
TEST_F(layer_compositing, a_picture_holding_part_of_the_whole_is_drawn_where_the_part_lies) {
  const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  picture.create(4, 1, texels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  picture.set_filters({GL_NEAREST, GL_NEAREST});
  const unit_colour red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1}, black{0, 0, 0, 1};
  struct probe {
    int x, y;
    unit_colour want;
  };
  struct part_case {
    const char* what;
    video::frame_region region;
    bool from_player;
    bool wrap;
    std::vector<probe> probes;
  };
  const part_case cases[] = {
      {"no part: the whole canvas", {}, false, false, {{2, 32, red}, {10, 32, green}, {18, 32, blue}, {26, 32, white}}},
      {"the layer's part: the right half of 8 x 1",
       {8, 1, 4, 1, 4, 0},
       false,
       false,
       {{6, 32, black}, {14, 32, black}, {18, 32, red}, {22, 32, green}, {26, 32, blue}, {30, 32, white}}},
      {"the player's part: the left half of 8 x 1",
       {8, 1, 4, 1, 0, 0},
       true,
       false,
       {{2, 32, red}, {14, 32, white}, {18, 32, black}, {30, 32, black}}},
      {"the upper half of 4 x 2",
       {4, 2, 4, 1, 0, 1},
       false,
       false,
       {{2, 16, black}, {26, 16, black}, {2, 48, red}, {26, 48, white}}},
      // The part runs past the whole's right edge: its rest starts the copy one canvas right.
      {"a part past the right edge, wrapped",
       {8, 1, 4, 1, 6, 0},
       false,
       true,
       {{10, 32, black}, {26, 32, red}, {30, 32, green}, {34, 32, blue}, {38, 32, white}, {44, 32, black}}},
  };
  for (const part_case& c : cases) {
    row->sub_picture = c.from_player ? video::frame_region{} : c.region;
    row->player = std::make_unique<part_player>(c.region);
    clip.state.mm = c.from_player ? clip_kind_media : clip_kind_fx_stack;
    clear_to(black);
    draw(1.0, 32, canvas, c.wrap);
    for (const probe& p : c.probes)
      expect_pixel(read_pixel(p.x, p.y), p.want, std::string(c.what) + " at " + std::to_string(p.x) + ", " +
                                                     std::to_string(p.y));
  }
  // The picture keeps its own wrap modes and the texture matrix is the identity again.
  glBindTexture(picture.get_target(), picture.get_id());
  GLint wrap_s = 0;
  glGetTexParameteriv(picture.get_target(), GL_TEXTURE_WRAP_S, &wrap_s);
  EXPECT_EQ(wrap_s, GL_CLAMP_TO_EDGE);
  std::array<GLfloat, 16> matrix{};
  glGetFloatv(GL_TEXTURE_MATRIX, matrix.data());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(matrix[static_cast<std::size_t>(i)], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(layer_compositing, the_blend_state_is_restored_afterwards) {
  make_picture({0.5, 0.5, 0.5, 1.0});
  for (const int mode : {3, 5, 8, 13, 30}) {
    for (const bool enabled : {false, true}) {
      if (enabled)
        glEnable(GL_BLEND);
      else
        glDisable(GL_BLEND);
      clip.values.blend_mode = mode;
      draw(1.0);
      GLint equation = 0;
      GLint source = 0;
      GLint destination = 0;
      glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation);
      glGetIntegerv(GL_BLEND_SRC_RGB, &source);
      glGetIntegerv(GL_BLEND_DST_RGB, &destination);
      const std::string what = "mode " + std::to_string(mode);
      EXPECT_EQ(equation, GL_FUNC_ADD) << what;
      EXPECT_EQ(source, GL_SRC_ALPHA) << what;
      EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA) << what;
      EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, enabled) << what;
    }
  }
  // Without a picture nothing is drawn.
  gl::texture_rectangle none;
  clear_to({0, 0, 0, 1});
  clip.values.blend_mode = 1;
  row->draw_clip(clip, canvas, canvas, false, none, nullptr, 1.0, true);
  expect_pixel(read_pixel(32, 32), {0, 0, 0, 1}, "no picture");
}

// The effect that draws the Virtual Projector clips, shared by the process,
// is made once the factory knows it, also when a clip asked for it first,
// before the effects were registered (runs in a process of its own).
class virtual_projector_layer : public gl::test::texture_test {};

TEST_F(virtual_projector_layer, its_effect_asked_for_before_registration_is_made_once_registered) {
  singleton<media::fx::light_fx_factory>::destroy_instance();
  layer row(nullptr);
  row.player = std::make_unique<null_player>(0);
  const auto clip = row.create_container(-1, timing::time(0.0), clip_kind_virtual_projector);
  row.current_container_id = clip->id;
  gl::texture_rectangle input;
  const std::vector<std::uint8_t> bytes(16 * 16 * 4, 200);
  input.create(16, 16, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  row.render(32, 32, 1.0, &input, nullptr, -1, math::quad());
  EXPECT_FALSE(row.output_valid) << "no effect is known yet";
  singleton<media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
  row.render(32, 32, 1.0, &input, nullptr, -1, math::quad());
  EXPECT_TRUE(row.output_valid);
  row.release_outputs();
  singleton<media::fx::light_fx_factory>::destroy_instance();
}

}  // namespace
}  // namespace oxel::show
