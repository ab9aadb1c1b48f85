#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"

namespace oxel::device {

// The capture boards' packed 4:2:2 frames to RGB: entry uyvy_2_rgb_fp with
// uniforms texture (the packed frame, one BGRA texel per pixel pair) and
// params (packed width and height in texels, packing code, field mode). It
// unpacks the pair, re-interleaves or blends the fields, turns the picture
// upright and applies the BT.601 video-range matrix, unclamped.
//
// Packing codes: 3 and 11 U Y0 V Y1, 5 Y0 V Y1 U, 4 and 6 Y0 U Y1 V; any other
// code converts every pixel from (0.5, 0.5, 0.5). Field modes: 10 progressive,
// 6 the two stacked fields woven into one frame, 4 both fields averaged into a
// half-height picture (2 and 3 one field's lines, 1 a blend with the other
// field on odd rows).
extern const std::string uyvy_2_rgb_shader_source;

// The conversion a capture device runs on the thread that draws: frames
// arrive from the capture thread, and the first request for the picture after
// a new frame converts it on the GPU into the device's RGB picture.
class uyvy_capture_converter {
 public:
  static constexpr int progressive_mode = 10;
  static constexpr int weave_mode = 6;
  static constexpr int deinterlace_mode = 4;

  // The field mode and the picture height of a frame of `height` lines.
  static int field_mode(bool interlaced, bool use_deinterlacing);
  static int picture_height(int height, bool interlaced, bool use_deinterlacing);

  // Any thread: a captured frame of width x height pixels, width / 2 x height
  // four-byte groups (fields stored one above the other when interlaced);
  // its rows are `line_pitch` bytes apart, or packed when that is 0.
  void submit_frame(const std::uint8_t* bytes, int width, int height, bool interlaced, int line_pitch = 0);
  // The device's de-interlacing setting, taken at the next conversion.
  void set_use_deinterlacing(bool on);

  // GL thread: the current picture, converted first when a frame came since
  // the last conversion (the program is loaded when it is not).
  gl::texture_rectangle& get_picture();

  const gl::texture_rectangle& get_packed_texture() const { return packed_; }
  bool is_program_loaded() const { return program_.is_loaded(); }
  int get_conversion_count() const { return conversions_; }

 private:
  void convert(const std::vector<std::uint8_t>& bytes, int width, int height, bool interlaced,
               bool use_deinterlacing);

  gl::cg::fragment_program program_;
  gl::texture_rectangle packed_;
  gl::texture_rectangle picture_;
  gl::framebuffer framebuffer_;
  int conversions_ = 0;

  std::mutex mutex_;
  std::vector<std::uint8_t> frame_;
  int width_ = 0;
  int height_ = 0;
  bool interlaced_ = false;
  bool use_deinterlacing_ = false;
  bool new_frame_ = false;
};

}  // namespace oxel::device
