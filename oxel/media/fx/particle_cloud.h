#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/picture/picture.h"
#include "oxel/threading/thread.h"

namespace oxel::media::fx {

// The particle simulation of the particle generator: a fixed-capacity pool of
// particles in the unit square (x right, y up, z a depth some presets use),
// the forces acting on them and the sprites they are drawn with. The owner
// emits and draws on the main thread; the cloud's worker "particle_cloud"
// runs one step for each time step handed over by set_pending_step. One
// recursive mutex guards everything, so the drawing and the step never
// overlap and the operations may call one another.
class particle_cloud : public threading::thread {
 public:
  using vec3 = std::array<double, 3>;

  // Emitted masses below this are raised to it: the step divides by the mass.
  static constexpr float min_mass = 0.001f;

  struct particle {
    std::int32_t id = 0;
    float sprite_phase = 0;
    vec3 position{};
    vec3 previous_position{};
    vec3 velocity{};
    vec3 force{};
    float angle = 0;
    // 0: never ages out.
    float life = 0;
    float age = 0;
    float mass = 1;

    bool is_alive() const { return age >= 0 && (age < life || life == 0); }
    // Kills the particle: its age goes past its life (or below 0 for life 0).
    void kill() { age = life > 0 ? life + 1 : -1; }
    // The life fraction used for size, colour and opacity.
    float life_fraction() const;
  };

  enum force_type : std::int32_t { attract = 1, chaos = 3, lift = 5, drag = 7, vortex = 9, gust = 10, ring = 11 };

  struct force {
    // Where the force acts from; empty: from `position`.
    std::vector<vec3> source_points;
    vec3 position{};
    std::int32_t type = attract;
    float strength = 0;
    float radius = 0;

    // Adds this force's effect on a particle at `x` moving at `v` to `accumulated`.
    void apply(vec3& accumulated, const vec3& x, const vec3& v) const;
  };

  // A trail: a run of points (the newest last, its head) that a moving head
  // leaves behind, kept to at most `max_points` points and `max_length` of
  // length from the head.
  struct trail {
    std::vector<vec3> points;
    vec3 velocity{};
    vec3 force{};
    float life = 0;
    float age = 0;
    float mass = 1;
    float max_length = 0;
    std::int32_t max_points = 0;

    // (0, 0, 0) for a trail without points.
    vec3 head() const { return points.empty() ? vec3{} : points.back(); }
    // One step of `dt` at `speed`: the head moves by its velocity and leaves
    // a point; the oldest points go past the limits.
    void update(double dt, double speed);
  };

  // The picture whose gradients push the particles (image force): per pixel
  // the horizontal and vertical gradient, rows from the picture's first.
  struct gradient_picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::array<float, 2>> gradients;
    bool empty() const { return width <= 0 || height <= 0 || gradients.size() < static_cast<std::size_t>(width) * height; }
  };

  // One animation of sprites: `count` frames from texture `first` on.
  struct sprite_set {
    std::int32_t first = 0;
    std::int32_t count = 0;
  };

  // The simulation's random numbers, 0 to 32767: the low 15 bits of
  // std::rand(), whatever the library's RAND_MAX (tests seed std::srand).
  static int random_15();

  explicit particle_cloud(std::int32_t capacity);
  // Stops the worker and waits for it before anything is released.
  ~particle_cloud() override;

  // Starts the worker; a second start while it runs is refused with an ERROR.
  void start_thread();
  // The worker leaves its loop at its next check.
  void stop();
  // The time step the worker runs next (0: none).
  void set_pending_step(float dt);
  // One simulation step of `dt` time units; the worker's job.
  void step(double dt);

  // Creates one particle; dropped when the pool is full of live ones.
  void emit(const vec3& position, float life, float life_variance, float mass);
  std::int32_t get_live_count();
  // The pool; hold get_mutex() while reading it.
  const std::vector<particle>& get_particles() const { return pool_; }
  std::recursive_mutex& get_mutex() { return mutex_; }
  void clear_forces();
  void add_force(const force& f);
  std::size_t get_force_count();
  // The force list; hold get_mutex() while reading it.
  const std::vector<force>& get_forces() const { return forces_; }

