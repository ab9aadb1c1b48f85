#include "oxel/video/yuv_hw_converter.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/video/wmf_media_file_decoder.h"
#include "platform/cg/uniform_declarations_internal.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/video/yuv_reference.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/media_clips.h"

namespace oxel::video {
namespace {

using yuv_reference::rgba_d;
using yuv_reference::reference;

std::size_t frame_bytes(int code, int w, int h) {
  const std::size_t n = static_cast<std::size_t>(w) * h;
  // Odd sides round up to whole pairs, chroma samples and blocks.
  const std::size_t pairs = static_cast<std::size_t>(w + 1) / 2;
  const std::size_t chroma = pairs * static_cast<std::size_t>((h + 1) / 2);
  switch (code) {
    case 1:
    case 9:
      return n * 3;
    case 8:
    case 12:
    case 13:
      return n * 4;
    case 17:
      return pairs * 4 * h + n;
    case 2:
      return n + 2 * chroma;
    case 10:
      return n + 3 * chroma;
    case 16:
      return chroma * 8;
    case 11:
      return static_cast<std::size_t>(h + 1) / 2 * 4 * w;
    default:
      return pairs * 4 * h;
  }
}

bool has_alpha(int code) { return code == 8 || code == 10 || code == 12 || code == 13 || code == 16 || code == 17; }

class yuv_hw_converter_test : public gl::test::texture_test {
 protected:
  void TearDown() override {
    yuv_hw_converter::release_all_programs();
    texture_test::TearDown();
  }
  // Every pixel against the reference, within one step of 8 bits.
  void expect_matches(gl::texture& destination, const std::vector<std::uint8_t>& frame, int code, int w, int h) {
    expect_pixels(destination, code, w, h, [&](int x, int row) { return reference(frame, code, w, h, x, row); });
  }
  // Every pixel against want(x, row) (unclamped), within one step of 8 bits.
  template <typename colour_at>
  void expect_pixels(gl::texture& destination, int code, int w, int h, colour_at want_at) {
    ASSERT_EQ(destination.get_width(), w);
    ASSERT_EQ(destination.get_height(), h);
    const auto pixels = gl::test::read_texture_rgba(destination);
    int failures = 0;
    for (int row = 0; row < h && failures < 5; ++row)
      for (int x = 0; x < w && failures < 5; ++x) {
        const rgba_d want = want_at(x, row);
        for (int c = 0; c < (has_alpha(code) ? 4 : 3); ++c) {
          const double expected = std::clamp(want[c], 0.0, 1.0) * 255.0;
          const int got = pixels[(static_cast<std::size_t>(row) * w + x) * 4 + c];
          if (std::abs(got - expected) > 1.0) {
            ADD_FAILURE() << "code " << code << " pixel (" << x << ", " << row << ") channel " << c << ": " << got
                          << " instead of " << expected;
            ++failures;
          }
        }
      }
  }
  yuv_hw_converter converter;
};

struct conversion_case {
  int code;
  bool from_pixel_buffer;
};

TEST_F(yuv_hw_converter_test, every_layout_matches_the_plain_formulas) {
  const conversion_case cases[] = {
      {1, false},  {2, false},  {3, false},  {4, false},  {5, false}, {6, false}, {8, false}, {9, false},
      {10, false}, {11, false}, {12, false}, {13, false}, {15, false}, {16, false}, {17, false},
      {1, true},   {8, true},   {3, true},   {4, true},   {5, true},  {6, true},  {15, true}, {2, true},
      {16, true},  {9, true},   {12, true},
  };
  const int w = 16;
  const int h = 8;
  unsigned seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << (c.from_pixel_buffer ? " from a pixel buffer" : " from memory")
                                    << " seed " << seed);
    const auto frame = gl::test::random_bytes(frame_bytes(c.code, w, h), seed++);
    gl::texture_rectangle destination;
    if (!c.from_pixel_buffer) {
      converter.convert(destination, frame.data(), w, h, c.code, 0, false);
    } else {
      gl::pbo buffer;
      // The first call sizes the buffer (the 4:2:0 layouts convert nothing then).
      converter.convert(destination, buffer, w, h, c.code, 0, false);
      auto* memory = static_cast<std::uint8_t*>(buffer.get_write_buffer());
      ASSERT_NE(memory, nullptr);
      std::memcpy(memory, frame.data(), frame.size());
      buffer.release_write_buffer();
      converter.convert(destination, buffer, w, h, c.code, 0, false);
    }
    expect_matches(destination, frame, c.code, w, h);
  }
}

