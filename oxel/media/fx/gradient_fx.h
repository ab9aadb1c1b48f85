#pragma once

#include <array>
#include <string>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The two-colour gradients: a start point (or centre), a final point (or
// radius and eccentricity), the two colours, the softness of the transition
// and a switch that draws a disc at each end in its colour. The concrete
// gradients draw the picture in draw_gradient, under a unit projection.
class gradient_fx : public light_fx {
 public:
  ~gradient_fx() override = default;

  void init_gl() override {}
  void free_gl() override {}
  // A unit projection around draw_gradient.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;

  // Draws the gradient over the unit square; nothing in this base.
  virtual void draw_gradient(int /*width*/, int /*height*/) {}

  // Compiles both gradient programs once (each only when not yet loaded).
  static void load_programs();

  // Fractions of the output, x from the left, y from the bottom.
  std::array<double, 2> start_pos{0.0, 0.5};
  // Linear: the final point; circular: (radius, eccentricity).
  std::array<double, 2> final_pos{1.0, 0.5};
  std::array<double, 4> final_color{0.0, 0.0, 0.0, 1.0};
  std::array<double, 4> initial_color{1.0, 1.0, 1.0, 1.0};
  float fuzzyness = 1.0f;
  bool show_markers = false;

 protected:
  gradient_fx(std::string name, std::string class_name);

  // A disc of 10 pixels at each end: the final one in the final colour, then
  // the start one in the initial colour (both opaque).
  void draw_markers(int width, int height, const std::array<double, 2>& final_point) const;
};

}  // namespace oxel::media::fx
