/*
 * Defines the engine's own enums, kept apart from GL's constants; the engine's translate functions
 * map them to GL, so a new enumerator needs a case there too.
 */
#pragma once

#include <cstdint>

namespace oxel::gl {

// The engine's names for GL capabilities (2 to 13) and queried values (15 to 27).
enum class graphic_state : std::int32_t {
  blend = 2,
  depth_test = 3,
  line_smooth = 4,
  polygon_smooth = 5,
  point_smooth = 6,
  texture_2d = 7,
  texture_rectangle = 8,
  polygon_offset_line = 9,
  multisample = 10,
  cull_face = 11,
  lighting = 12,
  line_stipple = 13,
  // The number 14 is unused; translating it logs a warning and gives GL_INVALID_ENUM.
  current_color = 15,
  color_clear_value = 16,
  line_width = 17,
  point_size = 18,
  polygon_mode = 19,
  line_stipple_pattern = 20,
  blend_src = 21,
  blend_dst = 22,
  viewport = 23,
  texture_min_filter = 24,
  texture_mag_filter = 25,
  nearest = 26,
  linear = 27,
};

// Counting starts at 1, so a zero-initialised value matches no enumerator and is not taken for a
// real mode.
enum class cull_face_mode : std::int32_t { front_and_back = 1, front = 2, back = 3 };

enum class polygon_mode : std::int32_t { point = 1, line = 2, fill = 3 };

enum class hint_target : std::int32_t {
  fragment_shader_derivative = 1,
  texture_compression = 2,
  generate_mipmap = 3,
  perspective_correction = 4,
  point_smooth = 5,
  line_smooth = 6,
  polygon_smooth = 7,
  fog = 8,
};

enum class hint_mode : std::int32_t { dont_care = 1, fastest = 2, nicest = 3 };

}  // namespace oxel::gl
