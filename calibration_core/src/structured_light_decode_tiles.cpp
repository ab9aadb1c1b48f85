#include "calibration_core/src/structured_light_decode_tiles.h"

#include <GL/glew.h>

#include <algorithm>

namespace oxel::calibration::detail {

namespace {

int integer(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

int parts(int length, int count) { return (length + count - 1) / count; }

// The most a tile's side may take: a multiple of the alignment where the GL
// holds one.
int aligned_most(int most) {
  return most >= decode_tile_alignment ? most / decode_tile_alignment * decode_tile_alignment : most;
}

// The side of `count` tiles over `length` pixels: the whole length for one,
// else the even share rounded up to the alignment, within `most` (aligned).
int tile_side(int length, int count, int most) {
  const int even = parts(length, count);
  if (even >= length) return length;
  return std::min(parts(even, decode_tile_alignment) * decode_tile_alignment, most);
}

}  // namespace

decode_limits query_decode_limits() {
  decode_limits limits;
  limits.volume_side = integer(GL_MAX_3D_TEXTURE_SIZE);
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  const int target = std::min(integer(GL_MAX_RECTANGLE_TEXTURE_SIZE), integer(GL_MAX_RENDERBUFFER_SIZE));
  limits.target_width = std::min(target, static_cast<int>(viewport[0]));
  limits.target_height = std::min(target, static_cast<int>(viewport[1]));
  // A query this GL lacks leaves an error that must not surface in a later check.
  while (glGetError() != GL_NO_ERROR) {
  }
  return limits;
}

bool plan_tiles(int width, int height, int texels, const decode_limits& limits, tile_plan& plan, std::string& why) {
  const int most_wide = aligned_most(std::min(limits.volume_side, limits.target_width));
  const int most_high = aligned_most(std::min(limits.volume_side, limits.target_height));
  if (texels > limits.volume_side || most_wide < 1 || most_high < 1) {
    why = "the code needs a 3D texture " + std::to_string(texels) + " deep, this GL's hold " +
          std::to_string(limits.volume_side) + " (and render targets of " + std::to_string(limits.target_width) +
          " x " + std::to_string(limits.target_height) + ")";
    return false;
  }
  plan.columns = parts(width, most_wide);
  plan.rows = parts(height, most_high);
  while (static_cast<long long>(tile_side(width, plan.columns, most_wide)) * tile_side(height, plan.rows, most_high) >
         decode_tile_pixels) {
    if (tile_side(width, plan.columns, most_wide) >= tile_side(height, plan.rows, most_high))
      ++plan.columns;
    else
      ++plan.rows;
  }
  plan.width = tile_side(width, plan.columns, most_wide);
  plan.height = tile_side(height, plan.rows, most_high);
  // As many as that size needs: none left empty.
  plan.columns = parts(width, plan.width);
  plan.rows = parts(height, plan.height);
  return true;
}

}  // namespace oxel::calibration::detail
