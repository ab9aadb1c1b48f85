#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "oxel/device/uyvy_capture_converter.h"
#include "tests/oxel/gl/shader_test_support.h"

// The capture boards' 4:2:2 conversion: the program against the arithmetic of
// its fields and packings, and the device's conversion of whole frames.
namespace oxel::device {
namespace {

using gl::test::rgba_f;
using rgb = std::array<double, 3>;
using bytes = std::vector<std::uint8_t>;

// A frame of w x h pixels: w / 2 four-byte groups per row, top row first.
struct frame {
  int width;
  int height;
  bytes data;
  std::uint8_t* group(int gx, int row) {
    return &data[static_cast<std::size_t>((row * (width / 2) + gx) * 4)];
  }
  const std::uint8_t* group(int gx, int row) const {
    return &data[static_cast<std::size_t>((row * (width / 2) + gx) * 4)];
  }
};

frame random_frame(std::mt19937& random, int width, int height, int low = 0, int high = 255) {
  std::uniform_int_distribution<int> value(low, high);
  frame f{width, height, bytes(static_cast<std::size_t>(width / 2 * height * 4))};
  for (std::uint8_t& b : f.data) b = static_cast<std::uint8_t>(value(random));
  return f;
}

// The (Y, U, V) of pixel `odd` (0 or 1) of a group read as BGRA (b = byte 0).
std::array<double, 3> unpack(const std::array<double, 4>& bgra, int code, int odd) {
  const double b = bgra[0], g = bgra[1], r = bgra[2], a = bgra[3];
  if (code == 3 || code == 11) return odd ? std::array<double, 3>{a, b, r} : std::array<double, 3>{g, b, r};
  if (code == 5) return odd ? std::array<double, 3>{r, a, g} : std::array<double, 3>{b, a, g};
  if (code == 4 || code == 6) return odd ? std::array<double, 3>{r, g, a} : std::array<double, 3>{b, g, a};
  return {0.5, 0.5, 0.5};
}

rgb bt601(const std::array<double, 3>& yuv) {
  const double y = yuv[0] - 16.0 / 256.0, u = yuv[1] - 0.5, v = yuv[2] - 0.5;
  return {1.164 * y + 1.596 * v, 1.164 * y - 0.391 * u - 0.813 * v, 1.164 * y + 2.018 * u};
}

std::array<double, 4> texel(const frame& f, int gx, int row) {
  const std::uint8_t* p = f.group(gx, row);
  return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

// The program's arithmetic for output pixel (i, j) (j from the bottom) of a
// picture `out_height` rows high drawn over the whole frame.
rgb reference(const frame& f, int code, int mode, int i, int j, int out_height) {
  const double h = f.height;
  const int odd_uv = i % 2;
  const int x = i / 2;
  double y = h - (j + 0.5) * h / out_height;
  int odd = static_cast<int>(std::floor(y)) % 2;
  bool blend = false;
  if (mode >= 10) {
  } else if (mode >= 6) {
    y = std::floor(y / 2) + odd * (h / 2);
  } else if (mode >= 4) {
    y = std::floor(y / 2);
    blend = true;
  } else if (mode > 2.5) {
    y = std::floor(y / 2) * 2 + 1;
  } else if (mode > 1.5) {
    y = std::floor(y / 2) * 2;
  } else {
    blend = mode > 0.5;
  }
  const int row = static_cast<int>(std::floor(y));
  std::array<double, 4> s = texel(f, x, row);
  if (blend) {
    const int other = std::min(f.height - 1, row + odd * f.height / 2);
    const std::array<double, 4> t = texel(f, x, other);
    for (int k = 0; k < 4; ++k) s[static_cast<std::size_t>(k)] = (s[static_cast<std::size_t>(k)] + t[static_cast<std::size_t>(k)]) / 2;
  }
  return bt601(unpack(s, code, odd_uv));
}

class uyvy_capture_test : public gl::test::shader_test {};

// The entry drawn directly into a float target the size of the picture.
std::vector<rgba_f> draw_entry(const frame& f, int code, int mode, int out_height) {
  gl::cg::fragment_program program;
  program.load(uyvy_2_rgb_shader_source, "uyvy_2_rgb_fp");
  EXPECT_TRUE(program.is_loaded());
  GLuint packed = 0;
  glGenTextures(1, &packed);
  glBindTexture(GL_TEXTURE_RECTANGLE, packed);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, f.width / 2, f.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               f.data.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  gl::test::shader_target target(f.width, out_height, true);
  program.bind();
  program.set_texture_parameter(0, packed);
  program.set_parameter_4f(1, static_cast<float>(f.width / 2), static_cast<float>(f.height),
                           static_cast<float>(code), static_cast<float>(mode));
  const float w = static_cast<float>(f.width), h = static_cast<float>(out_height);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(w, 0);
  glVertex2f(w, 0);
  glTexCoord2f(w, static_cast<float>(f.height));
  glVertex2f(w, h);
  glTexCoord2f(0, static_cast<float>(f.height));
  glVertex2f(0, h);
  glEnd();
  program.unbind();
  glDeleteTextures(1, &packed);
  return target.read();
}

TEST_F(uyvy_capture_test, every_packing_and_field_mode_follows_the_arithmetic_unclamped) {
  auto random = gl::test::seeded_generator("uyvy packings");
  const frame f = random_frame(random, 32, 24);
  struct row {
    int code;
    int mode;
    int out_height;
  };
  const std::vector<row> rows = {{3, 10, 24}, {11, 10, 24}, {5, 10, 24}, {4, 10, 24}, {6, 10, 24},
                                 {3, 6, 24},  {3, 4, 12},   {3, 3, 24},  {3, 2, 24},  {3, 1, 24},
                                 {3, 0, 24},  {7, 10, 24},  {0, 6, 24}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "code " << r.code << " mode " << r.mode);
    const std::vector<rgba_f> got = draw_entry(f, r.code, r.mode, r.out_height);
    int failures = 0;
    for (int j = 0; j < r.out_height && failures < 4; ++j)
      for (int i = 0; i < f.width && failures < 4; ++i) {
        const rgb want = reference(f, r.code, r.mode, i, j, r.out_height);
        const rgba_f& p = got[static_cast<std::size_t>(j * f.width + i)];
        for (int k = 0; k < 3; ++k)
          if (std::abs(p[static_cast<std::size_t>(k)] - want[static_cast<std::size_t>(k)]) > 2e-5) {
            ADD_FAILURE() << "pixel " << i << "," << j << " channel " << k << ": " << p[static_cast<std::size_t>(k)]
                          << " against " << want[static_cast<std::size_t>(k)];
            ++failures;
            break;
          }
      }
  }
}

TEST_F(uyvy_capture_test, luma_offset_is_16_of_256_and_unknown_packings_convert_mid_grey) {
  // Every byte 235: code 4 puts Y = U = V = 235 / 255; the luma term alone is
  // 1.164 (235/255 - 0.0625), about 0.99996.
  frame f{4, 2, bytes(16, 235)};
  const double y = 235.0 / 255.0;
  const double luma = 1.164 * (y - 0.0625);
  EXPECT_NEAR(luma, 0.99996, 1e-5);
  std::vector<rgba_f> got = draw_entry(f, 4, 10, 2);
  EXPECT_NEAR(got[0][0], luma + 1.596 * (y - 0.5), 2e-5);
  EXPECT_NEAR(got[0][2], luma + 2.018 * (y - 0.5), 2e-5);
  // 16/255 would give about 0.0003 less.
  EXPECT_GT(std::abs(got[0][0] - (1.164 * (y - 16.0 / 255.0) + 1.596 * (y - 0.5))), 2e-4);
  // Code 7 is no packing: every pixel from (0.5, 0.5, 0.5).
  got = draw_entry(f, 7, 10, 2);
  const double grey = 1.164 * (0.5 - 0.0625);
  for (const rgba_f& p : got)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[static_cast<std::size_t>(k)], grey, 2e-5);
}

// The device's picture (RGB8) read back, rows from the bottom.
std::vector<rgb> read_picture(gl::texture_rectangle& picture) {
  const int w = picture.get_width(), h = picture.get_height();
  std::vector<float> values(static_cast<std::size_t>(w * h * 3));
  glBindTexture(GL_TEXTURE_RECTANGLE, picture.get_id());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGB, GL_FLOAT, values.data());
  glBindTexture(GL_TEXTURE_RECTANGLE, 0);
  std::vector<rgb> out(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = {values[i * 3], values[i * 3 + 1], values[i * 3 + 2]};
  return out;
}

// Pixel (i, j) of the picture against a colour clamped to 0-1, one 8-bit level.
int count_mismatches(const std::vector<rgb>& got, int width, int height,
                     const std::function<rgb(int i, int j)>& want) {
  int mismatches = 0;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const rgb w = want(i, j);
      const rgb& p = got[static_cast<std::size_t>(j * width + i)];
      for (int k = 0; k < 3; ++k)
        if (std::abs(p[static_cast<std::size_t>(k)] - std::clamp(w[static_cast<std::size_t>(k)], 0.0, 1.0)) >
            1.0 / 255 + 1e-4) {
          if (mismatches < 4)
            ADD_FAILURE() << "pixel " << i << "," << j << " channel " << k << ": " << p[static_cast<std::size_t>(k)]
                          << " against " << w[static_cast<std::size_t>(k)];
          ++mismatches;
          break;
        }
    }
  return mismatches;
}

