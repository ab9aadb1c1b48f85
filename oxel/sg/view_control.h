#pragma once

#include <cstdint>
#include <vector>

#include "oxel/calibration/calibration_3d_interface.h"
#include "oxel/math/vector.h"

namespace oxel::sg {

// One view of a device: where it stands and looks from, the primitive its
// calibration was made against, that calibration, and the primitives it sees.
// Only the part that the project loader's conversions use so far.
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

  // The primitive the calibration was made against; -1 none.
  std::int32_t prim_ref_id = -1;

 private:
  math::vector<3, double> translation{0.0, 0.0, 0.0};
  math::vector<3, double> look_at{0.0, 0.0, -1.0};
  calibration::calibration_3d_interface calib;
  std::vector<visibility> visibility_list;
};

inline void view_control::add_visibility_id(int id) {
  for (const visibility& v : visibility_list) {
    if (v.id == id) return;
  }
  visibility_list.push_back({id, false});
}

}  // namespace oxel::sg
