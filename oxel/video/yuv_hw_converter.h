#pragma once

#include <GL/glew.h>

#include <string>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/pbo.h"
#include "oxel/gl/texture.h"

namespace oxel::video {

// The converter's shader set: one text holding every entry.
extern const std::string yuv_hw_converter_source;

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
  // refused with an error line; an unknown code is reported as above.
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

  // Unloads the shared programs (not those of the alpha 4:2:2 and single-texture
  // YV12 passes); each is compiled again on its next use.
  static void release_programs();
  // Unloads every shared program, those two included: for when the GL context
  // they were compiled in goes away, so that none keeps a program name that a
  // later context gives to another program.
  static void release_all_programs();

  gl::texture_rectangle& get_plane_a() { return plane_a_; }
  gl::texture_rectangle& get_plane_b() { return plane_b_; }

 private:
  enum program_id : int;
  void run_program(program_id id, gl::texture* a, gl::texture* b, gl::texture& destination, int width,
                   int height, GLint internal_format, float p2, float p3, int out_width, int out_height);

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
