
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

// The luma offset is 16/256 and the chroma offset 0.5, not 16/255 and 128/255.
const vec3 stdbias = vec3(-16.0 / 256.0, -0.5, -0.5);
const vec3 std601R = vec3(1.164, 0.0, 1.596);
const vec3 std601G = vec3(1.164, -0.391, -0.813);
const vec3 std601B = vec3(1.164, 2.018, 0.0);
const vec3 std709R = vec3(1.164, 0.0, 1.793);
const vec3 std709G = vec3(1.164, -0.213, -0.534);
const vec3 std709B = vec3(1.164, 2.115, 0.0);

vertex_to_fragment conversion_input() {
  vertex_to_fragment v;
  v.position = gl_FragCoord;
  v.tex_coord_0 = gl_TexCoord[0].xy;
  v.color = gl_Color;
  return v;
}

vec3 yuv_601(vec3 yuv) {
  vec3 v = yuv + stdbias;
  return vec3(dot(std601R, v), dot(std601G, v), dot(std601B, v));
}

vec3 yuv_709(vec3 yuv) {
  vec3 v = yuv + stdbias;
  return vec3(dot(std709R, v), dot(std709G, v), dot(std709B, v));
}

// A packed 4:2:2 texel (bytes 2, 1, 0, 3 of its pixel pair as r, g, b, a):
// the (Y, U, V) of its even (odd = 0) or odd (odd = 1) pixel, by byte order.
vec3 packed_yuv(vec4 t, float odd, float code) {
  vec3 first = t.gbr;   // U Y0 V Y1: codes 3, 11, 15 and any other
  vec3 second = t.abr;
  if (code > 4.5 && code < 5.5) {          // Y0 V Y1 U
    first = t.bag;
    second = t.rag;
  } else if (code > 3.5 && code < 6.5) {   // Y0 U Y1 V: codes 4 and 6
    first = t.bga;
    second = t.rga;
  }
  return first * (1.0 - odd) + second * odd;
}

vec3 packed_rgb(vec3 yuv, float code) {
  return code > 14.5 && code < 15.5 ? yuv_709(yuv) : yuv_601(yuv);
}

// The stored row (from the top, whole number) a 4:2:2 entry reads for the
// quad coordinate y of a frame of h rows. Field modes 2 and 3 draw a
// half-height target whose coordinates run over 2 x (h / 2) rows; mode 4 and
// above weaves the two fields stored one above the other.
float field_row(float y, float h, float mode) {
  float half_rows = floor(h * 0.5);
  float from_top = floor(h - y);
  if (mode > 1.5 && mode < 2.5) return 2.0 * (half_rows - 1.0 - floor(y * 0.5));
  if (mode > 2.5 && mode < 3.5) return min(2.0 * (half_rows - 1.0 - floor(y * 0.5)) + 1.0, h - 1.0);
  if (mode > 3.5) return floor(from_top * 0.5) + (fmod(from_top, 2.0) > 0.5 ? half_rows : 0.0);
  return from_top;
}

// Byte k of a 4-byte group uploaded as BGRA.
float get_color_channel(int rgba_channel, vec4 rgba_color) {
  if (rgba_channel == 0) return rgba_color.b;
  if (rgba_channel == 1) return rgba_color.g;
  if (rgba_channel == 2) return rgba_color.r;
  if (rgba_channel == 3) return rgba_color.a;
  return 0.0;
}

#ifdef ENTRY_bgra_2_rgba_fp
uniform sampler2DRect texture;
uniform vec4 params;

void bgra_2_rgba_fp() {
  vertex_to_fragment IN = conversion_input();
  vec4 c = texture2DRect(texture, floor(IN.tex_coord_0) + 0.5);
  if (params.w > 0.5) c = c.bgra;
  if (params.z > 0.5) c = c.gbar;
  gl_FragColor = c;
}
#endif

