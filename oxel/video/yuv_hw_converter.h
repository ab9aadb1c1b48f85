#pragma once

#include <GL/glew.h>

#include <string>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/pbo.h"
#include "oxel/gl/texture.h"

namespace oxel::video {

// The converter's shader text: every entry in a section of its own, with its
// own uniforms.
extern const std::string yuv_conversion_shader_source;

// The conversion programs, one entry of the text each, shared by every
// converter of the process; each compiles on its first conversion.
extern gl::cg::fragment_program bgra_2_rgba_program;             // codes 9, 12, 13
extern gl::cg::fragment_program uyvy_2_rgb_program;              // the packed 4:2:2 codes
extern gl::cg::fragment_program uyvy_2_rgb_blend_program;        // the same in field mode 1
extern gl::cg::fragment_program uyvy_2_rgb_tex2d_program;        // 4:2:2 in a capture device's 2D texture
extern gl::cg::fragment_program uyva_2_rgba_program;             // code 17
extern gl::cg::fragment_program yv12_2_rgb_pack_program;         // code 2 as planes
extern gl::cg::fragment_program ya14_2_rgb_pack_program;         // code 10
extern gl::cg::fragment_program ya16_2_rgb_pack_program;         // code 16
extern gl::cg::fragment_program yv12_2_rgb_pack_single_program;  // code 2 as one pixel-buffer texture

// Turns one decoded frame in any of the program's pixel formats (the codes of
// media_file_decoder.h) into an RGB or RGBA texture on the GPU: the planes are
// uploaded as they are and one pass of a fragment program unpacks the
// chroma, converts BT.601 (BT.709 for code 15) and deinterlaces. Used only on
// the thread of its owner's GL context; the compiled programs are shared by
// every converter of the process.
class yuv_hw_converter {
 public:
  static constexpr int max_side = 16384;

  yuv_hw_converter();
  ~yuv_hw_converter();
  yuv_hw_converter(const yuv_hw_converter&) = delete;
  yuv_hw_converter& operator=(const yuv_hw_converter&) = delete;

  // Converts a frame from memory. Nothing for a side below 1; sides are
  // clamped to max_side. An unknown code is reported and leaves the
  // destination alone. Odd sides round up as FFmpeg lays such frames out: a
  // 4:2:2 row of an odd width ends with a whole pair, 4:2:0 chroma planes are
  // ((w + 1) / 2) x ((h + 1) / 2), and 2 x 2 blocks cover the last column and row.
  void convert(gl::texture& destination, const void* pixels, int width, int height, int pixel_format,
               int deinterlace_mode, bool turned);
  // Converts the frame a decoder thread wrote into the pixel buffer (codes 1,
  // 8, 9, 12, the packed 4:2:2 family, 2 and 16). Codes 10, 13 and 17 are
  // refused with an error line; an unknown code is reported as above. A YV12
  // frame whose width is a multiple of 8 and height a multiple of 4 is read
  // as one texture; any other is uploaded as planes from the buffer.
  void convert(gl::texture& destination, gl::pbo& buffer, int width, int height, int pixel_format,
               int deinterlace_mode, bool turned);

  // The passes, also called with planes the caller filled itself.
  void bgra_2_rgba(gl::texture& source, gl::texture& destination, int pixel_format, int width, int height);
  void uyvy_2_rgb(gl::texture& source, gl::texture& destination, int pixel_format, int width, int height,
                  int deinterlace_mode);
  void uyvy_2_rgb_tex2d(gl::texture_2d& source, gl::texture& destination, int pixel_format, int width,
                        int height, int deinterlace_mode);
  void uyva_2_rgba(gl::texture& source, gl::texture& alpha, gl::texture& destination, int width, int height);
  void yv12_2_rgb_pack(gl::texture& luma, gl::texture& chroma, gl::texture& destination, int width, int height);
  void ya14_2_rgb_pack(gl::texture& luma, gl::texture& chroma, gl::texture& destination, int width, int height);
  void ya16_2_rgb_pack(gl::texture& source, gl::texture& destination, int width, int height, bool turned);
  void yv12_2_rgb_pack_single(gl::texture& source, gl::texture& destination, int width, int height);

  // Renders into the destination (allocated at width x height) until end_pass.
  void begin_pass(gl::texture& destination, int width, int height, GLint internal_format);
  void end_pass();
  // Draws the whole source, as its own draw shows it, into the target at the
  // source's size and format in one pass; blending and depth test come back
  // as they were.
  void draw_texture(gl::texture& target, gl::texture& source);

  // Unloads six shared programs (not those of the alpha 4:2:2 and
  // single-texture YV12 passes), as a Media Foundation decoder does when it
  // releases its resources; each is compiled again on its next use.
  static void release_programs();
  // Unloads every shared program, those two included: for when the GL context
  // they were compiled in goes away, so that none keeps a program name that a
  // later context gives to another program.
  static void release_all_programs();

  gl::texture_rectangle& get_plane_a() { return plane_a_; }
  gl::texture_rectangle& get_plane_b() { return plane_b_; }

 private:
  // The quad's texture coordinates at its corners (0, 0), (1, 0), (1, 1), (0, 1).
  struct quad_coordinates {
    float s[4];
    float t[4];
  };
  static quad_coordinates upright(float width, float height);
  // The chroma planes of a YV12 frame in the pixel buffer, into plane B.
  void upload_chroma_planes(gl::pbo& buffer, int width, int height);
  void run_program(gl::cg::fragment_program& program, const char* entry, gl::texture& a, gl::texture* b,
                   gl::texture& destination, GLint internal_format, int out_width, int out_height,
                   const quad_coordinates& coordinates, const float* vector, int vector_size);

  gl::texture_rectangle plane_a_;
  gl::texture_rectangle plane_b_;
  gl::framebuffer framebuffer_{0};
  GLenum saved_depth_test_ = 0;
  bool depth_test_was_enabled_ = false;
  GLenum saved_blend_ = 0;
  bool blend_was_enabled_ = false;
};

// The packed 4:2:2 codes (3, 4, 5, 6, 11, 15).
bool is_packed_422(int pixel_format);

}  // namespace oxel::video
