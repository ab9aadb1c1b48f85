// A container's picture as a PNG file, rendered off screen at the container's size.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

void container::save_snapshot(const std::string& path_prefix) {
  const vector2i size = get_size();
  const int width = size.x();
  const int height = size.y();
  if (width <= 0 || height <= 0) return;
  std::string name = label_;
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), ' ', '_');
  const std::string path = path_prefix + "_" + name + ".png";

  gl::texture_rectangle target;
  target.create(width, height, nullptr, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE, false);
  if (!target.is_valid()) {
    log_error.begin_message("oglui") << "cannot make the snapshot target of " << width << "x"
                                     << height << " for " << path << log_end;
    return;
  }
  gl::framebuffer fbo;
  fbo.bind();
  fbo.attach_texture(target, 0);
  fbo.attach_depth_buffer();
  fbo.push_viewport(0, 0, width, height);
  // The caller's clear colour and scissor come back with the attributes.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // The container's items clip against the surface, which is the target meanwhile.
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  const int surface_width = ui->surface_width_;
  const int surface_height = ui->surface_height_;
  ui->surface_width_ = width;
  ui->surface_height_ = height;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  draw_content(vector2i(0, 0), 1.0f);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  ui->surface_width_ = surface_width;
  ui->surface_height_ = surface_height;

  // GL rows come bottom first, which is the order the PNG writer expects.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  fbo.pop_viewport();
  fbo.unbind();
  if (!picture<3>::write_png(path, picture<3>(width, height, std::move(pixels))))
    log_error.begin_message("oglui") << "cannot write the snapshot " << path << log_end;
}

}  // namespace oxel::oglui