// The colour of a packed 4:2:2 rectangle at the quad coordinate; `blend`
// (mode 1) averages the field row with the row below it. The blend has an
// entry of its own: a software renderer runs every branch, texel reads
// included, so the other modes read one texel per pixel only.
vec4 packed_pixel(sampler2DRect pairs, vec4 params, vec2 coordinate, bool blend) {
  float x = coordinate.x;
  float h = params.y;
  float code = params.z;
  float mode = params.w;
  float odd = floor(frac(floor(x) / 2.0) * 2.0);
  float sx = floor(x / 2.0) + 0.5;
  float row = field_row(coordinate.y, h, mode);
  vec4 t = texture2DRect(pairs, vec2(sx, row + 0.5));
  if (blend) t = lerp(t, texture2DRect(pairs, vec2(sx, min(row + 1.0, h - 1.0) + 0.5)), 0.5);
  return vec4(packed_rgb(packed_yuv(t, odd, code), code), 1.0);
}

#ifdef ENTRY_uyvy_2_rgb_fp
uniform sampler2DRect texture;
uniform vec4 params;

void uyvy_2_rgb_fp() { gl_FragColor = packed_pixel(texture, params, conversion_input().tex_coord_0, false); }
#endif

#ifdef ENTRY_uyvy_2_rgb_blend_fp
uniform sampler2DRect texture;
uniform vec4 params;

void uyvy_2_rgb_blend_fp() { gl_FragColor = packed_pixel(texture, params, conversion_input().tex_coord_0, true); }
#endif

#ifdef ENTRY_uyvy_2_rgb_tex2d_fp
uniform sampler2D texture;
uniform vec4 params;

void uyvy_2_rgb_tex2d_fp() {
  vertex_to_fragment IN = conversion_input();
  float x = IN.tex_coord_0.x;
  float h = params.y;
  float code = params.z;
  float mode = params.w;
  float odd = floor(frac(floor(x) / 2.0) * 2.0);
  float sx = floor(x / 2.0) + 0.5;
  float row = field_row(IN.tex_coord_0.y, h, mode);
  vec4 t = texture2D(texture, vec2(sx, row + 0.5) / params.xy);
  if (mode > 0.5 && mode < 1.5)
    t = lerp(t, texture2D(texture, vec2(sx, min(row + 1.0, h - 1.0) + 0.5) / params.xy), 0.5);
  gl_FragColor = vec4(packed_rgb(packed_yuv(t, odd, code), code), 1.0);
}
#endif

#ifdef ENTRY_uyva_2_rgba_fp
uniform sampler2DRect texture_uyvy;
uniform sampler2DRect texture_alpha;
uniform vec2 tex_ratio;

void uyva_2_rgba_fp() {
  vertex_to_fragment IN = conversion_input();
  float x = IN.tex_coord_0.x;
  float odd = floor(frac(floor(x) / 2.0) * 2.0);
  float row = floor(tex_ratio.y - IN.tex_coord_0.y) + 0.5;
  vec4 t = texture2DRect(texture_uyvy, vec2(floor(x / 2.0) + 0.5, row));
  float alpha = texture2DRect(texture_alpha, vec2(floor(x) + 0.5, row)).r;
  gl_FragColor = vec4(yuv_601(packed_yuv(t, odd, 3.0)), alpha);
}
#endif

// Planar 4:2:0: the Y plane, and V rows on top of U rows (and alpha rows
// below them) in one plane texture, each pixel reading the sample of its
// 2 x 2 block.
#ifdef ENTRY_yv12_2_rgb_fp_pack
uniform sampler2DRect texture_Y;
uniform sampler2DRect texture_VU;
uniform vec4 tex_ratio;

void yv12_2_rgb_fp_pack() {
  vertex_to_fragment IN = conversion_input();
  float x = IN.tex_coord_0.x;
  float row = floor(tex_ratio.y - IN.tex_coord_0.y);
  float chroma_rows = floor((tex_ratio.w + 1.0) * 0.5);
  float luma = texture2DRect(texture_Y, vec2(floor(x) + 0.5, row + 0.5)).r;
  vec2 v_position = vec2(floor(x / 2.0) + 0.5, floor(row / 2.0) + 0.5);
  float v = texture2DRect(texture_VU, v_position).r;
  float u = texture2DRect(texture_VU, v_position + vec2(0.0, chroma_rows)).r;
  gl_FragColor = vec4(yuv_601(vec3(luma, u, v)), 1.0);
}
#endif

