#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "oxel/calibration_tools/slac_scene_link.h"
#include "oxel/sg/editor_selection.h"

namespace oxel::sg {

class scene_graph;
class scene_reference_object;

// The scene as the auto-calibration reads it: its scene states with their
// device entries and lasting records, the primitives below each camera, and
// the editor's selection. The scene graph installs it with itself.
class scene_slac_link : public calibration::slac_scene_link {
 public:
  explicit scene_slac_link(scene_graph& scene);
  ~scene_slac_link() override;

  std::int32_t get_current_scene_preset_id() override;
  void set_current_scene_preset(std::int32_t id) override;
  std::vector<calibration::slac_scene_entry> get_scene_preset_entries(std::int32_t scene_preset_id) override;
  std::vector<calibration::slac_scene_device> get_preset_primitives(std::int32_t scene_preset_id) override;
  std::vector<calibration::slac_scene_device> get_current_preset_primitives() override;
  std::vector<calibration::slac_scene_device> get_descendants(std::int32_t camera_id) override;
  std::int32_t get_selected_device() override;
  void select_device(std::int32_t id) override;
  std::vector<scene_preset_name> get_scene_presets() override;
  std::vector<calibration::slac_scene_device> get_primitives_of_type(std::int32_t type) override;
  calibration::slac_scene_device get_device(std::int32_t id) override;
  calibration::calibration_3d_interface* get_view_calibration(std::int32_t id) override;
  bool get_scene_projection(std::int32_t id, math::matrix<3, 4, double>& projection) override;
  bool get_beacon(std::int32_t id, std::int32_t& beacon_id, math::vector<3, double>& position) override;
  void update_from_calibration(std::int32_t id) override;
  void store_point_model(const std::string& name, const std::vector<math::vector<3, double>>& points,
                         const std::string& path) override;
  bool draw_model(const std::string& name) override;

  // The per-device solves' side.
  bool get_key_views(std::int32_t device_id, std::int32_t key_id, bool make_current,
                     std::vector<key_view>& views) override;
  bool get_current_key_view(std::int32_t device_id, std::int32_t& key_id, int& view_index) override;
  int add_key_view(std::int32_t device_id, std::int32_t key_id) override;
  void set_view_reference(std::int32_t device_id, std::int32_t key_id, int view_index,
                          std::int32_t object_id) override;
  void refresh_view(std::int32_t device_id, std::int32_t key_id, int view_index) override;
  const calibration::slac_reference_object* get_reference_object(std::int32_t id, bool objects_only) override;
  std::vector<calibration::slac_reference_object::rigid_point> get_rigid_points(std::int32_t object_id, bool world,
                                                                               bool skip_own) override;
  bool get_reference_pose(std::int32_t device_id, std::int32_t reference_id, math::vector<3, double>& position,
                          math::matrix<3, 3, double>& rotation) override;

 private:
  scene_graph& scene_;
  editor_selection selection_;
  // One reference object per primitive id asked for; each finds its
  // primitive again on every call, so a removed one answers nothing.
  std::map<std::int32_t, std::unique_ptr<scene_reference_object>> references_;
};

}  // namespace oxel::sg