TEST_F(uyvy_capture_test, a_progressive_1080p_frame_gives_an_upright_full_size_picture) {
  auto random = gl::test::seeded_generator("uyvy progressive");
  frame f = random_frame(random, 1920, 1080, 60, 190);
  // The top line is white and the bottom line black, so a flipped picture shows.
  for (int gx = 0; gx < 960; ++gx) {
    std::uint8_t* top = f.group(gx, 0);
    top[0] = top[2] = 128;
    top[1] = top[3] = 235;
    std::uint8_t* bottom = f.group(gx, 1079);
    bottom[0] = bottom[2] = 128;
    bottom[1] = bottom[3] = 16;
  }
  uyvy_capture_converter device;
  device.submit_frame(f.data.data(), 1920, 1080, false);
  gl::texture_rectangle& picture = device.get_picture();
  EXPECT_TRUE(device.is_program_loaded());
  EXPECT_EQ(device.get_packed_texture().get_width(), 960);
  EXPECT_EQ(device.get_packed_texture().get_height(), 1080);
  ASSERT_EQ(picture.get_width(), 1920);
  ASSERT_EQ(picture.get_height(), 1080);
  const std::vector<rgb> got = read_picture(picture);
  // GL rows count from the bottom: the last row read back is the top line.
  EXPECT_GT(got[static_cast<std::size_t>(1079 * 1920 + 7)][1], 0.95);
  EXPECT_LT(got[7][1], 0.05);
  EXPECT_EQ(count_mismatches(got, 1920, 1080, [&](int i, int j) { return reference(f, 3, 10, i, j, 1080); }), 0);
}

