#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/media/fx/light_fx.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/oxel/gl/texture_test_support.h"

namespace oxel::media::fx::test {

using gl::test::rgba_f;
using gl::test::shader_target;

// A current context and a fresh texture manager; the effect programs are
// compiled again in each test's context.
class generator_test : public gl::test::texture_test {
 protected:
  void TearDown() override {
    // The layer programs too: an effect's registration may have compiled
    // them in this test's context, which goes with it.
    unload_effect_programs();
    unload_layer_programs();
    texture_test::TearDown();
  }

  // Sets a unit view (0..1 on both axes) for effects that draw the unit
  // square without a projection of their own.
  static void unit_view() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  // The effect processed once over a fresh RGBA8 target, its pixels (0..255,
  // bottom row first); `clear` is what the host drew before.
  static std::vector<rgba_f> draw(light_fx& fx, int width, int height, bool unit = false,
                                  rgba_f clear = {0, 0, 0, 0}) {
    shader_target target(width, height, false);
    EXPECT_TRUE(target.complete());
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    if (unit) unit_view();
    fx.process(width, height);
    return target.read();
  }
};

inline const rgba_f& pixel(const std::vector<rgba_f>& pixels, int width, int x, int y) {
  return pixels[static_cast<std::size_t>(y * width + x)];
}

}  // namespace oxel::media::fx::test
