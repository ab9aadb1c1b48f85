/*
 * Builds GLSL source text from constant strings and small generators that splice in a type or
 * function name without checking it. The pieces depend on each other by name, so a piece that uses
 * a record, constant or function must be joined after the piece that declares it.
 */
#include "oxel/gl/glsl_helpers.h"

namespace oxel::gl::glsl {

std::string vertex_to_fragment_record(const std::string& colour_type) {
  return R"glsl(
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  )glsl" + colour_type + R"glsl( color;
};
)glsl";
}

std::string fragment_records(const std::string& colour_type) {
  return vertex_to_fragment_record(colour_type) + R"glsl(struct fragment_output {
  vec4 color;
};
)glsl";
}

// The colour type must be the one given to the record: "vec4" assigns gl_Color whole, anything
// else assigns gl_Color.rgb, and a mismatch with v.color does not compile.
std::string fragment_input_function(const std::string& colour_type, const std::string& name) {
  return "vertex_to_fragment " + name + R"glsl(() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = )glsl" + (colour_type == "vec4" ? "gl_Color" : "gl_Color.rgb") + R"glsl(;
  return v;
}
)glsl";
}

const char* const projected_fragment_records = R"glsl(
struct vertex_to_fragment {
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
)glsl";

const char* const vertex_input_record = R"glsl(
struct vertex_input {
  vec4 position;
  vec4 normal;
  vec2 tex_coord_0;
};
)glsl";

const char* const unguarded_divide_function = R"glsl(
float unguarded_divide(float x, float y) {
  if (y != 0.0) return x / y;
  if (x == 0.0) return 0.0;
  return x > 0.0 ? 3.4e38 : -3.4e38;
}
)glsl";

// The float function comes first because the vector overload calls it. For "vec3" the arguments
// become unguarded_divide(x.r, y), unguarded_divide(x.g, y), unguarded_divide(x.b, y).
std::string unguarded_divide_library(const std::string& vector_type) {
  const std::string components = vector_type == "vec4" ? "rgba" : "rgb";
  std::string each;
  for (const char c : components) {
    if (!each.empty()) each += ", ";
    each += std::string("unguarded_divide(x.") + c + ", y)";
  }
  return std::string(unguarded_divide_function) + vector_type + " unguarded_divide(" + vector_type +
         " x, float y) {\n  return " + vector_type + "(" + each + ");\n}\n";
}

// Comparing rounded levels lets channels that differ by less than a level count as equal, with red
// tested before green. (1, 0.5, 0) gives h = 0.5 / 1 * 60 = 30; (1, 0, 0.5) gives -30, which wraps
// to 330.
const char* const rgb_2_hsv_function = R"glsl(
vec3 rgb_2_hsv(vec3 rgb) {
  float high = max(rgb.r, max(rgb.g, rgb.b));
  float low = min(rgb.r, min(rgb.g, rgb.b));
  float s = high > 0.001 ? (high - low) / high : 0.0;
  float h = -1.0;
  if (s >= 0.001) {
    float d = high - low;
    float top = floor(high * 255.0 + 0.5);
    if (floor(rgb.r * 255.0 + 0.5) == top) h = (rgb.g - rgb.b) / d;
    else if (floor(rgb.g * 255.0 + 0.5) == top) h = 2.0 + (rgb.b - rgb.r) / d;
    else h = 4.0 + (rgb.r - rgb.g) / d;
    h *= 60.0;
    if (h < 0.0) h += 360.0;
    if (h > 360.0) h -= 360.0;
  }
  return vec3(h, s, high);
}
)glsl";

// Hues from rgb_2_hsv are in degrees and must be divided by 60 first. For h = 1.5, s = 1, v = 1: i
// = 1, f = 0.5, p = 0, q = 0.5, so the result is (0.5, 1, 0).
const char* const hsv_sextant_2_rgb_function = R"glsl(
vec3 hsv_sextant_2_rgb(float h, float s, float v) {
  float i = floor(h);
  float f = h - i;
  float p = v * (1.0 - s);
  float q = v * (1.0 - s * f);
  float t = v * (1.0 - s * (1.0 - f));
  if (i == 0.0) return vec3(v, t, p);
  if (i == 1.0) return vec3(q, v, p);
  if (i == 2.0) return vec3(p, v, t);
  if (i == 3.0) return vec3(p, q, v);
  if (i == 4.0) return vec3(t, p, v);
  return vec3(v, p, q);
}
)glsl";

std::string hue_2_rgb_function(const std::string& name) {
  return "\nvec3 " + name + R"glsl((float h) {
  return saturate(vec3(abs(6.0 * h - 3.0) - 1.0, 2.0 - abs(6.0 * h - 2.0), 2.0 - abs(6.0 * h - 4.0)));
}
)glsl";
}

// Scaling by aspect makes r2 a distance in equal units on both axes. With no centre offset, aspect
// (1, 1), K1 = 0.2 and K2 = 0, the point (1, 0.5) has r2 = 0.25 and f = 1.05 and moves to (1.025,
// 0.5).
const char* const radial_distortion_function = R"glsl(
vec2 radial_distortion(vec2 p, vec2 aspect, vec4 radial_params) {
  vec2 c = radial_params.xy;
  vec2 o = (p - 0.5) * aspect;
  float r2 = (o.x + c.x) * (o.x + c.x) + (o.y + c.y) * (o.y + c.y);
  float f = 1.0 + radial_params.z * r2 + radial_params.w * r2 * r2;
  o = (o + c) * f;
  return o / aspect + 0.5;
}
)glsl";

const char* const yuv_output_records = R"glsl(struct fragment_rgb_output {
  vec3 color;
};
struct fragment_rgba_output {
  vec4 color;
};
)glsl";

// The luma offset is 16/256 and the chroma offset 0.5, not 16/255 and 128/255.
const char* const bt601_video_range = R"glsl(
const vec3 stdbias = vec3(-16.0 / 256.0, -0.5, -0.5);
const vec3 std601R = vec3(1.164, 0.0, 1.596);
const vec3 std601G = vec3(1.164, -0.391, -0.813);
const vec3 std601B = vec3(1.164, 2.018, 0.0);
)glsl";

const char* const bt709_video_range = R"glsl(const vec3 std709R = vec3(1.164, 0.0, 1.793);
const vec3 std709G = vec3(1.164, -0.213, -0.534);
const vec3 std709B = vec3(1.164, 2.115, 0.0);
)glsl";

}  // namespace oxel::gl::glsl
