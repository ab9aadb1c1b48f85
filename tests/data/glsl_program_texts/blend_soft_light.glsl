
vec3 blend_func_custom(vec3 a, vec3 b) {
  vec3 t = 2.0 * b - 1.0;
  return a + t * mix(sqrt(a) - a, a - a * a, lessThan(b, vec3(0.5)));
}
