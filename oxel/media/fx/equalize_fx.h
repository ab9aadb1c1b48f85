#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "equalize" effect: spreads the brightness of its input over the full
// range. It measures a copy reduced by four on each side, read back every
// frame, and either stretches the levels between a slowly following darkest
// and brightest intensity, or remaps the brightness through the cumulative
// histogram keeping hue and saturation; it can show the mapping and the
// histogram as two strips.
class equalize_fx : public light_fx {
 public:
  equalize_fx();
  static std::string get_display_name() { return "equalize"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // Empties both strip textures.
  void free_gl() override;
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  // The measured size of an input: (width / 4) rounded down to a multiple of
  // 4 by height / 4; an input below 16 x 4 measures nothing.
  static std::array<int, 2> analysis_size(int input_width, int input_height);

  // 256 x 1 single-channel picture of the mapping.
  gl::texture_rectangle lut_texture;
  // The displayed histogram (bins scaled to the largest), 256 x 1.
  gl::texture_rectangle histogram_texture;
  // Smoothed darkest and brightest intensity (0-255).
  int level_min = 0;
  int level_max = 255;
  // Remap through the cumulative histogram instead of stretching.
  bool histogram = false;
  // Show the strips (histogram mode).
  bool draw_histograms = false;
  // The mapping of the current frame.
  std::array<std::uint8_t, 256> lut{};
  // The histogram of the current frame, then its running sum.
  std::array<float, 256> bins{};
  // Mix between the input and the stretched colour (stretch mode).
  float strength = 1.0f;
};

}  // namespace oxel::media::fx
