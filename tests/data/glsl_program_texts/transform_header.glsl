
struct vertex_to_fragment {
  vec4 position;
  vec2 screen_pos;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_output {
  vec4 color;
};

vertex_to_fragment layer_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.screen_pos = gl_FragCoord.xy;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color;
  return v;
}


vec3 hsv_sextant_2_rgb(float h, float s, float v) {
  float i = floor(h);
  float f = h - i;
  float p = v * (1.0 - s);
  float q = v * (1.0 - s * f);
  float t = v * (1.0 - s * (1.0 - f));
  if (i == 0.0) return vec3(v, t, p);
  if (i == 1.0) return vec3(q, v, p);
  if (i == 2.0) return vec3(p, v, t);
  if (i == 3.0) return vec3(p, q, v);
  if (i == 4.0) return vec3(t, p, v);
  return vec3(v, p, q);
}

// Hue in degrees; the hue's fraction is dropped.
vec3 hsv_2_rgb(vec3 hsv) {
  float h = hsv.x;
  float s = hsv.y;
  float v = hsv.z;
  if (s < 0.001) return vec3(v, v, v);
  if (floor(h + 0.5) == 360.0) h = 0.0;
  h = fmod(trunc(h), 360.0);
  return hsv_sextant_2_rgb(h / 60.0, s, v);
}

vec3 rgb_2_hsv(vec3 rgb) {
  float high = max(rgb.r, max(rgb.g, rgb.b));
  float low = min(rgb.r, min(rgb.g, rgb.b));
  float s = high > 0.001 ? (high - low) / high : 0.0;
  float h = -1.0;
  if (s >= 0.001) {
    float d = high - low;
    float top = floor(high * 255.0 + 0.5);
    if (floor(rgb.r * 255.0 + 0.5) == top) h = (rgb.g - rgb.b) / d;
    else if (floor(rgb.g * 255.0 + 0.5) == top) h = 2.0 + (rgb.b - rgb.r) / d;
    else h = 4.0 + (rgb.r - rgb.g) / d;
    h *= 60.0;
    if (h < 0.0) h += 360.0;
    if (h > 360.0) h -= 360.0;
  }
  return vec3(h, s, high);
}
