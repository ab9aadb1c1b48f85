
vec3 blend_func_custom(vec3 a, vec3 b) {
  vec3 ha = rgb_2_hsl_x(a);
  vec3 hb = rgb_2_hsl_x(b);
  return hsl_2_rgb_x(vec3(ha.x, ha.y, hb.z));
}
