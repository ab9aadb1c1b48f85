
vec3 blend_divide(vec3 x, vec3 y) {
  return mix(mix(vec3(0.0), vec3(3.4e38), greaterThan(x, vec3(0.0))), x / y, notEqual(y, vec3(0.0)));
}

vec3 blend_func_custom(vec3 a, vec3 b) { return blend_divide(a, 1.0 - b); }
