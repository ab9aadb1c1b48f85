#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "Kinect_3D_Render" effect: shows a depth map as a mesh of lines in 3D,
// textured with its second input, or (with "3D_render" off) its first input,
// the colour picture, flat at its own pixel size with an optional red
// outline.
class kinect_fx : public light_fx {
 public:
  // A depth map: 16-bit samples, row after row; 0 and 65535 mean no depth.
  struct depth_map {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> samples;
  };

  kinect_fx();
  static std::string get_display_name() { return "Kinect_3D_Render"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override {}
  // Draws as draw does.
  void render(int width, int height) override;
  // Draws straight into the current target, in the current model view.
  void draw(int width, int height) override;

  // The map to draw; no device of this machine fills it.
  void set_depth_map(depth_map map) { depth_ = std::move(map); }
  const depth_map& get_depth_map() const { return depth_; }
  // The outline drawn over the flat picture, corners in output units.
  void set_outline(double x0, double y0, double x1, double y1, bool shown);

 private:
  void draw_mesh() const;

  depth_map depth_;
  double outline_[4] = {0, 0, 0, 0};
  bool outline_shown_ = false;
};

}  // namespace oxel::media::fx
