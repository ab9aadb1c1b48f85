#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture.h"
#include "oxel/media/fx/effect_programs.h"
#include "oxel/media/fx/fx_settings.h"
#include "oxel/media/fx/light_fx.h"
#include "oxel/media/fx/particle_cloud.h"
#include "oxel/picture/picture.h"

namespace oxel::media::fx {

// The "particle_generative" effect: fills its output with particles of a
// particle_cloud. Bright pixels of input 0 (analysed at 80 x 80) become
// emission, attraction and repulsion points, or with a flow force the red
// and green channels steer the particles; presets ("snow", "dirt", "swirl",
// "triangles") change where particles are born and which forces act. The
// cloud steps on its own worker; everything here runs on the main thread.
class particle_gen_fx : public light_fx {
 public:
  static constexpr int analysis_size = 80;
  // The bounds of "particle_number": it sizes the pool and the emission loop.
  static constexpr int max_particle_number = 10000;

  enum particles_mode_id : int { mode_normal = 0, mode_snow = 1, mode_dirt = 2, mode_swirl = 3, mode_triangles = 4 };

  particle_gen_fx();
  // Ends the cloud's worker before anything is freed (no GL calls).
  ~particle_gen_fx() override;
  static std::string get_display_name() { return "particle_generative"; }
  // Compiles the effect's programs once, at registration; without a current
  // GL context it compiles nothing and a later call does it.
  static void load_shaders() { load_effect_programs(get_display_name()); }

  void init_gl() override;
  void free_gl() override;
  void render(int width, int height) override;
  // The frame interval the layer hands over; used with "timeline_step_time".
  void update(double elapsed_ms) override;
  void apply_parameters() override;
  void store_parameters() override;

  // The most points each analysed list keeps at a particle number.
  static std::size_t point_list_limit(double particle_number);
  // The image force's picture: the brightness gradients of the analysed
  // input, central differences over `distance` of its width (one pixel at least).
  static particle_cloud::gradient_picture image_gradients(const oxel::picture<3>& picture, double distance);
  // The sprite mode whose particles also leave trails, and the trails' limits.
  static constexpr int trail_sprite_mode = 3;
  static constexpr float trail_max_length = 0.2f;
  static constexpr int trail_max_points = 32;

  particle_cloud& get_cloud() { return *cloud_; }
  double get_elapsed_ms() const { return elapsed_ms_; }
  const std::vector<particle_cloud::vec3>& get_emission_points() const { return emission_points_; }
  const std::vector<particle_cloud::vec3>& get_attraction_points() const { return attraction_points_; }
  const std::vector<particle_cloud::vec3>& get_repulsion_points() const { return repulsion_points_; }
  // The vertices the "triangles" preset draws, as pool indices, in drawing order.
  const std::vector<std::uint32_t>& get_triangle_vertices() const { return triangle_vertices_; }
  double get_birth_probability() const { return birth_probability_; }
  int get_particle_number() const { return particle_number_; }

 private:
  std::vector<parameter_pair> parameter_pairs();
  void analyse_input(int width, int height);
  void rebuild_forces();
  void emit_particles();
  void push_settings();
  void begin_trail(int width, int height);
  void end_trail(int width, int height, std::optional<gl::unit_view>& trail_view);
  void draw_triangles();

  std::unique_ptr<particle_cloud> cloud_;

  int particle_number_ = 4000;
  double threshold_ = 0.13;
  double color_1_[3] = {1, 1, 0};
  double color_2_[3] = {1, 0, 0};
  double blend_ = 0;
  bool source_generation_ = false;
  bool orientation_ = false;
  bool additive_blending_ = false;
  int sprite_mode_ = 0;
  int particles_mode_ = mode_normal;
  double sprite_speed_ = 1;
  double sprite_movement_speed_ = 0;
  bool free_memory_on_release_ = true;
  bool timeline_step_time_ = false;
  double x_force_ = 0;
  double y_force_ = 0.008;
  double collision_force_ = 0;
  double image_force_power_ = 0;
  double image_force_distance_ = 0;
  double chaos_force_ = 0.01;
  double turbulance_force_ = 0.1;
  double friction_force_ = 0;
  double weight_ = 1;
  // Walls: bounce off them, else die beyond them (wide margin: 0.2 past them).
  bool bounce_ = false;
  bool wide_margin_ = true;
  // The life fraction after which the decay forces push.
  double decay_force_time_ = 0;
  double decay_force_x_ = 0;
  double decay_force_y_ = 0;
  double life_duration_ = 1;
  double life_duration_variance_ = 0.5;
  double speed_ = 1;
  double time_step_ = 0.01;
  double initial_size_ = 29;
  double final_size_ = 23;
  double birth_probability_ = 1;
  double flow_force_ = 0;

  oxel::picture<3> analysis_picture_;
  int analysis_width_ = 0;
  int analysis_height_ = 0;
  GLuint pack_buffers_[2] = {0, 0};
  int pack_index_ = 0;
  std::vector<particle_cloud::vec3> emission_points_;
  std::vector<particle_cloud::vec3> attraction_points_;
  std::vector<particle_cloud::vec3> repulsion_points_;
  std::vector<particle_cloud::vec3> collision_points_;
  std::vector<std::uint32_t> triangle_vertices_;

  gl::framebuffer framebuffer_;
  gl::texture_rectangle blend_target_;
  gl::texture_rectangle accumulated_;

  double elapsed_ms_ = 1.0;
  std::int64_t last_time_ms_ = 0;
};

}  // namespace oxel::media::fx
