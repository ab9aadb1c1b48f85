#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::calibration {

struct decode_parameters {
  // The least contrast, in percent of full scale, between the projector's
  // black and white as the camera sees them.
  double light_separation = 10;
  // The output's pixels the code is drawn over along x and y; the paired
  // bits' bound of 2 pixels counts these (a position drawn over more than
  // one of them leaves less room). 0 or less: the code's total resolution,
  // what the pattern is drawn over when given no size.
  std::int32_t output_width = 0;
  std::int32_t output_height = 0;
};

// Per camera pixel, the projector column and row that lit it, as (position +
// 0.5) / resolution_, and an invalid flag (1: not decoded, x = y = 0).
// Row r is row r of the pictures.
struct decoded_image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // width x height x 3 values, row after row.
  std::vector<float> data;

  // No bounds check.
  float get_x(int x, int y) const { return data[index(x, y)]; }
  float get_y(int x, int y) const { return data[index(x, y) + 1]; }
  float get_invalid(int x, int y) const { return data[index(x, y) + 2]; }
  // Nothing decoded: a side below 1.
  bool empty() const { return width < 1 || height < 1; }

 private:
  std::size_t index(int x, int y) const {
    return (static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) * 3;
  }
};

// The fragment program of the decode (entry "main"): uniforms input_tex_3d
// (each camera pixel's values, four 16-bit values a texel, its texels (x, y)
// those of the target's pixel), params (resolution, light threshold, values,
// 1 for paired bits), pair_margin (the difference within which a pair may
// go either way) and position_reach (2 output pixels in positions, x and y).
extern const std::string structured_light_decode_fp;

// Decodes the pictures of one acquisition of `code` (picture i shows frame i;
// white at get_total_frame_count(), black after it) on the GPU: the code
// pictures of each camera pixel are reduced to its values (a picture less its
// inverse for paired bits, else each picture, white and black), which one
// pass of the program decodes; the result is read back as floats. Pictures
// larger than the GL's textures or render targets take one pass a tile.
// A paired bit is its pair's sign. Each picture's own light (a gain per
// row: bands under flicker, a drifting exposure) is taken out of a pair
// where its rows tell it, and counted in the pair's margin where they do
// not; a pair whose stripes the camera does not resolve in a part of its
// view tells nothing there. A pixel is left out where a coarse pair lacks
// the light threshold of contrast, where the pairs within four deviations
// of their difference's noise (from the pictures' own noise, and at least a
// level and a half) leave open a position more than 2 output pixels
// (output_width, output_height) from the place given, or where two of those
// lie within one deviation; where two pairs that tell nothing, one of them
// unresolved, leave four positions in a row, the pixel is their middle.
// Needs a current GL context. No pictures give an empty image; a list that
// lacks a picture the decode reads, or holds one of another size than
// picture 0 (an empty one too), gives an empty image and one WARNING on
// channel "SLAC" naming that picture; so does a GL that cannot hold or
// decode them (structured_light_decode_fits tells it beforehand), never a
// failed pass read as a decode. GL errors other work left pending are
// logged (gl_error_scope), never taken for the decode's own.
// The program is compiled once per GL context and kept. Each tile size's
// render target and values' texture (some 50 bytes a pixel) are made once
// and kept for the following decodes while a structured_light_decode_hold
// lives; without one the decode releases them as it returns.
decoded_image decode_structured_light(const decode_parameters& parameters, const std::vector<picture<3>>& pictures,
                                      const structured_light::binary_code& code);

// Whether the current GL context can decode width x height pictures of
// `code`: its program compiles, the code's values fit its 3D textures and
// it renders floats at the tile size. Otherwise false and, given `why`, the
// reason. Makes what the decode keeps (the program; the target while a hold
// lives).
bool structured_light_decode_fits(int width, int height, const structured_light::binary_code& code,
                                  std::string* why);

// While one lives (a run that decodes many views of one size holds one),
// the decode keeps the targets and values' textures it makes for the next
// decodes. As the last one goes they are released: then, where the context
// they were made in is current, else at the decode's next call in it.
class structured_light_decode_hold {
 public:
  structured_light_decode_hold();
  ~structured_light_decode_hold();
  structured_light_decode_hold(const structured_light_decode_hold&) = delete;
  structured_light_decode_hold& operator=(const structured_light_decode_hold&) = delete;
};

// The bytes of GL storage the decode keeps, in the context it last ran in.
std::int64_t structured_light_decode_kept_bytes();

// How many times the decode program was compiled in this process.
std::uint64_t structured_light_decode_program_loads();

}  // namespace oxel::calibration
