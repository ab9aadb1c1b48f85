/*
 * Runs the entries of the decoding shader sources over small textures with computed contents and
 * compares the pixels read back with values worked out on the CPU. One test draws nothing: it
 * parses the sources and pins the order of their uniforms. The drawing tests depend on that order,
 * since they set textures and parameters by index. They load an entry, bind it, set its
 * parameters, draw over the target, unbind and then read the target.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/video/decoding_shader_sources.h"
#include "platform/cg/uniform_declarations_internal.h"
#include "tests/oxel/gl/shader_test_support.h"

namespace oxel::video {
namespace {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;

std::vector<std::string> uniform_names(const std::string& source, const char* entry) {
  std::vector<std::string> names;
  for (const auto& d : platform::cg::detail::parse_uniform_declarations(source, entry)) names.push_back(d.name);
  return names;
}

// The position in each list is the index passed to the setters below: for shader_alpha_fp, 2 is
// size, 3 native_size and 4 alpha_size. Reordering uniforms in a shader would send values to the
// wrong one without a compile error.
TEST(decoding_shader_sources, entries_list_their_uniforms_in_the_decoders_order) {
  using names = std::vector<std::string>;
  EXPECT_EQ(uniform_names(nv12_shader_source, "shader_fp"), (names{"texture", "size"}));
  EXPECT_EQ(uniform_names(nv12_shader_source, "shader_alpha_fp"),
            (names{"texture", "texture_alpha", "size", "native_size", "alpha_size"}));
  for (const char* entry : {"rgb_decoder_fp", "uyvy_decoder_fp", "ya16_decoder_fp"})
    EXPECT_EQ(uniform_names(vc4_decoder_shader_source, entry), (names{"texture", "params"})) << entry;
}

class decoding_shaders_test : public gl::test::shader_test {};

// Blocks lie one after the other in the byte stream, each in raster order;
// the stream wraps into rows of the data texture's width.
TEST_F(decoding_shaders_test, rgb_blocks_read_the_pixel_of_their_stream_index) {
  constexpr int block = 128;
  constexpr int blocks_per_row = 2;
  constexpr int width = block * blocks_per_row;
  // One row of blocks gives 256 x 128 = 32768 stream pixels, so n / 256 stays at or below 127 and
  // fits a colour byte. The first two channels together are then unique for each n, and a
  // misplaced pixel can't match by chance.
  constexpr int height = block;
  // Stream pixel n has the colour (n mod 256, n / 256, 7n mod 256).
  const auto colour_of = [](int n) {
    return rgba_f{static_cast<float>(n % 256) / 255.0f, static_cast<float>(n / 256) / 255.0f,
                  static_cast<float>((7 * n) % 256) / 255.0f, 1.0f};
  };
  std::vector<rgba_f> stream;
  for (int n = 0; n < width * height; ++n) stream.push_back(colour_of(n));
  const rect_texture data(width, height, stream);
  gl::cg::fragment_program program;
  program.load(vc4_decoder_shader_source, "rgb_decoder_fp");
  ASSERT_TRUE(program.is_loaded());
  shader_target target(width, height, false);
  ASSERT_TRUE(target.complete());
  program.bind();
  program.set_texture_parameter(0, data.name());
  program.set_parameter_4f(1, width, height, block, blocks_per_row);
  gl::test::draw_texel_quad(width, height);
  program.unbind();
  const auto pixels = target.read();
  const auto pixel = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; };
  // The target is read back as levels from 0 to 255, so the colour is scaled and rounded to whole
  // levels before the exact comparison.
  const auto expected = [&](int n) {
    rgba_f c = colour_of(n);
    for (float& v : c) v = static_cast<float>(static_cast<int>(v * 255.0f + 0.5f));
    return c;
  };
  // Pixel (130, 5) is column 2, row 5 of the second block: 16384 + 2 + 640 = 17026, colour (130,
  // 66, 142). Reading the texture straight through would give n = 5 x 256 + 130 = 1410 instead.
  EXPECT_EQ(pixel(130, 5), expected(block * block + 2 + 5 * block));
  // Both loops stop after five mismatches, so a broken shader doesn't report thousands of pixels.
  int failures = 0;
  for (int y = 0; y < height && failures < 5; ++y)
    for (int x = 0; x < width && failures < 5; ++x) {
      const int bx = x / block;
      const int by = y / block;
      const int n = (bx + by * blocks_per_row) * block * block + (x - bx * block) + (y - by * block) * block;
      if (pixel(x, y) != expected(n)) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") does not show stream pixel " << n;
        ++failures;
      }
    }
}

// Without an alpha plane the alpha entry writes alpha 1 whatever texture is
// bound; with one it reads the plane.
TEST_F(decoding_shaders_test, nv12_alpha_is_one_without_an_alpha_plane) {
  constexpr int w = 8;
  constexpr int h = 4;
  // Grey luma 126 (0.494 after the offset), neutral chroma.
  const float luma = 126.0f / 255.0f;
  const float chroma = 128.0f / 255.0f;
  std::vector<rgba_f> surface(static_cast<std::size_t>(w * h), {luma, 0, 0, 1});
  // resize keeps the 32 luma texels and appends 16 chroma ones, giving an 8 x 6 texture: four rows
  // of luma, then two of chroma.
  surface.resize(static_cast<std::size_t>(w * h * 3 / 2), {chroma, 0, 0, 1});
  const rect_texture nv12(w, h * 3 / 2, surface);
  const rect_texture alpha_plane(w, h, std::vector<rgba_f>(static_cast<std::size_t>(w * h), {0.25f, 0.25f, 0.25f, 0.25f}));
  gl::cg::fragment_program program;
  program.load(nv12_shader_source, "shader_alpha_fp");
  ASSERT_TRUE(program.is_loaded());
  // The same plane is bound in both rounds and only alpha_size changes: 0 x 0 must give 255, 8 x 4
  // the plane's 0.25 x 255 = 63.75, stored as 64.
  for (const auto& [alpha_size, alpha] : {std::pair{0.0f, 255.0f}, std::pair{1.0f, 64.0f}}) {
    SCOPED_TRACE(alpha_size);
    shader_target target(w, h, false);
    ASSERT_TRUE(target.complete());
    program.bind();
    program.set_texture_parameter(0, nv12.name());
    program.set_texture_parameter(1, alpha_plane.name());
    program.set_parameter_2f(2, w, h);
    program.set_parameter_2f(3, w, h);
    program.set_parameter_2f(4, alpha_size * w, alpha_size * h);
    gl::test::draw_texel_quad(w, h);
    program.unbind();
    // About 0.503, or level 128.2. The bound of 1.5 levels leaves room for rounding and for the
    // chroma of 128 / 255, which is slightly more than one half.
    const float grey = (126.0f / 255.0f - 16.0f / 256.0f) * 1.1644f;
    for (const rgba_f& p : target.read()) {
      EXPECT_EQ(p[3], alpha);
      EXPECT_NEAR(p[0], grey * 255.0f, 1.5f);
    }
  }
}

// The alpha plane is read bottom-up: output row y (0 at the bottom) takes the
// plane's row (plane height - 1 - y x plane height / height), here for a
// plane of half the picture's size whose rows each hold their own level.
TEST_F(decoding_shaders_test, nv12_alpha_plane_is_read_bottom_up) {
  constexpr int w = 8;
  constexpr int h = 8;
  std::vector<rgba_f> surface(static_cast<std::size_t>(w * h), {0.5f, 0, 0, 1});
  surface.resize(static_cast<std::size_t>(w * h * 3 / 2), {0.5f, 0, 0, 1});
  const rect_texture nv12(w, h * 3 / 2, surface);
  constexpr int aw = w / 2;
  constexpr int ah = h / 2;
  // Levels 40, 80, 120 and 160 lie far further apart than the bound of 1 below, so a read that is
  // one row off fails. The level is only in the first channel; the plane's own alpha is 1 and
  // would show as 255.
  const auto level_of_row = [](int row) { return static_cast<float>(40 * (row + 1)) / 255.0f; };
  std::vector<rgba_f> plane;
  for (int row = 0; row < ah; ++row)
    for (int x = 0; x < aw; ++x) plane.push_back({level_of_row(row), 0, 0, 1});
  const rect_texture alpha_plane(aw, ah, plane);
  gl::cg::fragment_program program;
  program.load(nv12_shader_source, "shader_alpha_fp");
  ASSERT_TRUE(program.is_loaded());
  shader_target target(w, h, false);
  ASSERT_TRUE(target.complete());
  program.bind();
  program.set_texture_parameter(0, nv12.name());
  program.set_texture_parameter(1, alpha_plane.name());
  program.set_parameter_2f(2, w, h);
  program.set_parameter_2f(3, w, h);
  program.set_parameter_2f(4, aw, ah);
  gl::test::draw_texel_quad(w, h);
  program.unbind();
  const auto pixels = target.read();
  for (int y = 0; y < h; ++y) {
    // The multiplication has to come before the integer division, as ah / h alone is 0. Rows 0 and
    // 1 take plane row 3 (level 160), rows 6 and 7 plane row 0 (level 40).
    const int plane_row = ah - 1 - y * ah / h;
    EXPECT_NEAR(pixels[static_cast<std::size_t>(y * w + 3)][3], level_of_row(plane_row) * 255.0f, 1.0f) << "row " << y;
  }
}

}  // namespace
}  // namespace oxel::video
