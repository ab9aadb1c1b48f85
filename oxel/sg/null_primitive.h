#pragma once

#include <cstdint>
#include <string>

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// A grouping node without a body; the scene's root is one.
class null_primitive : public primitive {
 public:
  explicit null_primitive(const std::string& name) : primitive(name) {}
  null_primitive(const null_primitive&) = default;

  std::int32_t type() const override { return null_primitive_type; }
  bool is_type_of(std::int32_t t) const override { return t == null_primitive_type; }
  bool is_mapping_surface() const override { return false; }
  // A green point at its translation and, with an id above 0, the id as
  // text right of and below it (none when the point lies outside the depth range).
  void render(const render_options& options) override;
  // <null_primitive> around the <primitive> block, with the integer field.
  std::ostream& save(std::ostream& out) const override;
  std::istream& load(std::istream& in) override;

  // The class's own integer field; -1 when made by the scene.
  std::int32_t null_id = -1;
};

}  // namespace oxel::sg
