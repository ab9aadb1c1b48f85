#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_data.h"
#include "oxel/calibration_tools/slac_reference_object.h"
#include "oxel/math/vector.h"

namespace oxel::calibration {
class calibration_3d_interface;
}  // namespace oxel::calibration

namespace oxel::calibration {

// One primitive of the scene as the auto-calibration sees it.
struct slac_scene_device {
  static constexpr std::int32_t projector_type = 4;
  static constexpr std::int32_t camera_type = 5;
  std::int32_t id = -1;
  std::int32_t type = 0;
  std::string name;
  std::int32_t input_device = -1;  // a camera's linked input device
  std::array<std::int32_t, 2> resolution{0, 0};  // a projector's output
};

// One device entry of a scene state: the primitive, the id of its key in
// that state, and the lasting record the state keeps for it.
struct slac_scene_entry {
  slac_scene_device device;
  std::int32_t key_id = -1;
  slac_preset_data* record = nullptr;
};

// What the engine asks of the scene it calibrates. The scene sits above the
// engine, so it installs this with itself; tests give their own.
class slac_scene_link {
 public:
  virtual ~slac_scene_link() = default;
  // The current scene state's id, -1 when there is none.
  virtual std::int32_t get_current_scene_preset_id() = 0;
  virtual void set_current_scene_preset(std::int32_t id) = 0;
  // The entries of that scene state whose primitive exists, in order; empty
  // for an unknown id. The records stay valid until the scene changes.
  virtual std::vector<slac_scene_entry> get_scene_preset_entries(std::int32_t scene_preset_id) = 0;
  // The primitives below a camera, depth first, parent before children.
  virtual std::vector<slac_scene_device> get_descendants(std::int32_t camera_id) = 0;
  // The editor's selected device; selecting deselects the previous one.
  virtual std::int32_t get_selected_device() = 0;
  virtual void select_device(std::int32_t id) = 0;

  // What the panels show of the scene.
  struct scene_preset_name {
    std::string name;
    std::int32_t id = -1;
  };
  // Every scene state, in the scene's order.
  virtual std::vector<scene_preset_name> get_scene_presets() = 0;
  // The primitives of that type (0 objects, 7 nulls, ...), in the scene's order.
  virtual std::vector<slac_scene_device> get_primitives_of_type(std::int32_t type) = 0;
  // The primitive of that id; its type is -1 when there is none.
  virtual slac_scene_device get_device(std::int32_t id) = 0;
  // The calibration of a camera's or a projector's current view, null for
  // any other primitive. Valid until the scene changes.
  virtual calibration_3d_interface* get_view_calibration(std::int32_t id) = 0;

  // ---- The multi-view solve and the reconstruction ----
  // A null primitive's beacon id and world position; false for any other primitive.
  virtual bool get_beacon(std::int32_t /*id*/, std::int32_t& /*beacon_id*/, math::vector<3, double>& /*position*/) {
    return false;
  }
  // The world rigid points of the primitive and of its descendants, in that order.
  virtual std::vector<slac_reference_object::rigid_point> get_world_rigid_points(std::int32_t /*id*/) { return {}; }
  // The current view of a camera or projector follows its calibration (in
  // the frame of the primitive's parent), then the primitive its view.
  virtual void update_from_calibration(std::int32_t /*id*/) {}
  // The library's model of that name gets the points as its vertices (made,
  // with a primitive of it under the root, when missing) and is written as
  // an OBJ file at `path`.
  virtual void store_point_model(const std::string& /*name*/, const std::vector<math::vector<3, double>>& /*points*/,
                                 const std::string& /*path*/) {}
  // Draws the library's model of that name in the current GL state; false when there is none.
  virtual bool draw_model(const std::string& /*name*/) { return false; }
};

}  // namespace oxel::calibration