// Odd sides: the last column and row have a pair, a chroma sample or a block
// of their own, read like every other.
TEST_F(yuv_hw_converter_test, odd_sized_frames_keep_their_last_column_and_row) {
  const conversion_case cases[] = {
      {1, false},  {2, false}, {3, false}, {4, false}, {5, false}, {6, false}, {8, false},
      {9, false},  {10, false}, {11, false}, {12, false}, {13, false}, {15, false}, {16, false},
      {17, false}, {1, true},  {8, true},  {9, true},  {12, true}, {3, true},  {5, true},
      {15, true},  {16, true},
  };
  unsigned seed = 300;
  for (const auto& [w, h] : {std::pair{33, 17}, std::pair{17, 33}, std::pair{1, 1}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "code " << c.code << (c.from_pixel_buffer ? " from a pixel buffer" : " from memory")
                                      << " " << w << " x " << h);
      const auto frame = gl::test::random_bytes(frame_bytes(c.code, w, h), seed++);
      gl::texture_rectangle destination;
      if (!c.from_pixel_buffer) {
        converter.convert(destination, frame.data(), w, h, c.code, 0, false);
      } else {
        gl::pbo buffer;
        converter.convert(destination, buffer, w, h, c.code, 0, false);
        auto* memory = static_cast<std::uint8_t*>(buffer.get_write_buffer());
        ASSERT_NE(memory, nullptr);
        std::memcpy(memory, frame.data(), frame.size());
        buffer.release_write_buffer();
        converter.convert(destination, buffer, w, h, c.code, 0, false);
      }
      expect_matches(destination, frame, c.code, w, h);
    }
  }
}

// The same 33 x 17 frames through FFmpeg's scaler. Random luma; the chroma
// changes by one step per pair and row, since the scaler spreads the
// (w + 1) / 2 chroma samples of an odd row evenly over its w pixels where the
// pass gives each sample its own pair.
TEST_F(yuv_hw_converter_test, odd_sized_frames_match_ffmpeg_in_every_column) {
  const int w = 33;
  const int h = 17;
  const int pairs = (w + 1) / 2;
  const int chroma_rows = (h + 1) / 2;
  struct layout {
    int code;
    AVPixelFormat ffmpeg;
  };
  std::mt19937 random(53);
  const auto luma = [&] { return static_cast<std::uint8_t>(16 + random() % 220); };
  for (const layout& l : {layout{3, AV_PIX_FMT_UYVY422}, layout{4, AV_PIX_FMT_YUYV422},
                          layout{5, AV_PIX_FMT_YVYU422}, layout{2, AV_PIX_FMT_YUV420P}}) {
    SCOPED_TRACE(testing::Message() << "code " << l.code);
    std::vector<std::uint8_t> frame(frame_bytes(l.code, w, h));
    const std::uint8_t* planes[4] = {frame.data(), nullptr, nullptr, nullptr};
    int strides[4] = {pairs * 4, 0, 0, 0};
    if (l.code == 2) {
      // Y, then V, then U: the U and V planes of FFmpeg's 4:2:0 in the other order.
      std::uint8_t* v = frame.data() + w * h;
      std::uint8_t* u = v + pairs * chroma_rows;
      for (int i = 0; i < w * h; ++i) frame[static_cast<std::size_t>(i)] = luma();
      for (int r = 0; r < chroma_rows; ++r)
        for (int i = 0; i < pairs; ++i) {
          v[r * pairs + i] = static_cast<std::uint8_t>(150 - r);
          u[r * pairs + i] = static_cast<std::uint8_t>(90 + i);
        }
      planes[1] = u;
      planes[2] = v;
      strides[0] = w;
      strides[1] = strides[2] = pairs;
    } else {
      for (int r = 0; r < h; ++r)
        for (int i = 0; i < pairs; ++i) {
          std::uint8_t* p = &frame[static_cast<std::size_t>(r * pairs + i) * 4];
          const std::uint8_t y0 = luma(), y1 = luma();
          const auto u = static_cast<std::uint8_t>(90 + i), v = static_cast<std::uint8_t>(150 - r);
          const std::array<std::uint8_t, 4> bytes = l.code == 3   ? std::array<std::uint8_t, 4>{u, y0, v, y1}
                                                    : l.code == 4 ? std::array<std::uint8_t, 4>{y0, u, y1, v}
                                                                  : std::array<std::uint8_t, 4>{y0, v, y1, u};
          std::memcpy(p, bytes.data(), 4);
        }
    }
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(w) * h * 3);
    SwsContext* scaler = sws_getContext(w, h, l.ffmpeg, w, h, AV_PIX_FMT_RGB24,
                                        SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    ASSERT_NE(scaler, nullptr);
    std::uint8_t* out[4] = {expected.data(), nullptr, nullptr, nullptr};
    const int out_strides[4] = {w * 3, 0, 0, 0};
    sws_scale(scaler, planes, strides, 0, h, out, out_strides);
    sws_freeContext(scaler);

    gl::texture_rectangle destination;
    converter.convert(destination, frame.data(), w, h, l.code, 0, false);
    ASSERT_EQ(destination.get_width(), w);
    ASSERT_EQ(destination.get_height(), h);
    const auto pixels = gl::test::read_texture_rgba(destination);
    int failures = 0;
    for (int j = 0; j < h && failures < 5; ++j)
      for (int x = 0; x < w && failures < 5; ++x)
        for (int c = 0; c < 3; ++c) {
          // The texture holds the frame upright: its bottom row is the frame's last.
          const int got = pixels[(static_cast<std::size_t>(h - 1 - j) * w + x) * 4 + c];
          const int want = expected[(static_cast<std::size_t>(j) * w + x) * 3 + c];
          if (std::abs(got - want) > 5) {
            ADD_FAILURE() << "pixel (" << x << ", " << j << ") channel " << c << ": " << got << ", FFmpeg " << want;
            ++failures;
          }
        }
  }
}

