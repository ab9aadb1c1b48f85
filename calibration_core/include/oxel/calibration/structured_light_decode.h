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

// The fragment program of the decode (entry "main"): uniforms tex_white,
// tex_black, input_tex_3d (the code pictures as slices), input_tex_size
// (width, height, slices), params (resolution, light threshold, slices,
// 1 for paired bits) and pair_margin (the difference within which a pair
// decides nothing).
extern const std::string structured_light_decode_fp;

// Decodes the pictures of one acquisition of `code` (picture i shows frame i;
// white at get_total_frame_count(), black after it) in one GPU pass: every
// code picture is a slice of one 3D texture and the result is read back as
// floats. A pair of paired bits whose pictures differ by no more than four
// deviations of their difference's noise (from the white picture's noise,
// and at least a level and a half) decides nothing: the pixel goes to the
// middle of the positions its decided bits allow, or is invalid where they
// span more than four. Needs a current GL context. No pictures give an empty image; a list
// that lacks a picture the decode reads, or holds one of another size than
// picture 0 (an empty one too), gives an empty image and one WARNING on
// channel "SLAC" naming that picture.
// The program is compiled once per GL context and each picture size's
// render target made once, then kept for the following decodes.
decoded_image decode_structured_light(const decode_parameters& parameters, const std::vector<picture<3>>& pictures,
                                      const structured_light::binary_code& code);

// How many times the decode program was compiled in this process.
std::uint64_t structured_light_decode_program_loads();

}  // namespace oxel::calibration
