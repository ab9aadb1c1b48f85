#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_data.h"
#include "oxel/calibration_tools/slac_reference_object.h"
#include "oxel/math/matrix.h"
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
  // The primitives of that scene state (or of the current one) that exist,
  // in entry order; empty for an unknown id.
  virtual std::vector<slac_scene_device> get_preset_primitives(std::int32_t scene_preset_id) = 0;
  virtual std::vector<slac_scene_device> get_current_preset_primitives() = 0;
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
  // Where a camera or projector puts world points in its picture by the
  // pose and lens the scene gives its current view, solved or not: the
  // rows of a calibration's projection (x right and y down from 0 to 1
  // across the picture, depth negative in front). False for any other
  // primitive and for a view without such a lens.
  virtual bool get_scene_projection(std::int32_t /*id*/, math::matrix<3, 4, double>& /*projection*/) {
    return false;
  }

  // ---- Per-device solves: the views of a device's state key, reference objects ----
  // One view of a camera's or projector's state key (a key of the projector
  // kind): its calibration, its reference object (-1 none) and the ids its
  // visibility list marks as blockers. The pointer holds until the key's
  // views change.
  struct key_view {
    calibration_3d_interface* calibration = nullptr;
    std::int32_t reference_id = -1;
    std::vector<std::int32_t> blockers;
  };
  // The views of the device's projector-kind key of that id, in order;
  // false when the device or the key is missing. With `make_current` the
  // key becomes the device's current one first.
  virtual bool get_key_views(std::int32_t /*device_id*/, std::int32_t /*key_id*/, bool /*make_current*/,
                             std::vector<key_view>& /*views*/) {
    return false;
  }
  // The device's current key when it is of the projector kind: its id and
  // the index of its current view; false otherwise.
  virtual bool get_current_key_view(std::int32_t /*device_id*/, std::int32_t& key_id, int& view_index) {
    key_id = -1;
    view_index = -1;
    return false;
  }
  // Appends a default view to that key; its index, -1 when the key is missing.
  virtual int add_key_view(std::int32_t /*device_id*/, std::int32_t /*key_id*/) { return -1; }
  // The view's reference object becomes that primitive, which also joins
  // the view's visibility list.
  virtual void set_view_reference(std::int32_t /*device_id*/, std::int32_t /*key_id*/, int /*view_index*/,
                                  std::int32_t /*object_id*/) {}
  // The view's pose and lens follow its calibration, through the frame the
  // device supplies.
  virtual void refresh_view(std::int32_t /*device_id*/, std::int32_t /*key_id*/, int /*view_index*/) {}
  // The primitive of that id as a reference object (any primitive with
  // `objects_only` false, else only a 3D object); null when there is none.
  // Valid until the scene changes.
  virtual const slac_reference_object* get_reference_object(std::int32_t /*id*/, bool /*objects_only*/) {
    return nullptr;
  }
  // The object's rigid points with those of its descendants, in world
  // coordinates or its own frame; `skip_own` leaves its own out.
  virtual std::vector<slac_reference_object::rigid_point> get_rigid_points(std::int32_t /*object_id*/, bool /*world*/,
                                                                           bool /*skip_own*/) {
    return {};
  }
  // Where the priors of a device's view take their position: the device's
  // parent for reference id -2, else the primitive of that id. A camera or
  // projector gives the eye and axes of its current view through its
  // frame, another primitive the origin and rotation of its world matrix.
  // False when the reference does not exist.
  virtual bool get_reference_pose(std::int32_t /*device_id*/, std::int32_t /*reference_id*/,
                                  math::vector<3, double>& /*position*/, math::matrix<3, 3, double>& /*rotation*/) {
    return false;
  }

  // ---- The multi-view solve and the reconstruction ----
  // A null primitive's beacon id and world position; false for any other primitive.
  virtual bool get_beacon(std::int32_t /*id*/, std::int32_t& /*beacon_id*/, math::vector<3, double>& /*position*/) {
    return false;
  }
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
