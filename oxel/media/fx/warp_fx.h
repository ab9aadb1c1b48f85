#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/splines/warp.h"
#include "oxel/math/vector.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::oglui {
struct mouse_event;
}  // namespace oxel::oglui

namespace oxel::media::fx {

// The "twister" effect: bends its input through a warp grid whose control
// points the operator drags with the pointer on the effect's preview. Moves
// spread to neighbouring points by a Gaussian "falloff"; right drags move
// whole rows or columns. Only the grid is saved.
class warp_fx : public light_fx {
 public:
  using vector2 = math::vector<2, double>;

  warp_fx();
  static std::string get_display_name() { return "twister"; }

  void init_gl() override {}
  void free_gl() override {}
  void draw_overlay(int width, int height) override;
  void render(int width, int height) override;
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  using light_fx::on_mouse_event;
  // A pointer message of the preview: left press picks a point (ctrl with no
  // falloff adds or removes it), left drag moves the selection (shift: a fine
  // move from the press position), right press picks a column (ctrl: a row)
  // and right drag moves it. True when handled.
  bool on_mouse_event(const oglui::mouse_event& e);
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  gl::splines::warp warp;
  // Where the current left drag started (the fine move's reference); -1 = none.
  vector2 drag_anchor{-1.0, -1.0};
};

}  // namespace oxel::media::fx
