#include "oxel/calibration/structured_light_decode.h"

namespace oxel::calibration {

const std::string structured_light_decode_fp = R"glsl(
uniform sampler2D tex_white;
uniform sampler2D tex_black;
uniform sampler3D input_tex_3d;
uniform vec3 input_tex_size;
uniform vec4 params;
uniform float pair_margin;

const vec3 intensity_weights = vec3(0.333, 0.333, 0.333);

// The intensity of code picture i at uv: the centre of slice i.
float get_value(sampler3D pictures, vec2 uv, int i, float depth) {
  return dot(texture3D(pictures, vec3(uv, (float(i) + 0.5) / depth)).rgb, intensity_weights);
}

// The least (or, `greatest` set, the greatest) position whose Gray code has
// the bits of `gray` where `undecided` is clear: from the top bit down, a
// decided bit follows from the one above it, an undecided one goes the way
// that keeps the position least (greatest).
int bound_position(int gray, int undecided, int bits, bool greatest) {
  int position = 0;
  int above = 0;
  for (int b = bits - 1; b >= 0; --b) {
    int bit = ((undecided >> b) & 1) != 0 ? (greatest ? 1 : 0) : (above ^ ((gray >> b) & 1));
    position |= bit << b;
    above = bit;
  }
  return position;
}

// The code of each pixel from its slices: x bits in the first half, y bits in
// the second. Paired bits (params.w) compare each picture with its inverse and
// need contrast in the coarse pairs; the others compare with 70 % of the way
// from black to white and need the white and black to differ. A pair whose
// two pictures differ by no more than `pair_margin` (the pictures' noise)
// decides nothing: the pixel goes to the middle of the positions its decided
// bits allow, or is left out where those are more than four. Out: the
// positions ((code + 0.5) / resolution) in red and green, blue 1 for a pixel
// that cannot be decoded.
void main() {
  vec2 uv = gl_TexCoord[0].xy;
  float resolution = params.x;
  float light_threshold = params.y;
  float depth = input_tex_size.z;
  int num_pics = int(floor(params.z + 0.5));
  int num_iter = num_pics / 2;
  int code_x = 0;
  int code_y = 0;
  bool invalid = false;
  if (params.w > 0.5) {
    int undecided_x = 0;
    int undecided_y = 0;
    for (int i = 0; i < num_pics; i += 2) {
      float value_0 = get_value(input_tex_3d, uv, i, depth);
      float value_1 = get_value(input_tex_3d, uv, i + 1, depth);
      if (i % num_iter > num_iter / 2 && abs(value_1 - value_0) < light_threshold) invalid = true;
      bool decided = abs(value_1 - value_0) > pair_margin;
      if (i < num_iter) {
        if (!decided)
          undecided_x |= 1 << (i / 2);
        else if (value_0 > value_1)
          code_x |= 1 << (i / 2);
      } else {
        if (!decided)
          undecided_y |= 1 << ((i - num_iter) / 2);
        else if (value_0 > value_1)
          code_y |= 1 << ((i - num_iter) / 2);
      }
    }
    int bits = num_iter / 2;
    int low_x = bound_position(code_x, undecided_x, bits, false);
    int high_x = bound_position(code_x, undecided_x, bits, true);
    int low_y = bound_position(code_y, undecided_y, bits, false);
    int high_y = bound_position(code_y, undecided_y, bits, true);
    if (invalid || high_x - low_x >= 4 || high_y - low_y >= 4) {
      gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
      return;
    }
    gl_FragColor = vec4(0.5 * float(low_x + high_x + 1) / resolution, 0.5 * float(low_y + high_y + 1) / resolution,
                        0.0, 1.0);
    return;
  } else {
    float max_intensity = dot(texture2D(tex_white, uv).rgb, intensity_weights);
    float min_intensity = dot(texture2D(tex_black, uv).rgb, intensity_weights);
    if (abs(max_intensity - min_intensity) < light_threshold) {
      invalid = true;
    } else {
      float mid_intensity = 0.7 * max_intensity + 0.3 * min_intensity;
      for (int i = 0; i < num_pics; ++i) {
        if (get_value(input_tex_3d, uv, i, depth) > mid_intensity) {
          if (i < num_iter)
            code_x |= 1 << i;
          else
            code_y |= 1 << (i - num_iter);
        }
      }
    }
  }
  if (invalid) {
    gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0);
    return;
  }
  code_x ^= code_x >> 1;
  code_x ^= code_x >> 2;
  code_x ^= code_x >> 4;
  code_x ^= code_x >> 8;
  code_x ^= code_x >> 16;
  code_y ^= code_y >> 1;
  code_y ^= code_y >> 2;
  code_y ^= code_y >> 4;
  code_y ^= code_y >> 8;
  code_y ^= code_y >> 16;
  gl_FragColor = vec4((float(code_x) + 0.5) / resolution, (float(code_y) + 0.5) / resolution, 0.0, 1.0);
}
)glsl";

}  // namespace oxel::calibration
