#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// An LED processor: an output of the show that feeds LED surfaces. It has
// no body in the 3D view; it carries its output raster, its picture
// adjustment and LED processor keys with their mapping quads.
class led_processor : public primitive {
 public:
  // The defaults below and one LED processor key with an empty name.
  explicit led_processor(const std::string& name);
  led_processor(const led_processor&) = default;

  std::int32_t type() const override { return led_processor_type; }
  bool is_type_of(std::int32_t t) const override { return t == led_processor_type; }
  bool is_mapping_surface() const override { return false; }
  // The <led_processor> block around the <primitive> block.
  std::ostream& save(std::ostream& out) const override;
  // Reads the block; a bare <primitive> block (as written before the
  // processor had its own block) reads the primitive part.
  std::istream& load(std::istream& in) override;

  // 1: the editor maps pointer positions into out_w x out_h; 0: into the
  // source primitive's pix_res. Not saved.
  std::int32_t coordinate_mode = 1;
  bool calib_view = true;
  bool calibration_hidden = false;  // hidden while calibrating; not saved
  double brightness = 0.0;
  double contrast = 1.0;
  double out_w = 1920.0;
  double out_h = 1080.0;
  double w_off = 0.0;
  double h_off = 0.0;
};

}  // namespace oxel::sg
