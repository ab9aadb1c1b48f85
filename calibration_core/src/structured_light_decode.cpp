#include "oxel/calibration/structured_light_decode.h"

#include <GL/glew.h>

#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_readback.h"

namespace oxel::calibration {

namespace {

// Float storage for the decoded positions: three channels where the GL can
// render into them, else four (three read back).
void attach_float_target(gl::framebuffer& framebuffer, gl::texture_rectangle& target, int width, int height) {
  target.allocate(width, height, GL_RGB32F);
  framebuffer.attach_texture(target, 0);
  if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return;
  target.allocate(width, height, GL_RGBA32F);
  framebuffer.attach_texture(target, 0);
}

}  // namespace

decoded_image decode_structured_light(const decode_parameters& parameters, const std::vector<picture<3>>& pictures,
                                      const structured_light::binary_code& code) {
  if (pictures.empty()) return {};
  if (!detail::check_pictures(pictures, detail::pictures_read_by_decode(code), "structured-light decode")) return {};
  const int width = pictures.front().width();
  const int height = pictures.front().height();
  const std::vector<int> sources = detail::slice_pictures(code);
  const int slices = static_cast<int>(sources.size());
  const int white = code.get_total_frame_count();

  gl::texture_3d volume;
  for (int i = 0; i < slices; ++i) {
    const picture<3>& slice = pictures[static_cast<std::size_t>(sources[static_cast<std::size_t>(i)])];
    volume.upload_slices(width, height, slices, i, 1, slice.data(), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
  }
  gl::texture_2d white_picture;
  gl::texture_2d black_picture;
  white_picture.create(width, height, pictures[static_cast<std::size_t>(white)].data(), GL_RGB, GL_RGB,
                       GL_UNSIGNED_BYTE, false);
  black_picture.create(width, height, pictures[static_cast<std::size_t>(white) + 1].data(), GL_RGB, GL_RGB,
                       GL_UNSIGNED_BYTE, false);

  gl::cg::fragment_program program;
  program.load(structured_light_decode_fp, "main");

  gl::texture_rectangle target;
  gl::framebuffer framebuffer(0);
  framebuffer.bind();
  attach_float_target(framebuffer, target, width, height);
  framebuffer.push_viewport(0, 0, width, height);
  program.bind();
  program.set_texture_parameter(0, white_picture.get_id());
  program.set_texture_parameter(1, black_picture.get_id());
  if (slices > 0) program.set_texture_parameter(2, volume.get_id());
  program.set_parameter_3f(3, static_cast<float>(width), static_cast<float>(height), static_cast<float>(slices));
  const bool paired = code.pattern_mode_ == structured_light::binary_code::gray_inverted;
  program.set_parameter_4f(4, static_cast<float>(code.resolution_), static_cast<float>(parameters.light_separation / 100.0),
                           static_cast<float>(slices), paired ? 1.0f : 0.0f);
  const GLboolean blending = glIsEnabled(GL_BLEND);
  glDisable(GL_BLEND);
  gl::draw_quad(0, 0, 1, 1, GL_QUADS, true, false);
  if (blending == GL_TRUE) glEnable(GL_BLEND);
  program.unbind();

  decoded_image image;
  image.width = width;
  image.height = height;
  image.data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  gl::read_pixels(0, 0, width, height, image.data.data(), GL_RGB, GL_FLOAT);
  framebuffer.pop_viewport();
  framebuffer.unbind();
  return image;
}

}  // namespace oxel::calibration
