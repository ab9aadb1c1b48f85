/*
 * Turns the values packed for each camera pixel into a position along x and y, in a GLSL fragment
 * program held as one string that the decode loads once per GL context and runs over each tile. A
 * pixel's values are fetched a texel at a time and gathered into one Gray code per axis, which
 * binary_of makes a position. Paired codes also gather masks of doubtful bits, and sure_position
 * then settles or rejects the pixel; plain codes compare each picture with a threshold from the
 * pixel's own white and black. Rejected pixels leave with blue at 1, so a reader must test blue
 * before trusting red and green.
 */
#include "oxel/calibration/structured_light_decode.h"

namespace oxel::calibration {

// The decode sets the uniforms by number, 0 to 3, in the order declared here, so the two must stay
// in step. Stored values are offset by 32768: 33533 reads as (33533 - 32768) / 765 = 1, and a mark
// lies more than 3060 steps from the offset. In sure_position, position 5 with only bit 2 open may
// also be 5 ^ 7 = 2; that run of four cells needs a reach of 2 and gives 4.0. With bits 0 and 1
// open the cells are 4 to 7, and 5, a middle one, gives 6.0 if either bit tells something.
const std::string structured_light_decode_fp = R"glsl(
uniform sampler3D input_tex_3d;
uniform vec4 params;
uniform float pair_margin;
// 2 output pixels, in positions along x and y: a pixel is kept where every
// position left open lies within this of the place given, edge to edge.
uniform vec2 position_reach;

// Texel j of this pixel's values: the pixel's own, the target's pixel
// (x, y) being the volume's texel (x, y).
vec4 values_at(int j) {
  return texelFetch(input_tex_3d, ivec3(int(gl_FragCoord.x), int(gl_FragCoord.y), j), 0);
}

// Texel j's four values as intensities (the sums held are three times one, 0 to 255 as 0 to 1).
vec4 intensities_at(int j) {
  return (floor(values_at(j) * 65535.0 + 0.5) - 32768.0) / 765.0;
}

int binary_of(int gray) {
  gray ^= gray >> 1;
  gray ^= gray >> 2;
  gray ^= gray >> 4;
  gray ^= gray >> 8;
  gray ^= gray >> 16;
  return gray;
}

// Where a pixel whose pairs in `undecided` may go either way lies, in
// positions, or -1 where it is not sure enough. The camera point lies
// anywhere in the cell of its position, so the place given must lie
// within `reach` of every cell left open, edge to edge: a run of cells at
// most twice `reach` long, given its middle (the position's own middle
// where the run is the position and the cell beside it, 1.5 positions from
// the far edge). A Gray bit b turned flips the position's binary bits 0 to b; three
// or more open bits leave at least eight positions, too many. One open
// bit: the position its signs name and the other, an odd number apart.
// Two leave four, which lie in a row only where the lower is bit 0 and the
// higher is at its stripes' edge (or unresolved too); those are kept where
// one of them tells something (beyond `unknown`, next to nothing) and the
// position named is one of the middle two, or where a bit the camera does
// not resolve there (`unresolved`, its sign the light's or the surface's)
// leaves the pixel anywhere in them. Two that only lie within the noise
// leave the pixel out.
float sure_position(int position, int undecided, int unknown, int unresolved, float reach) {
  if (undecided == 0) return float(position) + 0.5;
  int lowest = undecided & -undecided;
  int rest = undecided ^ lowest;
  int flip_low = (lowest << 1) - 1;
  int low = position ^ flip_low;
  int run = abs(low - position) + 1;
  if (rest == 0) {
    if (run == 2) return 1.5 <= reach ? float(position) + 0.5 : -1.0;
    return float(run) <= 2.0 * reach ? 0.5 * float(min(position, low) + max(position, low) + 1) : -1.0;
  }
  if ((rest & (rest - 1)) != 0) return -1.0;
  int high = position ^ ((rest << 1) - 1);
  int both = high ^ flip_low;
  int least = min(min(position, low), min(high, both));
  int most = max(max(position, low), max(high, both));
  if (float(most - least + 1) > 2.0 * reach) return -1.0;
  // Four in a row: their middle lies within 2 of all four cells.
  bool middle = position != least && position != most;
  bool sure = (undecided & unresolved) != 0 || ((undecided & ~unknown) != 0 && middle);
  return sure ? float(least) + 2.0 : -1.0;
}

// A value beyond this (in intensity, 1 for 255) is no difference of two
// pictures but a pair the decode marked unresolved there, by its sign.
const float unresolved_beyond = 4.0;

// Pair i (x bits, then y bits) into the codes: its sign, whether it may go
// either way (within pair_margin, four deviations of the noise; the values
// hold what the light may add already), tells next to nothing (within one
// deviation) or is unresolved (and so tells nothing, its contrast none),
// whether a coarse pair lacks contrast.
void take_pair(float value, int i, int values, inout ivec2 code, inout ivec2 undecided, inout ivec2 unknown,
               inout ivec2 unresolved, inout bool invalid) {
  if (i >= values) return;
  int bits = values / 2;
  int axis = i >= bits ? 1 : 0;
  int b = i - axis * bits;
  bool marked = abs(value) > unresolved_beyond;
  float contrast = marked ? 0.0 : abs(value);
  if (2 * b > bits && contrast < params.y) invalid = true;
  if (value > 0.0) code[axis] |= 1 << b;
  if (contrast <= pair_margin) undecided[axis] |= 1 << b;
  if (contrast <= 0.25 * pair_margin) unknown[axis] |= 1 << b;
  if (marked) unresolved[axis] |= 1 << b;
}

// Code picture i (x, then y) into the codes: lit beyond `middle`.
void take_picture(float value, int i, int bits, float middle, inout ivec2 code) {
  if (i < 0 || i >= 2 * bits) return;
  int axis = i >= bits ? 1 : 0;
  if (value > middle) code[axis] |= 1 << (i - axis * bits);
}

// The code of each pixel from its values (params.z of them, four a texel):
// with paired bits (params.w) each value is a picture less its inverse (or
// a mark of a pair unresolved there), the x bits then the y bits. A bit is
// its sign; a coarse pair (2 b > bits) needs the light threshold of
// contrast; a pair within `pair_margin` (the pictures' noise) may be either
// way, and the pixel is kept only where its signs' position is sure enough
// (sure_position). Otherwise the values are white, black and one a code
// picture (x, then y), each compared with 70 % of the way from black to
// white, and white and black need the light threshold between them. Out:
// the positions ((code + 0.5) / resolution, or the middle of those left
// open) in red and green, blue 1 for a pixel that cannot be decoded.
void main() {
  float resolution = params.x;
  int values = int(floor(params.z + 0.5));
  int texels = (values + 3) / 4;
  ivec2 code = ivec2(0, 0);
  if (params.w > 0.5) {
    ivec2 undecided = ivec2(0, 0);
    ivec2 unknown = ivec2(0, 0);
    ivec2 unresolved = ivec2(0, 0);
    bool invalid = false;
    for (int j = 0; j < texels; ++j) {
      vec4 d = intensities_at(j);
      take_pair(d.x, 4 * j, values, code, undecided, unknown, unresolved, invalid);
      take_pair(d.y, 4 * j + 1, values, code, undecided, unknown, unresolved, invalid);
      take_pair(d.z, 4 * j + 2, values, code, undecided, unknown, unresolved, invalid);
      take_pair(d.w, 4 * j + 3, values, code, undecided, unknown, unresolved, invalid);
    }
    float x = sure_position(binary_of(code.x), undecided.x, unknown.x, unresolved.x, position_reach.x);
    float y = sure_position(binary_of(code.y), undecided.y, unknown.y, unresolved.y, position_reach.y);
    if (invalid || x < 0.0 || y < 0.0) {
      gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
      return;
    }
    gl_FragColor = vec4(x / resolution, y / resolution, 0.0, 1.0);
    return;
  }
  int bits = (values - 2) / 2;
  vec4 first = intensities_at(0);
  if (abs(first.x - first.y) < params.y) {
    gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
    return;
  }
  float middle = 0.7 * first.x + 0.3 * first.y;
  take_picture(first.z, 0, bits, middle, code);
  take_picture(first.w, 1, bits, middle, code);
  for (int j = 1; j < texels; ++j) {
    vec4 v = intensities_at(j);
    take_picture(v.x, 4 * j - 2, bits, middle, code);
    take_picture(v.y, 4 * j - 1, bits, middle, code);
    take_picture(v.z, 4 * j, bits, middle, code);
    take_picture(v.w, 4 * j + 1, bits, middle, code);
  }
  gl_FragColor = vec4((float(binary_of(code.x)) + 0.5) / resolution, (float(binary_of(code.y)) + 0.5) / resolution,
                      0.0, 1.0);
}
)glsl";

}  // namespace oxel::calibration
