#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "Color Keying" effect: the pixels of its input close to a key colour
// (in RGB, or by hue) become transparent, with a feathered transition, an
// intensity floor that keeps dark pixels, optional inversion, and an
// erosion and a blur of the resulting alpha. "Auto Detect" picks the key
// from the current input. The parameters are read while drawing.
class chroma_keying_fx : public light_fx {
 public:
  chroma_keying_fx();
  static std::string get_display_name() { return "Color Keying"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // The edge texture stays until the effect goes.
  void free_gl() override {}
  void render(int width, int height) override;
  // "Auto Detect" (6) with a usable input sets the key from the picture.
  void on_button(int parameter_id) override;
  // After the base handling, an event of the "Auto Detect" button adds the
  // key parameters (3, 4, 5) to the changed list, so the panel shows them.
  bool on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) override;

  // The key picked from 8-bit RGB pixels: the mean colour, or in hue mode
  // (hue as a fraction of a turn, 0, 0) for the most frequent of 360 hue
  // bins, the bin that reached the highest count first winning a tie.
  // Null when there are no pixels.
  static bool detect_key(const std::vector<std::uint8_t>& rgb, bool hue_mode, std::array<double, 3>& key);

  // The copy of the target between the edge passes.
  gl::texture_rectangle edge_texture;

 private:
  gl::framebuffer reader_;
};

}  // namespace oxel::media::fx
