
vec3 blend_func_custom(vec3 a, vec3 b) { return b + a * (1.0 - 2.0 * b); }
