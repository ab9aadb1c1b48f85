
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};

float intensity(vec4 c) { return 0.33 * (c.r + c.g + c.b); }

#ifdef ENTRY_gray_inverted_fp
uniform vec2 tex_ratio;
uniform vec4 params;
uniform sampler2DRect tex_0;
uniform sampler2DRect tex_0_i;
uniform sampler2DRect tex_1;
uniform sampler2DRect tex_1_i;
uniform sampler2DRect tex_2;
uniform sampler2DRect tex_2_i;
uniform sampler2DRect tex_3;
uniform sampler2DRect tex_3_i;
uniform sampler2DRect tex_4;
uniform sampler2DRect tex_4_i;
uniform sampler2DRect tex_5;
uniform sampler2DRect tex_5_i;
uniform sampler2DRect tex_6;
uniform sampler2DRect tex_6_i;
uniform sampler2DRect tex_7;
uniform sampler2DRect tex_7_i;

// The code of the projector column (or row) each pixel sees: bit k set where
// pattern k is brighter than its inverse, for the first params.z patterns,
// decoded from Gray; the code / 255 in red. Pixels whose last two pairs differ
// by less than params.x are marked blue. Alpha sums every intensity, plus 1.
void gray_inverted_fp() {
  vec2 t = gl_TexCoord[0].xy * tex_ratio;
  float i[8];
  float inv[8];
  i[0] = intensity(texture2DRect(tex_0, t)); inv[0] = intensity(texture2DRect(tex_0_i, t));
  i[1] = intensity(texture2DRect(tex_1, t)); inv[1] = intensity(texture2DRect(tex_1_i, t));
  i[2] = intensity(texture2DRect(tex_2, t)); inv[2] = intensity(texture2DRect(tex_2_i, t));
  i[3] = intensity(texture2DRect(tex_3, t)); inv[3] = intensity(texture2DRect(tex_3_i, t));
  i[4] = intensity(texture2DRect(tex_4, t)); inv[4] = intensity(texture2DRect(tex_4_i, t));
  i[5] = intensity(texture2DRect(tex_5, t)); inv[5] = intensity(texture2DRect(tex_5_i, t));
  i[6] = intensity(texture2DRect(tex_6, t)); inv[6] = intensity(texture2DRect(tex_6_i, t));
  i[7] = intensity(texture2DRect(tex_7, t)); inv[7] = intensity(texture2DRect(tex_7_i, t));
  float n = params.z + 0.1;
  float threshold = params.x;
  float alpha = 1.0;
  for (int k = 0; k < 8; ++k) alpha += i[k] + inv[k];
  if (abs(i[6] - inv[6]) < threshold || abs(i[7] - inv[7]) < threshold) {
    gl_FragColor = vec4(0.0, 0.0, 1.0, alpha);
    return;
  }
  int code = 0;
  for (int k = 0; k < 8; ++k)
    if (n > float(k + 1) && i[k] > inv[k]) code |= 1 << k;
  code ^= code >> 1;
  code ^= code >> 2;
  code ^= code >> 4;
  code ^= code >> 8;
  code ^= code >> 16;
  gl_FragColor = vec4(float(code) / 255.0, 0.5, 0.0, alpha);
}
#endif

#ifdef ENTRY_filtering_fp
uniform sampler2DRect tex_0;
uniform vec2 tex_ratio;
uniform vec4 params;
// A majority filter over the n x n window from the pixel up and right
// (n = params.x rounded): codes most of the window does not share, and marked
// pixels, are rejected as (0, 1, 1).
void filtering_fp() {
  vec2 t = gl_TexCoord[0].xy * tex_ratio;
  float n = floor(params.x + 0.5);
  vec4 c = texture2DRect(tex_0, t);
  int count = 0;
  for (float j = 0.0; j < n; j += 1.0)
    for (float i = 0.0; i < n; i += 1.0) {
      vec4 s = texture2DRect(tex_0, t + vec2(i, j));
      if (s.b < 0.5 && abs(s.r - c.r) < 2.0 / 255.0) ++count;
    }
  int window = int(n) * int(n);
  gl_FragColor = count > window / 2 ? c : vec4(0.0, 1.0, 1.0, c.a);
}
#endif
