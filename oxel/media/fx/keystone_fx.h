#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/calibration_2d_interface.h"
#include "oxel/math/matrix.h"
#include "oxel/math/vector.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "keystone" effect: the operator moves the four corners of the picture
// (in percent, (0, 0) bottom left, (100, 100) top right); a homography fitted
// between the unit square and the corner quadrilateral bends the input onto
// it, with a soft edge. "show calibration" draws the input half transparent
// with the quadrilateral outlined instead.
class keystone_fx : public light_fx {
 public:
  using vector2 = math::vector<2, double>;

  keystone_fx();
  static std::string get_display_name() { return "keystone"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  void build_panel(oglui::container& panel, bool single_column) override;
  void refresh_panel(oglui::container& panel) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // Points 0, 1, 3, 2 take the corners (left down, left up, right up, right
  // down) divided by 100 as destinations; the last one refits.
  void update_calibration();
  // The matrix the program receives: the inverse of the fitted homography,
  // or the homography itself with "Invert Calibration" on.
  math::matrix<3, 3, double> get_program_matrix() const;

  vector2 pos_left_up{0.0, 100.0};
  vector2 pos_right_up{100.0, 100.0};
  vector2 pos_right_down{100.0, 0.0};
  vector2 pos_left_down{0.0, 0.0};
  // Kept and saved; they do not change the picture.
  double brightness = 0.0;
  double contrast = 1.0;
  double soft_edge = 10.0;
  bool show_calibration = false;
  calibration::calibration_2d_interface calibration;
};

// One named matrix of a camera model.
struct keystone_preset {
  std::string name;
  // Row-major.
  math::matrix<3, 3, double> matrix;
};

struct camera_keystone_model {
  std::string name;
  std::vector<keystone_preset> presets;
};

// The program's table of camera models, empty at start-up; nothing in the
// program adds models yet.
std::vector<camera_keystone_model>& camera_keystone_presets();

// The "camera_keystone" effect: the homography is a preset of a camera model
// chosen in two combos.
class camera_keystone_fx : public light_fx {
 public:
  camera_keystone_fx();
  static std::string get_display_name() { return "camera_keystone"; }
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  void refresh_panel(oglui::container& panel) override;

  // Rebuilds both combos from the table: the stored model index held within
  // the table, the preset choice back at 0.
  void rebuild_parameters();
  // The chosen preset, or null when the choice is outside the table.
  const keystone_preset* get_selected_preset() const;

  double soft_edge = 10.0;
};

}  // namespace oxel::media::fx
