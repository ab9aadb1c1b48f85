#pragma once

#include <string>
#include <vector>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "rescale" effect: it asks its host for an output of its own size and
// draws its input into that size, averaging boxes of texels when it shrinks
// the picture. "reset_size" takes the input's own size.
class rescale_fx : public light_fx {
 public:
  rescale_fx();
  static std::string get_display_name() { return "rescale"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  int get_output_width() const override { return size_x; }
  int get_output_height() const override { return size_y; }
  void init_gl() override {}
  void free_gl() override {}
  // Draws into the lower-left size_x x size_y pixels of the target.
  void render(int width, int height) override;
  // After the base handling, a click on "reset_size" takes the size of a
  // usable first input; such a click counts as handled.
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;
  // The sizes allocate the host's target: limited to 1 .. the GL's largest
  // texture side, with a warning line when a value had to be limited.
  void apply_parameters() override;
  void store_parameters() override;

  // The box (width, height) in texels that averages an input of that size
  // into size_x x size_y; (0, 0) when the picture is not shrunk in either
  // direction and no program is used.
  std::pair<int, int> box_for(int input_width, int input_height) const;

  int size_x = 128;
  int size_y = 128;
};

}  // namespace oxel::media::fx
