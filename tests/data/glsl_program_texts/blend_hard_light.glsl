
float hard_light_channel(float a, float b) { return b < 0.5 ? 2.0 * a * b : 1.0 - 2.0 * (1.0 - a) * (1.0 - b); }
vec3 blend_func_custom(vec3 a, vec3 b) {
  return vec3(hard_light_channel(a.r, b.r), hard_light_channel(a.g, b.g), hard_light_channel(a.b, b.b));
}
