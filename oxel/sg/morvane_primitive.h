#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // Its markers stand for the fixture's own model: it offers none to others.
  std::vector<ps_item> get_rigid_points(bool, bool) const override { return {}; }
  std::vector<ps_item> get_world_rigid_points(bool, bool) const override { return {}; }
  // The <morvane_primitive> block; the reader also takes the older
  // <kalvex_object>, whose primitive tags stand in it directly.
  std::ostream& save(std::ostream& out) const override;
  std::istream& load(std::istream& in) override;

  double grid_opacity = 0.0;
  std::uint32_t grid_resolution = 10;
  bool hide_rigid_points = false;
  bool show_trackers_ids = true;
  bool use_dynamic_rigid_points = false;
  std::int32_t lfi = -1;  // the linked lighting fixture, -1 none
  // No vertex highlight in the Operation task mode. Not saved.
  bool morvane_flag = false;
};

}  // namespace oxel::sg
