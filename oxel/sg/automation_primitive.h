#pragma once

#include <cstdint>
#include <string>

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// The stage-automation node of the scene; one per scene.
class automation_primitive : public primitive {
 public:
  explicit automation_primitive(const std::string& name) : primitive(name) {}
  automation_primitive(const automation_primitive&) = default;

  std::int32_t type() const override { return automation_primitive_type; }
  bool is_type_of(std::int32_t t) const override { return t == automation_primitive_type; }
  bool is_mapping_surface() const override { return false; }
  // The <automation_primitive> block around the <primitive> block.
  std::ostream& save(std::ostream& out) const override;
  std::istream& load(std::istream& in) override;

};

}  // namespace oxel::sg
