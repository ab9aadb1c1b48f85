#pragma once

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"

// Drawing steps shared by the multi-pass filters (blur, defocus, retinal,
// rescale, the keyers, tile); included by their sources and tests only.
namespace oxel::media::fx::filter {

// The effect's input `index` when it holds a picture, else null.
const gl::texture_rectangle* usable_input(const std::vector<gl::texture_rectangle>& inputs, std::size_t index);

// Clears the depth buffer, binds the program (when it is loaded), draws the
// texture over the whole target under a pushed unit view, and unbinds.
void texture_pass(gl::cg::fragment_program* program, gl::texture& source);

// Copies the bound target's width x height pixels, from the capture origin
// of the current effect drawing, into `texture` (unsigned bytes).
void copy_target(gl::texture& texture, int width, int height, GLint internal_format, GLenum format);

// Sets the texture's minifying and magnifying filter for its later reads. A
// pass that reads a copy of its own size only at texel centres reads the same
// values through GL_NEAREST as through GL_LINEAR, at less cost.
void sample_with(gl::texture& texture, GLint filter);

// Whether pictures of this format have an alpha channel to copy along
// (GL_RGBA, GL_BGRA and their sized forms).
bool carries_alpha(GLint format);

// The largest side of a texture this GL takes. Read from the GL the first
// time a context is current; until then the given fallback.
int max_texture_size(int fallback);

// A size that allocates storage, from a show, a mapping or a slider: at
// least 1 and at most the GL's largest texture side. A value that had to be
// limited writes one warning line naming `what`.
int allocation_size(double value, const std::string& what, int fallback_limit);

// The pixels (x, y, width, height) of the picture as 8-bit RGB, bottom row
// first, read through `reader` (single-sampled) with the picture attached.
std::vector<std::uint8_t> read_picture_rgb(gl::framebuffer& reader, const gl::texture_rectangle& picture, int x,
                                           int y, int width, int height);

// (hue as a fraction of a turn, saturation, value) of 8-bit RGB.
std::array<double, 3> hsv_of(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Keeps the current colour and the blending switch, function and equation;
// restores them when it ends. With `replace` it switches blending off and
// the equation to addition for its life: the filters' passes replace what
// they draw over, whatever blending the host left on.
class draw_state_scope {
 public:
  explicit draw_state_scope(bool replace = false);
  ~draw_state_scope();
  draw_state_scope(const draw_state_scope&) = delete;
  draw_state_scope& operator=(const draw_state_scope&) = delete;

 private:
  GLfloat colour_[4] = {};
  GLboolean blend_ = GL_FALSE;
  GLint source_rgb_ = GL_ONE;
  GLint dest_rgb_ = GL_ZERO;
  GLint source_alpha_ = GL_ONE;
  GLint dest_alpha_ = GL_ZERO;
  GLint equation_rgb_ = GL_FUNC_ADD;
  GLint equation_alpha_ = GL_FUNC_ADD;
};

}  // namespace oxel::media::fx::filter
