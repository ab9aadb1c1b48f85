#pragma once

namespace oxel::gl::cg {

// The two small colour corrections that texts of several areas compile in
// front of their own (a program's source is this text followed by the entry's
// text): the colour form min(c^z * y + x, 1) and the blend-share form (gain y,
// S-curve exponent x, then ^z, at most 1). A constant, so it is ready before
// any text built from it at start-up. A share that the gain takes above 1
// gives 1 (the curve's base is kept from going negative).
inline constexpr char color_correction_lite_text[] = R"glsl(
vec3 color_correction(vec3 color, vec3 correction_parameters) {
  return min(pow(color, vec3(correction_parameters.z)) * correction_parameters.y + correction_parameters.x,
             1.0);
}
float color_correction(float color, vec3 correction_parameters) {
  float c = color * correction_parameters.y;
  c = c > 0.5 ? 1.0 - 0.5 * pow(max(2.0 * (1.0 - c), 0.0), correction_parameters.x)
              : 0.5 * pow(2.0 * c, correction_parameters.x);
  return min(pow(c, correction_parameters.z), 1.0);
}
)glsl";

}  // namespace oxel::gl::cg
