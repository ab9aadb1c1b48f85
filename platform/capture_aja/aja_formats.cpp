/*
 * Answers format questions from a fixed table and two lists, with no state. The size comes from
 * the standard alone; the format only decides whether there is an answer.
 */
#include "platform/capture_aja/aja_formats.h"

namespace platform::capture_aja {

namespace {

struct standard_row {
  video_standard standard;
  frame_geometry geometry;
};

// Searched by value rather than indexed, since the standards' numbers jump from 11 to 32.
constexpr standard_row standards[] = {
    {standard_1080i, {1920, 1080}},      {standard_720p, {1280, 720}},
    {standard_525, {720, 486}},          {standard_625, {720, 576}},
    {standard_1080p, {1920, 1080}},      {standard_2k, {2048, 1556}},
    {standard_2k_1080p, {2048, 1080}},   {standard_2k_1080i, {2048, 1080}},
    {standard_3840x2160p, {3840, 2160}}, {standard_4096x2160p, {4096, 2160}},
    {standard_3840_hfr, {3840, 2160}},   {standard_4096_hfr, {4096, 2160}},
    {standard_525_tall, {720, 508}},     {standard_625_tall, {720, 598}},
};

}  // namespace

// Gaps in the numbering, such as 7 and 11, count as unknown like format_invalid.
bool is_known_format(frame_buffer_format format) {
  switch (format) {
    case format_10bit_ycbcr:
    case format_8bit_ycbcr:
    case format_argb:
    case format_rgba:
    case format_10bit_rgb:
    case format_8bit_ycbcr_yuy2:
    case format_abgr:
    case format_24bit_rgb:
    case format_24bit_bgr:
    case format_10bit_ycbcr_dpx:
    case format_48bit_rgb:
      return true;
    default:
      return false;
  }
}

bool is_ycbcr_format(frame_buffer_format format) {
  return format == format_10bit_ycbcr || format == format_8bit_ycbcr || format == format_8bit_ycbcr_yuy2 ||
         format == format_10bit_ycbcr_dpx;
}

// 8-bit YCbCr at standard_525 gives 720 x 486; format 7 at the same standard gives 0 x 0.
frame_geometry get_frame_geometry(frame_buffer_format format, video_standard standard) {
  if (!is_known_format(format)) return {};
  for (const standard_row& row : standards)
    if (row.standard == standard) return row.geometry;
  return {};
}

}  // namespace platform::capture_aja
