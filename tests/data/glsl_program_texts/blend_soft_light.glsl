
float soft_light_channel(float a, float b) {
  return b < 0.5 ? 2.0 * a * b + a * a * (1.0 - 2.0 * b) : 2.0 * a * (1.0 - b) + sqrt(a) * (2.0 * b - 1.0);
}
vec3 blend_func_custom(vec3 a, vec3 b) {
  return vec3(soft_light_channel(a.r, b.r), soft_light_channel(a.g, b.g), soft_light_channel(a.b, b.b));
}
