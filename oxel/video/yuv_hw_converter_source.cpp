#include "oxel/video/yuv_hw_converter.h"

namespace oxel::video {

// Every entry reads the same uniforms: the first plane, the second plane, the
// parameter vector (source width, source height, two values of the entry's
// own) and, for the 2D variant, the plane as a normalised-coordinate texture. Positions come from gl_FragCoord: the pass draws over the
// whole destination with a viewport of its size. Frames are stored top row
// first; the entries that turn the picture read texture row h - 1 - y. Odd
// sides round up: an odd-width frame ends with a pair (a chroma sample, a
// 2 x 2 block) of which only the first column is shown.
const std::string yuv_hw_converter_source = R"glsl(#version 120
#extension GL_ARB_texture_rectangle : enable

uniform sampler2DRect tex;
uniform sampler2DRect tex_b;
uniform vec4 params;
uniform sampler2D tex_2d;

vec3 yuv_601(float y, float cb, float cr)
{
  y -= 16.0 / 256.0;
  cb -= 0.5;
  cr -= 0.5;
  return vec3(1.164 * y + 1.596 * cr, 1.164 * y - 0.391 * cb - 0.813 * cr, 1.164 * y + 2.018 * cb);
}

vec3 yuv_709(float y, float cb, float cr)
{
  y -= 16.0 / 256.0;
  cb -= 0.5;
  cr -= 0.5;
  return vec3(1.164 * y + 1.793 * cr, 1.164 * y - 0.213 * cb - 0.534 * cr, 1.164 * y + 2.115 * cb);
}

// The texel at integer coordinates of a plane.
vec4 texel_a(float x, float y) { return texture2DRect(tex, vec2(x + 0.5, y + 0.5)); }
vec4 texel_b(float x, float y) { return texture2DRect(tex_b, vec2(x + 0.5, y + 0.5)); }

// Output pixel (column, frame row counted from the top).
vec2 pixel_turned() { return vec2(floor(gl_FragCoord.x), params.y - 1.0 - floor(gl_FragCoord.y)); }
vec2 pixel_plain() { return floor(gl_FragCoord.xy); }

// One pixel of a packed 4:2:2 frame (uploaded as BGRA: a texel holds the bytes
// b0..b3 as b, g, r, a): the texel of its pair and its stored column x.
vec3 packed_from(vec4 t, float x, float code)
{
  bool odd = mod(x, 2.0) > 0.5;
  float luma;
  float cb;
  float cr;
  if (code > 4.5 && code < 5.5) {          // Y0 V Y1 U
    luma = odd ? t.r : t.b;
    cr = t.g;
    cb = t.a;
  } else if (code > 3.5 && code < 6.5) {   // Y0 U Y1 V
    luma = odd ? t.r : t.b;
    cb = t.g;
    cr = t.a;
  } else {                                 // U Y0 V Y1
    luma = odd ? t.a : t.g;
    cb = t.b;
    cr = t.r;
  }
  return code > 14.5 && code < 15.5 ? yuv_709(luma, cb, cr) : yuv_601(luma, cb, cr);
}

vec3 packed_pixel(float x, float y, float code)
{
  return packed_from(texel_a(floor(x * 0.5), y), x, code);
}

vec3 packed_pixel_2d(float x, float y, float code)
{
  vec2 texels = vec2(floor((params.x + 1.0) * 0.5), params.y);
  return packed_from(texture2D(tex_2d, (vec2(floor(x * 0.5), y) + 0.5) / texels), x, code);
}

void bgra_2_rgba_fp()
{
  vec4 t = texel_a(floor(gl_FragCoord.x), floor(gl_FragCoord.y));
  if (params.w > 0.5) t = t.bgra;
  if (params.z > 0.5) t = t.gbar;
  gl_FragColor = t;
}

// The source row of output row `row` for a deinterlace mode (mode 1 also
// averages it with the next row).
float field_row(float row, float h, float mode)
{
  if (mode > 1.5 && mode < 2.5) return 2.0 * row;
  if (mode > 2.5 && mode < 3.5) return min(2.0 * row + 1.0, h - 1.0);
  if (mode > 3.5) return floor(row * 0.5) + (mod(row, 2.0) > 0.5 ? floor(h * 0.5) : 0.0);
  return row;
}

// The packed entries read one texel per pixel whatever the mode, plus one
// for mode 1: a software renderer runs every branch of a fragment program,
// texel reads included.
void uyvy_2_rgb_fp()
{
  float code = params.z;
  float mode = params.w;
  float x = floor(gl_FragCoord.x);
  float out_h = (mode > 1.5 && mode < 3.5) ? floor(params.y * 0.5) : params.y;
  float row = out_h - 1.0 - floor(gl_FragCoord.y);
  float h = params.y;
  // Code 11 is stored turned: the stored frame is h pixels wide and w rows high.
  bool turned = code > 10.5 && code < 11.5;
  vec2 p = turned ? vec2(row, x) : vec2(x, field_row(row, h, mode));
  vec3 rgb = packed_pixel(p.x, p.y, code);
  if (!turned && mode > 0.5 && mode < 1.5)
    rgb = 0.5 * (rgb + packed_pixel(x, min(row + 1.0, h - 1.0), code));
  gl_FragColor = vec4(rgb, 1.0);
}

void uyvy_2_rgb_tex2d_fp()
{
  // The same from a 2D texture in normalised coordinates (no quarter turn).
  float code = params.z;
  float mode = params.w;
  float x = floor(gl_FragCoord.x);
  float h = params.y;
  float out_h = (mode > 1.5 && mode < 3.5) ? floor(h * 0.5) : h;
  float row = out_h - 1.0 - floor(gl_FragCoord.y);
  vec3 rgb = packed_pixel_2d(x, field_row(row, h, mode), code);
  if (mode > 0.5 && mode < 1.5)
    rgb = 0.5 * (rgb + packed_pixel_2d(x, min(row + 1.0, h - 1.0), code));
  gl_FragColor = vec4(rgb, 1.0);
}

void uyva_2_rgba_fp()
{
  vec2 p = pixel_turned();
  vec3 rgb = packed_pixel(p.x, p.y, 3.0);
  gl_FragColor = vec4(rgb, texel_b(p.x, p.y).r);
}

vec3 planar_pixel(vec2 p, float chroma_rows)
{
  float luma = texel_a(p.x, p.y).r;
  float cx = floor(p.x * 0.5);
  float cy = clamp(floor(p.y * 0.5), 0.0, chroma_rows - 1.0);
  float cr = texel_b(cx, cy).r;
  float cb = texel_b(cx, cy + chroma_rows).r;
  return yuv_601(luma, cb, cr);
}

void yv12_2_rgb_fp_pack()
{
  vec2 p = pixel_turned();
  gl_FragColor = vec4(planar_pixel(p, floor((params.y + 1.0) * 0.5)), 1.0);
}

void ya14_2_rgb_fp_pack()
{
  vec2 p = pixel_turned();
  float chroma_rows = floor((params.y + 1.0) * 0.5);
  vec3 rgb = planar_pixel(p, chroma_rows);
  float cy = clamp(floor(p.y * 0.5), 0.0, chroma_rows - 1.0);
  gl_FragColor = vec4(rgb, texel_b(floor(p.x * 0.5), cy + 2.0 * chroma_rows).r);
}

void ya16_2_rgb_fp_pack()
{
  // A 2 x 2 block is two texels: luma (0,0) (1,0) (0,1) (1,1), then Cb, Cr,
  // alpha and one unused byte; as BGRA the bytes b0..b3 read as b, g, r, a.
  vec2 p = pixel_plain();
  if (params.z > 0.5) p = vec2(p.y, p.x);
  float bx = floor(p.x * 0.5);
  float by = floor(p.y * 0.5);
  vec4 l = texel_a(2.0 * bx, by);
  vec4 c = texel_a(2.0 * bx + 1.0, by);
  bool odd_x = mod(p.x, 2.0) > 0.5;
  bool odd_y = mod(p.y, 2.0) > 0.5;
  float luma = odd_y ? (odd_x ? l.a : l.r) : (odd_x ? l.g : l.b);
  gl_FragColor = vec4(yuv_601(luma, c.b, c.g), c.r);
}

float channel(vec4 t, float index)
{
  // Byte k of a BGRA texel.
  if (index < 0.5) return t.b;
  if (index < 1.5) return t.g;
  if (index < 2.5) return t.r;
  return t.a;
}

float single_byte(float offset_texels_row, float byte_in_row)
{
  float column = floor(byte_in_row * 0.25);
  return channel(texel_a(column, offset_texels_row), byte_in_row - 4.0 * column);
}

void yv12_2_rgb_fp_pack_single()
{
  // Luma rows of w / 4 texels; then the V plane and, a quarter frame height
  // lower, the U plane, two chroma rows of w / 2 bytes per texel row.
  vec2 p = pixel_turned();
  float w = params.x;
  float h = params.y;
  float luma = single_byte(p.y, p.x);
  float cx = floor(p.x * 0.5);
  float cy = floor(p.y * 0.5);
  float row = floor(cy * 0.5);
  float byte_in_row = mod(cy, 2.0) * floor(w * 0.5) + cx;
  float cr = single_byte(h + row, byte_in_row);
  float cb = single_byte(h + floor(h * 0.25) + row, byte_in_row);
  gl_FragColor = vec4(yuv_601(luma, cb, cr), 1.0);
}

// Kept for callers of the older shader set.
void yv12_2_rgb_fp()
{
  yv12_2_rgb_fp_pack();
}

void yuyv_2_rgb_fp()
{
  uyvy_2_rgb_fp();
}

void rgb_2_rgba_fp()
{
  gl_FragColor = vec4(texel_a(floor(gl_FragCoord.x), floor(gl_FragCoord.y)).rgb, 1.0);
}
)glsl";

}  // namespace oxel::video
