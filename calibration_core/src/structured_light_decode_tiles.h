#pragma once

#include <string>
#include <vector>

#include "oxel/calibration/structured_light_decode.h"

namespace oxel::calibration::detail {

// The largest sizes the current context's GL gives the decode's objects.
struct decode_limits {
  int volume_side = 0;    // a 3D texture's width, height and depth
  int target_width = 0;   // the render target's (a rectangle texture, its viewport)
  int target_height = 0;
};

// The limits of the current context (GL_MAX_3D_TEXTURE_SIZE, and for the
// target GL_MAX_RECTANGLE_TEXTURE_SIZE, GL_MAX_RENDERBUFFER_SIZE and
// GL_MAX_VIEWPORT_DIMS); a query the GL lacks reads 0 and leaves no error.
decode_limits query_decode_limits();

// The pictures in tiles of at most this many pixels: a tile's values (some
// 40 bytes a pixel) and its floats (16) stay in the GL for the next decode
// while a hold lives.
constexpr long long decode_tile_pixels = 1LL << 21;

// Where a side takes more than one tile, the tiles start at multiples of
// this many pixels (when the GL holds that many): the decode's resolution
// check judges blocks of the pictures from their corner, and a block split
// between two tiles would be judged on each part alone.
constexpr int decode_tile_alignment = 32;

// `columns` x `rows` tiles of at most width x height pixels cover the
// pictures, the last of each row and column as large or smaller.
struct tile_plan {
  int columns = 0;
  int rows = 0;
  int width = 0;
  int height = 0;
};

// The fewest tiles of width x height pictures within `limits` and
// decode_tile_pixels, as even as they come; false and `why` where the GL
// holds no tile of `texels` texels a pixel.
bool plan_tiles(int width, int height, int texels, const decode_limits& limits, tile_plan& plan, std::string& why);

// decode_structured_light with its tiles planned within the GL's limits
// narrowed to `most` (a side of 0 narrows nothing): a test's way to see the
// tiles of pictures beyond the GL's limits in small ones.
decoded_image decode_structured_light_within(const decode_limits& most, const decode_parameters& parameters,
                                             const std::vector<picture<3>>& pictures,
                                             const structured_light::binary_code& code);

}  // namespace oxel::calibration::detail
