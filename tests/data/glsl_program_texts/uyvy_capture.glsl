
struct vertex_to_fragment {
  vec4 position;
  vec2 tex_coord_0;
  vec4 color;
};
struct fragment_rgb_output {
  vec3 color;
};
struct fragment_rgba_output {
  vec4 color;
};

// The luma offset is 16/256, not 16/255.
const vec3 stdbias = vec3(-16.0 / 256.0, -0.5, -0.5);
const vec3 std601R = vec3(1.164, 0.0, 1.596);
const vec3 std601G = vec3(1.164, -0.391, -0.813);
const vec3 std601B = vec3(1.164, 2.018, 0.0);

#ifdef ENTRY_uyvy_2_rgb_fp
uniform sampler2DRect texture;
uniform vec4 params;

void uyvy_2_rgb_fp() {
  vec2 t = gl_TexCoord[0].xy;
  float h = params.y;
  float d = params.w;
  float isOddUV = floor(frac(floor(t.x) / 2.0) * 2.0);
  float x = floor(t.x / 2.0);
  float y = h - t.y;
  float odd = floor(frac(floor(y) / 2.0) * 2.0);
  bool blend = false;
  if (d >= 10.0) {
  } else if (d >= 6.0) {
    y = floor(y / 2.0) + odd * (h / 2.0);
  } else if (d >= 4.0) {
    y = floor(y + 0.5);
    odd = floor(frac(y / 2.0) * 2.0);
    y = floor(y / 2.0);
    blend = true;
  } else if (d > 2.5) {
    y = floor(y / 2.0) * 2.0 + 1.0;
  } else if (d > 1.5) {
    y = floor(y / 2.0) * 2.0;
  } else {
    blend = d > 0.5;
  }
  vec2 at = vec2(x, floor(y)) + 0.5;
  vec4 s = texture2DRect(texture, at);
  if (blend) s = lerp(s, texture2DRect(texture, at + vec2(0.0, odd * (h / 2.0))), 0.5);

  float code = params.z;
  vec3 yuv0 = vec3(0.5);
  vec3 yuv1 = vec3(0.5);
  if (code == 3.0 || code == 11.0) {
    yuv0 = s.gbr;
    yuv1 = s.abr;
  } else if (code == 5.0) {
    yuv0 = s.bag;
    yuv1 = s.rag;
  } else if (code == 4.0 || code == 6.0) {
    yuv0 = s.bga;
    yuv1 = s.rga;
  }
  yuv0 = (yuv0 + stdbias) * (1.0 - isOddUV);
  yuv1 = (yuv1 + stdbias) * isOddUV;
  vec3 yuv = yuv0 + yuv1;
  fragment_rgb_output OUT;
  OUT.color = vec3(dot(std601R, yuv), dot(std601G, yuv), dot(std601B, yuv));
  gl_FragColor = vec4(OUT.color, 1.0);
}
#endif
