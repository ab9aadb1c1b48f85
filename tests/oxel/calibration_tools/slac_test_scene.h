#pragma once

// A scene for the auto-calibration's run tests: scene states of device
// entries (each with its lasting record), the primitives below each camera,
// and the editor's selection, all kept in plain lists.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/slac_scene_link.h"

namespace oxel::test {

class slac_test_scene : public calibration::slac_scene_link {
 public:
  using device = calibration::slac_scene_device;

  static device camera(std::int32_t id, const std::string& name, std::int32_t input_device) {
    return {id, device::camera_type, name, input_device, {0, 0}};
  }
  static device projector(std::int32_t id, const std::string& name, std::int32_t width = 64,
                          std::int32_t height = 48) {
    return {id, device::projector_type, name, -1, {width, height}};
  }
  static device object(std::int32_t id) { return {id, 0, "object", -1, {0, 0}}; }

  // An entry of that scene state (key id = 100 + primitive id).
  void add_entry(std::int32_t scene_preset_id, const device& d) {
    states_[scene_preset_id].push_back({d, 100 + d.id, calibration::slac_preset_data()});
  }
  void add_below(std::int32_t camera_id, const device& d) { below_[camera_id].push_back(d); }
  calibration::slac_preset_data* record(std::int32_t scene_preset_id, std::int32_t id) {
    for (stored& s : states_[scene_preset_id])
      if (s.d.id == id) return &s.record;
    return nullptr;
  }

  std::int32_t current = -1;
  std::int32_t selected = -1;
  std::vector<std::int32_t> selections;
  std::vector<std::int32_t> scene_preset_changes;

  std::int32_t get_current_scene_preset_id() override { return current; }
  void set_current_scene_preset(std::int32_t id) override {
    scene_preset_changes.push_back(id);
    current = id;
  }
  std::vector<calibration::slac_scene_entry> get_scene_preset_entries(std::int32_t id) override {
    std::vector<calibration::slac_scene_entry> entries;
    const auto found = states_.find(id);
    if (found == states_.end()) return entries;
    for (stored& s : found->second) entries.push_back({s.d, s.key, &s.record});
    return entries;
  }
  std::vector<device> get_descendants(std::int32_t camera_id) override { return below_[camera_id]; }
  std::int32_t get_selected_device() override { return selected; }
  void select_device(std::int32_t id) override {
    selections.push_back(id);
    selected = id;
  }
  // The panels' side: scene states by name, primitives by type and id, and
  // the calibration of each camera and projector.
  std::vector<scene_preset_name> scene_presets;
  std::vector<device> primitives;
  std::map<std::int32_t, calibration::calibration_3d_interface> calibrations;
  std::vector<scene_preset_name> get_scene_presets() override { return scene_presets; }
  std::vector<device> get_primitives_of_type(std::int32_t type) override {
    std::vector<device> found;
    for (const device& d : primitives)
      if (d.type == type) found.push_back(d);
    return found;
  }
  device get_device(std::int32_t id) override {
    for (const device& d : primitives)
      if (d.id == id) return d;
    return {id, -1, "", -1, {0, 0}};
  }
  calibration::calibration_3d_interface* get_view_calibration(std::int32_t id) override {
    const auto found = calibrations.find(id);
    return found != calibrations.end() ? &found->second : nullptr;
  }

 private:
  struct stored {
    device d;
    std::int32_t key = -1;
    calibration::slac_preset_data record;
  };
  std::map<std::int32_t, std::vector<stored>> states_;
  std::map<std::int32_t, std::vector<device>> below_;
};

}  // namespace oxel::test