// 3-byte frames are widened in their buffer once: converting the same buffer
// again (a frame shown twice) gives the same picture, straight into a
// rectangle destination and through the pass into a 2D one.
TEST_F(yuv_hw_converter_test, a_three_byte_frame_converted_twice_from_its_buffer_stays_the_same) {
  const int w = 33;
  const int h = 17;
  for (int code : {1, 9}) {
    for (const bool planar : {false, true}) {
      SCOPED_TRACE(testing::Message() << "code " << code << (planar ? " into a 2D texture" : " into a rectangle"));
      const auto frame = gl::test::random_bytes(frame_bytes(code, w, h), 70 + static_cast<unsigned>(code));
      gl::texture_rectangle rectangle;
      gl::texture_2d plane;
      gl::texture& destination = planar ? static_cast<gl::texture&>(plane) : rectangle;
      gl::pbo buffer;
      converter.convert(destination, buffer, w, h, code, 0, false);
      auto* memory = static_cast<std::uint8_t*>(buffer.get_write_buffer());
      ASSERT_NE(memory, nullptr);
      std::memcpy(memory, frame.data(), frame.size());
      buffer.release_write_buffer();
      converter.convert(destination, buffer, w, h, code, 0, false);
      converter.convert(destination, buffer, w, h, code, 0, false);
      expect_matches(destination, frame, code, w, h);
    }
  }
}

// Layouts only the memory path takes: an error line each, no assertion, the
// destination untouched.
TEST_F(yuv_hw_converter_test, pixel_buffer_refuses_the_layouts_it_cannot_take) {
  for (int code : {10, 13, 17}) {
    SCOPED_TRACE(code);
    oxel::test::log_capture log;
    gl::pbo buffer;
    gl::texture_rectangle destination;
    converter.convert(destination, buffer, 16, 8, code, 0, false);
    EXPECT_FALSE(destination.is_valid());
    EXPECT_FALSE(buffer.is_valid());
    EXPECT_EQ(log.count(ERROR, "pixel format " + std::to_string(code) + " cannot be converted from a pixel buffer"), 1);
    EXPECT_EQ(log.count(ERROR, "Assertion"), 0);
  }
}

