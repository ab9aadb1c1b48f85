/*
 * Plays the scene for the calibration code through the scene link interface, answering from lists
 * and maps that a test fills beforehand. Scene states own their entries and records, while key
 * views are held per pair of device and key. Entries, views and calibrations are handed out as
 * pointers into this storage, so what the calibration writes through them can be read back by the
 * test. Calls that change the selection, the scene state or a view leave a trace in logs and
 * counters. Lookups that find nothing answer with null, false, -1 or an empty list.
 */
#pragma once

// A scene for the auto-calibration's run tests: scene states of device
// entries (each with its lasting record), the primitives below each camera,
// and the editor's selection, all kept in plain lists.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/calibration_tools/slac_reference_object.h"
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
    // Primitive 7 gets key 107. The push may move the state's other entries, so record pointers
    // taken earlier for this scene state are no longer valid after it; add all entries first.
    states_[scene_preset_id].push_back({d, 100 + d.id, calibration::slac_preset_data()});
  }
  void add_below(std::int32_t camera_id, const device& d) { below_[camera_id].push_back(d); }
  calibration::slac_preset_data* record(std::int32_t scene_preset_id, std::int32_t id) {
    // Asking for an unknown scene state creates it empty, and the result is still null. With
    // duplicate ids the first entry added wins.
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
    // Logged even when the id is already current, so a test can count the calls. Assigning
    // `current` directly leaves no log entry.
    scene_preset_changes.push_back(id);
    current = id;
  }
  std::vector<calibration::slac_scene_entry> get_scene_preset_entries(std::int32_t id) override {
    std::vector<calibration::slac_scene_entry> entries;
    const auto found = states_.find(id);
    if (found == states_.end()) return entries;
    // The device is copied but the record is passed by address, so changes to it last from one
    // call to the next.
    for (stored& s : found->second) entries.push_back({s.d, s.key, &s.record});
    return entries;
  }
  std::vector<device> get_preset_primitives(std::int32_t id) override {
    std::vector<device> devices;
    for (const calibration::slac_scene_entry& entry : get_scene_preset_entries(id)) devices.push_back(entry.device);
    return devices;
  }
  std::vector<device> get_current_preset_primitives() override { return get_preset_primitives(current); }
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
    // An unknown id comes back as a device with that id and type -1, not as an error.
    return {id, -1, "", -1, {0, 0}};
  }
  calibration::calibration_3d_interface* get_view_calibration(std::int32_t id) override {
    const auto found = calibrations.find(id);
    // The address stays valid while other calibrations are added, since map nodes don't move.
    return found != calibrations.end() ? &found->second : nullptr;
  }
  // The projections the scene's poses and lenses give its devices, by id.
  std::map<std::int32_t, math::matrix<3, 4, double>> scene_projections;
  bool get_scene_projection(std::int32_t id, math::matrix<3, 4, double>& projection) override {
    const auto found = scene_projections.find(id);
    // On failure the caller's projection is left as it was.
    if (found == scene_projections.end()) return false;
    projection = found->second;
    return true;
  }

  // The per-device solves' side: the views of each (device, key), which key
  // each device made current, reference objects by id (`objects` are 3D
  // objects, `other_references` any other primitive), the parents and the
  // poses the priors take.
  struct test_view {
    // The link's key view carries the calibration's address and copies of the reference and the
    // blockers; `visible` and `refreshes` stay on this side for tests to read.
    calibration::calibration_3d_interface calibration;
    std::int32_t reference_id = -1;
    std::vector<std::int32_t> visible;
    std::vector<std::int32_t> blockers;
    int refreshes = 0;
  };
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<test_view>> key_views;
  std::map<std::int32_t, std::int32_t> current_keys;
  std::map<std::int32_t, int> current_views;
  std::map<std::int32_t, const calibration::slac_reference_object*> objects;
  std::map<std::int32_t, const calibration::slac_reference_object*> other_references;
  std::map<std::int32_t, std::int32_t> parents;
  struct pose {
    math::vector<3, double> position{0.0, 0.0, 0.0};
    math::matrix<3, 3, double> rotation;
  };
  std::map<std::int32_t, pose> poses;
  std::vector<test_view>* views_of(std::int32_t device, std::int32_t key) {
    const auto found = key_views.find({device, key});
    return found != key_views.end() ? &found->second : nullptr;
  }
  bool get_key_views(std::int32_t device, std::int32_t key, bool make_current, std::vector<key_view>& out) override {
    // Cleared before the lookup, so a failed call leaves no views from an earlier one.
    out.clear();
    std::vector<test_view>* views = views_of(device, key);
    if (views == nullptr) return false;
    // Reached only for a key that has an entry, so an unknown key never becomes current. The
    // device's current view index is not reset here.
    if (make_current) current_keys[device] = key;
    // These calibration addresses hold until the key's list of views grows: add_key_view may move
    // them, so the views must be fetched again after it.
    for (test_view& v : *views) out.push_back({&v.calibration, v.reference_id, v.blockers});
    return true;
  }
  bool get_current_key_view(std::int32_t device, std::int32_t& key_id, int& view_index) override {
    key_id = -1;
    view_index = -1;
    const auto key = current_keys.find(device);
    if (key == current_keys.end() || views_of(device, key->second) == nullptr) return false;
    key_id = key->second;
    // A device with no index set gets 0. The index is not checked against the number of views,
    // which may be none.
    view_index = current_views[device];
    return true;
  }
  int add_key_view(std::int32_t device, std::int32_t key) override {
    std::vector<test_view>* views = views_of(device, key);
    // A key is not created on demand; the test must put it in `key_views` first, even with an
    // empty list. With two views present, the new one gets index 2.
    if (views == nullptr) return -1;
    views->emplace_back();
    return static_cast<int>(views->size()) - 1;
  }
  test_view* view(std::int32_t device, std::int32_t key, int index) {
    std::vector<test_view>* views = views_of(device, key);
    // The negative test comes before the cast, which would turn -1 into a huge unsigned index.
    if (views == nullptr || index < 0 || static_cast<std::size_t>(index) >= views->size()) return nullptr;
    return &(*views)[static_cast<std::size_t>(index)];
  }
  void set_view_reference(std::int32_t device, std::int32_t key, int index, std::int32_t object) override {
    if (test_view* v = view(device, key, index)) {
      v->reference_id = object;
      // Appended without a check for duplicates, so setting the same object twice lists it twice.
      // Blockers are untouched, and a missing view makes the call do nothing.
      v->visible.push_back(object);
    }
  }
  void refresh_view(std::int32_t device, std::int32_t key, int index) override {
    if (test_view* v = view(device, key, index)) ++v->refreshes;
  }
  const calibration::slac_reference_object* get_reference_object(std::int32_t id, bool objects_only) override {
    // 3D objects take precedence when an id is in both maps; the other primitives are searched
    // only if the caller accepts them.
    if (const auto found = objects.find(id); found != objects.end()) return found->second;
    if (objects_only) return nullptr;
    const auto other = other_references.find(id);
    return other != other_references.end() ? other->second : nullptr;
  }
  // Rigid points by object id, the same in either frame; the frame and the
  // skip flag of the last request.
  std::map<std::int32_t, std::vector<calibration::slac_reference_object::rigid_point>> rigid_points;
  std::vector<std::pair<bool, bool>> rigid_point_requests;
  std::vector<calibration::slac_reference_object::rigid_point> get_rigid_points(std::int32_t object, bool world,
                                                                               bool skip_own) override {
    // Both flags are logged but don't alter the answer, so a test checks the requested frame here
    // and not by the points. The log keeps every request, the latest at the back.
    rigid_point_requests.emplace_back(world, skip_own);
    return rigid_points[object];
  }
  bool get_reference_pose(std::int32_t device, std::int32_t reference, math::vector<3, double>& position,
                          math::matrix<3, 3, double>& rotation) override {
    // A reference of -2 stands for the device's parent: with parents[5] = 9, device 5 gets
    // poses[9]. Without a parent, or without a pose for the resolved id, the call fails and leaves
    // both outputs unchanged.
    if (reference == -2) {
      const auto parent = parents.find(device);
      if (parent == parents.end()) return false;
      reference = parent->second;
    }
    const auto found = poses.find(reference);
    if (found == poses.end()) return false;
    position = found->second.position;
    rotation = found->second.rotation;
    return true;
  }

 private:
  // Holds the lasting record by value, so it lives as long as its entry in `states_`.
  struct stored {
    device d;
    std::int32_t key = -1;
    calibration::slac_preset_data record;
  };
  std::map<std::int32_t, std::vector<stored>> states_;
  std::map<std::int32_t, std::vector<device>> below_;
};

}  // namespace oxel::test
