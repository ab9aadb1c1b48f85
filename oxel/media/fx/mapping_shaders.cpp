/*
 * Builds the GLSL texts by joining shared record declarations with raw strings while static
 * objects are initialised; nothing is compiled here. The textures are rectangle samplers addressed
 * in texels, so entries that receive 0-1 coordinates multiply them by a size uniform before
 * sampling. Three texts start from mapping_records and read their coordinate through
 * mapping_input, while the radial one declares its own records and reads gl_TexCoord directly.
 */
#include "oxel/media/fx/mapping_shaders.h"

#include "oxel/gl/glsl_helpers.h"
#include "oxel/media/fx/transform_shader_sources.h"

namespace oxel::media::fx {

// The texts are written for the program layer's Cg-library dialect (GLSL 1.30
// with saturate, lerp, frac, fmod and noise); each entry's uniforms sit in its
// own ENTRY_ section.

namespace {

// Must stay above the texts that use it: objects in one source file are initialised in the order
// they are defined, so a text placed earlier would join an unconstructed string.
const std::string mapping_records =
    gl::glsl::fragment_records("vec4") + gl::glsl::fragment_input_function("vec4", "mapping_input");

}  // namespace

// The two colour-correction overloads come with the text; the entry does not
// call them.
const std::string projector_homography_shader_source = mapping_records + R"glsl(
struct vertex_input {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
)glsl" + color_correction_lite_source + R"glsl(
// The output point through the inverse homography, in 0-1 of the video.
vec2 homography_transform(vec2 uv, mat3 homography_inverse) {
  vec3 p = homography_inverse * vec3(uv, 1.0);
  return p.xy / (p.z + 0.0000000000000000000000000001);
}

#ifdef ENTRY_projector_homography_fp
uniform sampler2DRect video_texture;
uniform vec2 video_tex_ratio;
uniform float soft_edge;
uniform mat3 homography_inverse;

// The video seen through the keystone: transparent black outside it, fading
// to zero over soft_edge texels at its borders.
void projector_homography_fp() {
  vec2 v = homography_transform(mapping_input().tex_coord_0, homography_inverse) * video_tex_ratio;
  vec4 c = texture2DRect(video_texture, v);
  float d = min(min(v.x, v.y), min(video_tex_ratio.x - v.x, video_tex_ratio.y - v.y));
  if (d < soft_edge) c *= d / soft_edge;
  if (v.x < 0.0 || v.y < 0.0 || v.x > video_tex_ratio.x || v.y > video_tex_ratio.y) c = vec4(0.0);
  gl_FragColor = c;
}
#endif
)glsl";

// The distortion works in 0-1, so the texel coordinate is divided by tex_ratio first and
// multiplied back for the fetch: with a width of 1920, texel 960 goes in as 0.5. Points that land
// outside 0-1 are discarded, which leaves the target's old pixel in place, whereas the homography
// entry writes transparent black there.
const std::string radial_distortion_shader_source = std::string(R"glsl(
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 projector_position;
  vec3 camera_vec;
  vec4 normal;
  vec4 position_3D;
  vec4 color;
};
struct fragment_input {
  vec4 position;
  vec2 tex_coord_0;
  vec4 projector_position;
  vec3 camera_vec;
  vec4 normal;
  vec4 position_3D;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

)glsl") + gl::glsl::radial_distortion_function + R"glsl(

#ifdef ENTRY_radial_distortion_fp
uniform sampler2DRect texture;
uniform vec2 tex_ratio;
uniform vec2 pixel_size;
uniform vec4 radial_params;

void radial_distortion_fp() {
  vec2 p = radial_distortion(gl_TexCoord[0].xy / tex_ratio, pixel_size, radial_params);
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) discard;
  gl_FragColor = texture2DRect(texture, p * tex_ratio);
}
#endif
)glsl";

// The shift, in map texels, is the slope * parameters.x * 100, with parameters.y as the sampling
// distance in elevation texels. If red, green and blue each rise by 0.02 across that distance, the
// slope is 0.06, and a parameters.x of 0.5 moves the lookup 3 texels to the right. A flat
// elevation moves nothing. The two size uniforms let the elevation and the map differ in
// resolution.
const std::string warp_map_shader_source = mapping_records + R"glsl(
// The elevation's slope across and down at distance d, summed over RGB.
vec2 compute_gradient(sampler2DRect elevation, vec2 w, float d) {
  vec3 e = texture2DRect(elevation, w).rgb;
  vec3 gx = texture2DRect(elevation, w + vec2(d, 0.0)).rgb - e;
  vec3 gy = texture2DRect(elevation, w + vec2(0.0, d)).rgb - e;
  return vec2(gx.r + gx.g + gx.b, gy.r + gy.g + gy.b);
}
vec4 warp_map(sampler2DRect elevation, sampler2DRect map, vec2 w, vec2 m, vec3 parameters) {
  return texture2DRect(map, m + compute_gradient(elevation, w, parameters.y) * parameters.x * 100.0);
}

#ifdef ENTRY_warp_map_fp
uniform sampler2DRect texture_warp;
uniform sampler2DRect texture_map;
uniform vec2 texture_warp_size;
uniform vec2 texture_map_size;
uniform vec3 parameters;

void warp_map_fp() {
  vec2 uv = mapping_input().tex_coord_0;
  gl_FragColor = warp_map(texture_warp, texture_map, uv * texture_warp_size, uv * texture_map_size, parameters);
}
#endif
)glsl";

// The block starts at t and extends towards larger coordinates. With blur (4, 2), i runs 0 to 3
// and j 0 to 1, so eight texels weighted 1/8 each give their mean. Both components must be at
// least 1, since floor would otherwise make the divisor zero.
const std::string rescale_shader_source = mapping_records + R"glsl(
#ifdef ENTRY_rescale_fp
uniform sampler2DRect texture;
uniform vec2 texture_size;
uniform vec2 blur;

// The block of ceil(blur) texels per axis, divided by floor(blur) per axis.
void rescale_fp() {
  vec2 t = mapping_input().tex_coord_0;
  vec4 sum = vec4(0.0);
  for (float j = 0.0; j < blur.y; j += 1.0)
    for (float i = 0.0; i < blur.x; i += 1.0) sum += texture2DRect(texture, t + vec2(i, j)) / (floor(blur.x) * floor(blur.y));
  gl_FragColor = sum;
}
#endif
)glsl";

}  // namespace oxel::media::fx
