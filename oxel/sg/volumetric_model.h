#pragma once

#include <cstdint>
#include <string>

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// A volumetric model (beams, haze) drawn by the scene renderer.
class volumetric_model : public primitive {
 public:
  explicit volumetric_model(const std::string& name) : primitive(name) {}
  volumetric_model(const volumetric_model&) = default;

  std::int32_t type() const override { return volumetric_model_type; }
  bool is_type_of(std::int32_t t) const override { return t == volumetric_model_type; }
  bool is_mapping_surface() const override { return false; }
  // The <volumetric_model> block around the <primitive> block.
  std::ostream& save(std::ostream& out) const override;
  std::istream& load(std::istream& in) override;

};

}  // namespace oxel::sg
