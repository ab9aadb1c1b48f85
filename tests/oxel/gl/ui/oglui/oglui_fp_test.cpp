/*
 * Draws a small quad through the interface's fragment programs into an offscreen target and reads
 * one pixel back. A table of fragments drives two tests: the full program is held against bytes
 * worked out by hand, then the flat program against the full one. The last test goes through the
 * interface itself, to see which program a flat draw uses and which one stays bound. Everything
 * needs a current GL context, which the fixture sets up first and gives up last. The GLEW header
 * has to come before other GL headers.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/gl/ui/oglui/oglui_shader_source.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::oglui {
namespace {

using gl::test::rgba;

// One fragment: a texel, the vertex colour and the program's parameters.
struct fp_case {
  const char* name;
  int colorize;
  float texel[4];
  // Modes 2 and 3 scale by this. The cases for modes 0, 4 and 5 pass 2 and expect unscaled
  // colours, which shows that it has no effect there.
  float color_brightness;
  float global_brightness;
  // Scales red, green and blue in the end, and in mode 1 also shifts the blend between tint and
  // texel. Alpha is left alone.
  float intensity;
  bool ignore_global_brightness;
  rgba expected;
};

// Vertex colour of every case.
constexpr float vertex[4] = {0.5f, 1.0f, 0.25f, 0.5f};

// Expected bytes are the result times 255, rounded. In mode 4 green is 1.0 * 1.5 * 0.5 = 0.75,
// hence 191; clamping to 1 before the intensity would give 128. Mode 1 mixes the texel with the
// texel times the vertex colour: for 0.6 at full intensity, blue lies between 0.15 and 0.6, and 71
// is about 28% of the way up. For the dark 0.3 the mix overshoots the tint, and blue ends at 0.
const fp_case cases[] = {
    {"mode 5 masks the vertex colour with the texel's alpha", 5, {0.2f, 0.4f, 0.6f, 0.8f}, 2, 1, 1,
     false, {128, 255, 64, 102}},
    {"mode 4 is the flat vertex colour", 4, {0.2f, 0.4f, 0.6f, 0.8f}, 2, 1, 1, false,
     {128, 255, 64, 128}},
    {"mode 3 scales the vertex colour", 3, {0.2f, 0.4f, 0.6f, 0.8f}, 0.5f, 1, 1, false,
     {64, 128, 32, 128}},
    {"mode 3 scales the vertex colour, then brightness", 3, {0.2f, 0.4f, 0.6f, 0.8f}, 0.5f, 1.5f, 1, false,
     {96, 191, 48, 128}},
    {"mode 2 modulates and scales", 2, {0.8f, 0.4f, 1.0f, 0.8f}, 0.5f, 1, 1, false,
     {51, 51, 32, 102}},
    {"mode 1 above half intensity pushes a dark texel beyond the tint", 1, {0.3f, 0.3f, 0.3f, 1.0f}, 1, 1, 1,
     false, {17, 77, 0, 128}},
    {"mode 1 at half intensity tints a dark texel fully", 1, {0.3f, 0.3f, 0.3f, 1.0f}, 1, 1, 0.5f, false,
     {19, 38, 10, 128}},
    {"mode 1 at half intensity leaves a mid-tone untinted", 1, {0.6f, 0.6f, 0.6f, 1.0f}, 1, 1, 0.5f, false,
     {77, 77, 77, 128}},
    {"mode 1 blends a mid-tone towards the texel", 1, {0.6f, 0.6f, 0.6f, 1.0f}, 1, 1, 1, false,
     {98, 153, 71, 128}},
    {"mode 1 keeps a highlight", 1, {0.9f, 0.9f, 0.9f, 1.0f}, 1, 1, 1, false,
     {230, 230, 230, 128}},
    {"mode 0 is the texel with the vertex alpha", 0, {0.2f, 0.4f, 0.6f, 0.8f}, 2, 1, 1, false,
     {51, 102, 153, 102}},
    {"brightness then intensity scale red, green and blue", 4, {0, 0, 0, 1}, 1, 1.5f, 0.5f, false,
     {96, 191, 48, 128}},
    {"brightness can be ignored, intensity cannot", 4, {0, 0, 0, 1}, 1, 1.5f, 0.5f, true,
     {64, 128, 32, 128}},
};

class oglui_fp_test : public gl::test::display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before a window is made. `window_` then stays null, which TearDown allows for.
    if (HasFatalFailure()) return;
    window_ = gl::test::make_current_window();
    // Texture names pooled in an earlier test's context mean nothing in this one.
    singleton<gl::tex_manager>::destroy_instance();
    target_ = std::make_unique<gl::test::offscreen_target>(4, 4);
    ASSERT_TRUE(target_->complete());
  }
  // Textures and the target belong to the window's context, so they are released while it still
  // exists, and the window goes last.
  void TearDown() override {
    if (window_) singleton<gl::tex_manager>::get_instance()->gc();
    singleton<gl::tex_manager>::destroy_instance();
    target_.reset();
    window_.reset();
  }

  // Declared before the target, so that it is also destroyed after it if TearDown did not run.
  std::unique_ptr<gl::gl_window> window_;
  std::unique_ptr<gl::test::offscreen_target> target_;
};

// Draws one case's fragment through `program` and reads it back.
rgba draw_case(gl::cg::fragment_program& program, const fp_case& c) {
  std::uint8_t bytes[4];
  // Adding 0.5 rounds to the nearest byte. A bare cast would turn a product just short of 102 into
  // 101. Texel values must lie between 0 and 1.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(c.texel[i] * 255.0f + 0.5f);
  gl::texture_rectangle texel;
  texel.create(1, 1, bytes, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  // Without this, a draw that produced nothing would leave the previous case's pixel to be read.
  glClear(GL_COLOR_BUFFER_BIT);
  program.bind();
  // Every parameter is set again for each draw, so no case depends on the one before it.
  program.set_parameter_1f(detail::program_colorize, static_cast<float>(c.colorize));
  program.set_parameter_1f(detail::program_global_brightness, c.global_brightness);
  program.set_parameter_1f(detail::program_color_brightness, c.color_brightness);
  program.set_parameter_1f(detail::program_intensity, c.intensity);
  program.set_parameter_1f(detail::program_ignore_global_brightness, c.ignore_global_brightness ? 1.0f : 0.0f);
  glColor4fv(vertex);
  detail::draw_texture(texel, 0, 0, 4, 4, false, false);
  program.unbind();
  // Pixel (1, 1) lies inside the 4 x 4 quad, away from its edges.
  return gl::test::read_pixel(1, 1);
}

TEST_F(oglui_fp_test, combines_texel_and_vertex_colour_by_mode) {
  gl::cg::fragment_program program;
  program.load(oglui_fp_source, "oglui_fp");
  ASSERT_TRUE(program.is_loaded());
  for (const fp_case& c : cases) {
    SCOPED_TRACE(c.name);
    const rgba got = draw_case(program, c);
    // The texel is stored in 8 bits and the result is rounded again: 0.3, for instance, is not a
    // whole number of 255ths. A difference of 2 per channel is therefore allowed.
    for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(got[i] - c.expected[i]), 2) << "channel " << i;
  }
}

// The flat program stands in for the full one in modes 3 and 4 only where
// it gives the very same bytes, whatever the texel under it.
TEST_F(oglui_fp_test, the_flat_program_gives_the_full_programs_bytes_in_the_flat_modes) {
  gl::cg::fragment_program full;
  full.load(oglui_fp_source, "oglui_fp");
  gl::cg::fragment_program flat;
  flat.load(oglui_flat_fp_source, "oglui_flat_fp");
  ASSERT_TRUE(full.is_loaded());
  ASSERT_TRUE(flat.is_loaded());
  int flat_cases = 0;
  for (const fp_case& c : cases) {
    if (c.colorize != 3 && c.colorize != 4) continue;
    ++flat_cases;
    SCOPED_TRACE(c.name);
    const rgba expected = draw_case(full, c);
    // Compared without a tolerance, since both results come from the same inputs and one program
    // has to be able to replace the other.
    EXPECT_EQ(draw_case(flat, c), expected);
    // Another texel under the quad changes nothing.
    fp_case other = c;
    // Only red and alpha change, and `expected` still comes from the first texel, so a flat
    // program that read the texture would differ.
    other.texel[0] = 1.0f - c.texel[0];
    other.texel[3] = 0.1f;
    EXPECT_EQ(draw_case(flat, other), expected);
  }
  // Guards against a test that passes because the filter above let hardly any case through.
  EXPECT_GE(flat_cases, 4);
}

// The interface's flat draws take the flat program in modes 3 and 4 only,
// and leave the full program bound for what follows.
TEST_F(oglui_fp_test, draw_flat_takes_the_flat_program_in_the_flat_modes_only) {
  oglui_interface& ui = *singleton<oglui_interface>::get_instance();
  ui.load_program();
  ASSERT_TRUE(ui.get_program().is_loaded());
  // A red texel under a green colour: red in the result means that the texture was read, green
  // that only the colour was used.
  const std::uint8_t red_bytes[4] = {255, 0, 0, 255};
  gl::texture_rectangle red;
  red.create(1, 1, red_bytes, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  const color4 green(0.0, 1.0, 0.0, 1.0);
  const auto quad = [&] { detail::draw_texture(red, 0, 0, 4, 4, false, false); };
  const auto draw = [&](int mode, bool flat) {
    glClear(GL_COLOR_BUFFER_BIT);
    ui.get_program().bind();
    // The state is set while the full program is bound, before the draw picks its program, so a
    // flat draw has to work from the same colour and mode.
    ui.set_shader_state_color(green, mode, 1.0f, 1.0f, true);
    if (flat)
      ui.draw_flat(quad);
    else
      quad();
    const rgba got = gl::test::read_pixel(1, 1);
    ui.get_program().unbind();
    return got;
  };
  EXPECT_EQ(draw(4, true), (rgba{0, 255, 0, 255})) << "flat colour";
  // The flat program would show green here, so red proves that draw_flat kept to the full program
  // in mode 0.
  EXPECT_EQ(draw(0, true), (rgba{255, 0, 0, 255})) << "a texture mode reads the texel";
  // After a flat draw the full program is bound again: the texel shows.
  glClear(GL_COLOR_BUFFER_BIT);
  ui.get_program().bind();
  ui.set_shader_state_color(green, 4, 1.0f, 1.0f, true);
  ui.draw_flat(quad);
  // The mode changes without another bind, so red can only appear if draw_flat bound the full
  // program again.
  ui.set_shader_state_color(green, 0, 1.0f, 1.0f, true);
  quad();
  EXPECT_EQ(gl::test::read_pixel(1, 1), (rgba{255, 0, 0, 255}));
  ui.get_program().unbind();
  // Done while the window's context is still current, before TearDown gives it up. `ui` must not
  // be used after this.
  singleton<oglui_interface>::destroy_instance();
}

}  // namespace
}  // namespace oxel::oglui
