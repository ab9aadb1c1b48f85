/*
 * Draws into textures through a framebuffer and reads pixels back to check position, multisample
 * resolve, copies and the checkerboard behind transparent sources. Tests that draw shapes bind,
 * attach a texture and open a pixel view, then undo these steps in reverse order. Other tests look
 * at the GL state itself: bindings and viewports must come back as they were before. Misuse is
 * checked through the messages it leaves in the log.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "oxel/gl/engine.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/render_target.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/expect_assertions.h"

namespace oxel::gl {
namespace {

using test::random_bytes;
using test::read_pixel;
using test::rgba;
using framebuffer_test = test::texture_test;

constexpr rgba clear_black{0, 0, 0, 255};
constexpr rgba red{255, 0, 0, 255};

// A pixel view of the bound framebuffer's w × h area, cleared to opaque black.
void begin_pixel_view(framebuffer& fb, int w, int h) {
  // The viewport goes on the framebuffer's own stack and the projection on the engine's, so each
  // call needs a matching end_pixel_view before the framebuffer is unbound.
  fb.push_viewport(0, 0, w, h);
  engine* gfx = singleton<engine>::get_instance();
  gfx->push_ortho(0, static_cast<float>(w), 0, static_cast<float>(h), -1, 1);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

void end_pixel_view(framebuffer& fb) {
  engine* gfx = singleton<engine>::get_instance();
  // The one push_ortho is matched by two pops, one for the projection and one for the modelview.
  gfx->pop_projection();
  gfx->pop_modelview();
  fb.pop_viewport();
}

TEST_F(framebuffer_test, filled_rectangle_lands_in_the_attached_texture) {
  texture_rectangle target;
  target.allocate(32, 24, GL_RGBA8);
  GLint viewport_before[4];
  glGetIntegerv(GL_VIEWPORT, viewport_before);

  framebuffer fb(0);
  fb.bind();
  fb.attach_texture(target, 0);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  begin_pixel_view(fb, 32, 24);
  singleton<engine>::get_instance()->set_color(1, 0, 0, 1);
  // Starting at (4, 6) with size 10 × 8, the rectangle covers x 4 to 13 and y 6 to 13. The reads
  // below take two opposite corners and the first pixels beyond the right, top and left edges.
  singleton<engine>::get_instance()->draw_rectangle(4, 6, 10, 8);
  EXPECT_EQ(read_pixel(4, 6), red);
  EXPECT_EQ(read_pixel(13, 13), red);
  EXPECT_EQ(read_pixel(14, 13), clear_black);
  EXPECT_EQ(read_pixel(13, 14), clear_black);
  EXPECT_EQ(read_pixel(3, 6), clear_black);
  end_pixel_view(fb);
  fb.unbind();

  // Unbinding has to leave the viewport and the draw binding as they were before bind, here the
  // window's own framebuffer 0.
  GLint viewport_after[4];
  glGetIntegerv(GL_VIEWPORT, viewport_after);
  EXPECT_TRUE(std::equal(viewport_before, viewport_before + 4, viewport_after));
  GLint draw_binding = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
  EXPECT_EQ(draw_binding, 0);

  // The texture keeps the drawing after the framebuffer is gone.
  fb.destroy();
  const auto texels = test::read_texture_rgba(target);
  auto at = [&](int x, int y) {
    // Four bytes per texel in rows of 32: (4, 6) starts at byte (6 * 32 + 4) * 4 = 784.
    const std::size_t i = (static_cast<std::size_t>(y) * 32 + x) * 4;
    return rgba{texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
  };
  EXPECT_EQ(at(4, 6), red);
  EXPECT_EQ(at(20, 20), clear_black);
}

// Draws a triangle whose long edge crosses pixels diagonally into a w × h texture.
std::vector<std::uint8_t> render_diagonal(int samples) {
  // The texture is local, so the pixels have to be copied out before returning. With samples at 0
  // the drawing goes straight to the texture; otherwise resolve has to bring it there.
  texture_rectangle target;
  target.allocate(16, 16, GL_RGBA8);
  framebuffer fb(samples);
  fb.bind();
  fb.attach_texture(target, 0);
  begin_pixel_view(fb, 16, 16);
  glEnable(GL_MULTISAMPLE);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_TRIANGLES);
  // The long edge is the line x + y = 16, which runs through the 16 pixels where x + y is 15.
  // Pixel (0, 0) lies fully inside and (15, 15) fully outside.
  glVertex2f(0, 0);
  glVertex2f(16, 0);
  glVertex2f(0, 16);
  glEnd();
  end_pixel_view(fb);
  // GL cannot read pixels directly from a multisampled framebuffer, so the resolve comes before
  // the read, and both come before unbind while the framebuffer is still bound.
  fb.resolve();
  std::vector<std::uint8_t> red_channel(16 * 16);
  std::vector<std::uint8_t> rgba_bytes(16 * 16 * 4);
  read_pixels(0, 0, 16, 16, rgba_bytes.data(), GL_RGBA, GL_UNSIGNED_BYTE);
  fb.unbind();
  // White on black makes one channel enough: 0 is uncovered, 255 fully covered, and anything
  // between is partial coverage.
  for (std::size_t i = 0; i < red_channel.size(); ++i) red_channel[i] = rgba_bytes[i * 4];
  return red_channel;
}

TEST_F(framebuffer_test, multisampled_target_resolves_partial_coverage_into_the_texture) {
  const auto single = render_diagonal(0);
  const auto multi = render_diagonal(4);
  auto partial = [](const std::vector<std::uint8_t>& r) {
    return std::count_if(r.begin(), r.end(), [](std::uint8_t v) { return v > 0 && v < 255; });
  };
  // With one sample a pixel is either covered or not, so no intermediate value may appear.
  EXPECT_EQ(partial(single), 0);
  // The bound is half of the 16 edge pixels, since sample positions differ between drivers.
  EXPECT_GE(partial(multi), 8);  // the pixels along the diagonal edge
  EXPECT_EQ(multi[0], 255);      // inside
  EXPECT_EQ(multi[15 * 16 + 15], 0);  // outside
}

TEST_F(framebuffer_test, renderbuffers_follow_the_size_of_the_last_attached_texture) {
  texture_rectangle large;
  texture_rectangle small;
  large.allocate(64, 48, GL_RGBA8);
  small.allocate(32, 16, GL_RGBA8);
  framebuffer fb(4);
  fb.bind();
  fb.attach_texture(large, 0);
  fb.attach_depth_buffer();
  // Attaching a smaller texture after the depth buffer exists makes the first storage the wrong
  // size. Both slots below must then report 32 × 16 instead of 64 × 48.
  fb.attach_texture(small, 0);
  fb.attach_depth_buffer();
  for (unsigned slot : {0u, 9u}) {
    glBindRenderbuffer(GL_RENDERBUFFER, fb.get_renderbuffer(slot));
    GLint width = 0, height = 0, samples = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    EXPECT_EQ(width, 32) << "slot " << slot;
    EXPECT_EQ(height, 16) << "slot " << slot;
    // GL may allocate more samples than requested, so only the lower bound is checked.
    EXPECT_GE(samples, 4) << "slot " << slot;
  }
  // A framebuffer is complete only if its attachments agree in sample count, which the separate
  // size and sample checks do not prove.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb.get_draw_fbo());
  EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER),
            static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  fb.unbind();
}

TEST_F(framebuffer_test, broken_preconditions_are_reported_and_skipped) {
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  texture_rectangle target;
  target.allocate(8, 8, GL_RGBA8);
  texture_rectangle empty;

  framebuffer never_bound(0);
  never_bound.destroy();  // nothing to delete
  // Attaching and unbinding without a bind are two different broken preconditions, each logged
  // with its own condition. No framebuffer object may be created on the way, so the read name
  // stays 0.
  never_bound.attach_texture(target, 0);
  never_bound.unbind();
  EXPECT_EQ(never_bound.get_read_fbo(), 0u);

  GLuint outer = 0;
  glGenFramebuffers(1, &outer);
  // A binding other than 0 is set first, so that restoring the saved one can be told apart from
  // simply binding 0.
  glBindFramebuffer(GL_FRAMEBUFFER, outer);
  framebuffer fb(0);
  fb.bind();
  // If this second bind saved again, it would store the framebuffer's own names, and unbind would
  // restore those instead of outer.
  fb.bind();  // keeps the first saved bindings
  // Valid attachment indices run from 0 to 7, so 8 is the first one refused.
  fb.attach_texture(target, 8);
  fb.attach_texture(empty, 0);
  EXPECT_EQ(fb.get_width(), 0);  // nothing was attached
  fb.resolve();                  // single-sampled: nothing
  GLint read_binding = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
  EXPECT_EQ(static_cast<GLuint>(read_binding), fb.get_read_fbo());
  fb.pop_viewport();  // nothing pushed
  fb.unbind();
  GLint draw_binding = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
  EXPECT_EQ(static_cast<GLuint>(draw_binding), outer);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &outer);

  EXPECT_EQ(log.count(ERROR, "Assertion: !is_bound_"), 1);
  // The newline in the searched text keeps this from also counting the longer attach condition,
  // which begins with the same word.
  EXPECT_EQ(log.count(ERROR, "Assertion: is_bound_\n"), 1);
  // The three are the unbound attach, the index 8 and the texture without storage.
  EXPECT_EQ(log.count(ERROR, "is_bound_ && tex.is_valid() && attachment < max_color_attachments"), 3);
  EXPECT_EQ(log.count(ERROR, "no viewport was pushed"), 1);
}

TEST_F(framebuffer_test, nested_viewports_restore_in_reverse_order) {
  framebuffer fb(0);
  glViewport(1, 2, 30, 40);
  // The viewport stack works without a bound framebuffer. Each push saves the viewport in force,
  // so the pops give back 0, 0, 10, 10 and then the 1, 2, 30, 40 set by hand.
  fb.push_viewport(0, 0, 10, 10);
  fb.push_viewport(5, 5, 3, 3);
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ((std::array<GLint, 4>{v[0], v[1], v[2], v[3]}), (std::array<GLint, 4>{5, 5, 3, 3}));
  fb.pop_viewport();
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ((std::array<GLint, 4>{v[0], v[1], v[2], v[3]}), (std::array<GLint, 4>{0, 0, 10, 10}));
  fb.pop_viewport();
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ((std::array<GLint, 4>{v[0], v[1], v[2], v[3]}), (std::array<GLint, 4>{1, 2, 30, 40}));
  EXPECT_EQ(fb.get_viewport_depth(), 0u);
}

TEST_F(framebuffer_test, copies_of_textures_and_of_the_framebuffer_are_byte_identical) {
  const auto bytes = random_bytes(9 * 5 * 4, 11);
  texture_rectangle source;
  source.create(9, 5, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);

  texture_rectangle by_drawing;
  by_drawing.copy_from_texture(source);
  EXPECT_EQ(by_drawing.get_width(), 9);
  EXPECT_EQ(by_drawing.get_format(), GL_RGBA8);
  // The copy must own a texture of its own; sharing the source's would make the byte comparison
  // pass without any copying.
  EXPECT_FALSE(by_drawing.shares_record_with(source));
  EXPECT_EQ(test::read_texture_rgba(by_drawing), bytes);

  framebuffer fb(0);
  fb.bind();
  fb.attach_texture(source, 0);
  texture_rectangle by_copy;
  // This copy reads from the bound framebuffer, so it has to run before unbind while the source is
  // still attached.
  by_copy.copy_from_framebuffer(0, 0, 9, 5, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
  fb.unbind();
  EXPECT_EQ(test::read_texture_rgba(by_copy), bytes);
}

TEST_F(framebuffer_test, transparent_source_copies_as_a_checkerboard_of_15_pixel_squares) {
  const std::vector<std::uint8_t> transparent(60 * 45 * 4, 0);
  texture_rectangle source;
  source.create(60, 45, transparent.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  texture_rectangle destination;
  destination.allocate(60, 45, GL_RGBA8);
  glEnable(GL_BLEND);
  // With these factors a source replaces what lies beneath it, so transparent black would wipe out
  // the checkerboard. The copy has to use its own blending and then put this state back.
  glBlendFunc(GL_ONE, GL_ZERO);

  render_target target;
  copy_texture(target, source, destination, true);

  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint src = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  EXPECT_EQ(src, GL_ONE);
  const auto texels = test::read_texture_rgba(destination);
  auto grey_at = [&](int x, int y) { return texels[(static_cast<std::size_t>(y) * 60 + x) * 4]; };
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 60; ++x) {
      // The area holds 4 × 3 squares. Pixel (0, 0) gives 0 + 0, even and grey at 208; pixel (15,
      // 0) gives 1 + 0, odd and white at 255.
      const bool grey = ((x / 15) + (y / 15)) % 2 == 0;
      ASSERT_EQ(grey_at(x, y), grey ? 208 : 255) << "pixel " << x << ", " << y;
    }
}

TEST_F(framebuffer_test, opaque_source_covers_the_checkerboard) {
  std::vector<std::uint8_t> half(30 * 30 * 4, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 15; x < 30; ++x) {  // right half opaque blue
      const std::size_t i = (static_cast<std::size_t>(y) * 30 + x) * 4;
      // Only the blue and alpha bytes are set; the left half stays at zero alpha and lets the
      // checkerboard through.
      half[i + 2] = 255;
      half[i + 3] = 255;
    }
  texture_rectangle source;
  source.create(30, 30, half.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  texture_rectangle destination;
  destination.allocate(30, 30, GL_RGBA8);
  render_target target;
  copy_texture(target, source, destination, true);
  const auto texels = test::read_texture_rgba(destination);
  auto at = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 30 + x) * 4;
    return rgba{texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
  };
  EXPECT_EQ(at(20, 5), (rgba{0, 0, 255, 255}));
  // Both points lie in the transparent half: (5, 5) is in square 0, 0, which is grey, and (5, 20)
  // in square 0, 1, which is white.
  EXPECT_EQ(at(5, 5)[0], 208);
  EXPECT_EQ(at(5, 20)[0], 255);
}

}  // namespace
}  // namespace oxel::gl
