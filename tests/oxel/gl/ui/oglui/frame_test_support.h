#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "oxel/font/font_manager.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/ui/oglui/gl_skin_texture.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace oxel::oglui::test {

// A picture of one colour (bytes 0 to 255).
inline picture<4> solid_picture(int width, int height, int r, int g, int b, int a = 255) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < width * height; ++i)
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                               static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)});
  return picture<4>(width, height, std::move(bytes));
}

// Gives the interface's skin a picture of one colour for (style, state).
inline void set_skin_picture(int style, int state, int width, int height, int r, int g, int b,
                             int a = 255) {
  ui().get_skin().set_texture(
      std::make_unique<gl_skin_texture>(solid_picture(width, height, r, g, b, a)), style, state, 0);
}

// A fresh interface drawing into a framebuffer of the surface's size; pixels
// are read in the toolkit's coordinates (top left, y down).
class frame_fixture : public gl::test::display_test {
 protected:
  static constexpr int surface_width = 160;
  static constexpr int surface_height = 120;

  void SetUp() override {
    gl::test::display_test::SetUp();
    if (HasFatalFailure()) return;
    singleton<oglui_interface>::destroy_instance();
    window_ = gl::test::make_current_window();
    // Texture names pooled in an earlier test's context mean nothing in this one.
    singleton<gl::tex_manager>::destroy_instance();
    // So are glyph atlases.
    singleton<font_manager>::destroy_instance();
    target_ = std::make_unique<gl::test::offscreen_target>(surface_width, surface_height);
    ASSERT_TRUE(target_->complete());
    ui().set_surface_size(surface_width, surface_height);
  }
  void TearDown() override {
    // Programs and textures go while their context is still current.
    singleton<oglui_interface>::destroy_instance();
    singleton<font_manager>::destroy_instance();
    if (window_) singleton<gl::tex_manager>::get_instance()->gc();
    singleton<gl::tex_manager>::destroy_instance();
    target_.reset();
    window_.reset();
  }

  static void clear(float r = 0, float g = 0, float b = 0) {
    glClearColor(r, g, b, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  static gl::test::rgba pixel(int x, int y) {
    return gl::test::read_pixel(x, surface_height - 1 - y);
  }
  static int red(int x, int y) { return pixel(x, y)[0]; }

  std::unique_ptr<gl::gl_window> window_;
  std::unique_ptr<gl::test::offscreen_target> target_;
};

// A widget the test can place, colour and look into.
class test_window : public widget {
 public:
  test_window(const std::string& name, int id, bool bar_visible, bool fixed = false)
      : widget(name, id, true, bar_visible, fixed) {}
  void set_background(bool on) { draw_background_ = on; }
  void set_cache(bool on) { cache_geometry_ = on; }
  void mark_dirty() { geometry_dirty_ = true; }
  void set_auto_colors(bool on) { auto_colors_ = on; }
  void press_close(bool on) { close_pressed_ = on; }
  void set_font_size(unsigned size) { font_.size = size; }
};

}  // namespace oxel::oglui::test
