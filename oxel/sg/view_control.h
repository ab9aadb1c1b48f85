#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/calibration/calibration_3d_interface.h"
#include "oxel/math/vector.h"

namespace oxel::sg {

// One view of a device: where it stands and looks from, the primitive its
// calibration was made against, that calibration, and the primitives it sees.
// Only the part that the project loader's conversions and the scene's
// visibility lists use so far.
class view_control {
 public:
  // One entry of the visibility list: a primitive seen by the view, or one
  // that blocks it.
  struct visibility {
    int id = -1;
    bool blocker = false;
    bool operator==(const visibility&) const = default;
  };

  view_control() = default;
  view_control(const view_control&) = default;
  view_control& operator=(const view_control&) = default;

  const math::vector<3, double>& get_translation() const { return translation; }
  void set_translation(const math::vector<3, double>& t) { translation = t; }
  const math::vector<3, double>& get_look_at_point() const { return look_at; }
  void set_look_at_point(const math::vector<3, double>& p) { look_at = p; }

  calibration::calibration_3d_interface& get_calib_interface() { return calib; }
  const calibration::calibration_3d_interface& get_calib_interface() const { return calib; }

  // Adds the id as a seen primitive (not a blocker) unless the list holds it.
  void add_visibility_id(int id);
  const std::vector<visibility>& get_visibility_list() const { return visibility_list; }
  // Removes the first entry of that id.
  void remove_visibility_id(int id);

  // The primitive the calibration was made against; -1 none.
  std::int32_t prim_ref_id = -1;

  // ---- Navigation (view_control_motion.cpp) ----
  double get_distance() const;
  // Keeps the eye, looks at the point.
  void aim_at(const math::vector<3, double>& point);
  // Moves eye and look-at point along the view's x axis by x * 0.1 * the distance.
  void move_sideways(double x);
  // Moves the eye towards the look-at point by x * 0.1 of the way.
  void dolly(double x);
  // Pan and tilt in degrees, about the eye: pan -= a, tilt -= b (tilt held
  // short of straight up and down).
  void rotate(double a, double b);
  double get_pan() const;
  double get_tilt() const;
  // Aims again at the look-at point moved to that height (a level gaze at
  // the eye's own height).
  void level_gaze(double height);

  // Matrices supplied from outside (a headset's eyes): the view (modelview)
  // and the projection, column-major as GL takes them.
  void set_external_matrices(const std::array<double, 16>& view, const std::array<double, 16>& projection);
  bool uses_external_matrices = false;
  std::array<double, 32> external_matrices{};

 private:
  math::vector<3, double> translation{0.0, 0.0, 0.0};
  math::vector<3, double> look_at{0.0, 0.0, -1.0};
  calibration::calibration_3d_interface calib;
  std::vector<visibility> visibility_list;
};

inline void view_control::remove_visibility_id(int id) {
  for (auto it = visibility_list.begin(); it != visibility_list.end(); ++it) {
    if (it->id == id) {
      visibility_list.erase(it);
      return;
    }
  }
}

// A fixture preset of a moving light: its pan and tilt and the primitives it
// lights.
class fix_data {
 public:
  fix_data(std::string preset_name, std::int32_t preset_id) : name(std::move(preset_name)), id(preset_id) {}
  std::string name;
  std::int32_t id = -1;
  double pan = 0.0;
  double tilt = 0.0;
  std::vector<view_control::visibility> visibility_list;
  // Removes the first entry of that id.
  void remove_visibility_id(int vid) {
    for (auto it = visibility_list.begin(); it != visibility_list.end(); ++it) {
      if (it->id == vid) {
        visibility_list.erase(it);
        return;
      }
    }
  }
};

inline void view_control::add_visibility_id(int id) {
  for (const visibility& v : visibility_list) {
    if (v.id == id) return;
  }
  visibility_list.push_back({id, false});
}

}  // namespace oxel::sg
