#pragma once

#include <cstdint>
#include <string>

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// An LED processor: an output of the show that feeds LED surfaces, with its
// picture adjustment.
class led_processor : public primitive {
 public:
  explicit led_processor(const std::string& name) : primitive(name) {}
  led_processor(const led_processor&) = default;

  std::int32_t type() const override { return led_processor_type; }
  bool is_type_of(std::int32_t t) const override { return t == led_processor_type; }
  bool is_mapping_surface() const override { return false; }

  double brightness = 0.0;
  double contrast = 1.0;
};

}  // namespace oxel::sg
