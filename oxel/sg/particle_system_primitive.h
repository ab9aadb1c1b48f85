#pragma once

#include <cstdint>
#include <string>

#include "oxel/sg/object.h"

namespace oxel::sg {

// A node graph's particle system drawn in the scene, built on the object class.
class particle_system_primitive : public object {
 public:
  explicit particle_system_primitive(const std::string& name) : object(name) {}
  particle_system_primitive(const particle_system_primitive&) = default;

  std::int32_t type() const override { return particle_system_type; }
  bool is_type_of(std::int32_t t) const override { return t == particle_system_type || t == default_object_type; }
  bool is_mapping_surface() const override { return false; }
  // Draws the particle renderers of its graph (through the installed hook)
  // in its pose, when the graph exists and updated in this frame.
  void render(const render_options& options) override;

  // The <particle_system_primitive> block around the object's block.
  std::ostream& save(std::ostream& out) const override;
  std::istream& load(std::istream& in) override;
  std::int32_t get_ps_id() const { return graph_id; }

  // The node graph whose particles it shows (saved as <ps_id>); -1 when made by the scene.
  std::int32_t graph_id = -1;
};

}  // namespace oxel::sg
