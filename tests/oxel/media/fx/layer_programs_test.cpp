/*
 * Draws small layers through the GL layer programs and compares the pixels read back with a CPU
 * reference, with expected bytes worked out by hand, or with another program that has to give the
 * same result. A test fills texel vectors, uploads them as rectangle textures and hands the same
 * vectors to the reference through samplers, so both sides have to see equal data. The settings
 * travel as one layer_settings value that feeds both the uniforms and the reference. The fixture
 * loads the programs before each test and unloads them after it.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "oxel/media/fx/transform_fx.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/media/fx/layer_program_reference.h"

namespace oxel::media::fx {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;
using test::layer_settings;
using test::vec4;

// Layers, backgrounds and targets share this edge length, so a texel lands on exactly one pixel
// and a pixel's index y * size + x is also its texel's index. Being constexpr also lets it stand
// in the braced float settings below, where a run-time int would be a narrowing error.
constexpr int size = 16;

// Parameters go by position, so the numbers here have to follow the parameter order of the
// programs, and one numbering serves the straight, whole, staged and neutral programs alike. Slots
// 0, 1, 6 and 20 take textures and the others take floats. Callers bind the program first.
void set_uniforms(gl::cg::fragment_program& p, const layer_settings& s, GLuint texture, GLuint alpha_texture,
                  GLuint back, GLuint curves) {
  p.set_texture_parameter(0, texture);
  p.set_texture_parameter(1, alpha_texture);
  p.set_parameter_4f(2, s.texture_size[0], s.texture_size[1], s.texture_size[2], s.texture_size[3]);
  p.set_parameter_2f(3, s.alpha_texture_size[0], s.alpha_texture_size[1]);
  p.set_parameter_4f(4, s.crop_params[0], s.crop_params[1], s.crop_params[2], s.crop_params[3]);
  p.set_parameter_4f(5, s.crop_params_2[0], s.crop_params_2[1], s.crop_params_2[2], s.crop_params_2[3]);
  p.set_texture_parameter(6, back);
  p.set_parameter_3f(7, s.texture_back_params[0], s.texture_back_params[1], s.texture_back_params[2]);
  p.set_parameter_4f(8, s.alpha_bcg_params[0], s.alpha_bcg_params[1], s.alpha_bcg_params[2], s.alpha_bcg_params[3]);
  p.set_parameter_4f(9, s.alpha_options[0], s.alpha_options[1], s.alpha_options[2], s.alpha_options[3]);
  p.set_parameter_2f(10, s.bc[0], s.bc[1]);
  p.set_parameter_3f(11, s.hsl[0], s.hsl[1], s.hsl[2]);
  p.set_parameter_3f(12, s.gamma[0], s.gamma[1], s.gamma[2]);
  p.set_parameter_3f(13, s.gain[0], s.gain[1], s.gain[2]);
  p.set_parameter_3f(14, s.invert[0], s.invert[1], s.invert[2]);
  p.set_parameter_2f(15, s.input_levels[0], s.input_levels[1]);
  p.set_parameter_2f(16, s.output_levels[0], s.output_levels[1]);
  p.set_parameter_2f(17, s.shadows[0], s.shadows[1]);
  p.set_parameter_2f(18, s.midtones[0], s.midtones[1]);
  p.set_parameter_2f(19, s.highlights[0], s.highlights[1]);
  p.set_texture_parameter(20, curves);
  p.set_parameter_2f(21, s.curves_color_map_options[0], s.curves_color_map_options[1]);
}

// Random RGBA8 texels, as the reference reads them back.
std::vector<rgba_f> random_texels(std::mt19937& random, int count) {
  // Whole steps of 1/255 survive storage in an 8-bit texture, so the reference can read this
  // vector in place of the texture. Alpha is random too, which makes most layers partly
  // transparent.
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<rgba_f> texels(static_cast<std::size_t>(count));
  for (rgba_f& t : texels)
    for (float& v : t) v = static_cast<float>(byte(random)) / 255.0f;
  return texels;
}

// Nearest sampling with the edge texel repeated outside the picture: x = 5.5 reads column 5, x =
// -0.3 floors to -1 and is clamped to 0, and x = 16 in a 16 wide picture reads column 15. The
// closure holds a reference to the vector, so the vector has to outlive each layer_inputs built
// from it and must not be a temporary.
test::texel_source sampler(const std::vector<rgba_f>& texels, int width, int height) {
  return [&texels, width, height](float x, float y) {
    const int ix = std::clamp(static_cast<int>(std::floor(x)), 0, width - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(y)), 0, height - 1);
    const rgba_f& t = texels[static_cast<std::size_t>(iy * width + ix)];
    return vec4{t[0], t[1], t[2], t[3]};
  };
}

// Shared fixture: it owns the curves table in both its CPU and its texture form, and its draw
// helpers put the same uniforms and the same quad in front of whichever program a test picks.
// Tests can therefore compare two programs pixel by pixel without repeating the set-up.
class layer_programs_test : public gl::test::shader_test {
 protected:
  void SetUp() override {
    shader_test::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before any GL work goes on.
    if (HasFatalFailure()) return;
    transform_fx::load_shaders();
    // A program that failed to load stops the test here, rather than showing up later as a screen
    // of wrong pixels.
    ASSERT_TRUE(straight_program.is_loaded());
    for (int v = 0; v < blend_variant_count; ++v)
      ASSERT_TRUE(transform_program(static_cast<blend_variant>(v)).is_loaded())
          << blend_variant_name(static_cast<blend_variant>(v));
    curves_texels_.resize(256);
    // The colour channels get three different shapes, so a lookup that mixes up red, green and
    // blue gives a visibly wrong colour. Entry 51, for example, has v = 0.2 and holds 0.8, 0.04,
    // about 0.447 and 0.8.
    for (int i = 0; i < 256; ++i) {
      const float v = static_cast<float>(i) / 255.0f;
      curves_texels_[static_cast<std::size_t>(i)] = {1 - v, v * v, std::sqrt(v), 1 - v};
    }
    curves_ = std::make_unique<rect_texture>(256, 1, curves_texels_, true);
  }
  // The texture and the programs go before the base class tears down, as GL objects can be deleted
  // only while their context is current. After a SetUp that stopped early curves_ is still null,
  // and resetting it does nothing.
  void TearDown() override {
    curves_.reset();
    unload_layer_programs();
    shader_test::TearDown();
  }

  // Draws the layer (with `back` as background when given) through the
  // program and returns every pixel as 0-255 values.
  std::vector<rgba_f> draw(gl::cg::fragment_program& program, const layer_settings& s, const rect_texture& layer,
                           const rect_texture* back, rgba_f colour = {1, 1, 1, 1}) {
    // The layer also fills the alpha slot, and the background slot when there is no background, so
    // each sampler has a texture bound. Passing a null `back` doesn't change the settings: the
    // caller has to keep texture_back_params in step, with zero sizes for no background.
    shader_target target(size, size, false);
    EXPECT_TRUE(target.complete());
    program.bind();
    set_uniforms(program, s, layer.name(), layer.name(), back ? back->name() : layer.name(), curves_->name());
    gl::test::draw_texel_quad(size, size, colour);
    program.unbind();
    return target.read();
  }

  // The same over a target that holds `below` rather than a background texture.
  std::vector<rgba_f> draw_over_pixels(gl::cg::fragment_program& program, const layer_settings& s,
                                       const rect_texture& layer, const std::vector<rgba_f>& below) {
    shader_target target(size, size, false);
    EXPECT_TRUE(target.complete());
    // glDrawPixels reads size * size * 4 = 1024 floats from this array, so `below` has to hold at
    // least 256 texels. Its first row lands at the bottom of the window, where y is 0, which
    // matches row 0 of the textures.
    std::vector<float> values;
    for (const rgba_f& t : below) values.insert(values.end(), t.begin(), t.end());
    // The pixels are written before the program is bound, because glDrawPixels sends its fragments
    // through whatever fragment program is active and the layer's program would alter them.
    glWindowPos2i(0, 0);
    glDrawPixels(size, size, GL_RGBA, GL_FLOAT, values.data());
    EXPECT_TRUE(program.is_loaded());
    program.bind();
    // The background slot gets the layer here, so `below` can reach the result only through the
    // target's own pixels. A program that read the background texture by mistake would blend the
    // layer with itself and fail the comparison.
    set_uniforms(program, s, layer.name(), layer.name(), layer.name(), curves_->name());
    gl::test::draw_texel_quad(size, size);
    program.unbind();
    return target.read();
  }

  // The reference's view of the curves texture. The index isn't clamped, so it has to be within 0
  // to 255, and the closure points at the fixture and is good only while the test runs.
  test::curve_map curves() const {
    return [this](int i) {
      const rgba_f& t = curves_texels_[static_cast<std::size_t>(i)];
      return vec4{t[0], t[1], t[2], t[3]};
    };
  }

  // Every pixel against the reference, 1 LSB.
  void expect_reference(const std::vector<rgba_f>& got, blend_variant variant, const layer_settings& s,
                        const test::layer_inputs& in, const std::string& what, vec4 colour = {1, 1, 1, 1}) {
    // Counts failing pixels, not channels: the break leaves the channel loop after the first bad
    // one, and both pixel loops stop at five, which keeps the log short when a whole picture is
    // wrong.
    int failures = 0;
    for (int y = 0; y < size && failures < 5; ++y)
      for (int x = 0; x < size && failures < 5; ++x) {
        // The reference is evaluated at pixel centres, where the rasteriser samples the quad:
        // pixel 0 stands for 0.5. `colour` has to be the vertex colour the picture was drawn with.
        // A reference value of 0.5 scales to 127.5 and rounds to 128, so 127, 128 and 129 pass.
        const vec4 ref = test::transform_reference(variant, s, in, static_cast<float>(x) + 0.5f,
                                                   static_cast<float>(y) + 0.5f, colour);
        const rgba_f& p = got[static_cast<std::size_t>(y * size + x)];
        for (int k = 0; k < 4; ++k)
          if (std::abs(p[k] - std::round(ref[k] * 255.0f)) > 1.0f) {
            ADD_FAILURE() << what << " pixel " << x << "," << y << " channel " << k << ": " << p[k] << " against "
                          << ref[k] * 255.0f;
            ++failures;
            break;
          }
      }
  }

  // The whole program and the programs of the stages the settings use (with
  // and without the window's test) on a layer of `texels`, each against the
  // reference.
  void expect_programs_match_reference(const std::vector<rgba_f>& texels, bool float_texels, const transform_fx& fx,
                                       const std::string& what);

  // CPU copy of what curves_ holds. The programs read the texture and the reference reads this
  // vector, so changing one without the other makes the curve tests disagree.
  std::vector<rgba_f> curves_texels_;
  std::unique_ptr<rect_texture> curves_;
};

// A plain grey or colour layer over a background, through each blend body.
TEST_F(layer_programs_test, blend_bodies_give_the_expected_values) {
  layer_settings s;
  s.texture_back_params = {size, size, 0};
  const auto fill = [](rgba_f c) { return std::vector<rgba_f>(size * size, c); };
  // The flag asks for float texels here, since 0.75 is 191.25 steps of 1/255 and an 8-bit texture
  // would shift the input before the blend. The expected bytes below are compared exactly, with no
  // tolerance.
  const rect_texture grey_layer(size, size, fill({0.75f, 0.75f, 0.75f, 1}), true);
  const rect_texture grey_back(size, size, fill({0.25f, 0.25f, 0.25f, 1}), true);
  // The values follow from the layer at 0.75 and the background at 0.25. Multiply (13 and 14)
  // gives 0.1875, or 47.8, so 48; screen (21) gives 1 - 0.25 x 0.75 = 0.8125, so 207; divide (19)
  // gives 0.25 / 0.75, so 85.
  const struct {
    int mode;
    int value;
  } greys[] = {{1, 191},  {10, 96}, {11, 96}, {12, 159}, {13, 48},  {14, 48},  {15, 64},
               {16, 255}, {17, 0},  {19, 85}, {21, 207}, {22, 159}, {23, 64}, {25, 191}};
  for (const auto& g : greys) {
    const auto got = draw(transform_program(blend_variant_of(g.mode)), s, grey_layer, &grey_back);
    // The inputs are one flat colour, so any pixel would do as the sample.
    EXPECT_EQ(got[5], (rgba_f{static_cast<float>(g.value), static_cast<float>(g.value),
                              static_cast<float>(g.value), 255}))
        << "mode " << g.mode;
  }
  const rect_texture colour_layer(size, size, fill({0.9f, 0.3f, 0.1f, 1}), true);
  const rect_texture colour_back(size, size, fill({0.2f, 0.4f, 0.6f, 1}), true);
  // Overlay (10) picks its branch by the background: red is 2 x 0.2 x 0.9 = 0.36, so 92, while
  // blue, with a background of 0.6, takes 1 - 2 x 0.4 x 0.9 = 0.28, so 71. Hard light (12) picks
  // by the layer instead: red is 1 - 2 x 0.1 x 0.8 = 0.84, so 214, and blue is 2 x 0.1 x 0.6 =
  // 0.12, so 31.
  const struct {
    int mode;
    rgba_f value;
  } colours[] = {{10, {92, 61, 71, 255}}, {12, {214, 61, 31, 255}}, {23, {135, 86, 69, 255}}};
  for (const auto& c : colours)
    EXPECT_EQ(draw(transform_program(blend_variant_of(c.mode)), s, colour_layer, &colour_back)[7], c.value)
        << "mode " << c.mode;
  // The lightness keeps S = d x L x 2.
  const rect_texture pink(size, size, fill({0.5f, 0.25f, 0.25f, 1}), true);
  // Blending the colour with itself doesn't return it. Here d = 0.25 and L = 0.375, so S = 0.1875;
  // the chroma rebuilt from that is 0.75 x 0.1875 = 0.1406, and the channels become 0.375 plus and
  // minus half of it, 0.445 and 0.305, which are 114 and 78. Dividing by 2 x L would have given
  // back 128 and 64.
  EXPECT_EQ(draw(transform_program_luminosity, s, pink, &pink)[3], (rgba_f{114, 78, 78, 255}));
}

// The tests compare addresses, so this holds that a mode value leads to one shared program object
// and not merely to an equal one. Values 13 and 14 share multiply.
TEST_F(layer_programs_test, blend_mode_values_pick_their_programs) {
  EXPECT_EQ(&transform_program(blend_variant_of(13)), &transform_program_multiply);
  EXPECT_EQ(&transform_program(blend_variant_of(14)), &transform_program_multiply);
  // Values without a blend of their own, below the range, in its gaps and past its end, fall back
  // to the normal program, so an unknown mode draws as a plain layer.
  for (int mode : {-1, 0, 1, 2, 5, 9, 26})
    EXPECT_EQ(&transform_program(blend_variant_of(mode)), &transform_program_normal) << mode;
  const std::pair<int, gl::cg::fragment_program*> named[] = {
      {10, &transform_program_overlay},    {11, &transform_program_soft_light}, {12, &transform_program_hard_light},
      {15, &transform_program_color},      {16, &transform_program_color_dodge}, {17, &transform_program_color_burn},
      {18, &transform_program_linear_burn}, {19, &transform_program_divide},   {20, &transform_program_difference},
      {21, &transform_program_screen},     {22, &transform_program_exclusion},  {23, &transform_program_hue},
      {24, &transform_program_saturation}, {25, &transform_program_luminosity}};
  for (const auto& [mode, program] : named) EXPECT_EQ(&transform_program(blend_variant_of(mode)), program) << mode;
  // Loading again keeps the programs.
  transform_fx::load_shaders();
  EXPECT_TRUE(transform_program_normal.is_loaded());
}

TEST_F(layer_programs_test, every_blend_body_matches_the_reference_on_random_pairs) {
  auto random = gl::test::seeded_generator("blend pairs");
  const auto layer_texels = random_texels(random, size * size);
  const auto back_texels = random_texels(random, size * size);
  const rect_texture layer(size, size, layer_texels);
  const rect_texture back(size, size, back_texels);
  layer_settings s;
  s.texture_back_params = {size, size, 0};
  // The first two samplers are both the layer because draw() binds the layer to the alpha slot as
  // well. The inputs have to mirror those bindings, or the reference would describe another
  // picture.
  const test::layer_inputs in{sampler(layer_texels, size, size), sampler(layer_texels, size, size),
                              sampler(back_texels, size, size), curves()};
  // Zero sizes are how the settings say that there is no background, so this copy goes with the
  // draws that pass a null one.
  layer_settings no_back = s;
  no_back.texture_back_params = {0, 0, 0};
  layer_settings resized = s;
  resized.crop_params_2[2] = 1;
  for (int v = 0; v < blend_variant_count; ++v) {
    const auto variant = static_cast<blend_variant>(v);
    const std::string name = blend_variant_name(variant);
    const auto full = draw(transform_program(variant), s, layer, &back);
    // The whole program is held to the reference within one step, and the shorter forms are then
    // held to the whole program exactly. A shorter form that is off by a single step fails, even
    // where the reference would still accept it.
    expect_reference(full, variant, s, in, name);
    // At neutral settings the neutral blend program draws the same pixels,
    // with and without a background and through the resizing crop; so does
    // its unpanned form without pan or resizing, and its form for the whole
    // crop window drawn texel for pixel, as here.
    EXPECT_EQ(draw(neutral_blend_program(variant), s, layer, &back), full) << name;
    EXPECT_EQ(draw(neutral_blend_program(variant, true), s, layer, &back), full) << name << " unpanned";
    EXPECT_EQ(draw(neutral_blend_program(variant, true, true), s, layer, &back), full) << name << " whole window";
    // The vertex alpha of 0.5 checks that the shorter program applies the vertex colour in the
    // same way when there is nothing to blend with.
    EXPECT_EQ(draw(neutral_blend_program(variant), no_back, layer, nullptr, {1, 1, 1, 0.5f}),
              draw(transform_program(variant), no_back, layer, nullptr, {1, 1, 1, 0.5f}))
        << name << " without a background";
    EXPECT_EQ(draw(neutral_blend_program(variant), resized, layer, &back),
              draw(transform_program(variant), resized, layer, &back))
        << name << " through the resizing crop";
    // Over the target's own pixels: the same as over their copy (the bodies
    // are those above; two variants keep the compile time down).
    if (can_blend_over_target() && (variant == blend_variant::overlay || variant == blend_variant::luminosity)) {
      // Overlay covers the unpanned form with and without the whole-window flag, while luminosity
      // covers the form with both flags off. The result has to equal `full`, which read the same
      // background from a texture.
      for (const bool whole_window : {false, true})
        EXPECT_EQ(draw_over_pixels(neutral_blend_over_target_program(variant, variant == blend_variant::overlay,
                                                                     whole_window && variant == blend_variant::overlay),
                                   s, layer, back_texels),
                  full)
            << name << (whole_window ? " whole window" : "");
    }
  }
}

// The HSL blends count a colour whose channels span less than 0.01 as grey
// (no saturation, the hue of red): nearly grey colours on both sides of that
// span, as background and as layer, against saturated ones.
TEST_F(layer_programs_test, hsl_blends_take_a_nearly_grey_colour_as_grey) {
  auto random = gl::test::seeded_generator("nearly grey");
  const auto saturated = random_texels(random, size * size);
  // Stopping at 252 leaves room for the largest span of 3, so no channel passes 255 and the span
  // isn't cut short by clamping.
  std::uniform_int_distribution<int> byte(0, 252);
  std::vector<rgba_f> nearly_grey(static_cast<std::size_t>(size * size));
  // Taking the span from i % 4 gives each of the four spans 64 of the 256 texels, so both sides of
  // the limit are covered whatever the generator returns: 2/255 is 0.0078 and 3/255 is 0.0118.
  for (std::size_t i = 0; i < nearly_grey.size(); ++i) {
    // Spans of 0 to 3 steps of 1/255: 2 steps lie under 0.01, 3 above.
    const int low = byte(random), span = static_cast<int>(i % 4);
    // The third channel lies between the other two, so the span stays as chosen: low = 100 with
    // span 3 gives 100, 103 and 101. The shuffle then lets any channel be the largest, which is
    // what decides the hue.
    std::array<int, 3> channels{low, low + span, low + span / 2};
    std::shuffle(channels.begin(), channels.end(), random);
    nearly_grey[i] = {static_cast<float>(channels[0]) / 255.0f, static_cast<float>(channels[1]) / 255.0f,
                      static_cast<float>(channels[2]) / 255.0f, 1};
  }
  const rect_texture saturated_texture(size, size, saturated);
  const rect_texture grey_texture(size, size, nearly_grey);
  layer_settings s;
  s.texture_back_params = {size, size, 0};
  for (const blend_variant variant :
       {blend_variant::color, blend_variant::hue, blend_variant::saturation, blend_variant::luminosity}) {
    const std::string name = blend_variant_name(variant);
    // The two pictures swap roles, as a blend takes hue, saturation and lightness from different
    // sides and the grey rule has to hold on each. The samplers and the textures are chosen by the
    // same flag and have to stay paired.
    for (const bool grey_layer : {false, true}) {
      const auto& layer_texels = grey_layer ? nearly_grey : saturated;
      const auto& back_texels = grey_layer ? saturated : nearly_grey;
      const test::layer_inputs in{sampler(layer_texels, size, size), sampler(layer_texels, size, size),
                                  sampler(back_texels, size, size), curves()};
      const auto got = draw(transform_program(variant), s, grey_layer ? grey_texture : saturated_texture,
                            grey_layer ? &saturated_texture : &grey_texture);
      expect_reference(got, variant, s, in, name + (grey_layer ? ", nearly grey layer" : ", nearly grey background"));
    }
  }
}

TEST_F(layer_programs_test, colour_correction_matches_the_reference_on_random_settings) {
  auto random = gl::test::seeded_generator("colour correction");
  const auto layer_texels = random_texels(random, size * size);
  const rect_texture layer(size, size, layer_texels);
  const test::layer_inputs in{sampler(layer_texels, size, size), sampler(layer_texels, size, size),
                              sampler(layer_texels, size, size), curves()};
  std::uniform_real_distribution<float> unit(0, 1);
  // Each call advances the shared generator. The braced lists below evaluate their elements from
  // left to right, so a given generator state yields the same settings everywhere; as plain
  // function arguments their order would be left to the compiler.
  auto in_range = [&](float low, float high) { return low + (high - low) * unit(random); };
  for (int round = 0; round < 8; ++round) {
    layer_settings s;
    s.bc = {in_range(-0.4f, 0.4f), in_range(-0.5f, 0.5f)};
    s.hsl = {in_range(0, 360), in_range(0, 2), in_range(-0.5f, 0.5f)};
    s.gamma = {in_range(0.5f, 2), in_range(0.5f, 2), in_range(0.5f, 2)};
    s.gain = {in_range(0.5f, 1.5f), in_range(0.5f, 1.5f), in_range(0.5f, 1.5f)};
    // Inversion is a switch, so it is drawn as exactly 0 or 1. Green stays uninverted, which keeps
    // a plain channel next to the switched ones.
    s.invert = {unit(random) < 0.5f ? 1.0f : 0.0f, 0, unit(random) < 0.5f ? 1.0f : 0.0f};
    // Black stays at or below 0.2 and white at or above 0.8, so the two levels can't meet or
    // cross, and the input range stays at least 0.6 wide.
    s.input_levels = {in_range(0, 0.2f), in_range(0.8f, 1)};
    s.output_levels = {in_range(0, 0.2f), in_range(0.8f, 1)};
    s.shadows = {in_range(0, 360), in_range(-1, 1)};
    s.midtones = {in_range(0, 360), in_range(-1, 1)};
    s.highlights = {in_range(0, 360), in_range(-1, 1)};
    expect_reference(draw(transform_program_normal, s, layer, nullptr), blend_variant::normal, s, in,
                     "round " + std::to_string(round));
  }
}

TEST_F(layer_programs_test, neutral_settings_leave_the_texel_and_match_the_straight_program) {
  auto random = gl::test::seeded_generator("neutral");
  const auto layer_texels = random_texels(random, size * size);
  const rect_texture layer(size, size, layer_texels);
  const layer_settings s;
  // Vertex colour applies once in both programs.
  const rgba_f half{1, 1, 1, 0.5f};
  const auto straight = draw(straight_program, s, layer, nullptr, half);
  // Exact equality: with default settings the whole program's correction steps have to cancel out
  // completely, down to the byte.
  EXPECT_EQ(straight, draw(transform_program_normal, s, layer, nullptr, half));
  for (std::size_t i = 0; i < layer_texels.size(); ++i) {
    // The colour comes out multiplied by the texel's own alpha, while the vertex alpha of 0.5
    // shows in the alpha channel alone. A texel with red 1 and alpha 0.8 gives red 204 and alpha
    // 0.8 x 127.5 = 102; applying the vertex colour twice would give 51.
    const rgba_f& t = layer_texels[i];
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(straight[i][static_cast<std::size_t>(k)], std::round(t[k] * t[3] * 255.0f), 1.0f) << i;
    EXPECT_NEAR(straight[i][3], std::round(t[3] * 127.5f), 1.0f) << i;
  }
  // Hue 0, saturation 1, lightness 0 and no background: the texel itself, bit for bit.
  layer_settings opaque = s;
  // The first option turns the alpha transfer off, and the texels are made opaque, so neither
  // alpha nor premultiplying can move a value and the comparison can be exact.
  opaque.alpha_options = {1, 0, 0, 0};
  std::vector<rgba_f> solid = layer_texels;
  for (rgba_f& t : solid) t[3] = 1;
  const rect_texture solid_layer(size, size, solid);
  const auto got = draw(transform_program_normal, opaque, solid_layer, nullptr);
  for (std::size_t i = 0; i < solid.size(); ++i)
    EXPECT_EQ(got[i], (rgba_f{std::round(solid[i][0] * 255), std::round(solid[i][1] * 255),
                              std::round(solid[i][2] * 255), 255}))
        << i;
}

TEST_F(layer_programs_test, crop_pan_soft_edge_alpha_and_curves_match_the_reference) {
  auto random = gl::test::seeded_generator("crop");
  const auto layer_texels = random_texels(random, size * size);
  const auto alpha_texels = random_texels(random, size * size);
  const rect_texture layer(size, size, layer_texels);
  const rect_texture alpha(size, size, alpha_texels);
  const test::layer_inputs in{sampler(layer_texels, size, size), sampler(layer_texels, size, size),
                              sampler(layer_texels, size, size), curves()};
  struct crop_case {
    const char* what;
    layer_settings s;
  };
  std::vector<crop_case> cases;
  layer_settings s;
  // Left, right, top and bottom as fractions, with top above bottom. On 16 pixels the window runs
  // from 4 to 12 both ways, so pixels 4 to 11 are inside.
  s.crop_params = {0.25f, 0.75f, 0.75f, 0.25f};
  cases.push_back({"window", s});
  // `s` is carried on from case to case, so the window set above stays in force and pan, soft edge
  // and resizing come on top of it. The other groups start from fresh settings.
  s.crop_params_2 = {0.125f, -0.0625f, 0, 0.1f};
  cases.push_back({"window, pan and soft edge", s});
  s.crop_params_2 = {0.125f, 0.0625f, 1, 0.05f};
  cases.push_back({"resized window", s});
  layer_settings a;
  // Alpha brightness 0.1, contrast 0.8, gamma 2 and inversion. The grey case below keeps these
  // values and changes only the options, so it shows the corrected alpha.
  a.alpha_bcg_params = {0.1f, 0.8f, 2, 1};
  a.alpha_options = {0, 1, 0, 0};
  cases.push_back({"alpha from intensity, inverted", a});
  a.alpha_options = {0, 0, 1, 0};
  cases.push_back({"alpha shown as grey", a});
  layer_settings c;
  c.curves_color_map_options = {1, 4};
  cases.push_back({"curves and master curve", c});
  c.curves_color_map_options = {1, 0};
  cases.push_back({"curves only", c});
  layer_settings d;
  d.texture_size = {size, size, 2, 1.5f};
  cases.push_back({"down-filter", d});
  for (const crop_case& k : cases)
    expect_reference(draw(transform_program_normal, k.s, layer, nullptr), blend_variant::normal, k.s, in, k.what);
  // Outside the window the sample is transparent black.
  const auto got = draw(transform_program_normal, cases[0].s, layer, nullptr);
  // Pixel (1, 1) has its centre at 1.5, outside the window that starts at 4. Colour has to be zero
  // along with alpha, as the output is premultiplied.
  EXPECT_EQ(got[static_cast<std::size_t>(1 * size + 1)], (rgba_f{0, 0, 0, 0}));
  // An alpha source image.
  layer_settings with_source;
  // The fourth option makes the program take its alpha from the second texture. draw() would bind
  // the layer there, so this case sets up the target and the bindings by hand and gives the
  // reference a matching alpha sampler.
  with_source.alpha_options = {0, 0, 0, 1};
  shader_target target(size, size, false);
  transform_program_normal.bind();
  set_uniforms(transform_program_normal, with_source, layer.name(), alpha.name(), layer.name(), curves_->name());
  gl::test::draw_texel_quad(size, size);
  transform_program_normal.unbind();
  const test::layer_inputs with_alpha{in.texture, sampler(alpha_texels, size, size), in.back, in.curves};
  expect_reference(target.read(), blend_variant::normal, with_source, with_alpha, "alpha source");
}

// The uniforms transform_fx::apply gives the program for these settings,
// over a size x size picture (with a size x size background when asked).
layer_settings effect_uniforms_of(const transform_fx& fx, bool with_back) {
  // These values have to stay equal to what transform_fx::apply sends: a setting changed there and
  // not here would leave the tests checking a picture the effect doesn't draw. The effect's
  // numbers are narrowed to float, and its switches become 1 or 0.
  const auto f = [](double v) { return static_cast<float>(v); };
  const auto b = [](bool v) { return v ? 1.0f : 0.0f; };
  layer_settings s;
  s.crop_params = {f(fx.crop_left), f(fx.crop_right), f(fx.crop_top), f(fx.crop_bottom)};
  s.crop_params_2 = {f(fx.crop_pan_x), f(fx.crop_pan_y), f(fx.crop_resize), f(fx.crop_soft_edge)};
  // The first two values are the background's size, zero for none. The third carries the blend
  // mode as a number, although the blend itself is picked by choosing the program.
  s.texture_back_params = {with_back ? size : 0.0f, with_back ? size : 0.0f, static_cast<float>(fx.blend_mode)};
  s.alpha_bcg_params = {f(fx.alpha_brightness), f(fx.alpha_contrast), f(fx.alpha_gamma), b(fx.alpha_invert)};
  s.alpha_options = {b(fx.disable_alpha_transfer), b(fx.alpha_from_intensity), b(fx.show_alpha), 0};
  s.bc = {f(fx.brightness), f(fx.contrast)};
  s.hsl = {f(fx.hue), f(fx.saturation), f(fx.lightness)};
  s.gamma = {f(fx.gamma_r), f(fx.gamma_g), f(fx.gamma_b)};
  s.gain = {f(fx.color_r), f(fx.color_g), f(fx.color_b)};
  s.invert = {b(fx.invert_r), b(fx.invert_g), b(fx.invert_b)};
  s.input_levels = {f(fx.input_black_level), f(fx.input_white_level)};
  s.output_levels = {f(fx.output_black_level), f(fx.output_white_level)};
  s.shadows = {f(fx.shadows_hue), f(fx.shadows_gain)};
  s.midtones = {f(fx.midtones_hue), f(fx.midtones_gain)};
  s.highlights = {f(fx.highlights_hue), f(fx.highlights_gain)};
  s.curves_color_map_options = {b(fx.curves_enabled), 4};
  return s;
}

// The inputs use the layer for alpha and background too, matching what draw() binds without a
// background. `float_texels` has to be true for values outside [0, 1], which an 8-bit texture
// would clamp while the samplers still returned them.
void layer_programs_test::expect_programs_match_reference(const std::vector<rgba_f>& texels, bool float_texels,
                                                          const transform_fx& fx, const std::string& what) {
  const rect_texture layer(size, size, texels, float_texels);
  const test::layer_inputs in{sampler(texels, size, size), sampler(texels, size, size), sampler(texels, size, size),
                              curves()};
  const layer_settings s = effect_uniforms_of(fx, false);
  const unsigned stages = fx.used_transform_stages(-1, -1, false, false);
  expect_reference(draw(transform_program_normal, s, layer, nullptr), blend_variant::normal, s, in,
                   what + " (whole program)");
  expect_reference(draw(transform_program(blend_variant::normal, stages), s, layer, nullptr), blend_variant::normal,
                   s, in, what + " (used stages)");
  // Clearing the window's test is valid only while the crop covers the whole layer. The callers
  // set colour fields and leave the crop at its defaults; a cropped `fx` would draw texels here
  // that the reference makes transparent.
  expect_reference(
      draw(transform_program(blend_variant::normal, stages & ~transform_stage::window_test), s, layer, nullptr),
      blend_variant::normal, s, in, what + " (used stages, no window test)");
}

// The filter belongs to the texture object and lasts until it is set again, so a test that
// switches it has to set it before each draw that depends on it. The call leaves no rectangle
// texture bound on the active unit.
void set_rect_filter(const rect_texture& t, GLint filter) {
  glBindTexture(GL_TEXTURE_RECTANGLE, t.name());
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, filter);
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

// Texels for the shorter ways around the HSL round trip: 8-bit ones with
// black, white, greys and pure hues, and float ones outside [0, 1].
struct round_trip_texels {
  std::vector<rgba_f> bytes, floats;
};

round_trip_texels make_round_trip_texels(std::mt19937& random) {
  // The special texels are written over the random ones after drawing, so adding or changing one
  // doesn't shift the values the generator gives to the rest.
  auto bytes = random_texels(random, size * size);
  bytes[0] = {0, 0, 0, 1};
  bytes[1] = {1, 1, 1, 1};
  bytes[2] = {0.5f, 0.5f, 0.5f, 1};
  bytes[3] = {1, 0, 0, 1};
  bytes[4] = {0, 1, 1, 1};
  bytes[5] = {1, 1, 0.2f, 1};
  std::vector<rgba_f> floats = random_texels(random, size * size);
  // Maps [0, 1] to [-0.5, 1.5], so colours fall on both sides of the displayable range. Alpha is
  // left alone and stays within [0, 1].
  for (rgba_f& t : floats)
    for (int k = 0; k < 3; ++k) t[static_cast<std::size_t>(k)] = t[static_cast<std::size_t>(k)] * 2.0f - 0.5f;
  // Lightness is the mean of the largest and smallest channel: (1.4 + 1.1) / 2 = 1.25 here, and
  // (-0.3 + 0.2) / 2 = -0.05 in the next. The third has a chroma of 1.3 + 0.2 = 1.5.
  floats[0] = {1.4f, 1.2f, 1.1f, 1};    // lightness above 1
  floats[1] = {-0.3f, -0.1f, 0.2f, 1};  // lightness below 0
  floats[2] = {1.3f, 0.2f, -0.2f, 1};   // chroma above 1
  return {bytes, floats};
}

// Saturation and lightness without a hue turn take a shorter way than the
// HSL round trip, and brightness with contrast fold into it: the whole
// program and the programs of the used stages (with and without the window's
// test) against the round trip, on 8-bit texels with black, white and greys,
// and on float texels outside [0, 1].
TEST_F(layer_programs_test, saturation_and_lightness_without_a_hue_turn_match_the_round_trip) {
  auto random = gl::test::seeded_generator("saturation without a turn");
  const auto [bytes, floats] = make_round_trip_texels(random);
  struct settings {
    float saturation, lightness, brightness, contrast;
  };
  // Saturation 0 drops all colour, 0.5 and 0.7 lower it, and the values above 1 raise it. The
  // later rows add a lightness of either sign and fold in brightness and contrast.
  const settings cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f},   {1.3f, 0.0f, 0.1f, 0.2f},
      {2.0f, 0.0f, 0.0f, 0.0f}, {1.6f, -0.2f, 0.0f, 0.2f}, {0.7f, 0.4f, -0.1f, -0.3f},
  };
  for (const bool float_texels : {false, true}) {
    const std::vector<rgba_f>& texels = float_texels ? floats : bytes;
    for (const settings& c : cases) {
      transform_fx fx;
      fx.saturation = c.saturation;
      fx.lightness = c.lightness;
      fx.brightness = c.brightness;
      fx.contrast = c.contrast;
      // Guards the premise of the test: if the settings asked for a hue turn, the program would
      // take another path and the comparison would pass without touching the shorter one.
      ASSERT_EQ(fx.used_transform_stages(-1, -1, false, false) & transform_stage::hue_turn, 0u);
      const std::string what = std::string(float_texels ? "float" : "8-bit") + " texels, saturation " +
                               std::to_string(c.saturation) + ", lightness " + std::to_string(c.lightness) +
                               ", brightness " + std::to_string(c.brightness) + ", contrast " +
                               std::to_string(c.contrast);
      expect_programs_match_reference(texels, float_texels, fx, what);
    }
  }
}

// A hue turn from 0 up without a lightness takes one affine step on the
// colour's shape instead of the round trip, and a turn below 0 (which takes
// the hues it turns back past red to red) keeps the trip: both against the
// round trip, with saturations that keep, lower, raise past what the
// lightness allows and drop the chroma, and turns past a whole one.
TEST_F(layer_programs_test, a_hue_turn_without_a_lightness_matches_the_round_trip) {
  auto random = gl::test::seeded_generator("hue turn without a lightness");
  const auto [bytes, floats] = make_round_trip_texels(random);
  struct settings {
    float hue, saturation, brightness;
    bool round_trip;  // the program's own HSL round trip (its lightness stage)
  };
  // 420 is a whole turn and 60 degrees more, 359.9 stops just short of one, and 0.002 is a tiny
  // turn that still has to count. Saturation 3 pushes the chroma past its limit and 0 removes it.
  const settings cases[] = {
      {30, 1.2f, 0.1f, false},  {90, 1, 0, false},     {180, 0.5f, 0, false}, {240, 3, 0, false},
      {300, 0, 0, false},       {359.9f, 1, 0, false}, {420, 0.8f, 0, false}, {0.002f, 1.5f, 0, false},
      {-30, 1.2f, 0, true},     {-200, 0.7f, 0, true},
  };
  for (const bool float_texels : {false, true})
    for (const settings& c : cases) {
      transform_fx fx;
      fx.hue = c.hue;
      fx.saturation = c.saturation;
      fx.brightness = c.brightness;
      const unsigned stages = fx.used_transform_stages(-1, -1, false, false);
      ASSERT_NE(stages & transform_stage::hue_turn, 0u) << c.hue;
      // The lightness stage doubles as the sign of the full round trip: the turns below 0 set it
      // although no lightness is given, and the others have to leave it out. Without this check a
      // program that fell back to the trip would still match the reference.
      EXPECT_EQ((stages & transform_stage::lightness) != 0, c.round_trip) << c.hue;
      const std::string what = std::string(float_texels ? "float" : "8-bit") + " texels, hue " +
                               std::to_string(c.hue) + ", saturation " + std::to_string(c.saturation) +
                               ", brightness " + std::to_string(c.brightness);
      expect_programs_match_reference(float_texels ? floats : bytes, float_texels, fx, what);
    }
}

// A corrected layer drawn as the effect now draws it (the program of the
// stages its settings use, its picture sampled nearest where it lands texel
// for pixel) gives the same bytes as the program of every stage, sampling
// linearly.
TEST_F(layer_programs_test, the_program_of_the_used_stages_draws_the_same_bytes_as_the_whole_program) {
  namespace stage = transform_stage;
  auto random = gl::test::seeded_generator("stages");
  auto layer_texels = random_texels(random, size * size);
  // The extremes and a grey, where the conversions take their edge cases.
  layer_texels[0] = {0, 0, 0, 1};
  layer_texels[1] = {1, 1, 1, 1};
  layer_texels[2] = {0.5f, 0.5f, 0.5f, 0.5f};
  layer_texels[3] = {1, 0, 0, 1};
  const auto back_texels = random_texels(random, size * size);
  const rect_texture layer(size, size, layer_texels);
  const rect_texture back(size, size, back_texels);
  // Each entry sets fields on a fresh effect and names the colour stages that have to result. The
  // lambdas capture nothing, so they convert to plain function pointers. A stage that is missing
  // from or added to the selection is reported by itself, before any pixels are compared.
  struct correction {
    const char* what;
    void (*set)(transform_fx&);
    unsigned colour_stages;  // the colour stages the settings use
  };
  const correction corrections[] = {
      {"identity (a soft edge only)", [](transform_fx& f) { f.crop_soft_edge = 0.2; }, 0},
      {"brightness, contrast and gain (per channel)",
       [](transform_fx& f) {
         f.brightness = 0.1;
         f.contrast = -0.3;
         f.color_r = 1.2;
         f.color_b = 0.7;
       },
       stage::brightness_contrast | stage::gain},
      {"curves only", [](transform_fx& f) { f.curves_enabled = true; }, stage::curves},
      {"per channel and curves",
       [](transform_fx& f) {
         f.brightness = -0.15;
         f.color_g = 1.4;
         f.curves_enabled = true;
       },
       stage::brightness_contrast | stage::gain | stage::curves},
      {"hue, saturation and brightness",
       [](transform_fx& f) {
         f.brightness = 0.1;
         f.hue = 30;
         f.saturation = 1.2;
       },
       stage::hsl | stage::hue_turn | stage::brightness_contrast},
      {"saturation, brightness and contrast (neither a turn nor a lightness)",
       [](transform_fx& f) {
         f.brightness = 0.1;
         f.contrast = 0.2;
         f.saturation = 1.3;
       },
       stage::hsl | stage::brightness_contrast},
      {"saturation with a turn and a lightness too small to use the stage alone",
       [](transform_fx& f) {
         f.hue = 0.0005;
         f.lightness = -0.0005;
         f.saturation = 0.7;
       },
       stage::hsl | stage::hue_turn | stage::lightness},
      {"saturation, lightness and contrast without a hue turn",
       [](transform_fx& f) {
         f.saturation = 1.6;
         f.lightness = -0.2;
         f.contrast = 0.2;
       },
       stage::hsl | stage::lightness | stage::brightness_contrast},
      {"lightness, tints, levels, gamma and inversion",
       [](transform_fx& f) {
         f.lightness = 0.2;
         f.hue = 300;
         f.invert_g = true;
         f.shadows_hue = 40;
         f.shadows_gain = 0.3;
         f.midtones_hue = 200;
         f.midtones_gain = -0.2;
         f.highlights_hue = 300;
         f.highlights_gain = 0.4;
         f.input_black_level = 0.1;
         f.output_white_level = 0.9;
         f.gamma_b = 1.6;
       },
       stage::hsl | stage::hue_turn | stage::lightness | stage::invert | stage::shadows | stage::midtones | stage::highlights |
           stage::input_levels | stage::gamma | stage::output_levels},
      {"alpha from intensity, inverted", [](transform_fx& f) {
         f.alpha_from_intensity = true;
         f.alpha_invert = true;
         f.alpha_gamma = 0.5;
       },
       0},
      {"resized crop with a pan and contrast",
       [](transform_fx& f) {
         f.crop_resize = 1;
         f.crop_left = 0.25;
         f.crop_pan_x = 0.1;
         f.contrast = 0.4;
       },
       stage::brightness_contrast},
  };
  // Each correction runs four times: mode 1 without and with a background, and modes 10 and 23
  // with one. A blend without a background is skipped for the latter two.
  for (const int mode : {1, 10, 23})
    for (const bool with_back : {false, true})
      for (const correction& c : corrections) {
        if (mode != 1 && !with_back) continue;
        SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode) + (with_back ? ", background" : ""));
        transform_fx fx;
        fx.blend_mode = mode;
        c.set(fx);
        const layer_settings s = effect_uniforms_of(fx, with_back);
        const unsigned stages = fx.used_transform_stages(-1, -1, with_back, false);
        // Shifting output_levels up by one and subtracting 1 sets its bit and all the bits below
        // it; if it were bit 8, that would be 511. The hue turn and the lightness are added by
        // name. The window, soft edge and resizing stages have to stay outside this mask, as the
        // soft-edge-only case expects 0. A new colour stage above output_levels has to be added
        // here.
        constexpr unsigned colour = ((stage::output_levels << 1) - 1) | stage::hue_turn | stage::lightness;
        EXPECT_EQ(stages & colour, c.colour_stages);
        const blend_variant variant = blend_variant_of(mode);
        gl::cg::fragment_program& staged = transform_program(variant, stages);
        ASSERT_TRUE(staged.is_loaded());
        // Makes sure that a separate program was chosen; otherwise the comparison below would hold
        // the whole program against itself.
        EXPECT_NE(&staged, &transform_program(variant));
        set_rect_filter(layer, GL_LINEAR);
        const auto whole = draw(transform_program(variant), s, layer, with_back ? &back : nullptr, {1, 1, 1, 0.5f});
        // At a texel's centre linear filtering returns that texel unchanged, so nearest sampling
        // gives the same value. A pan or a resized crop moves the samples between texels, where
        // the two filters differ, so those cases stay linear.
        const bool at_centres = fx.crop_resize <= 0.5 && fx.crop_pan_x == 0.0 && fx.crop_pan_y == 0.0;
        set_rect_filter(layer, at_centres ? GL_NEAREST : GL_LINEAR);
        const auto got = draw(staged, s, layer, with_back ? &back : nullptr, {1, 1, 1, 0.5f});
        // Every stage is the whole program's own text: the same bytes.
        const float allowed = 0.0f;
        float largest = 0.0f;
        // The loop below indexes both pictures by the size of the first, so a mismatch has to end
        // the test here.
        ASSERT_EQ(got.size(), whole.size());
        for (std::size_t i = 0; i < got.size(); ++i)
          for (std::size_t k = 0; k < 4; ++k) largest = std::max(largest, std::abs(got[i][k] - whole[i][k]));
        EXPECT_LE(largest, allowed);
        // Drawn texel for pixel over the whole window without a soft edge,
        // the program without the window's test draws the same bytes too.
        if ((stages & (stage::soft_edge | stage::resized_crop)) == 0 && at_centres) {
          // The layer still has the filter chosen for the staged program, and that is the
          // combination checked here.
          const auto untested = draw(transform_program(variant, stages & ~stage::window_test), s, layer,
                                     with_back ? &back : nullptr, {1, 1, 1, 0.5f});
          EXPECT_EQ(untested, whole) << "without the window's test";
        }
        // Over the target's own pixels, as over their copy.
        if (with_back && can_blend_over_target()) {
          gl::cg::fragment_program& over = transform_over_target_program(variant, stages);
          ASSERT_TRUE(over.is_loaded());
          // This draw uses the default white vertex colour, unlike `whole` with its alpha of 0.5,
          // so a separate copy-based picture is needed for comparison. The staged program keeps
          // its own filter, and the layer goes back to linear before the whole program is drawn.
          const auto in_place = draw_over_pixels(over, s, layer, back_texels);
          set_rect_filter(layer, GL_LINEAR);
          const auto copied = draw(transform_program(variant), s, layer, &back);
          largest = 0.0f;
          for (std::size_t i = 0; i < in_place.size(); ++i)
            for (std::size_t k = 0; k < 4; ++k) largest = std::max(largest, std::abs(in_place[i][k] - copied[i][k]));
          EXPECT_LE(largest, allowed) << "over the target";
        }
      }
}

// The header's HSV conversion drops the hue's fraction.
TEST_F(layer_programs_test, hsv_conversion_drops_the_hue_fraction) {
  // The float target returns the values as written, not scaled to 0-255. An 8-bit one would step
  // by about 0.004, far too coarse for the tolerance of 1e-5 below.
  shader_target target(1, 1, true);
  ASSERT_TRUE(target.complete());
  gl::cg::fragment_program program;
  // Appends a small entry point to the shared header, so the header's own conversion runs on the
  // GPU without a layer program around it. Its single uniform is parameter 0, which is why
  // set_uniforms isn't used.
  program.load(transform_shader_header +
                   "uniform vec3 hsv;\nvoid hsv_fp() { gl_FragColor = vec4(hsv_2_rgb(hsv), 1.0); }\n",
               "hsv_fp");
  ASSERT_TRUE(program.is_loaded());
  // 59.7 and 59.0 have to give the same colour, with green at 59/60 = 0.983; keeping the fraction
  // would give 0.995.
  for (float hue : {59.7f, 59.0f, 200.4f, 359.6f}) {
    program.bind();
    program.set_parameter_3f(0, hue, 1, 1);
    gl::test::draw_texel_quad(1, 1);
    program.unbind();
    const rgba_f got = target.read()[0];
    const test::vec3 ref = test::hsv_2_rgb({hue, 1, 1});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], ref[k], 1e-5) << hue;
  }
  // Checks the reference by itself against fixed numbers, since the loop above would also pass if
  // both conversions kept the fraction. At 359.6 the result is exactly red, where a kept fraction
  // would leave a trace of blue, about 0.007.
  EXPECT_FLOAT_EQ(test::hsv_2_rgb({59.7f, 1, 1})[1], 59.0f / 60.0f);
  EXPECT_EQ(test::hsv_2_rgb({359.6f, 1, 1}), (test::vec3{1, 0, 0}));
}

}  // namespace
}  // namespace oxel::media::fx
