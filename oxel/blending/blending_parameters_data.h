#pragma once

#include <istream>
#include <ostream>

#include "oxel/blending/blending_cache.h"

namespace oxel::blending {

// The picture adjustment of one projector output in the blending: the
// projector's brightness, contrast and gamma, the alpha mask's own curve and
// offset, and the black level lift with its gamma.
class blending_parameters_data {
 public:
  double brightness = 0.0;
  double contrast = 1.0;
  double proj_gamma_new = 1.0;
  double alpha_brightness = 0.0;
  double alpha_contrast = 1.0;
  double alpha_gamma_new = 2.2;
  double alpha_blend_1 = 1.0;
  double alpha_offset_x = 0.0;
  double alpha_offset_y = 0.0;
  double black_level = 0.0;
  double black_level_gamma = 2.0;

  bool operator==(const blending_parameters_data&) const = default;

  // The blend-share curve the projector output programs shape the mask
  // with: alpha contrast, alpha gamma (negative while a static blend is
  // baked), the S-curve's exponent, the black level and its projector count.
  blend_settings output_curve() const {
    return {alpha_contrast, alpha_gamma_new, alpha_blend_1, black_level, black_level_gamma};
  }

  // The <blending_parameters_data> block.
  void write(std::ostream& out) const;
  // Reads the block, its tags in any order; when the next token does not
  // open it the stream goes back and nothing changes.
  void read(std::istream& in);
};

}  // namespace oxel::blending