  void set_max_particles(std::int32_t count);
  std::int32_t get_max_particles();
  void set_color_1(const vec3& c);
  void set_color_2(const vec3& c);
  void set_initial_size(float s);
  void set_final_size(float s);
  void set_speed(float s);
  void set_sprite_speed(float s);
  void set_sprite_movement_speed(float s);
  void set_flow_force(float f);
  void set_flow_dead_zone(float z);
  void set_flow_picture(const oxel::picture<3>& p);
  void set_decay(double force_x, double force_y, double time);
  void set_kill_outside_margin(bool on);
  // Bounce: a force pushing a particle into a wall of the unit square is
  // reversed and halved, and no particle is killed for leaving; off, the
  // margin rule kills particles pushed out.
  void set_bounce(bool on);
  // The 3D flag: off, every particle stays in the z = 0 plane.
  void set_keep_depth(bool on);
  // The image force: each step a particle over pixel (width x, height y) of
  // the picture is pushed against its gradient times `power`.
  void set_image_force(const gradient_picture& picture, float power);
  // Trails: a new trail starting at `start`; the oldest go past the limit.
  void add_trail(const vec3& start, float life, float mass, float max_length, std::int32_t max_points);
  void set_max_trails(std::int32_t count);
  // The trails and the image force's picture; hold get_mutex() while reading them.
  const std::vector<trail>& get_trails() const { return trails_; }
  const gradient_picture& get_image_force_picture() const { return image_force_picture_; }
  // The wall modes in force.
  bool get_bounce();
  bool get_kill_outside_margin();
  void set_orient_sprites(bool on);

  // Sprites (particle_cloud_sprites.cpp). Mode 0 smooth points, 1 textured
  // quads without a folder, 2 "content/particles/", 3 trail points, 4 Gauss
  // quads, 5 to 16 "content/particles_1/" to "content/particles_12/".
  void set_sprite_mode(std::int32_t mode);
  std::int32_t get_sprite_mode();
  void set_sprite_folder(const std::string& folder);
  std::string get_sprite_folder();
  // The folder of a folder mode; empty for the other modes.
  static std::string folder_of_mode(std::int32_t mode);
  // Brings the sprite textures in line with the mode.
  void update_sprites();
  // Loads every ".png" picture and ".vci" clip of the folder, in listing order.
  void init_texture(const std::string& folder);
  void release_sprites();
  // Draws every live particle into the bound target of w x h pixels.
  void draw(int width, int height, bool additive);
  const std::vector<sprite_set>& get_sprite_sets() const { return sprite_sets_; }
  const std::vector<gl::texture_rectangle>& get_sprite_textures() const { return sprite_textures_; }
  bool are_sprites_dirty();
  // The set a particle of that id is drawn from (-1 when there are none).
  static std::int32_t set_index_of(std::int32_t id, std::size_t set_count);

  // For tests: steps run so far, and waiting (bounded) until `count` have run.
  long long get_step_count();
  bool wait_for_steps(long long count, std::chrono::milliseconds limit);
  bool is_running();

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  static bool is_point_mode(std::int32_t mode) { return mode == 0 || mode == 3; }
  static bool is_folder_mode(std::int32_t mode) { return mode == 2 || (mode >= 5 && mode <= 16); }
  void draw_particle(particle& p, int width, int height, float unit_width);
  void draw_trails();

  std::recursive_mutex mutex_;
  std::condition_variable_any wake_;

  std::vector<particle> pool_;
  std::int32_t max_particles_ = 0;
  std::int32_t live_count_ = 0;
  std::int32_t first_free_ = -1;
  std::vector<force> forces_;
  std::vector<trail> trails_;
  std::int32_t max_trails_ = 0;
  gradient_picture image_force_picture_;
  float image_force_power_ = 0;

  std::vector<sprite_set> sprite_sets_;
  std::vector<gl::texture_rectangle> sprite_textures_;
  gl::texture_rectangle spare_texture_;
  std::string sprite_folder_;
  std::int32_t sprite_mode_ = 0;
  bool sprites_dirty_ = true;

  vec3 color_1_{1, 1, 0};
  vec3 color_2_{1, 0, 0};
  float initial_size_ = 1.0f;
  float final_size_ = 0.0f;
  double decay_force_x_ = 0;
  double decay_force_y_ = 0;
  double decay_time_ = 0;
  float flow_force_ = 0;
  float flow_dead_zone_ = 0.1f;
  oxel::picture<3> flow_picture_;
  float speed_ = 1.0f;
  float sprite_speed_ = 1.0f;
  float sprite_movement_speed_ = 0;
  bool kill_outside_margin_ = false;
  bool bounce_ = false;
  bool keep_depth_ = false;
  bool orient_sprites_ = false;

  bool running_ = false;
  bool finished_ = true;
  double pending_step_ = 0;
  long long step_count_ = 0;
};

}  // namespace oxel::media::fx