// Capture devices fill a normalised-coordinate texture themselves.
TEST_F(yuv_hw_converter_test, packed_pass_reads_a_2d_texture_the_caller_filled) {
  const int w = 16;
  const int h = 8;
  for (int code : {3, 4, 15}) {
    const auto frame = gl::test::random_bytes(frame_bytes(code, w, h), 40 + static_cast<unsigned>(code));
    gl::texture_2d source;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    source.create(w / 2, h, frame.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, false);
    gl::texture_rectangle destination;
    converter.uyvy_2_rgb_tex2d(source, destination, code, w, h, 0);
    expect_matches(destination, frame, code, w, h);
  }
}

// The minifying and magnifying filters of a rectangle texture.
std::array<GLint, 2> filters_of(const gl::texture& tex) {
  glBindTexture(GL_TEXTURE_RECTANGLE, tex.get_id());
  std::array<GLint, 2> filters{};
  glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, &filters[0]);
  glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, &filters[1]);
  return filters;
}

// A pass samples its planes nearest by setting the planes' own filters: a
// texture the caller left bound keeps its filters, also on a program's first
// pass, and the planes and the result end with the linear filter, whether the
// pass reads one plane or two.
TEST_F(yuv_hw_converter_test, a_pass_sets_the_filters_of_its_own_textures_only) {
  const int w = 16;
  const int h = 8;
  const std::array<GLint, 2> linear = {GL_LINEAR, GL_LINEAR};
  for (int code : {2, 3, 16}) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    const auto frame = gl::test::random_bytes(frame_bytes(code, w, h), 70 + static_cast<unsigned>(code));
    gl::texture_rectangle destination;
    converter.convert(destination, frame.data(), w, h, code, 0, false);
    // The next pass is its program's first: it binds no plane before it sets the filters.
    yuv_hw_converter::release_all_programs();
    gl::texture_rectangle other;
    other.create(4, 4, frame.data(), GL_RED, GL_R8, GL_UNSIGNED_BYTE, false);
    ASSERT_EQ(filters_of(other), linear);  // and left bound on the active unit
    gl::texture& a = converter.get_plane_a();
    if (code == 2)
      converter.yv12_2_rgb_pack(a, converter.get_plane_b(), destination, w, h);
    else if (code == 3)
      converter.uyvy_2_rgb(a, destination, code, w, h, 0);
    else
      converter.ya16_2_rgb_pack(a, destination, w, h, false);
    expect_matches(destination, frame, code, w, h);
    EXPECT_EQ(filters_of(other), linear);
    EXPECT_EQ(filters_of(a), linear);
    if (code == 2) { EXPECT_EQ(filters_of(converter.get_plane_b()), linear); }
    EXPECT_EQ(filters_of(destination), linear);
  }
}

// One pass copies the whole source, texel for texel, at its size and format,
// and the pass gives blending and depth test back as it found them.
TEST_F(yuv_hw_converter_test, drawing_a_texture_copies_its_pixels_and_keeps_blending_and_depth_test) {
  const int w = 64;
  const int h = 64;
  const auto pixels = gl::test::random_bytes(static_cast<std::size_t>(w) * h * 4, 186);
  gl::texture_rectangle source;
  source.create(w, h, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "blending and depth test on" : "both off");
    on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    // Blending would mix the random alphas into the copy.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::texture_rectangle target;
    target.create(8, 4, pixels.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
    converter.draw_texture(target, source);
    EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, on);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, on);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    ASSERT_EQ(target.get_width(), w);
    ASSERT_EQ(target.get_height(), h);
    EXPECT_EQ(target.get_format(), source.get_format());
    EXPECT_EQ(gl::test::read_texture_rgba(target), pixels);
  }
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
}

