
float hsl_high(vec3 c) { return max(c.r, max(c.g, c.b)); }
float hsl_low(vec3 c) { return min(c.r, min(c.g, c.b)); }
float hsl_lightness(vec3 c) { return (hsl_high(c) + hsl_low(c)) * 0.5; }
float hsl_saturation(vec3 c) {
  float d = hsl_high(c) - hsl_low(c);
  return d >= 0.01 ? d * hsl_lightness(c) * 2.0 : 0.0;
}
float hsl_chroma_factor(float lightness) { return 1.0 - abs(2.0 * lightness - 1.0); }
// The colour of c's hue and saturation at lightness l.
vec3 hsl_hue_saturation_at(vec3 c, float l) {
  float lc = hsl_lightness(c);
  float k = hsl_high(c) - hsl_low(c) >= 0.01 ? hsl_chroma_factor(l) * lc * 2.0 : 0.0;
  return c * k + (l - lc * k);
}
// The colour of c's hue at chroma `chroma` and lightness l.
vec3 hsl_hue_at(vec3 c, float chroma, float l) {
  float d = hsl_high(c) - hsl_low(c);
  bool grey = d < 0.01;
  float k = grey ? 0.0 : chroma / d;
  float red = grey ? 0.5 * chroma : 0.0;
  float offset = l - hsl_lightness(c) * k;
  return c * k + vec3(offset + red, offset - red, offset - red);
}

vec3 blend_func_custom(vec3 a, vec3 b) {
  float l = hsl_lightness(a);
  return hsl_hue_at(a, hsl_chroma_factor(l) * hsl_saturation(b), l);
}
