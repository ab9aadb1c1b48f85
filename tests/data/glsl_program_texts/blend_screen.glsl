
vec3 blend_func_custom(vec3 a, vec3 b) { return 1.0 - (1.0 - b) * (1.0 - a); }
