
float hsl_high(vec3 c) { return max(c.r, max(c.g, c.b)); }
float hsl_low(vec3 c) { return min(c.r, min(c.g, c.b)); }
float hsl_sum(vec3 c) { return hsl_high(c) + hsl_low(c); }
float hsl_saturation(vec3 c) {
  float d = hsl_high(c) - hsl_low(c);
  return d >= 0.01 ? d * hsl_sum(c) : 0.0;
}
// 1 - |2L - 1| of the lightness whose twice is `sum`.
float hsl_chroma_factor(float sum) { return 1.0 - abs(sum - 1.0); }
// The colour of c's hue and saturation at the lightness whose twice is `sum`.
vec3 hsl_hue_saturation_at(vec3 c, float sum) {
  float high = hsl_high(c);
  float low = hsl_low(c);
  float sum_c = high + low;
  float k = high - low >= 0.01 ? hsl_chroma_factor(sum) * sum_c : 0.0;
  return c * k + (sum - sum_c * k) * 0.5;
}
// The colour of c's hue at chroma `chroma` and the lightness whose twice is
// `sum`. The reciprocal of d needs c alone, so it is ready when the chroma is.
vec3 hsl_hue_at(vec3 c, float chroma, float sum) {
  float high = hsl_high(c);
  float low = hsl_low(c);
  float d = high - low;
  bool grey = d < 0.01;
  float k = grey ? 0.0 : chroma * (1.0 / d);
  vec3 colour = c * k + ((sum - chroma) * 0.5 - low * k);
  colour.r += grey ? chroma : 0.0;
  return colour;
}

vec3 blend_func_custom(vec3 a, vec3 b) {
  float sum = hsl_sum(a);
  return hsl_hue_at(a, hsl_chroma_factor(sum) * hsl_saturation(b), sum);
}