#ifdef ENTRY_ya14_2_rgb_fp_pack
uniform sampler2DRect texture_Y;
uniform sampler2DRect texture_VUA;
uniform vec4 tex_ratio;

void ya14_2_rgb_fp_pack() {
  vertex_to_fragment IN = conversion_input();
  float x = IN.tex_coord_0.x;
  float row = floor(tex_ratio.y - IN.tex_coord_0.y);
  float chroma_rows = floor((tex_ratio.w + 1.0) * 0.5);
  float luma = texture2DRect(texture_Y, vec2(floor(x) + 0.5, row + 0.5)).r;
  vec2 v_position = vec2(floor(x / 2.0) + 0.5, min(floor(row / 2.0), chroma_rows - 1.0) + 0.5);
  float v = texture2DRect(texture_VUA, v_position).r;
  float u = texture2DRect(texture_VUA, v_position + vec2(0.0, chroma_rows)).r;
  float alpha = texture2DRect(texture_VUA, v_position + vec2(0.0, 2.0 * chroma_rows)).r;
  gl_FragColor = vec4(yuv_601(vec3(luma, u, v)), alpha);
}
#endif

// 2 x 2 blocks of 8 bytes, two texels: luma (0,0) (1,0) (0,1) (1,1), then U,
// V, alpha and one byte not read. Not flipped.
#ifdef ENTRY_ya16_2_rgb_fp_pack
uniform sampler2DRect texture_YA16;
uniform vec4 tex_ratio;

void ya16_2_rgb_fp_pack() {
  vertex_to_fragment IN = conversion_input();
  vec2 p = floor(IN.tex_coord_0);
  float pu = fmod(p.x, 2.0);
  float pv = fmod(p.y, 2.0);
  vec2 s = vec2(floor(p.x / 2.0) * 2.0 + 0.5, floor(p.y / 2.0) + 0.5);
  vec4 t1 = texture2DRect(texture_YA16, s);
  vec4 t2 = texture2DRect(texture_YA16, s + vec2(1.0, 0.0));
  float luma = lerp(lerp(t1.b, t1.g, pu), lerp(t1.r, t1.a, pu), pv);
  gl_FragColor = vec4(yuv_601(vec3(luma, t2.b, t2.g)), t2.r);
}
#endif

// The raw YV12 frame as 4-byte texels, W / 4 a row: the Y rows, then the V
// plane and the U plane with two chroma rows to a texel row. The converter
// sends here only frames whose width is a multiple of 8 and height a multiple
// of 4, where every chroma row starts on a texel.
#ifdef ENTRY_yv12_2_rgb_fp_pack_single
uniform sampler2DRect texture_YV12;
uniform vec4 tex_ratio;

void yv12_2_rgb_fp_pack_single() {
  vertex_to_fragment IN = conversion_input();
  float x = IN.tex_coord_0.x;
  float wi = tex_ratio.z;
  float hi = tex_ratio.w;
  float yf = hi - IN.tex_coord_0.y;
  float cy = fmod(x, 4.0);
  float cuv = fmod(x / 2.0, 4.0);
  vec2 y_position = vec2(x / 4.0, yf);
  vec2 v_position = vec2(x / 8.0, yf / 4.0 + hi);
  if (fmod(yf / 2.0, 2.0) > 1.0) v_position.x += wi / 8.0;
  vec2 u_position = v_position + vec2(0.0, hi / 4.0);
  float luma = get_color_channel(int(cy + 0.1), texture2DRect(texture_YV12, floor(y_position) + 0.5));
  float v = get_color_channel(int(cuv + 0.1), texture2DRect(texture_YV12, floor(v_position) + 0.5));
  float u = get_color_channel(int(cuv + 0.1), texture2DRect(texture_YV12, floor(u_position) + 0.5));
  gl_FragColor = vec4(yuv_601(vec3(luma, u, v)), 1.0);
}
#endif
