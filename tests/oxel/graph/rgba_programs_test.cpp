/*
 * Draws the combine and split fragment programs into small targets and compares the pixels with
 * formulas worked out on the CPU. A pattern holds one formula twice over, as an uploaded texture
 * and as a function, so the expected colour comes from the same source as the sampled one.
 * combine_case turns four patterns into a drawable case and sets uniforms by number; the contract
 * test checks the order those numbers rest on. The shared program objects are loaded only in the
 * last test, and the fixture unloads them after each test.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "oxel/graph/rgba_shader_sources.h"
#include "tests/oxel/media/fx/effect_shader_test_support.h"

// The channel combiner's and splitter's programs against their formulas, with
// inputs of different sizes drawn as the modules draw them.
namespace oxel::graph {
namespace {

using gl::test::rgba_f;
using media::fx::effect_test::contract_row;
using media::fx::effect_test::draw_quad;
using media::fx::effect_test::expect_contract;
using media::fx::effect_test::expect_reference;
using media::fx::effect_test::reference_case;
using uniform_type = platform::cg::parameter_type;


// Zero stands for an unconnected input. A gap in red, green or blue takes the slot before it, and
// a gap at the front takes the first texture found, so {0, 0, 3, 0} becomes {3, 3, 3, 0}. Without
// use_alpha the alpha slot stays as it was, and an alpha texture alone gives nothing to draw.
TEST(rgba_combine_slots, every_colour_slot_gets_a_texture_when_any_input_has_one) {
  struct row {
    std::array<unsigned, 4> in;
    bool use_alpha;
    bool drawn;
    std::array<unsigned, 4> out;
  };
  const std::vector<row> rows = {
      {{1, 2, 3, 4}, true, true, {1, 2, 3, 4}},
      {{0, 2, 0, 0}, false, true, {2, 2, 2, 0}},   // only green: its image everywhere
      {{0, 0, 3, 0}, false, true, {3, 3, 3, 0}},
      {{1, 0, 3, 0}, false, true, {1, 1, 3, 0}},   // a gap takes the slot before it
      {{0, 0, 0, 4}, true, true, {4, 4, 4, 4}},    // the alpha input counts with use_alpha
      {{0, 0, 0, 4}, false, false, {0, 0, 0, 4}},  // and not without
      {{0, 0, 0, 0}, true, false, {0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    std::array<unsigned, 4> slots = r.in;
    EXPECT_EQ(fill_combine_slots(slots, r.use_alpha), r.drawn) << r.in[0] << r.in[1] << r.in[2] << r.in[3];
    EXPECT_EQ(slots, r.out) << r.in[0] << r.in[1] << r.in[2] << r.in[3];
  }
}

// An 8-bit picture whose texels follow a formula, held as a rectangle texture.
struct pattern {
  int width;
  int height;
  std::function<rgba_f(int x, int y)> texel;
  std::unique_ptr<gl::test::rect_texture> texture;

  // The body calls the member texel, not f, which has been moved from by then.
  pattern(int w, int h, std::function<rgba_f(int, int)> f, bool float_texels = false)
      : width(w), height(h), texel(std::move(f)) {
    std::vector<rgba_f> texels(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) texels[static_cast<std::size_t>(y * w + x)] = texel(x, y);
    texture = std::make_unique<gl::test::rect_texture>(w, h, texels, float_texels);
  }
  GLuint name() const { return texture->name(); }
  // The texel a nearest look-up at texel coordinates (x, y) reads.
  rgba_f at(float x, float y) const {
    // floor comes before the cast because a cast rounds towards zero. The clamp repeats the edge
    // texel: in a picture 320 wide, x = 320.0 gives 319 and x = -0.5 gives 0.
    return texel(std::clamp(static_cast<int>(std::floor(x)), 0, width - 1),
                 std::clamp(static_cast<int>(std::floor(y)), 0, height - 1));
  }
};

// Each value is a whole number of 255ths, so 8-bit storage keeps it without rounding. v must not
// be negative, as % would then give a negative level; 281 wraps to 25, giving 25 / 255.
float level(int v) { return static_cast<float>(v % 256) / 255.0f; }

// Different factors per channel and axis make a swapped channel or axis show up as a wrong colour,
// and the seed tells pictures apart. varied(1, 2, 1) is (14, 30, 32, 20) / 255.
rgba_f varied(int x, int y, int seed) {
  return {level(x * 7 + y * 3 + seed), level(x * 5 + y * 11 + seed * 3), level(x + y * 13 + seed * 5),
          level(x * 3 + y * 5 + seed * 7)};
}

class rgba_programs_test : public gl::test::shader_test {
 protected:
  // The shared programs belong to this test's GL context: a later test's
  // modules would bind their dead names in another context instead of loading
  // them again.
  void TearDown() override {
    // This also runs after tests that loaded none of the shared programs, so unload has to accept
    // a program that isn't loaded. It comes before the base TearDown, while the test's own set-up
    // is still in place.
    combine_program.unload();
    combine_with_conversion_program.unload();
    split_program.unload();
    shader_test::TearDown();
  }
};

// The position in a row is the number the drawing code passes: input k has its texture at 2k and
// its size at 2k + 1, use_alpha is 8, and the splitter has 0 and 1. A reordered program text would
// still compile, but values would go to the wrong uniforms.
TEST_F(rgba_programs_test, entries_list_their_uniforms_in_the_modules_order) {
  const uniform_type rect = uniform_type::sampler_rect, f2 = uniform_type::float2;
  const std::vector<contract_row> rows = {
      {&rgba_combine_shader_source,
       "combine_fp",
       {{"red_tex", rect}, {"red_ratio", f2}, {"green_tex", rect}, {"green_ratio", f2}, {"blue_tex", rect},
        {"blue_ratio", f2}, {"alpha_tex", rect}, {"alpha_ratio", f2}, {"use_alpha", uniform_type::float1}}},
      {&rgba_combine_shader_source,
       "combine_with_conversion_fp",
       {{"red_input", rect}, {"red_ratio", f2}, {"green_input", rect}, {"green_ratio", f2}, {"blue_input", rect},
        {"blue_ratio", f2}, {"alpha_input", rect}, {"alpha_ratio", f2}, {"use_alpha", uniform_type::float1}}},
      {&rgba_split_shader_source, "split_fp", {{"tex", rect}, {"channel_flag", uniform_type::float4}}},
  };
  for (const contract_row& row : rows) expect_contract(row);
}

// A small target drawn over the whole red input: texel coordinate t of the
// red input at target pixel (x, y) is ((x + 0.5) s, (y + 0.5) s).
constexpr int target_w = 64, target_h = 36;

// Builds a case without drawing it. The lambdas keep pointers and references to the patterns, so
// these must outlive the case. Red must not be null, since its size fixes the texture coordinates.
reference_case combine_case(std::string what, const char* entry, const std::array<const pattern*, 4>& inputs,
                            bool use_alpha, std::function<rgba_f(float tx, float ty)> expected) {
  const pattern& red = *inputs[0];
  reference_case c;
  c.what = std::move(what);
  c.source = &rgba_combine_shader_source;
  c.entry = entry;
  c.width = target_w;
  c.height = target_h;
  c.set = [inputs, use_alpha](gl::cg::fragment_program& p) {
    for (int k = 0; k < 4; ++k) {
      if (k == 3 && !use_alpha) break;
      p.set_texture_parameter(2 * k, inputs[static_cast<std::size_t>(k)]->name());
      // Despite the uniform's name this is the input's size in texels, not a quotient. The scale
      // the expected formulas use is this size over red's, 960 / 1920 = 0.5 for a half-size green.
      p.set_parameter_2f(2 * k + 1, static_cast<float>(inputs[static_cast<std::size_t>(k)]->width),
                         static_cast<float>(inputs[static_cast<std::size_t>(k)]->height));
    }
    p.set_parameter_1f(8, use_alpha ? 1.0f : 0.0f);
  };
  // For a 1920 x 1080 red both are 30, so pixel 0 is expected at texel coordinate 15 and pixel 63
  // at 1905.
  const float sx = static_cast<float>(red.width) / target_w, sy = static_cast<float>(red.height) / target_h;
  c.expected = [expected, sx, sy](int x, int y) {
    return expected((static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy);
  };
  // The texture coordinates run to red's size, not to 1, because rectangle textures are addressed
  // in texels.
  c.draw = [&red](int w, int h) {
    draw_quad(w, h, static_cast<float>(red.width), static_cast<float>(red.height), {1, 1, 1, 1});
  };
  return c;
}

TEST_F(rgba_programs_test, combine_takes_each_channel_from_its_input_at_the_same_relative_position) {
  const pattern red(1920, 1080, [](int x, int y) { return varied(x, y, 1); });
  const pattern green(960, 540, [](int x, int y) { return varied(x, y, 2); });
  const pattern blue(480, 270, [](int x, int y) { return varied(x, y, 3); });
  const pattern alpha(960, 540, [](int x, int y) { return varied(x, y, 4); });
  // A 1920 x 1080 red and a 960 x 540 green: green is read at t x 0.5.
  expect_reference(combine_case("mixed sizes with alpha", "combine_fp", {&red, &green, &blue, &alpha}, true,
                                [&](float tx, float ty) {
                                  // Each channel has its own picture and seed, so a channel taken
                                  // from the wrong input shows. The factors come from widths 960,
                                  // 480 and 960 over red's 1920.
                                  return rgba_f{red.at(tx, ty)[0], green.at(tx * 0.5f, ty * 0.5f)[1],
                                                blue.at(tx * 0.25f, ty * 0.25f)[2],
                                                alpha.at(tx * 0.5f, ty * 0.5f)[3]};
                                }));
  // Without alpha, every alpha is exactly 1 whatever the alpha sampler holds.
  reference_case no_alpha = combine_case("no alpha input", "combine_fp", {&red, &green, &blue, &alpha}, false,
                                         [&](float tx, float ty) {
                                           return rgba_f{red.at(tx, ty)[0], green.at(tx * 0.5f, ty * 0.5f)[1],
                                                         blue.at(tx * 0.25f, ty * 0.25f)[2], 1.0f};
                                         });
  // Copied out first: the new lambda calls the old one, and reaching it through no_alpha.set would
  // make it call itself.
  const auto set = no_alpha.set;
  no_alpha.set = [set, &alpha](gl::cg::fragment_program& p) {
    set(p);
    p.set_texture_parameter(6, alpha.name());  // left as an earlier draw set it
    p.set_parameter_2f(7, 960, 540);
  };
  expect_reference(no_alpha);
  for (const rgba_f& p : media::fx::effect_test::draw_case(no_alpha)) ASSERT_EQ(p[3], 1.0f);
}

TEST_F(rgba_programs_test, only_green_connected_gives_the_green_image_opaque) {
  const pattern green(320, 180, [](int x, int y) { return varied(x, y, 5); });
  std::array<unsigned, 4> slots = {0, green.name(), 0, 0};
  ASSERT_TRUE(fill_combine_slots(slots, false));
  // Mirrors the filled slots by hand: green stands in for red as well, so it sets the texture
  // coordinates and is read unscaled. The fourth entry is skipped because use_alpha is false.
  const std::array<const pattern*, 4> inputs = {&green, &green, &green, &green};
  for (std::size_t k = 0; k < 3; ++k) ASSERT_EQ(slots[k], green.name());
  expect_reference(combine_case("only green", "combine_fp", inputs, false, [&](float tx, float ty) {
    const rgba_f g = green.at(tx, ty);
    return rgba_f{g[0], g[1], g[2], 1.0f};
  }));
}

TEST_F(rgba_programs_test, conversion_gives_the_luma_of_each_input_and_the_alpha_input_alpha) {
  const pattern image(640, 360, [](int x, int y) { return varied(x, y, 6); });
  const pattern alpha(320, 180, [](int x, int y) { return varied(x, y, 7); });
  // The weights add up to 1, so a grey input keeps its level and white gives 1.
  const auto luma = [](const rgba_f& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; };
  expect_reference(combine_case("one image on red, green and blue", "combine_with_conversion_fp",
                                {&image, &image, &image, &alpha}, true, [&](float tx, float ty) {
                                  const float y = luma(image.at(tx, ty));
                                  return rgba_f{y, y, y, alpha.at(tx * 0.5f, ty * 0.5f)[3]};
                                }));
  const pattern green(320, 180, [](int x, int y) { return varied(x, y, 8); });
  reference_case mixed = combine_case("sizes differ, no alpha", "combine_with_conversion_fp",
                                      {&image, &green, &image, &alpha}, false, [&](float tx, float ty) {
                                        const float y = luma(image.at(tx, ty));
                                        return rgba_f{y, luma(green.at(tx * 0.5f, ty * 0.5f)), y, 1.0f};
                                      });
  expect_reference(mixed);
}

TEST_F(rgba_programs_test, split_gives_one_opaque_grey_picture_per_channel) {
  const pattern image(
      48, 40,
      [](int x, int y) {
        rgba_f c = varied(x, y, 9);
        // This lies between 63 / 255 and 64 / 255, so 8-bit texels would change it; hence the
        // float texture.
        c[3] = 0.25f;
        return c;
      },
      true);
  for (int channel = 0; channel < 4; ++channel) {
    reference_case c;
    c.what = "channel " + std::to_string(channel);
    c.source = &rgba_split_shader_source;
    c.entry = "split_fp";
    // Target and picture have the same size, so pixel (x, y) reads texel (x, y) and expected needs
    // no scaling.
    c.width = image.width;
    c.height = image.height;
    c.set = [&image, channel](gl::cg::fragment_program& p) {
      p.set_texture_parameter(0, image.name());
      std::array<float, 4> flag = {0, 0, 0, 0};
      flag[static_cast<std::size_t>(channel)] = 1;
      p.set_parameter_4f(1, flag[0], flag[1], flag[2], flag[3]);
    };
    c.expected = [&image, channel](int x, int y) {
      const float v = image.texel(x, y)[static_cast<std::size_t>(channel)];
      return rgba_f{v, v, v, 1.0f};
    };
    // Alpha 0.25 everywhere: the fourth picture is grey 0.25, opaque.
    if (channel == 3) c.expected = [](int, int) { return rgba_f{0.25f, 0.25f, 0.25f, 1.0f}; };
    expect_reference(c);
  }
}

// What the modules' constructors do: the shared programs load, and draw.
TEST_F(rgba_programs_test, the_shared_programs_load_from_their_texts) {
  load_combine_programs();
  load_split_program();
  EXPECT_TRUE(combine_program.is_loaded());
  EXPECT_TRUE(combine_with_conversion_program.is_loaded());
  EXPECT_TRUE(split_program.is_loaded());
  const pattern image(8, 8, [](int x, int y) { return varied(x, y, 10); });
  gl::test::shader_target target(8, 8, true);
  split_program.bind();
  split_program.set_texture_parameter(0, image.name());
  // The flag picks green, which is why the check below compares with component 1. The 8 x 8 quad
  // maps one texel to one pixel, and entry 3 * 8 + 5 = 29 is pixel (5, 3), where green is 88 /
  // 255.
  split_program.set_parameter_4f(1, 0, 1, 0, 0);
  draw_quad(8, 8, 8, 8, {1, 1, 1, 1});
  split_program.unbind();
  const std::vector<rgba_f> pixels = target.read();
  EXPECT_NEAR(pixels[static_cast<std::size_t>(3 * 8 + 5)][0], image.texel(5, 3)[1], 1e-5);
}

}  // namespace
}  // namespace oxel::graph