TEST_F(uyvy_capture_test, interlaced_frames_weave_or_average_their_fields) {
  auto random = gl::test::seeded_generator("uyvy fields");
  const frame f = random_frame(random, 64, 32, 60, 190);
  // The frame the weave must show: line 2k from the first field's line k,
  // line 2k + 1 from the second's.
  frame woven{64, 32, bytes(f.data.size())};
  for (int line = 0; line < 32; ++line) {
    const int stored = line % 2 == 0 ? line / 2 : 16 + line / 2;
    std::copy_n(f.group(0, stored), 32 * 4, woven.group(0, line));
  }
  uyvy_capture_converter device;
  device.submit_frame(f.data.data(), 64, 32, true);
  gl::texture_rectangle& picture = device.get_picture();
  ASSERT_EQ(picture.get_height(), 32);
  EXPECT_EQ(count_mismatches(read_picture(picture), 64, 32,
                             [&](int i, int j) { return reference(woven, 3, 10, i, j, 32); }),
            0);

  // De-interlaced: half height, each line the mean of both fields' lines.
  frame first{64, 16, bytes(f.data.begin(), f.data.begin() + 16 * 32 * 4)};
  frame second{64, 16, bytes(f.data.begin() + 16 * 32 * 4, f.data.end())};
  device.set_use_deinterlacing(true);
  device.submit_frame(f.data.data(), 64, 32, true);
  gl::texture_rectangle& half = device.get_picture();
  ASSERT_EQ(half.get_width(), 64);
  ASSERT_EQ(half.get_height(), 16);
  EXPECT_EQ(count_mismatches(read_picture(half), 64, 16,
                             [&](int i, int j) {
                               const rgb a = reference(first, 3, 10, i, j, 16), b = reference(second, 3, 10, i, j, 16);
                               return rgb{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
                             }),
            0);
}

TEST_F(uyvy_capture_test, a_picture_is_converted_once_per_new_frame) {
  const frame f{8, 4, bytes(8 / 2 * 4 * 4, 128)};
  uyvy_capture_converter device;
  device.get_picture();
  EXPECT_TRUE(device.is_program_loaded());
  EXPECT_EQ(device.get_conversion_count(), 0);
  device.submit_frame(f.data.data(), 8, 4, false);
  device.get_picture();
  device.get_picture();
  EXPECT_EQ(device.get_conversion_count(), 1);
  device.submit_frame(f.data.data(), 8, 4, false);
  EXPECT_EQ(device.get_picture().get_width(), 8);
  EXPECT_EQ(device.get_conversion_count(), 2);
  EXPECT_EQ(uyvy_capture_converter::field_mode(false, true), 10);
  EXPECT_EQ(uyvy_capture_converter::field_mode(true, false), 6);
  EXPECT_EQ(uyvy_capture_converter::field_mode(true, true), 4);
  EXPECT_EQ(uyvy_capture_converter::picture_height(1081, true, true), 540);
}

}  // namespace
}  // namespace oxel::device