TEST_F(yuv_hw_converter_test, video_range_white_and_black_reach_the_ends) {
  config_singleton::set_static_menu_state(36, true);  // float destinations show the exact value
  const int w = 4;
  const int h = 2;
  // The formulas leave (128 / 255 - 0.5) x 2.018 of blue on black: a little over one step of 8 bits.
  for (const auto& [luma, value, tolerance] : {std::tuple{235, 1.0, 1.0 / 255.0}, std::tuple{16, 0.0, 1.2 / 255.0}}) {
    std::vector<std::uint8_t> frame;
    for (int i = 0; i < w * h / 2; ++i)
      frame.insert(frame.end(), {128, static_cast<std::uint8_t>(luma), 128, static_cast<std::uint8_t>(luma)});
    gl::texture_rectangle destination;
    converter.convert(destination, frame.data(), w, h, 3, 0, false);
    EXPECT_EQ(destination.get_format(), GL_RGBA16F);
    // Released programs compile again on their next pass.
    yuv_hw_converter::release_programs();
    converter.convert(destination, frame.data(), w, h, 3, 0, false);
    std::vector<float> pixels(static_cast<std::size_t>(w) * h * 4);
    gl::framebuffer fb(0);
    fb.bind();
    fb.attach_texture(destination, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, pixels.data());
    fb.unbind();
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixels[i * 4 + c], value, tolerance) << "luma " << luma;
  }
}

TEST_F(yuv_hw_converter_test, field_modes_halve_the_height_and_pick_their_lines) {
  const int w = 1920;
  const int h = 1080;
  auto frame = gl::test::random_bytes(static_cast<std::size_t>(w) * h * 2, 77);
  for (int mode : {0, 1, 2, 3, 4}) {
    gl::texture_rectangle destination;
    converter.convert(destination, frame.data(), w, h, 3, mode, false);
    const int out_h = (mode == 2 || mode == 3) ? 540 : 1080;
    EXPECT_EQ(destination.get_width(), w) << mode;
    ASSERT_EQ(destination.get_height(), out_h) << mode;
    if (mode != 2) continue;
    // The top field: output line k (from the top) is frame line 2k.
    const auto pixels = gl::test::read_texture_rgba(destination);
    for (int k : {0, 1, 269, 539}) {
      const int row = out_h - 1 - k;
      const rgba_d want = reference(frame, 3, w, h, 10, h - 1 - 2 * k);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixels[(static_cast<std::size_t>(row) * w + 10) * 4 + c], std::clamp(want[c], 0.0, 1.0) * 255.0, 1.0)
            << "line " << k;
    }
  }
}

// Field mode 1 shows each line as the mean of it and the line below it (the
// last line on its own); the formulas are affine, so the mean of the two
// lines' colours before clamping.
TEST_F(yuv_hw_converter_test, blended_field_mode_averages_each_line_with_the_next) {
  const int w = 16;
  const int h = 8;
  for (int code : {3, 4, 15}) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    const auto frame = gl::test::random_bytes(frame_bytes(code, w, h), 80 + static_cast<unsigned>(code));
    gl::texture_rectangle destination;
    converter.convert(destination, frame.data(), w, h, code, 1, false);
    // Rows count from the bottom: the line below is the row under this one.
    expect_pixels(destination, code, w, h, [&](int x, int row) {
      const rgba_d line = reference(frame, code, w, h, x, row);
      const rgba_d next = reference(frame, code, w, h, x, std::max(row - 1, 0));
      return rgba_d{(line[0] + next[0]) / 2.0, (line[1] + next[1]) / 2.0, (line[2] + next[2]) / 2.0, 1.0};
    });
  }
}

TEST_F(yuv_hw_converter_test, alpha_422_with_a_field_mode_and_unknown_codes_leave_the_target_alone) {
  const int w = 8;
  const int h = 4;
  const auto frame = gl::test::random_bytes(static_cast<std::size_t>(w) * h * 4, 5);
  gl::texture_rectangle destination;
  converter.convert(destination, frame.data(), w, h, 17, 1, false);
  EXPECT_FALSE(destination.is_valid());

  for (int code : {0, 7, 14, 18, -1}) {
    oxel::test::log_capture log;
    {
      oxel::test::expect_assertions expected_assertions;
      converter.convert(destination, frame.data(), w, h, code, 0, false);
    }
    EXPECT_FALSE(destination.is_valid()) << code;
    EXPECT_EQ(log.count(ERROR, "oxel/video/yuv_hw_converter_impl"), 1) << code;
    EXPECT_EQ(log.count(ERROR, "Assertion: 0"), 1) << code;
  }
  // Sizes below 1 do nothing at all.
  converter.convert(destination, frame.data(), 0, h, 3, 0, false);
  converter.convert(destination, frame.data(), w, -1, 3, 0, false);
  EXPECT_FALSE(destination.is_valid());
}

