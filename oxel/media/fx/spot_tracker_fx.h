#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/media/fx/fx_settings.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "Spot tracker FX" effect: a white spot with a soft edge, an ellipse on
// black, that follows the point of the first "light point tracker" effect,
// smoothed over time by its filter. The spot is drawn in the units of the
// tracked point (0 to 1 across the output).
class Spot_tracker_fx : public light_fx {
 public:
  Spot_tracker_fx();
  static std::string get_display_name() { return "Spot tracker FX"; }

  void init_gl() override {}
  void free_gl() override {}
  // Follows the tracker's point (the origin when there is none), clears and
  // draws the spot; nothing without a first input or a size.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  // The effect's own block: width, the filter under "<height>", radius,
  // ratio, soft edge and resolution.
  void write(std::ostream& out) const override;

  // One filter step towards the point; a point with a negative coordinate
  // (nothing found) leaves the spot where it is.
  void follow(double x, double y);
  // Draws the spot centred on (x, y) in the current projection: a white
  // ellipse of half-height `radius` and half-width radius x ratio, ramping to
  // black over soft_edge x radius; nothing for a radius that is not positive.
  static void draw_spot(double x, double y, double radius, double ratio, double soft_edge);

  double get_x() const { return x_; }
  double get_y() const { return y_; }
  double get_radius() const { return radius_; }
  double get_ratio() const { return ratio_; }
  double get_soft_edge() const { return soft_edge_; }
  double get_width() const { return width_; }
  double get_filter() const { return filter_; }
  int get_resolution() const { return resolution_; }

 private:
  std::vector<parameter_pair> parameter_pairs();
  std::vector<settings_field> settings_fields() const;

  double x_ = 0.0;
  double y_ = 0.0;
  double centre_x_ = 0.0;
  double centre_y_ = 0.0;
  double radius_ = 0.3;
  double ratio_ = 1.0;
  double soft_edge_ = 0.1;
  // Saved and loaded; the drawing does not use them.
  double width_ = 0.02;
  double filter_ = 0.7;
  int resolution_ = 20;
};

}  // namespace oxel::media::fx
