#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "oxel/gl/splines/warp.h"
#include "oxel/sg/primitive_animation_key.h"
#include "oxel/sg/view_control.h"

namespace oxel::sg {

// The state key of projectors, cameras and moving lights: besides the base
// fields it holds the device's views and the current one, the fixture
// presets and the current one, the settings with which a linked moving
// light follows a target, and the warp grid of the device's output.
class projector_animation_key : public primitive_animation_key {
 public:
  // One default view, no fixture preset, a 6 by 6 warp.
  projector_animation_key(std::string key_name, std::int32_t key_id);
  std::int32_t get_key_type() const override { return key_projector; }
  std::unique_ptr<primitive_animation_key> clone() const override {
    return std::unique_ptr<primitive_animation_key>(new projector_animation_key(*this));
  }

  // ---- Views ----
  view_control* get_view(int index);
  view_control* get_current_view() { return get_view(cur_vc); }
  int get_view_count() const { return static_cast<int>(views.size()); }
  view_control* find_view_by_reference(std::int32_t id);
  // Appends a default view and makes it current.
  view_control& add_view();
  // Appends a copy of the view and makes it current.
  void add_view_control(const view_control& view);
  // Removes the view; the last one left is replaced by a default view that
  // keeps its fixture data.
  void remove_view(int index);
  void remove_views_with_prim_ref_id(std::int32_t id);
  bool move_view(int index, bool up);
  std::vector<view_control>& get_views() { return views; }
  const std::vector<view_control>& get_views() const { return views; }
  // Every view calibrated against that primitive takes its new base matrix.
  void rebind_reference_primitive(std::int32_t id, const math::matrix<4, 4, double>& base);

  // ---- Fixture presets ----
  fix_data* get_fix_data(int index);
  // The preset at cur_fd, else the current view's own fixture data, else null.
  fix_data* get_current_fix_data();
  // A new preset copied from the current fixture data, with the lowest free
  // id and the name "Preset " and the id; it becomes current.
  fix_data* add_fix_data();
  // Removes the preset in range; cur_fd goes back by one in every case.
  void remove_fix_data(int index);
  bool move_fix_data(int index, bool up);
  void set_current_fix_data_id(std::int32_t id);
  void store_pose_in_fix_data(fix_data* preset);
  void apply_fix_data_pose(fix_data* preset);
  void reset_fix_data_pose();
  void add_visibility_id(std::int32_t id);
  void remove_visibility_id(std::int32_t id);
  // Keeps, in the given order, the entries of those ids.
  void retain_visibility_ids(const std::vector<std::int32_t>& ids);
  std::vector<std::int32_t> get_visibility_ids(bool all);

  // ---- Fixture tracking ----
  // Stores the fixture id and links every view's calibration to it.
  void set_fix_id(std::int32_t id);
  // The fixture's reference from a view: its position, the direction it
  // looks in, up along +y, and the linked fixture's pan and tilt then.
  void capture_fixture_reference(const view_control& view);
  const math::vector<3, double>& get_fix_center() const { return fix_center; }
  const math::vector<3, double>& get_fix_direction() const { return fix_direction; }
  const math::vector<3, double>& get_fix_up_vector() const { return fix_up_vector; }
  const math::vector<2, double>& get_fix_pt() const { return fix_pt; }
  const math::vector<3, double>& get_fix_to() const { return fix_to; }
  bool get_fix_rt_calib() const { return fix_rt_calib; }

  gl::splines::warp& get_twister() { return twister; }
  const gl::splines::warp& get_twister() const { return twister; }

  // The <pak> block.
  void write(std::ostream& out) const;
  void read(std::istream& in);

  std::int32_t cur_vc = 0;
  std::int32_t cur_fd = -1;
  std::int32_t fix_id = -1;
  std::int32_t fix_vc = 0;
  bool fix_rt_calib = false;
  std::int32_t fix_track_mode = 1;
  std::int32_t fix_screen_id = -1;
  std::int32_t fix_ost_id = -1;
  bool fix_st_enable = false;
  double fix_target_diameter = 0.0;
  double fix_target_vertical_dampening = 0.0;
  double fix_target_min_distance_tracking = 0.0;
  double fix_flip_fade_angle = 20.0;
  bool fix_flip_quick_tilt = true;
  double fix_flip_fade_time = 0.0;
  double fix_flip_ease_in = 0.0;
  double fix_flip_ease_out = 0.0;
  double fix_block_in = 0.0;
  double fix_block_out = 0.0;
  double blob_dist = 0.0;
  double blob_time = 0.0;
  double blob_diam = 0.0;
  double track_fade = 0.0;
  double tracker_lost_fade = 0.0;
  std::int64_t flip_start_time = 0;  // run time only
  math::vector<3, double> fix_center{0.0, 0.0, 0.0};
  math::vector<3, double> fix_direction{0.0, 0.0, 0.0};
  math::vector<3, double> fix_up_vector{0.0, 0.0, 0.0};
  math::vector<2, double> fix_pt{0.0, 0.0};
  math::vector<3, double> fix_to{0.0, 0.0, 0.0};
  std::vector<fix_data> fix_presets;

 private:
  projector_animation_key(const projector_animation_key&) = default;
  std::vector<view_control> views;
  gl::splines::warp twister;
};

}  // namespace oxel::sg
