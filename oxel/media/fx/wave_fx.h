#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "audio wave" effect: the settings of a waveform view (audio device and
// channel, line colour, position, expansion, line resolution, width and
// height, threshold, blend) with the machine's audio devices and their
// channels as combo choices. It draws a moving test curve: 100 cyan points of
// one sine period over the unit square, scrolled by one point each time any
// wave effect draws. Its saved block holds its members; the device and the
// channel are not saved.
class wave_fx : public light_fx {
 public:
  wave_fx();
  static std::string get_display_name() { return "audio wave"; }

  // The scroll of the curve, shared by every wave effect of the process.
  static int get_wave_phase();
  static void set_wave_phase(int phase);

  void init_gl() override {}
  void free_gl() override;
  // Nothing without a valid input 0; no projection of its own.
  void render(int width, int height) override;
  // "Device" lists the audio devices, "Channel" the channels of the chosen one.
  void refresh_parameter_choices() override;
  void apply_parameters() override;
  void store_parameters() override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  std::array<double, 3> color_1{1.0, 1.0, 0.0};
  std::array<double, 3> position{0.0, 0.008, 0.0};
  std::array<double, 3> scale{0.008, 0.0, 0.0};
  int line_resolution = 1;
  double line_width = 1.0;
  double line_height = 1.0;
  double threshold = 0.13;
  double blend_value = 0.67;

 private:
  gl::texture_rectangle wave_texture_;
};

}  // namespace oxel::media::fx
