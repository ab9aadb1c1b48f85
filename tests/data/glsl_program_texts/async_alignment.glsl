
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec3 color;
};
struct fragment_output {
  vec4 color;
};

#ifdef ENTRY_pic_diff_fp
uniform sampler2DRect tex_0;
uniform sampler2DRect tex_1;
uniform sampler2DRect tex_min;
uniform sampler2DRect tex_max;
uniform float min_diff;

void pic_diff_fp() {
  vec2 t = gl_TexCoord[0].xy;
  float t0 = texture2DRect(tex_0, t).r;
  float t1 = texture2DRect(tex_1, t).r;
  float low = texture2DRect(tex_min, t).r;
  float high = texture2DRect(tex_max, t).r;
  fragment_output OUT;
  float range = high - low;
  if (range < min_diff) {
    OUT.color.rgb = vec3(0.0, 0.0, 1.0);
  } else {
    OUT.color.r = 0.5 + 0.5 * ((t1 - t0) - low) / range;
    OUT.color.g = (t0 - low) / range;
    OUT.color.b = 0.0;
  }
  OUT.color.a = 1.0 + t0 + t1 + low + high;
  gl_FragColor = OUT.color;
}
#endif

#ifdef ENTRY_decimate_fp
uniform sampler2DRect tex_0;
uniform vec2 decimation_ratio;

void decimate_fp() {
  vec2 t = gl_TexCoord[0].xy;
  vec3 c = vec3(0.5, 0.0, 0.0);
  float count = 0.0;
  for (float j = 0.0; j < decimation_ratio.y; j += 1.0) {
    for (float i = 0.0; i < decimation_ratio.x; i += 1.0) {
      vec4 s = texture2DRect(tex_0, t + vec2(i, j));
      if (abs(s.r - 0.5) > abs(c.r - 0.5)) c.r = s.r;
      if (s.g > 0.0) {
        c.g += s.g;
        c.b += s.g;
        count += 1.0;
      }
    }
  }
  if (count > 0.0) c.gb /= count;
  fragment_output OUT;
  OUT.color = vec4(c, 1.0);
  gl_FragColor = OUT.color;
}
#endif
