
vec3 blend_func_custom(vec3 a, vec3 b) { return unguarded_divide(a, 1.0 - b); }
