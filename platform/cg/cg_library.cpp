/*
 * Builds the complete text handed to the GLSL compiler for an entry, and computes in C++ the same
 * noise that the library part of that text defines. assemble_source either keeps a text's own
 * version line and slips the entry's define in after it, or puts version, extensions, define and
 * library ahead of the text. The C++ helpers repeat the GLSL ones step by step, so a change to the
 * hash, the gradient choice, the fade curve or the blending order has to be made on both sides.
 */
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/cg/cg.h"
#include "platform/cg/cg_internal.h"

namespace platform::cg {
namespace {

// The shading-language functions a text written for the Cg library calls,
// given to every text that does not name its own GLSL version. `fmod` keeps
// the sign of x as Cg's does; `noise` is gradient noise of our own (GLSL's
// built-in answers 0 on some drivers), the twin of `reference_noise`.
const char* const library_text = R"glsl(
float saturate(float x) { return clamp(x, 0.0, 1.0); }
vec2 saturate(vec2 x) { return clamp(x, 0.0, 1.0); }
vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }
vec4 saturate(vec4 x) { return clamp(x, 0.0, 1.0); }
float lerp(float a, float b, float t) { return mix(a, b, t); }
vec2 lerp(vec2 a, vec2 b, float t) { return mix(a, b, t); }
vec3 lerp(vec3 a, vec3 b, float t) { return mix(a, b, t); }
vec4 lerp(vec4 a, vec4 b, float t) { return mix(a, b, t); }
vec2 lerp(vec2 a, vec2 b, vec2 t) { return mix(a, b, t); }
vec3 lerp(vec3 a, vec3 b, vec3 t) { return mix(a, b, t); }
vec4 lerp(vec4 a, vec4 b, vec4 t) { return mix(a, b, t); }
float frac(float x) { return fract(x); }
vec2 frac(vec2 x) { return fract(x); }
vec3 frac(vec3 x) { return fract(x); }
vec4 frac(vec4 x) { return fract(x); }
float fmod(float x, float y) { return x - y * trunc(x / y); }
vec2 fmod(vec2 x, vec2 y) { return x - y * trunc(x / y); }
vec3 fmod(vec3 x, vec3 y) { return x - y * trunc(x / y); }
vec4 fmod(vec4 x, vec4 y) { return x - y * trunc(x / y); }
vec2 fmod(vec2 x, float y) { return x - y * trunc(x / y); }
vec3 fmod(vec3 x, float y) { return x - y * trunc(x / y); }
vec4 fmod(vec4 x, float y) { return x - y * trunc(x / y); }
uint cg_noise_hash(uint x) {
  x ^= x >> 16u; x *= 0x7feb352du; x ^= x >> 15u; x *= 0x846ca68bu; x ^= x >> 16u;
  return x;
}
float cg_noise_gradient(ivec3 c, vec3 p) {
  uint k = cg_noise_hash(uint(c.x) + cg_noise_hash(uint(c.y) + cg_noise_hash(uint(c.z)))) & 15u;
  float u = k < 8u ? p.x : p.y;
  float v = k < 4u ? p.y : ((k == 12u || k == 14u) ? p.x : p.z);
  return ((k & 1u) == 0u ? u : -u) + ((k & 2u) == 0u ? v : -v);
}
float noise(vec3 p) {
  vec3 i = floor(p);
  vec3 f = p - i;
  vec3 w = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  ivec3 c = ivec3(i);
  float x00 = mix(cg_noise_gradient(c, f), cg_noise_gradient(c + ivec3(1, 0, 0), f - vec3(1.0, 0.0, 0.0)), w.x);
  float x10 = mix(cg_noise_gradient(c + ivec3(0, 1, 0), f - vec3(0.0, 1.0, 0.0)),
                  cg_noise_gradient(c + ivec3(1, 1, 0), f - vec3(1.0, 1.0, 0.0)), w.x);
  float x01 = mix(cg_noise_gradient(c + ivec3(0, 0, 1), f - vec3(0.0, 0.0, 1.0)),
                  cg_noise_gradient(c + ivec3(1, 0, 1), f - vec3(1.0, 0.0, 1.0)), w.x);
  float x11 = mix(cg_noise_gradient(c + ivec3(0, 1, 1), f - vec3(0.0, 1.0, 1.0)),
                  cg_noise_gradient(c + ivec3(1, 1, 1), f - vec3(1.0, 1.0, 1.0)), w.x);
  return mix(mix(x00, x10, w.y), mix(x01, x11, w.y), w.z);
}
float noise(vec2 p) { return noise(vec3(p, 0.0)); }
float noise(float x) { return noise(vec3(x, 0.0, 0.0)); }
)glsl";

