
vec3 blend_func_custom(vec3 a, vec3 b) {
  vec3 u = 2.0 * b;
  return mix(u - 1.0 + (2.0 - u) * a, u * a, lessThan(b, vec3(0.5)));
}
