#pragma once

#include <cstdint>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

// One class for the three physical devices of the scene: a video projector
// (type 4), a camera (5) and a moving light (10). Its state keys are
// projector keys, which carry its calibrated views.
class projector : public virtual_camera {
 public:
  explicit projector(const std::string& name);
  projector(const projector&) = default;

  std::int32_t type() const override { return type_; }
  std::int32_t get_type() const { return type_; }
  bool is_type_of(std::int32_t t) const override { return t == type_ || t == virtual_camera_type; }
  // Makes the device a projector, a camera or a moving light with that
  // kind's model, lens and resolution; other values change nothing.
  void set_type(std::int32_t device_type);
  // The current view of the current key when that key is a projector key
  // with a current view; otherwise the device's own view.
  view_control& get_current_view_control() override;

  gl::texture_rectangle mask_texture;
  bool mask_stale = true;
  std::int32_t view_flip = 0;
  std::int32_t view_rotation = 0;
  bool calib_view = true;
  bool selected_for_calibration = false;  // not saved
  double brightness = 0.0;
  double contrast = 1.0;
  double mlvi = 1.0;
  double mlf = 0.1;
  std::int32_t mlgi = 0;
  double mlgs = 0.0;
  double ml_iris = 1.0;
  double view_aspect_ratio = 1.777777777777778;
  double view_fovy = 30.0;

 private:
  std::int32_t type_ = projector_type;
};

}  // namespace oxel::sg
