#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/sg/sg_render_options.h"

namespace oxel::sg {
class scene_graph;
class virtual_camera;
}  // namespace oxel::sg

namespace oxel::media::fx {

// The grid the camera effects lay their cameras out in: ceil(sqrt(c))
// columns, as many rows as needed, cells in whole pixels; camera i sits in
// column i mod columns and row i div columns, counted from the bottom left.
struct camera_grid {
  int columns = 0;
  int rows = 0;
  int cell_width = 0;
  int cell_height = 0;
  static camera_grid lay_out(int cameras, int width, int height);
  std::array<int, 2> cell_origin(int i) const {
    return {i % columns * cell_width, i / columns * cell_height};
  }
};

// The scene's cameras whose linked input device is a capturing tracking
// camera, in list order.
std::vector<sg::virtual_camera*> capturing_cameras(sg::scene_graph& scene);

// The "lighting_multicam" effect: the scene's cameras in a grid. With "root
// primitive" -1 ("MJPEG") each capturing tracking camera shows its live
// picture; otherwise every camera shows what it sees of that primitive and
// its descendants. Without a scene or a camera it draws nothing.
class lighting_multicam_fx : public light_fx {
 public:
  static constexpr int root_primitive_id = 3;
  static constexpr int display_name_id = 12;

  lighting_multicam_fx();
  ~lighting_multicam_fx() override;
  static std::string get_display_name() { return "lighting_multicam"; }

  void init_gl() override {}
  void free_gl() override;
  void render(int width, int height) override;
  // "root primitive": "MJPEG" (-1, the live pictures) and "preview - " with
  // the label of each direct child of the scene root (its id).
  void refresh_parameter_choices() override;
  // A single-sampled framebuffer with the picture at width x height and a
  // depth buffer, made again when any of them differs; then bound.
  void ensure_framebuffer(int width, int height);

  const gl::framebuffer* get_framebuffer() const { return framebuffer.get(); }
  const gl::texture_rectangle& get_picture() const { return picture; }
  // The scene renderer's record of one camera's cell, as the editor's view
  // would draw it: the scene effects' colours, task mode Modeling, the
  // texture rendering mode, the background and no other flag, the cell's
  // size and the camera view's aspect.
  static sg::sg_render_options make_render_options(int cell_width, int cell_height, double aspect_ratio);

 private:
  std::unique_ptr<gl::framebuffer> framebuffer;
  gl::texture_rectangle picture;
};

}  // namespace oxel::media::fx
