#pragma once

#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"
#include "oxel/sg/mesh_model.h"

namespace oxel::media::fx {

// The "kynetic_screen" effect: drives a kinetic screen of the 3D scene. It
// reads a small copy of its input and pushes every vertex of the first
// library model whose name holds "kynetic" along z by the brightness (the
// blue byte) under the vertex's texture coordinate, up to "Z-range". The
// model keeps its shape after the effect stops; the rest positions are
// shared by every instance.
class kynetic_screen_fx : public light_fx {
 public:
  // The analysis is at most this large, whatever the output size.
  static constexpr int max_analysis_width = 200;
  static constexpr int max_analysis_height = 100;

  kynetic_screen_fx();
  static std::string get_display_name() { return "kynetic_screen"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;

  // The analysed columns for an output width: at most the output's and at
  // most max_analysis_width, rounded down to a multiple of 4.
  static int analysis_width(int width);
  static int analysis_height(int height);

  // The analysed picture, blue, green, red bytes, bottom row first.
  const oxel::picture<3>& get_analysis() const { return analysis_; }
  // The rest positions of the kinetic model's vertices, shared by all instances.
  static std::vector<sg::mesh_model::point>& rest_positions();

 private:
  void displace(sg::mesh_model& model, int w, int h, double z_range) const;

  oxel::picture<3> analysis_;
};

}  // namespace oxel::media::fx
