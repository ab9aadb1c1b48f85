#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/sg/virtual_camera.h"

namespace oxel::sg {

// One class for the three physical devices of the scene: a video projector
// (type 4), a camera (5) and a moving light (10). Its state keys are
// projector keys, which carry its calibrated views; it looks through the
// current view of its current key, or its own view without one. Its direct
// children can form an array (grid, circle or arc) that follows its pose.
class projector : public virtual_camera {
 public:
  explicit projector(const std::string& name);
  projector(const projector&) = default;

  std::int32_t type() const override { return type_; }
  std::int32_t get_type() const { return type_; }
  bool is_type_of(std::int32_t t) const override { return t == type_ || t == virtual_camera_type; }
  // The body model and the frustum in the colour.
  void render(const render_options& options) override;
  std::ostream& save(std::ostream& out) const override;
  std::istream& load(std::istream& in) override;
  // Makes the device a projector, a camera or a moving light with that
  // kind's colour, lens, resolution and body model; a label that followed
  // the model name follows the new one. Other values are reported and
  // change nothing.
  void set_type(std::int32_t device_type);
  // The current view of the current key when that key is a projector key
  // with a current view; otherwise the device's own view.
  view_control& get_current_view_control() override;
  bool refresh() override { return update_array(); }
  void apply_view(const view_control& view) { apply_view_to_transform(view); }
  // Lays the children out as the array says. True when laid out or when the
  // array has one cell; false (nothing moved) when the children do not
  // match the array (aw x ah must be the child count plus one).
  bool update_array();
  // The body model named by the device record, from the model library, in
  // the current colour where get_device_model_matrix puts it under the
  // parent's world matrix; nothing for an unsolved calibration with enough
  // points or a model the library lacks.
  void draw_device_model();
  // Whether the device sees the primitive: false without a projector key;
  // else whether the key's current fixture preset lists it, or without one
  // the current view; blockers count only when asked.
  static bool is_primitive_visible(projector& device, const primitive* p, bool include_blockers);
  // The current key's fixture home from its first view; a moving light's
  // view first takes its pose from the linked fixture's pan and tilt.
  // Nothing without a current projector key with a view.
  void refresh_fixture_home();

  // The throw figures of the device's current view, in this order; all 0
  // for a view that is not a perspective (projection mode 0 with a field of
  // view above 0) or whose calibration has more than three active points
  // without a solution.
  enum statistic : int {
    stat_distance, stat_area, stat_base_width, stat_base_height, stat_base_diagonal, stat_pixel_width,
    stat_pixel_height, stat_power, stat_fov_x, stat_fov_y, stat_lens, stat_altitude, stat_azimut,
    stat_lens_shift_x, stat_lens_shift_y, statistics_count
  };
  static std::array<double, statistics_count> compute_statistics(virtual_camera& device);

  gl::texture_rectangle mask_texture;
  // Raised for a static blend (blending type 8); the editor bakes the preview then.
  bool mask_stale = true;
  // The baked static blend preview; never saved.
  gl::texture_rectangle static_blend_texture;
  std::int32_t view_flip = 0;
  std::int32_t view_rotation = 0;
  bool calib_view = true;
  bool selected_for_calibration = false;  // not saved
  bool calibration_hidden = false;        // hidden while calibrating; not saved
  double brightness = 0.0;
  double contrast = 1.0;
  double mlvi = 1.0;
  double mlf = 0.1;
  std::int32_t mlgi = 0;
  double mlgs = 0.0;
  double ml_iris = 1.0;

 private:
  std::int32_t type_ = projector_type;
  bool laying_out_ = false;
};

}  // namespace oxel::sg
