
vec3 blend_func_custom(vec3 a, vec3 b) { return 1.0 - unguarded_divide(1.0 - a, b); }
