
vec3 blend_func_custom(vec3 a, vec3 b) {
  vec3 u = 2.0 * a;
  return mix(u - 1.0 + (2.0 - u) * b, u * b, lessThan(a, vec3(0.5)));
}
