#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/media/fx/fx_test_support.h"
#include "tests/support/fake_clock.h"

namespace oxel::media::fx::test {

using gl::test::rect_texture;
using gl::test::rgba_f;
using gl::test::shader_target;

// A flat picture of one colour (0-1).
inline std::vector<rgba_f> flat(int width, int height, const rgba_f& colour) {
  return std::vector<rgba_f>(static_cast<std::size_t>(width * height), colour);
}

// The colour of frame k of a sequence whose frames all differ (0-1, steps of 1/255).
inline rgba_f frame_colour(int k) {
  return {static_cast<float>((40 * k + 10) % 256) / 255.0f, static_cast<float>((90 * k + 200) % 256) / 255.0f,
          static_cast<float>((17 * k + 60) % 256) / 255.0f, 1.0f};
}

// The same colour as read back from an 8-bit target (0-255).
inline rgba_f bytes_of(const rgba_f& c) {
  return {std::round(c[0] * 255.0f), std::round(c[1] * 255.0f), std::round(c[2] * 255.0f), std::round(c[3] * 255.0f)};
}

inline bool near_colour(const rgba_f& a, const rgba_f& b, float tolerance) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)]) > tolerance) return false;
  return true;
}

// A current context, a fresh texture manager and a fake system clock; the
// effects' programs are compiled again in each test's context.
class time_fx_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    if (HasFatalFailure()) return;
    timing::set_time_source(clock.function());
  }
  void TearDown() override {
    timing::set_time_source({});
    // The layer programs too: an effect's registration may have compiled
    // them in this test's context, which goes with it.
    unload_effect_programs();
    unload_layer_programs();
    texture_test::TearDown();
  }

  // Makes `picture` the effect's input `index`.
  static void feed(light_fx& fx, const rect_texture& picture, int width, int height, int index = 0) {
    fx.set_input(index, external_texture(picture.name(), width, height));
  }

  oxel::test::fake_clock clock;
};

}  // namespace oxel::media::fx::test