// Relies on unsigned 32-bit wrap-around, which GLSL's uint shares. Both multipliers are odd and
// the shifts can be undone, so different inputs never give the same output; 0 stays 0.
std::uint32_t noise_hash(std::uint32_t x) {
  x ^= x >> 16u;
  x *= 0x7feb352du;
  x ^= x >> 15u;
  x *= 0x846ca68bu;
  x ^= x >> 16u;
  return x;
}

// Hashes z, then y, then x into the next, and lets the low four bits pick two of the three offsets
// and their signs. With k = 0 the result is x + y; with k = 13 it is z - y. The casts make
// negative cells well defined: -1 becomes 0xFFFFFFFF, as in the shader.
float noise_gradient(int cx, int cy, int cz, float x, float y, float z) {
  const std::uint32_t k = noise_hash(static_cast<std::uint32_t>(cx) +
                                     noise_hash(static_cast<std::uint32_t>(cy) +
                                                noise_hash(static_cast<std::uint32_t>(cz)))) &
                          15u;
  const float u = k < 8u ? x : y;
  const float v = k < 4u ? y : ((k == 12u || k == 14u) ? x : z);
  return ((k & 1u) == 0u ? u : -u) + ((k & 2u) == 0u ? v : -v);
}

float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }

// Rises from 0 at f = 0 to 1 at f = 1, with 0.5 at the middle (0.125 * 4). Its slope is 0 at both
// ends, so neighbouring cells join without a visible crease.
float fade(float f) { return f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f); }

}  // namespace

// floor rather than truncation keeps the fractions from 0 up for negative input: x = -0.25 lies in
// cell -1 at 0.75. The floors must fit an int.
float reference_noise(float x, float y, float z) {
  const float ix = std::floor(x), iy = std::floor(y), iz = std::floor(z);
  const float fx = x - ix, fy = y - iy, fz = z - iz;
  const int cx = static_cast<int>(ix), cy = static_cast<int>(iy), cz = static_cast<int>(iz);
  const float wx = fade(fx), wy = fade(fy), wz = fade(fz);
  // The offset is measured from the corner asked for, so it turns negative at the far side: fx =
  // 0.75 with dx = 1 gives -0.25.
  auto g = [&](int dx, int dy, int dz) {
    return noise_gradient(cx + dx, cy + dy, cz + dz, fx - static_cast<float>(dx),
                          fy - static_cast<float>(dy), fz - static_cast<float>(dz));
  };
  // The two digits are the y and z of the cell edge. Edges are blended along x first, then y, then
  // z, in the shader's order.
  const float x00 = mix(g(0, 0, 0), g(1, 0, 0), wx);
  const float x10 = mix(g(0, 1, 0), g(1, 1, 0), wx);
  const float x01 = mix(g(0, 0, 1), g(1, 0, 1), wx);
  const float x11 = mix(g(0, 1, 1), g(1, 1, 1), wx);
  return mix(mix(x00, x10, wy), mix(x01, x11, wy), wz);
}

namespace detail {

std::string assemble_source(std::string_view source, std::string_view entry) {
  const std::string entry_define = "#define ENTRY_" + std::string(entry) + "\n";
  std::size_t first = source.find_first_not_of(" \t\r\n");
  // The npos test has to come first: substr throws for a start beyond the end, as with a blank
  // text.
  if (first != std::string_view::npos && source.substr(first, 8) == "#version") {
    // The text names its own version: the entry's define follows that line.
    const std::size_t line_end = source.find('\n', first);
    // Without a line end the define would run on into the version line, so one is added.
    if (line_end == std::string_view::npos) return std::string(source) + "\n" + entry_define;
    return std::string(source.substr(0, line_end + 1)) + entry_define +
           "#line 2\n" + std::string(source.substr(line_end + 1));
  }
  // The "#extension" lines the text opens with go before the library, as
  // GLSL wants them ahead of any code.
  std::string extensions;
  // The number of the source line at which the remaining text starts: 3 after two extension lines.
  int line = 1;
  // Looks only at the very start of what remains, so a blank line or a comment ends the run of
  // extension lines.
  while (source.substr(0, 10) == "#extension") {
    const std::size_t line_end = source.find('\n');
    extensions += std::string(source.substr(0, line_end)) + "\n";
    // A last line without a line end has to empty the text here: npos + 1 wraps to 0, which would
    // keep the whole text and repeat the loop without end.
    source = line_end == std::string_view::npos ? std::string_view() : source.substr(line_end + 1);
    ++line;
  }
  // The version line must lead, and the define must come before the source, whose "#ifdef
  // ENTRY_..." sections test it.
  return "#version 130\n#extension GL_ARB_texture_rectangle : enable\n" + extensions + entry_define + library_text +
         "#line " + std::to_string(line) + "\n" + std::string(source);
}

}  // namespace detail
}  // namespace platform::cg
