#include "oxel/media/fx/notch/notch_devices.h"

#include <GL/glew.h>

#include <array>
#include <iostream>
#include <string>

#include "oxel/gl/gl_drawing.h"
#include "oxel/string_utils.h"

namespace oxel::media::fx {

namespace {

constexpr std::array<const char*, 6> card_words{"nvidia", "geforce", "quadro", "radeon", "firepro", "amd"};

}  // namespace

notch_d3d_device::~notch_d3d_device() {
  immediate_context = nullptr;
  platform::notch::release_device(device);
}

bool notch_d3d_device::create_device() {
  const std::vector<std::string> adapters = platform::notch::get_adapters();
  int chosen = -1;
  for (std::size_t i = 0; i < adapters.size() && chosen < 0; ++i) {
    const std::string description = string_utils::to_lower(adapters[i].substr(0, 511));
    for (const char* word : card_words)
      if (description.find(word) != std::string::npos) chosen = static_cast<int>(i);
  }
  if (chosen < 0) chosen = 0;
  if (adapters.empty()) return false;
  device = platform::notch::create_device(chosen);
  immediate_context = platform::notch::get_immediate_context(device);
  return true;
}

std::unique_ptr<notch_render_target> notch_d3d_device::create_render_target(int width, int height, int format) {
  auto target = std::make_unique<notch_render_target>();
  platform::notch::texture* t = platform::notch::create_texture(device, width, height, format, false);
  if (t == nullptr) return target;
  target->texture = t;
  target->render_target_view = t;
  target->shader_resource_view = t;
  target->width = width;
  target->height = height;
  return target;
}

platform::notch::texture* notch_d3d_device::create_shared_d3d_texture(int width, int height, int format) {
  return platform::notch::create_texture(device, width, height, format, true);
}

void notch_shared_texture::release() {
  if (render_target) {
    platform::notch::release_texture(render_target->texture);
    render_target.reset();
  }
  platform::notch::unregister_texture(interop_object);
  interop_object = nullptr;
  platform::notch::release_texture(shared_texture);
  shared_texture = nullptr;
  if (gl_texture != 0) glDeleteTextures(1, &gl_texture);
  gl_texture = 0;
}

notch_gl_device::~notch_gl_device() {
  if (framebuffer_created) {
    std::cout << "FrameBuffer Destroyed" << std::endl;
    glDeleteFramebuffers(1, &framebuffer);
  }
  platform::notch::close_interop(interop_device);
}

bool notch_gl_device::init_gl() {
  glGenFramebuffers(1, &framebuffer);
  framebuffer_created = true;
  return true;
}

notch_shared_texture* notch_gl_device::create_shared_texture(int width, int height, int format,
                                                             notch_d3d_device& d3d) {
  if (d3d.device == nullptr) return nullptr;
  auto made = std::make_unique<notch_shared_texture>();
  glGenTextures(1, &made->gl_texture);
  made->render_target = d3d.create_render_target(width, height, format);
  made->shared_texture = d3d.create_shared_d3d_texture(width, height, format);
  const auto fail = [&]() -> notch_shared_texture* {
    made->release();
    return nullptr;
  };
  if (made->shared_texture == nullptr || made->render_target->texture == nullptr) return fail();
  made->shared_handle = platform::notch::get_shared_handle(made->shared_texture);
  if (made->shared_handle == 0) return fail();
  if (interop_device == nullptr) interop_device = platform::notch::open_interop(d3d.device);
  if (interop_device == nullptr) return fail();
  made->interop_device = interop_device;
  made->interop_object = platform::notch::register_texture(interop_device, made->shared_texture, made->gl_texture);
  if (made->interop_object == nullptr) return fail();
  return made.release();
}

void notch_gl_device::attach_texture(long long gl_texture) {
  if (gl_texture < 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(gl_texture), 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
}

void notch_gl_device::draw_shared_texture(notch_shared_texture& texture) {
  if (!platform::notch::lock(texture.interop_object)) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture.gl_texture);
  glColor4f(1, 1, 1, 1);
  {
    const gl::identity_view view;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glEnd();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  platform::notch::unlock(texture.interop_object);
}

}  // namespace oxel::media::fx
