#pragma once

#include <array>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::oglui {
struct mouse_event;
}

namespace oxel::media::fx {

// The "Keyer" effect: the pixels inside a box around a key colour, in RGB or
// HSV with a half-width per component, become transparent; the alpha can be
// eroded, softened and inverted, and the keyed pixels shown in red. The
// operator picks the key by dragging a rectangle over the output picture
// with Ctrl held: the mean and the spread of the picked pixels become the six
// key sliders. The parameters are read while drawing.
class keyer_fx : public light_fx {
 public:
  using triple = std::array<double, 3>;

  keyer_fx();
  static std::string get_display_name() { return "Keyer"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override { work_texture.reset(); }
  // Gives back the host's blending and colour.
  void render(int width, int height) override;
  using light_fx::on_mouse_event;
  // The colour picker, on pointer events in pixels of the picture scaled to
  // the view (y upwards). Only events routed from the output view with Ctrl
  // held are handled (false otherwise); of those, other buttons than the
  // first change nothing. A press starts the rectangle, a drag moves its end,
  // a release samples it (adding to the earlier samples when Shift is held).
  bool on_mouse_event(const oglui::mouse_event& e);
  bool on_view_mouse_event(const oglui::mouse_event& e) override { return on_mouse_event(e); }

  // Samples the picture under the view rectangle (x, y, width, height; the
  // view's pixels scaled to the picture's) into `samples` and sends the mean
  // and spread to the six key sliders (as slider events when the panel has
  // ids, else straight into the parameters); nothing unless the rectangle is
  // inside the view (x, y > 0, 0 < size < view size).
  void sample_rectangle(int x, int y, int width, int height, int view_width, int view_height);
  // The component-wise mean of the samples and the largest distance of a
  // sample from it (zeros without samples).
  static void key_box(const std::vector<triple>& samples, triple& centre, triple& spread);

  gl::texture_rectangle work_texture;
  gl::framebuffer pick_framebuffer;
  std::vector<triple> samples;
  // Output-relative (0-1), y upwards.
  triple selection_start{};
  triple selection_end{};
  bool selecting = false;
};

}  // namespace oxel::media::fx
