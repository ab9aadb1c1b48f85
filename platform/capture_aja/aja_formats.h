#pragma once

// What the capture board's driver answers about its frames: the size of a
// frame buffer at a video standard, and whether a frame-buffer format holds
// YCbCr or RGB pixels. There is no capture board here; the numbers are the
// board family's own.
namespace platform::capture_aja {

// The video standards of the board family.
enum video_standard : int {
  standard_1080i = 0,
  standard_720p = 1,
  standard_525 = 2,
  standard_625 = 3,
  standard_1080p = 4,
  standard_2k = 5,
  standard_2k_1080p = 6,
  standard_2k_1080i = 7,
  standard_3840x2160p = 8,
  standard_4096x2160p = 9,
  standard_3840_hfr = 10,
  standard_4096_hfr = 11,
  // The standard-definition rasters with their full vertical blanking.
  standard_525_tall = 32,
  standard_625_tall = 33,
  standard_invalid = 255,
};

// The frame-buffer formats of the board family.
enum frame_buffer_format : int {
  format_10bit_ycbcr = 0,
  format_8bit_ycbcr = 1,
  format_argb = 2,
  format_rgba = 3,
  format_10bit_rgb = 4,
  format_8bit_ycbcr_yuy2 = 5,
  format_abgr = 6,
  format_24bit_rgb = 8,
  format_24bit_bgr = 9,
  format_10bit_ycbcr_dpx = 10,
  format_48bit_rgb = 12,
  format_invalid = 255,
};

struct frame_geometry {
  int width = 0;
  int height = 0;
};

// The pixels and lines of a frame buffer of that format at that standard;
// 0 x 0 for a standard or format the board family does not know.
frame_geometry get_frame_geometry(frame_buffer_format format, video_standard standard);
// Whether the format holds YCbCr pixels (false for RGB and unknown formats).
bool is_ycbcr_format(frame_buffer_format format);
// Whether the format is one the board family knows.
bool is_known_format(frame_buffer_format format);

}  // namespace platform::capture_aja
