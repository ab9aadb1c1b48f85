#pragma once

#include <array>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/matrix.h"
#include "oxel/media/fx/defocus_fx.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::sg {
class primitive;
}  // namespace oxel::sg

namespace oxel::media::fx {

// The "lighting renderer" effect: bakes the light that the moving lights of
// one light channel of the factory's scene throw onto the current object into
// that object's texture space, adding it to the bound target. Gobos are cut
// from a grid of the input, blurred by frost from a stack of defocused copies
// and turned at the lights' gobo speed. Without an input, a scene or an
// object it draws nothing.
class lighting_renderer_fx : public light_fx {
 public:
  static constexpr int light_channel_id = 2;
  static constexpr int gobo_columns_id = 3;
  static constexpr int gobo_rows_id = 4;
  static constexpr int defocus_steps_id = 6;
  static constexpr int defocus_radius_id = 7;
  static constexpr int defocus_update_id = 8;
  static constexpr int channel_count = 16;
  static constexpr int batch_size = 64;
  static constexpr int light_matrix_count = 1024;

  lighting_renderer_fx();
  static std::string get_display_name() { return "lighting renderer"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  void free_gl() override;
  // Needs a valid input, the scene and the current object.
  void render(int width, int height) override;

  const std::vector<math::matrix<4, 4, double>>& get_light_matrices() const { return light_matrices; }

  int get_stack_slices() const { return stack_slices; }
  // Meshes drawn by the last render: one per batch of 64 lights (and per
  // descendant object of a surface of hierarchy mode 1).
  int get_mesh_draws() const { return mesh_draws; }

 private:
  // Slice i of the stack: the input blurred by the "defocus" effect with
  // i / slices of the radius.
  void build_defocus_stack(const gl::texture_rectangle& input, int slices, double radius);
  // The surface's mesh, and with hierarchy mode 1 its shown descendant
  // objects, each at its own world matrix.
  void draw_surface(sg::primitive& surface, gl::cg::fragment_program& fp);

  gl::framebuffer framebuffer;
  gl::texture_3d defocus_stack;
  gl::texture_rectangle slice_source;
  int stack_width = 0;
  int stack_height = 0;
  int stack_slices = 0;
  defocus_fx blur;
  double previous_time = 0.0;
  int mesh_draws = 0;
  std::array<std::array<float, 4>, batch_size> light_settings{};
  std::array<std::array<float, 4>, batch_size> gobo_rotations{};
  std::vector<math::matrix<4, 4, double>> light_matrices;
  std::array<std::array<float, 4>, batch_size> light_colours{};
};

}  // namespace oxel::media::fx
