#include "oxel/calibration/structured_light_decode.h"

namespace oxel::calibration {

const std::string structured_light_decode_fp = R"glsl(
uniform sampler3D input_tex_3d;
uniform vec4 params;
uniform float pair_margin;

// A position whose possible positions reach no farther than this from it is kept.
const int position_reach = 2;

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

// Whether `position` is sure enough: every position the undecided bits (of
// its Gray code) leave open lies within position_reach of it, and those are
// not two bits whose pairs both lie within one deviation of the noise
// (signs that tell next to nothing, together moving it by 2). A Gray bit b
// turned flips the position's binary bits 0 to b; three or more open bits
// leave at least eight positions, farther apart than position_reach allows.
bool sure_enough(int position, int undecided, int unknown) {
  if (undecided == 0) return true;
  int lowest = undecided & -undecided;
  int rest = undecided ^ lowest;
  if ((rest & (rest - 1)) != 0) return false;
  int flip_low = (lowest << 1) - 1;
  if (abs((position ^ flip_low) - position) > position_reach) return false;
  if (rest == 0) return true;
  if ((undecided & ~unknown) == 0) return false;
  int flip_high = (rest << 1) - 1;
  return abs((position ^ flip_high) - position) <= position_reach &&
         abs((position ^ flip_high ^ flip_low) - position) <= position_reach;
}

// Pair i (x bits, then y bits) into the codes: its sign, whether it may go
// either way (within pair_margin, four deviations of the noise) or tells
// next to nothing (within one), whether a coarse pair lacks contrast.
void take_pair(float difference, int i, int values, inout ivec2 code, inout ivec2 undecided, inout ivec2 unknown,
               inout bool invalid) {
  if (i >= values) return;
  int bits = values / 2;
  int axis = i >= bits ? 1 : 0;
  int b = i - axis * bits;
  float contrast = abs(difference);
  if (2 * b > bits && contrast < params.y) invalid = true;
  if (difference > 0.0) code[axis] |= 1 << b;
  if (contrast <= pair_margin) undecided[axis] |= 1 << b;
  if (contrast <= 0.25 * pair_margin) unknown[axis] |= 1 << b;
}

// Code picture i (x, then y) into the codes: lit beyond `middle`.
void take_picture(float value, int i, int bits, float middle, inout ivec2 code) {
  if (i < 0 || i >= 2 * bits) return;
  int axis = i >= bits ? 1 : 0;
  if (value > middle) code[axis] |= 1 << (i - axis * bits);
}

// The code of each pixel from its values (params.z of them, four a texel):
// with paired bits (params.w) each value is a picture less its inverse, the
// x bits then the y bits. A bit is its sign; a coarse pair (2 b > bits)
// needs the light threshold of contrast; a pair within `pair_margin` (the
// pictures' noise) may be either way, and the pixel is kept only where its
// signs' position is sure enough (sure_enough). Otherwise the values are white, black and one a code picture
// (x, then y), each compared with 70 % of the way from black to white, and
// white and black need the light threshold between them. Out: the
// positions ((code + 0.5) / resolution) in red and green, blue 1 for a pixel
// that cannot be decoded.
void main() {
  float resolution = params.x;
  int values = int(floor(params.z + 0.5));
  int texels = (values + 3) / 4;
  ivec2 code = ivec2(0, 0);
  if (params.w > 0.5) {
    ivec2 undecided = ivec2(0, 0);
    ivec2 unknown = ivec2(0, 0);
    bool invalid = false;
    for (int j = 0; j < texels; ++j) {
      vec4 d = intensities_at(j);
      take_pair(d.x, 4 * j, values, code, undecided, unknown, invalid);
      take_pair(d.y, 4 * j + 1, values, code, undecided, unknown, invalid);
      take_pair(d.z, 4 * j + 2, values, code, undecided, unknown, invalid);
      take_pair(d.w, 4 * j + 3, values, code, undecided, unknown, invalid);
    }
    int x = binary_of(code.x);
    int y = binary_of(code.y);
    if (invalid || !sure_enough(x, undecided.x, unknown.x) || !sure_enough(y, undecided.y, unknown.y)) {
      gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
      return;
    }
    gl_FragColor = vec4((float(x) + 0.5) / resolution, (float(y) + 0.5) / resolution, 0.0, 1.0);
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
