#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "oxel/media/fx/fx_settings.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "Sword_tracking" effect: a tracked blade (a segment between two points
// in metres) and a fading trail of its recent places, seen through one of
// the scene's virtual cameras, the blade's tip steering the first "shine"
// effect on screen. No input. Saved through the base's form.
class sword_fx : public light_fx {
 public:
  using vector3 = std::array<double, 3>;

  // The blade as a tracking source leaves it, and each trail entry.
  struct blade {
    vector3 first{0.0, 0.0, 0.0};
    vector3 second{0.0, 0.0, 0.0};
    float shade = 0.0f;
    bool tracked = false;
  };

  sword_fx();
  static std::string get_display_name() { return "Sword_tracking"; }

  void init_gl() override {}
  void free_gl() override {}
  // Through the "Virtual Cameras" camera when the scene has it; the trail,
  // the blade and the "shine" update.
  void render(int width, int height) override;
  // The same drawing without the camera view, additive.
  void draw(int width, int height) override;
  // The frame step: a snapshot of the blade joins the trail, which keeps the
  // last "temporal" entries; the blade waits to be tracked again.
  void update(double elapsed_ms) override;
  // Takes the event like any effect, yet reports it as not used.
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  // "Virtual Cameras" lists the scene's virtual cameras.
  void refresh_parameter_choices() override;
  void apply_parameters() override;
  void store_parameters() override;

  // Where a tracking source puts the blade.
  void set_blade(const blade& b) { blade_ = b; }
  const blade& get_blade() const { return blade_; }
  const std::deque<blade>& get_trail() const { return trail_; }
  int get_draw_mode() const { return draw_mode; }

  double sword_size = 0.5;
  double point_size = 1.0;
  double smoothness = 1.0;
  int temporal = 1;
  double floor_height = 0.1;
  int draw_mode = 0;
  int virtual_camera_id = 0;

 private:
  std::vector<parameter_pair> parameter_pairs();
  void draw_trail_and_blade() const;
  // The blade's tip on screen into the first "shine" effect.
  void steer_shine() const;

  blade blade_;
  std::deque<blade> trail_;
  vector3 previous_tip_{0.0, 0.0, 0.0};
  vector3 current_tip_{0.0, 0.0, 0.0};
};

}  // namespace oxel::media::fx
