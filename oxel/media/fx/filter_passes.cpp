/*
 * Provides the small steps from which multi-pass filters are put together: choosing an input,
 * drawing a pass, copying the target, bounding sizes and reading pixels back. A typical pass draws
 * with texture_pass and keeps the result with copy_target for the next one, inside a
 * draw_state_scope that restores the host's colour and blending. Apart from the cached texture
 * limit, the functions keep no state of their own.
 */
#include "oxel/media/fx/filter_passes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "oxel/color_utils.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/log_stream.h"
#include "oxel/sg/capture_origin.h"
#include "platform/window/window.h"

namespace oxel::media::fx::filter {

// The pointer refers into the caller's vector and ends with any change that moves its elements.
const gl::texture_rectangle* usable_input(const std::vector<gl::texture_rectangle>& inputs, std::size_t index) {
  return inputs.size() > index && inputs[index].is_valid() ? &inputs[index] : nullptr;
}

// With a null or unloaded program this becomes a plain copy of the source.
void texture_pass(gl::cg::fragment_program* program, gl::texture& source) {
  glClear(GL_DEPTH_BUFFER_BIT);
  const bool bound = program != nullptr && program->is_loaded();
  if (bound) program->bind();
  source.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  if (bound) program->unbind();
}

void copy_target(gl::texture& texture, int width, int height, GLint internal_format, GLenum format) {
  texture.copy_from_framebuffer(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, internal_format,
                                format, GL_UNSIGNED_BYTE);
}

void sample_with(gl::texture& texture, GLint filter) {
  texture.bind();
  texture.set_parameter(GL_TEXTURE_MIN_FILTER, filter);
  texture.set_parameter(GL_TEXTURE_MAG_FILTER, filter);
}

bool carries_alpha(GLint format) {
  return format == GL_RGBA || format == GL_BGRA || format == GL_RGBA8 || format == GL_RGBA16F ||
         format == GL_RGBA32F;
}

int max_texture_size(int fallback) {
  static int known = 0;
  // A query that yields 0 is not kept, so a later call asks again.
  if (known == 0 && platform::window::get_current_context() != nullptr) {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    if (size > 0) known = size;
  }
  return known > 0 ? known : std::max(1, fallback);
}

int allocation_size(double value, const std::string& what, int fallback_limit) {
  const int limit = max_texture_size(fallback_limit);
  // The fraction is cut before the comparison. With a limit of 4096, 4096.7 gives 4096 without a
  // warning, while 0.9 becomes 0 and is raised to 1.
  const double v = std::trunc(value);
  if (v >= 1.0 && v <= static_cast<double>(limit)) return static_cast<int>(v);
  // NaN fails both comparisons above and this one, so it gives 1. Positive infinity gives the
  // limit.
  const int kept = v > 1.0 ? limit : 1;
  log_warning.begin_message("fx") << what << " : the size " << value << " is limited to " << kept << log_end;
  return kept;
}

std::vector<std::uint8_t> read_picture_rgb(gl::framebuffer& reader, const gl::texture_rectangle& picture, int x,
                                           int y, int width, int height) {
  std::vector<std::uint8_t> pixels;
  if (width <= 0 || height <= 0 || !picture.is_valid()) return pixels;
  gl::texture_rectangle attached = picture;
  reader.bind();
  reader.attach_texture(attached, 0);
  reader.push_viewport(0, 0, attached.get_width(), attached.get_height());
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  // Rows are packed without padding to fit the buffer. At width 5 a row has 15 bytes, and an
  // alignment of 4 would start the next at byte 16 and run past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  reader.pop_viewport();
  reader.detach_texture(0);
  reader.unbind();
  return pixels;
}

std::array<double, 3> hsv_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::array<double, 3> hsv{};
  color_utils::rgb_to_hsv(hsv, r / 255.0, g / 255.0, b / 255.0);
  return hsv;
}

// Everything is saved before anything is changed. The constant blend colour is not saved, so a
// pass that sets it must reset it.
draw_state_scope::draw_state_scope(bool replace) {
  glGetFloatv(GL_CURRENT_COLOR, colour_);
  blend_ = glIsEnabled(GL_BLEND);
  glGetIntegerv(GL_BLEND_SRC_RGB, &source_rgb_);
  glGetIntegerv(GL_BLEND_DST_RGB, &dest_rgb_);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &source_alpha_);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &dest_alpha_);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation_rgb_);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equation_alpha_);
  if (!replace) return;
  glDisable(GL_BLEND);
  // Matters to a pass that turns blending on again within the scope.
  glBlendEquation(GL_FUNC_ADD);
}

draw_state_scope::~draw_state_scope() {
  glColor4fv(colour_);
  // The separate calls keep colour and alpha settings that differ from each other.
  glBlendEquationSeparate(static_cast<GLenum>(equation_rgb_), static_cast<GLenum>(equation_alpha_));
  glBlendFuncSeparate(static_cast<GLenum>(source_rgb_), static_cast<GLenum>(dest_rgb_),
                      static_cast<GLenum>(source_alpha_), static_cast<GLenum>(dest_alpha_));
  if (blend_ == GL_TRUE) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
}

}  // namespace oxel::media::fx::filter
