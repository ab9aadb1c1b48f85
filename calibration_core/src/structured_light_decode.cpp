#include "oxel/calibration/structured_light_decode.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "calibration_core/src/structured_light_pictures_internal.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_readback.h"
#include "platform/window/window.h"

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

// The decode's render target of one picture size.
struct decode_target {
  gl::texture_rectangle texture;
  gl::framebuffer framebuffer{0};
};

// The program and the targets, compiled and allocated once in the context
// that first decodes, and kept: an acquisition decodes many views of one
// size. Another context gets its own; what was made in a context that is
// gone is never released, its names belonging to that context.
struct decode_resources {
  platform::window::context_handle context = nullptr;
  // A one-texel texture holding a number of this process: found with that
  // number, it shows the context is the one these were made in (a new
  // context may reuse a deleted one's handle and its small names).
  GLuint stamp_texture = 0;
  std::uint32_t stamp = 0;
  gl::cg::fragment_program program;
  std::map<std::pair<int, int>, std::unique_ptr<decode_target>> targets;
};

struct decode_cache {
  std::mutex mutex;
  std::unique_ptr<decode_resources> current;
  std::vector<std::unique_ptr<decode_resources>> abandoned;
  std::uint64_t program_loads = 0;
  std::uint32_t next_stamp = 0x5A17C0DEu;
};

void stamp_context(decode_resources& r, std::uint32_t stamp) {
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGenTextures(1, &r.stamp_texture);
  glBindTexture(GL_TEXTURE_2D, r.stamp_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &stamp);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  r.stamp = stamp;
}

bool made_in_current_context(const decode_resources& r) {
  if (r.context != platform::window::get_current_context() || glIsTexture(r.stamp_texture) != GL_TRUE) return false;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, r.stamp_texture);
  std::uint32_t read = 0;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, &read);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return read == r.stamp;
}

decode_cache& cache() {
  // Never destroyed: the GL names die with their contexts.
  static decode_cache* kept = new decode_cache();
  return *kept;
}

// The resources of the current context, the program loaded.
decode_resources& resources_for_current_context(decode_cache& c) {
  if (c.current == nullptr || !made_in_current_context(*c.current)) {
    if (c.current) c.abandoned.push_back(std::move(c.current));
    c.current = std::make_unique<decode_resources>();
    c.current->context = platform::window::get_current_context();
    stamp_context(*c.current, c.next_stamp++);
  }
  if (!c.current->program.is_loaded()) {
    c.current->program.load(structured_light_decode_fp, "main");
    ++c.program_loads;
  }
  return *c.current;
}

}  // namespace

std::uint64_t structured_light_decode_program_loads() {
  decode_cache& c = cache();
  const std::lock_guard<std::mutex> lock(c.mutex);
  return c.program_loads;
}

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

  decode_cache& kept = cache();
  const std::lock_guard<std::mutex> lock(kept.mutex);
  decode_resources& resources = resources_for_current_context(kept);
  gl::cg::fragment_program& program = resources.program;
  std::unique_ptr<decode_target>& sized = resources.targets[{width, height}];
  const bool made = sized == nullptr;
  if (made) sized = std::make_unique<decode_target>();
  gl::framebuffer& framebuffer = sized->framebuffer;
  framebuffer.bind();
  if (made) attach_float_target(framebuffer, sized->texture, width, height);
  framebuffer.push_viewport(0, 0, width, height);
  program.bind();
  program.set_texture_parameter(0, white_picture.get_id());
  program.set_texture_parameter(1, black_picture.get_id());
  if (slices > 0) program.set_texture_parameter(2, volume.get_id());
  program.set_parameter_3f(3, static_cast<float>(width), static_cast<float>(height), static_cast<float>(slices));
  const bool paired = code.pattern_mode_ == structured_light::binary_code::gray_inverted;
  program.set_parameter_4f(4, static_cast<float>(code.resolution_), static_cast<float>(parameters.light_separation / 100.0),
                           static_cast<float>(slices), paired ? 1.0f : 0.0f);
  // A pair decides its bit where its two pictures differ beyond four
  // deviations of the noise of their difference (that of one picture,
  // code_pictures_noise, times the square root of 2), and by more than a level
  // and a half (the levels' own steps).
  const double pair_margin =
      paired ? std::max(4.0 * std::sqrt(2.0) * detail::code_pictures_noise(pictures, code), 1.5)
             : 1.5;
  program.set_parameter_1f(5, static_cast<float>(pair_margin / 255.0));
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
