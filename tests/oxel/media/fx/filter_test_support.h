#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"

// Pictures held on both sides (a rectangle texture and plain texels) for the
// checks of the filters against plain C++ references of their passes.
namespace oxel::media::fx::test {

// A value as an 8-bit target stores it (0-1).
inline float q8(float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; }
inline rgba_f q8(const rgba_f& c) { return {q8(c[0]), q8(c[1]), q8(c[2]), q8(c[3])}; }

// Texels 0-1 of a width x height picture, bottom row first; reads clamp to
// the edge like the effects' textures.
struct image {
  int width = 0;
  int height = 0;
  std::vector<rgba_f> texels;

  image(int w, int h, rgba_f fill = {0, 0, 0, 1})
      : width(w), height(h), texels(static_cast<std::size_t>(w * h), fill) {}
  rgba_f& at(int x, int y) { return texels[static_cast<std::size_t>(y * width + x)]; }
  rgba_f get(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return texels[static_cast<std::size_t>(y * width + x)];
  }
  // The texel a nearest lookup at texel coordinates (x, y) reads.
  rgba_f sample(float x, float y) const {
    return get(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  }
};

// Random texels on the 8-bit grid, opaque unless `alpha` is set.
inline image random_image(std::mt19937& random, int w, int h, bool alpha = false) {
  std::uniform_int_distribution<int> level(0, 255);
  image picture(w, h);
  for (rgba_f& t : picture.texels)
    t = {level(random) / 255.0f, level(random) / 255.0f, level(random) / 255.0f, alpha ? level(random) / 255.0f : 1.0f};
  return picture;
}

// The read-back pixels (0-255) against the reference (0-1), channel by
// channel within `tolerance` levels; the first channels `channels` only.
inline void expect_pixels_near(const std::vector<rgba_f>& got, const image& want, float tolerance = 1.0f,
                               int channels = 4) {
  ASSERT_EQ(got.size(), want.texels.size());
  int reported = 0;
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c) {
      const float expected = std::round(want.texels[i][c] * 255.0f);
      if (std::abs(got[i][c] - expected) > tolerance && reported++ < 8)
        ADD_FAILURE() << "pixel (" << i % static_cast<std::size_t>(want.width) << ", "
                      << i / static_cast<std::size_t>(want.width) << ") channel " << c << ": " << got[i][c]
                      << " instead of " << expected;
    }
}

// A filter drawn into a fresh 8-bit target of its own; the inputs are
// uploaded pictures.
class filter_test : public time_fx_test {
 protected:
  void TearDown() override {
    uploads_.clear();
    time_fx_test::TearDown();
  }
  struct uploaded {
    std::unique_ptr<rect_texture> texture;
    int width;
    int height;
  };
  void give(light_fx& fx, const image& picture, int index) {
    uploads_.push_back({std::make_unique<rect_texture>(picture.width, picture.height, picture.texels), picture.width,
                        picture.height});
    feed(fx, *uploads_.back().texture, picture.width, picture.height, index);
  }
  // One frame of the effect into a width x height target cleared to `clear`.
  static std::vector<rgba_f> frame(light_fx& fx, int width, int height, rgba_f clear = {0, 0, 0, 0}) {
    shader_target target(width, height, false);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    fx.process(width, height);
    return target.read();
  }
  // The same under the unit view the hosts hand over, the target first
  // cleared to `clear`; its pixels only when `read`.
  static std::vector<rgba_f> unit_frame(light_fx& fx, int width, int height, bool read = true,
                                        rgba_f clear = {0.2f, 0.4f, 0.6f, 1}) {
    shader_target target(width, height, false);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    fx.process(width, height);
    return read ? target.read() : std::vector<rgba_f>();
  }
  static rgba_f frame_pixel(const std::vector<rgba_f>& pixels, int width, int x, int y) {
    return pixels[static_cast<std::size_t>(y * width + x)];
  }

  std::vector<uploaded> uploads_;
};

}  // namespace oxel::media::fx::test
