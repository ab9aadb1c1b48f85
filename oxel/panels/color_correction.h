#pragma once

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/splines/color_curves.h"
#include "oxel/gl/splines/curve_interface_impl.h"

namespace oxel {

// One colour correction: the grading settings applied to one target (a
// clip, a layer, an output) and its tone curve.
class color_correction {
 public:
  // A neutral correction of the target: unit gains, gammas, saturation and
  // levels, no shifts, an empty curve, no id.
  explicit color_correction(int target);

  // Takes every grading setting and the curve of `source`; the name, the
  // target and the id stay this correction's own.
  void copy_settings_from(const color_correction& source);

  std::string name;
  int target = 0;
  double shadows_hue = 0.0;
  double shadows_gain = 0.0;
  double midtones_hue = 0.0;
  double midtones_gain = 0.0;
  double highlights_hue = 0.0;
  double highlights_gain = 0.0;
  double hue = 0.0;
  double saturation = 1.0;
  double lightness = 0.0;
  double brightness = 0.0;
  double contrast = 0.0;
  double gamma_r = 1.0;
  double gamma_g = 1.0;
  double gamma_b = 1.0;
  double gain_r = 1.0;
  double gain_g = 1.0;
  double gain_b = 1.0;
  bool invert_r = false;
  bool invert_g = false;
  bool invert_b = false;
  double output_black_level = 0.0;
  double output_white_level = 1.0;
  double input_black_level = 0.0;
  double input_white_level = 1.0;
  gl::splines::curve_interface curve;
  color_curves curves;
  int id = -1;

  void set_id(int id_p) { id = id_p; }

  // The correction's own text: "<ccd>\n", one tagged value per setting, the
  // four colour curves, "\n</ccd>" (no line break after it). The id is not
  // in it: it is the id of the owner, which hands it over with set_id.
  static std::ostream& write(std::ostream& out, const color_correction& correction);
  // Reads that text when the stream's next token is "<ccd>" (else the stream
  // goes back and nothing changes); absent settings keep their values. A
  // broken value or closing tag is logged and reading goes on.
  static std::istream& read(std::istream& in, color_correction& correction);
};

}  // namespace oxel
