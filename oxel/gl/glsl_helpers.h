#pragma once

#include <string>

namespace oxel::gl::glsl {

// GLSL pieces that the program texts of several areas share, written for the
// program layer's Cg-library dialect (GLSL 1.30 with saturate, lerp, frac and
// fmod). Each program's text stays complete on its own: the pieces are joined
// into it where it is built.

// `vertex_to_fragment` (position, tex_coord_0 and a colour of `colour_type`,
// "vec3" or "vec4").
std::string vertex_to_fragment_record(const std::string& colour_type);

// `vertex_to_fragment` as above and `fragment_output` (one vec4 colour).
std::string fragment_records(const std::string& colour_type);

// `vertex_to_fragment <name>()`: the record filled from the fixed-function
// varyings of the quad being drawn.
std::string fragment_input_function(const std::string& colour_type, const std::string& name);

// `vertex_input` (position, normal, tex_coord_0), declared by texts whose
// vertex stage is the fixed function.
extern const char* const vertex_input_record;

// `vertex_to_fragment` of the scene's lit and mask programs (position,
// tex_coord_0, projector_position, camera_vec, normal, position_3D, color) and
// `fragment_output` (one vec4 colour).
extern const char* const projected_fragment_records;

// `unguarded_divide` of floats: x / 0 gives the signed largest value and
// 0 / 0 gives 0, so every driver writes the same pixel.
extern const char* const unguarded_divide_function;

// The float `unguarded_divide` and one for `vector_type` ("vec3" or "vec4")
// divided by a float, a component at a time.
std::string unguarded_divide_library(const std::string& vector_type);

// `vec3 rgb_2_hsv(vec3)`: hue in degrees (-1 for greys), saturation, value;
// the largest channel is found on 8-bit levels.
extern const char* const rgb_2_hsv_function;

// `vec3 hsv_sextant_2_rgb(float h, float s, float v)`: the colour of hue h
// counted in sixths of the circle (0 to 6), saturation s and value v.
extern const char* const hsv_sextant_2_rgb_function;

// `vec3 <name>(float h)`: the fully saturated colour of hue h (0-1).
std::string hue_2_rgb_function(const std::string& name);

// `vec2 radial_distortion(vec2 p, vec2 aspect, vec4 radial_params)`: radial
// lens distortion of a 0-1 point (centre offset xy, coefficients K1, K2 in zw).
extern const char* const radial_distortion_function;

// The YUV conversions' outputs: `fragment_rgb_output` and
// `fragment_rgba_output`.
extern const char* const yuv_output_records;

// BT.601 video range: `stdbias` (the offsets added to Y, U, V) and the rows
// std601R, std601G, std601B of the matrix to R, G, B.
extern const char* const bt601_video_range;

// BT.709 video range: the rows std709R, std709G, std709B (after stdbias).
extern const char* const bt709_video_range;

}  // namespace oxel::gl::glsl
