
vec3 blend_func_custom(vec3 a, vec3 b) { return 0.5 - 2.0 * (b - 0.5) * (a - 0.5); }
