#pragma once

#include <cstdint>
#include <memory>

#include "platform/notch/simulated_device.h"

namespace oxel::media::fx {

// A render target of the block device: the texture and its two views (the
// simulated device hands the texture itself as each view).
struct notch_render_target {
  platform::notch::texture* texture = nullptr;
  void* render_target_view = nullptr;
  void* shader_resource_view = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The block device and its immediate context; released with the record.
class notch_d3d_device {
 public:
  notch_d3d_device() = default;
  ~notch_d3d_device();
  notch_d3d_device(const notch_d3d_device&) = delete;
  notch_d3d_device& operator=(const notch_d3d_device&) = delete;

  // Chooses the first adapter whose description names a graphics card maker
  // (else adapter 0) and creates the device; false only without adapters.
  bool create_device();
  // A render target of the size and format; an empty record on failure.
  std::unique_ptr<notch_render_target> create_render_target(int width, int height, int format);
  platform::notch::texture* create_shared_d3d_texture(int width, int height, int format);

  platform::notch::device* device = nullptr;
  platform::notch::context* immediate_context = nullptr;
};

// One picture both the block device and GL use.
struct notch_shared_texture {
  platform::notch::texture* shared_texture = nullptr;
  std::unique_ptr<notch_render_target> render_target;
  unsigned gl_texture = 0;
  std::uintptr_t shared_handle = 0;
  platform::notch::interop_object* interop_object = nullptr;
  platform::notch::interop_device* interop_device = nullptr;

  // Releases the device objects and deletes the GL texture.
  void release();
};

// The GL side: the link to the block device and the framebuffer that draws
// into shared textures.
class notch_gl_device {
 public:
  notch_gl_device() = default;
  // Deletes the framebuffer (with a console line) and closes the link.
  ~notch_gl_device();
  notch_gl_device(const notch_gl_device&) = delete;
  notch_gl_device& operator=(const notch_gl_device&) = delete;

  // Generates the framebuffer name; always succeeds.
  bool init_gl();
  // A new shared texture, or null on any failed step (nothing kept). The
  // caller releases and deletes it.
  notch_shared_texture* create_shared_texture(int width, int height, int format, notch_d3d_device& d3d);
  // Binds the framebuffer to draw into the texture; a negative name binds
  // the default framebuffer.
  void attach_texture(long long gl_texture);
  // Draws the shared texture over the whole viewport, upright; nothing when
  // its lock fails.
  void draw_shared_texture(notch_shared_texture& texture);

  platform::notch::interop_device* interop_device = nullptr;
  bool framebuffer_created = false;
  unsigned framebuffer = 0;
};

}  // namespace oxel::media::fx
