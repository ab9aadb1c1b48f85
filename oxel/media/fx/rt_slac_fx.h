#pragma once

#include <functional>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/math/vector.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/picture/picture.h"
#include "oxel/structured_light/binary_code.h"

namespace oxel::sg {
class mesh_model;
}

namespace oxel::media::fx {

// The "rt_slac" effect: a structured-light scan run through two layers. With
// "Analysis" off it shows the stripe patterns of its code one after the
// other, each for "frame_skip" frames, advancing a pattern counter that every
// instance shares; with "Analysis" on it keeps the camera frames of one whole
// pattern sequence in a ring, each in the slot of the pattern shown "latency"
// frames before, decodes every pixel's stripe code on the GPU (red = code /
// 255; blue where the contrast is below "threshold"), optionally filters it,
// and shows the result. "Reconstruction" triangulates the decoded codes
// against the scene's first camera and projector into the point cloud of the
// model "rt_recon" in the model library.
class rt_slac_fx : public light_fx {
 public:
  using vector3 = math::vector<3, double>;

  static constexpr int threshold_id = 2;
  static constexpr int frame_skip_id = 3;
  static constexpr int latency_id = 4;
  static constexpr int analysis_id = 5;
  static constexpr int reconstruction_id = 6;
  static constexpr int decimation_id = 7;
  static constexpr int min_angle_id = 8;
  static constexpr int filtering_window_id = 9;
  // The library model the reconstruction fills.
  static constexpr const char* reconstruction_model = "rt_recon";

  rt_slac_fx();
  ~rt_slac_fx() override = default;
  static std::string get_display_name() { return "rt_slac"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override {}
  // Deletes the framebuffer's GL objects, empties the filter texture and
  // restarts every instance's pattern sequence at pattern 0. The decode
  // texture and the ring keep their textures.
  void free_gl() override;
  void render(int width, int height) override;

  // The ray parameter t of the hit of origin + t x direction with the
  // triangle, or 0 when there is none to use: a degenerate triangle or
  // direction, a ray at less than `min_angle` (radians) to the triangle's
  // normal, a ray parallel to its plane, a hit outside it, or |t| <= 1e-5.
  static float intersect_ray_triangle(const vector3& origin, const vector3& direction, const vector3& v0,
                                      const vector3& v1, const vector3& v2, float min_angle);

  // The pattern counter every instance shares (main thread only).
  static int get_pattern_counter();
  const structured_light::binary_code& get_code() const { return code_; }
  const std::vector<gl::texture_rectangle>& get_frame_ring() const { return frame_ring_; }
  const gl::texture_rectangle& get_decode_texture() const { return decode_texture_; }
  const gl::texture_rectangle& get_filter_texture() const { return filter_texture_; }
  // The ring slot the last analysis render wrote, -1 before any.
  int get_last_slot() const { return last_slot_; }
  // Whether the last analysis render decoded (the ring held a whole sequence).
  bool decoded_last_frame() const { return decoded_; }
  // The result read back at the decimated size by the last reconstruction (BGR).
  const ::oxel::picture<3>& get_reconstruction_readback() const { return readback_; }

 private:
  void render_patterns(int width, int height, int skip);
  void render_analysis(int width, int height, int skip);
  // Copies input 0 into ring slot `slot` at the render size.
  void capture(const gl::texture_rectangle& input, int slot, int width, int height);
  bool decode(int width, int height, int skip);
  void filter(int width, int height, int window);
  // Draws the unit square with the program into `target` (made width x
  // height) through the effect's framebuffer, blending off.
  void run_pass(gl::cg::fragment_program& program, gl::texture_rectangle& target, int width, int height,
                const std::function<void()>& set_parameters);
  void reconstruct(gl::texture_rectangle& result, int width, int height);
  // The points where the camera rays of the read-back pixels meet the
  // light planes of their stripe codes, from the scene's first camera and
  // first projector: they replace the vertices of the library model
  // "rt_recon" (made when missing; a point cloud, no facets), which is then
  // marked changed. Nothing without a scene, a camera or a projector.
  void triangulate(double min_angle);

  gl::framebuffer framebuffer_{0};
  gl::texture_rectangle decode_texture_;
  gl::texture_rectangle filter_texture_;
  std::vector<gl::texture_rectangle> frame_ring_;
  structured_light::binary_code code_;
  ::oxel::picture<3> readback_;
  int ring_width_ = 0;
  int ring_height_ = 0;
  int last_slot_ = -1;
  bool decoded_ = false;
};

}  // namespace oxel::media::fx
