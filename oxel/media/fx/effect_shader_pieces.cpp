/*
 * Builds GLSL fragments as strings for joining into larger shader texts. The records must come
 * before the input function in the joined text, with the same colour type, because the function
 * fills the struct they declare.
 */
#include "oxel/media/fx/effect_shader_pieces.h"

namespace oxel::media::fx {

std::string fragment_records(const std::string& colour_type) {
  return R"glsl(
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  )glsl" + colour_type + R"glsl( color;
};
struct fragment_output {
  vec4 color;
};
)glsl";
}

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

std::string unguarded_divide_library(const std::string& vector_type) {
  const std::string components = vector_type == "vec4" ? "rgba" : "rgb";
  std::string each;
  // For "vec3" this yields three scalar calls, on x.r, x.g and x.b, separated by commas.
  for (const char c : components) {
    if (!each.empty()) each += ", ";
    each += std::string("unguarded_divide(x.") + c + ", y)";
  }
  // The float version comes first because the vector version calls it. Dividing (2, 0, -1) by 0
  // gives (3.4e38, 0, -3.4e38).
  return R"glsl(
float unguarded_divide(float x, float y) {
  if (y != 0.0) return x / y;
  if (x == 0.0) return 0.0;
  return x > 0.0 ? 3.4e38 : -3.4e38;
}
)glsl" + vector_type + " unguarded_divide(" + vector_type + " x, float y) {\n  return " + vector_type +
         "(" + each + ");\n}\n";
}

}  // namespace oxel::media::fx
