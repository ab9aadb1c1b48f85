#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "oxel/font/font_gl.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "ascii" effect: text art. The input is shrunk to a grid of character
// cells (about "resolution" columns), read back, and each cell drawn as one
// character of a brightness ramp, tinted with the colour or with the cell's
// own colour ("colorize").
class ascii_fx : public light_fx {
 public:
  ascii_fx();
  static std::string get_display_name() { return "ascii"; }

  // The grid for a requested column count and an input size: the columns
  // are a multiple of 4 (towards zero), the rows keep the input's aspect.
  struct grid {
    int columns = 0;
    int rows = 0;
  };
  static grid grid_for(int resolution, int input_width, int input_height);
  // The ramp character of a cell: only its red byte counts.
  char character_of(int red) const;

  void init_gl() override {}
  void free_gl() override {}
  // Clears the target and draws the characters over it.
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  gl::Font_GL font{"Arial", 10, 700, false};
  // The input shrunk to the grid, R, G, B per cell, bottom row first.
  oxel::picture<3> grid_picture;
  std::string character_ramp = " .,-~+<>rcvunxzjftLCJUYXZO0QWMB8%$#@";
  float colorize = 1.0f;
  int font_height = 10;
  int resolution = 100;
  int color_r = 100;
  int color_g = 100;
  int color_b = 100;
};

}  // namespace oxel::media::fx
