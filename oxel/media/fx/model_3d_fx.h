#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "3D" effect: one of the built-in models with the input as its texture,
// scaled, turned (in whole turns) and moved, seen from a perspective camera
// on the z axis (or an orthographic box when "perspective" is 0), over
// transparent black.
class model_3d_fx : public light_fx {
 public:
  // One corner of the triangle list.
  struct vertex {
    std::array<float, 2> texcoord;
    std::array<float, 3> normal;
    std::array<float, 3> position;
  };

  model_3d_fx();
  static std::string get_display_name() { return "3D"; }

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  // The own record: every member between "<model_3d_fx>" and its end tag.
  void read(std::istream& in) override;
  void write(std::ostream& out) const override;

  int get_built_model() const { return built_model; }
  const std::vector<vertex>& get_model_vertices() const { return model_vertices; }

  bool background_as_alpha = false;
  double scale[3] = {1.0, 1.0, 1.0};
  double rotation[3] = {0.0, 0.0, 0.0};
  double translation[3] = {0.0, 0.0, 10.0};
  double perspective = 60.0;
  std::int32_t current_model = 13;

 private:
  // The triangle list of `current_model` from the built-in tables.
  void build_model();

  std::int32_t built_model = -1;
  std::vector<vertex> model_vertices;
};

}  // namespace oxel::media::fx
