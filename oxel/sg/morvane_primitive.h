#pragma once

#include <cstdint>
#include <string>

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// A tracked moving-light fixture node.
class morvane_primitive : public primitive {
 public:
  explicit morvane_primitive(const std::string& name) : primitive(name) {}
  morvane_primitive(const morvane_primitive&) = default;

  std::int32_t type() const override { return morvane_primitive_type; }
  bool is_type_of(std::int32_t t) const override { return t == morvane_primitive_type; }
  bool is_mapping_surface() const override { return false; }

};

}  // namespace oxel::sg
