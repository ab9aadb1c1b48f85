#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "oxel/sg/primitive.h"
#include "oxel/sg/view_control.h"

namespace oxel::sg {

// A camera of the scene that any code can draw through: its own view and
// lens record and the renderer options of what it sees.
class virtual_camera : public primitive {
 public:
  explicit virtual_camera(const std::string& name) : primitive(name) {}
  virtual_camera(const virtual_camera&) = default;

  std::int32_t type() const override { return virtual_camera_type; }
  bool is_type_of(std::int32_t t) const override { return t == virtual_camera_type; }
  bool is_mapping_surface() const override { return false; }

  view_control& get_view_control() { return view_; }
  const view_control& get_view_control() const { return view_; }
  // The view the device is placed by: its own one here.
  virtual view_control& get_current_view_control() { return view_; }
  // The primitive's reset, then the current view's; the primitive then
  // stands where that view puts it.
  void reset_transformation() override;
  std::pair<int, int> get_projector_resolution() const { return projector_resolution; }

  double texture_projection_mix = 0.8;
  std::uint32_t blend_channel = 0;
  std::uint32_t light_channel = 0;
  std::pair<int, int> projector_resolution{1920, 1080};

 private:
  view_control view_;
};

}  // namespace oxel::sg
