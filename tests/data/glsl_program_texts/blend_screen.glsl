
vec3 blend_func_custom(vec3 a, vec3 b) { return a + b * (1.0 - a); }
