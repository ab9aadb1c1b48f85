#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "oxel/config_singleton.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_window.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/gl_test_support.h"

namespace oxel::gl::test {

// A current context, a fresh texture manager and the default options; at the
// end the queued names are deleted and the manager goes, as at shutdown.
class texture_test : public display_test {
 protected:
  void SetUp() override {
    display_test::SetUp();
    if (HasFatalFailure()) return;
    window = make_current_window();
    config_singleton::reset_static_menu_states();
    singleton<tex_manager>::destroy_instance();
    manager = singleton<tex_manager>::get_instance();
  }
  void TearDown() override {
    if (window) singleton<tex_manager>::get_instance()->gc();
    singleton<tex_manager>::destroy_instance();
    config_singleton::reset_static_menu_states();
  }
  static void set_recycling(bool on) {
    config_singleton::set_static_menu_state(option_tex_cache_recycler, on);
  }
  static void set_three_buffers(bool on) {
    config_singleton::set_static_menu_state(option_tex_pbo_optimize, on);
  }

  std::unique_ptr<gl_window> window;
  tex_manager* manager = nullptr;
};

// Whether GL still knows the texture name.
inline bool name_exists(GLuint id) { return glIsTexture(id) == GL_TRUE; }

// Seeded random bytes; the seed is part of a failing test's message.
inline std::vector<std::uint8_t> random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator() & 0xff);
  return bytes;
}

// The texels of a 2D or rectangle texture, read back through a framebuffer.
inline std::vector<std::uint8_t> read_texture_rgba(texture& tex) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(tex.get_width()) * tex.get_height() * 4);
  framebuffer fb(0);
  fb.bind();
  fb.attach_texture(tex, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, tex.get_width(), tex.get_height(), GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  fb.unbind();
  return out;
}

}  // namespace oxel::gl::test