// Each entry has its own uniforms, in the order the converter sets them by index.
TEST(yuv_conversion_shader_source, every_entry_lists_its_own_uniforms_in_order) {
  struct entry_case {
    const char* entry;
    std::vector<std::pair<std::string, std::string>> uniforms;
  };
  const entry_case cases[] = {
      {"bgra_2_rgba_fp", {{"texture", "sampler2DRect"}, {"params", "vec4"}}},
      {"uyvy_2_rgb_fp", {{"texture", "sampler2DRect"}, {"params", "vec4"}}},
      {"uyvy_2_rgb_blend_fp", {{"texture", "sampler2DRect"}, {"params", "vec4"}}},
      {"uyvy_2_rgb_tex2d_fp", {{"texture", "sampler2D"}, {"params", "vec4"}}},
      {"uyva_2_rgba_fp", {{"texture_uyvy", "sampler2DRect"}, {"texture_alpha", "sampler2DRect"}, {"tex_ratio", "vec2"}}},
      {"yv12_2_rgb_fp_pack", {{"texture_Y", "sampler2DRect"}, {"texture_VU", "sampler2DRect"}, {"tex_ratio", "vec4"}}},
      {"ya14_2_rgb_fp_pack", {{"texture_Y", "sampler2DRect"}, {"texture_VUA", "sampler2DRect"}, {"tex_ratio", "vec4"}}},
      {"ya16_2_rgb_fp_pack", {{"texture_YA16", "sampler2DRect"}, {"tex_ratio", "vec4"}}},
      {"yv12_2_rgb_fp_pack_single", {{"texture_YV12", "sampler2DRect"}, {"tex_ratio", "vec4"}}},
  };
  for (const entry_case& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& d : platform::cg::detail::parse_uniform_declarations(yuv_conversion_shader_source, c.entry))
      got.emplace_back(d.name, d.type_name);
    EXPECT_EQ(got, c.uniforms) << c.entry;
  }
}

// A float target shows the values before any clamp: the offsets are 16/256
// and 0.5, so video-range white and black land a little off 1 and 0.
class conversion_program_test : public gl::test::shader_test {
 protected:
  void TearDown() override {
    yuv_hw_converter::release_all_programs();
    shader_test::TearDown();
  }
};

TEST_F(conversion_program_test, uyvy_white_and_black_give_the_exact_unclamped_values) {
  struct level_case {
    int code;
    int luma;
    std::array<float, 3> rgb;
  };
  const level_case cases[] = {
      {3, 235, {1.0031f, 0.9976f, 1.0039f}},
      {3, 16, {0.0034f, -0.0021f, 0.0042f}},
      {15, 16, {0.0038f, -0.0012f, 0.0044f}},
  };
  const int w = 4;
  const int h = 2;
  uyvy_2_rgb_program.load(yuv_conversion_shader_source, "uyvy_2_rgb_fp");
  ASSERT_TRUE(uyvy_2_rgb_program.is_loaded());
  for (const level_case& c : cases) {
    // U Y0 V Y1 uploaded as BGRA: the texel reads (V, Y0, U, Y1).
    const float y = static_cast<float>(c.luma) / 255.0f;
    const float chroma = 128.0f / 255.0f;
    const gl::test::rect_texture source(w / 2, h, std::vector<gl::test::rgba_f>(w / 2 * h, {chroma, y, chroma, y}));
    gl::test::shader_target target(w, h, true);
    ASSERT_TRUE(target.complete());
    uyvy_2_rgb_program.bind();
    uyvy_2_rgb_program.set_texture_parameter(0, source.name());
    uyvy_2_rgb_program.set_parameter_4f(1, w / 2.0f, h, static_cast<float>(c.code), 0);
    gl::test::draw_texel_quad(w, h);
    uyvy_2_rgb_program.unbind();
    const auto pixels = target.read();
    for (std::size_t i = 0; i < pixels.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(pixels[i][k], c.rgb[k], 1e-4) << "code " << c.code << " luma " << c.luma << " pixel " << i;
  }
}

// A YV12 frame from the pixel buffer is read as one texture only when every
// chroma row starts on a whole texel; other sizes go through the planes.
TEST_F(yuv_hw_converter_test, yv12_frames_of_any_width_convert_from_the_pixel_buffer) {
  for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{16, 6}, std::pair{36, 8}, std::pair{1920, 1080}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const auto frame = gl::test::random_bytes(frame_bytes(2, w, h), static_cast<unsigned>(w + h));
    gl::texture_rectangle destination;
    gl::pbo buffer;
    converter.convert(destination, buffer, w, h, 2, 0, false);
    auto* memory = static_cast<std::uint8_t*>(buffer.get_write_buffer());
    ASSERT_NE(memory, nullptr);
    std::memcpy(memory, frame.data(), frame.size());
    buffer.release_write_buffer();
    converter.convert(destination, buffer, w, h, 2, 0, false);
    EXPECT_EQ(yv12_2_rgb_pack_single_program.is_loaded(), w % 8 == 0 && h % 4 == 0);
    expect_matches(destination, frame, 2, w, h);
    yuv_hw_converter::release_all_programs();
  }
}

// Closing a Media Foundation clip unloads six conversion programs; the
// alpha 4:2:2 and single-texture YV12 programs stay, and the next
// conversion compiles what it needs again.
TEST_F(yuv_hw_converter_test, a_media_foundation_decoder_unloads_six_programs_on_release) {
  const std::string clip =
      oxel::test::media_clip("raw24_64.mov", "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 2 -c:v rawvideo -pix_fmt rgb24");
  ASSERT_FALSE(clip.empty());
  const int w = 16;
  const int h = 8;
  gl::texture_rectangle destination;
  for (int code : {12, 3, 17, 2, 10, 16}) {
    const auto frame = gl::test::random_bytes(frame_bytes(code, w, h), 90 + static_cast<unsigned>(code));
    converter.convert(destination, frame.data(), w, h, code, 0, false);
  }
  {
    gl::texture_2d capture;
    const auto frame = gl::test::random_bytes(frame_bytes(3, w, h), 99);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    capture.create(w / 2, h, frame.data(), GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, false);
    converter.uyvy_2_rgb_tex2d(capture, destination, 3, w, h, 0);
  }
  {
    gl::pbo buffer;
    const auto frame = gl::test::random_bytes(frame_bytes(2, w, h), 98);
    converter.convert(destination, buffer, w, h, 2, 0, false);
    auto* memory = static_cast<std::uint8_t*>(buffer.get_write_buffer());
    ASSERT_NE(memory, nullptr);
    std::memcpy(memory, frame.data(), frame.size());
    buffer.release_write_buffer();
    converter.convert(destination, buffer, w, h, 2, 0, false);
  }
  const std::pair<const char*, gl::cg::fragment_program*> released[] = {
      {"bgra_2_rgba", &bgra_2_rgba_program},         {"uyvy_2_rgb", &uyvy_2_rgb_program},
      {"uyvy_2_rgb_tex2d", &uyvy_2_rgb_tex2d_program}, {"yv12_2_rgb_pack", &yv12_2_rgb_pack_program},
      {"ya14_2_rgb_pack", &ya14_2_rgb_pack_program}, {"ya16_2_rgb_pack", &ya16_2_rgb_pack_program},
  };
  for (const auto& [name, program] : released) ASSERT_TRUE(program->is_loaded()) << name;
  ASSERT_TRUE(uyva_2_rgba_program.is_loaded());
  ASSERT_TRUE(yv12_2_rgb_pack_single_program.is_loaded());

  {
    wmf_media_file_decoder decoder;
    ASSERT_TRUE(decoder.open_file(clip));
    for (const auto& [name, program] : released) EXPECT_TRUE(program->is_loaded()) << name << " while open";
    decoder.close_file();
    for (const auto& [name, program] : released) EXPECT_FALSE(program->is_loaded()) << name;
    EXPECT_TRUE(uyva_2_rgba_program.is_loaded());
    EXPECT_TRUE(yv12_2_rgb_pack_single_program.is_loaded());
  }
  // The next conversion compiles its program again and converts as before.
  const auto frame = gl::test::random_bytes(frame_bytes(3, w, h), 97);
  converter.convert(destination, frame.data(), w, h, 3, 0, false);
  EXPECT_TRUE(uyvy_2_rgb_program.is_loaded());
  expect_matches(destination, frame, 3, w, h);
}

}  // namespace
}  // namespace oxel::video
