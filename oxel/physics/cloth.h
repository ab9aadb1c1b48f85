#pragma once

#include <array>
#include <condition_variable>
#include <istream>
#include <mutex>
#include <ostream>
#include <vector>

#include "oxel/math/vector.h"
#include "oxel/picture/picture.h"
#include "oxel/threading/thread.h"

namespace oxel::gl {
class texture;
}

namespace oxel::physics {

// A rectangular mass-spring cloth: a grid of particles moved by Verlet steps
// and held together by distance constraints, simulated on a worker thread of
// its own ("cloth"). Its owner (the curtain effect) draws it, adds forces and
// requests steps on the main thread; the worker starts at the first request
// and runs one step per poll (every 5 ms) after a request. One recursive lock
// serialises the step against everything else done to the cloth.
class cloth : public threading::thread {
 public:
  using vector3 = math::vector<3, double>;

  // The grid counts the saved form accepts (the curtain's range).
  static constexpr int min_particles = 2;
  static constexpr int max_particles = 200;
  // The relaxation passes a step makes (the curtain's range): a count from a
  // show outside it is held to it.
  static constexpr int min_constraint_iterations = 1;
  static constexpr int max_constraint_iterations = 50;
  // `count` held to the constraint iterations' range, with one warning
  // naming `what` when it was outside.
  static int held_constraint_iterations(double count, const char* what);

  // One grid node.
  struct particle {
    // Pinned particles are moved by no force, constraint or step.
    bool movable = true;
    double mass = 1.0;
    vector3 position;
    // The position before the last step (the Verlet history).
    vector3 old_position;
    // Accumulated force per unit mass, consumed and cleared by the step.
    vector3 acceleration;
    // Sum of the unit normals of the triangles around it, rebuilt by each draw.
    vector3 accumulated_normal;

    // Adds force / mass to the acceleration; callers hold the cloth's lock.
    void add_force(const vector3& force);
  };

  // Keeps two particles of the cloth at their distance when it was made.
  struct constraint {
    constraint(particle* p1, particle* p2);
    // Two particles of a grid being built: neither can be missing.
    constraint(particle& p1, particle& p2);
    // Moves both (the movable ones) half the error towards the rest distance.
    void satisfy();
    double rest_distance = 0.0;
    particle* p1_ = nullptr;
    particle* p2_ = nullptr;
  };

  // Sets the settings and builds the grid with the frame mode's pins; the
  // worker starts at the first step request. A count below 0 counts as 0.
  cloth(const vector3& position, double cloth_width, double cloth_height, int num_particles_width,
        int num_particles_height, int frame_mode);
  // Stops the worker, when it was started, and waits for it.
  ~cloth() override;
  cloth(const cloth&) = delete;
  cloth& operator=(const cloth&) = delete;

  // Draws the cloth as textured triangles (0 to 1 of the texture over the
  // grid), lit by GL light 1 when asked, after rebuilding the normals.
  virtual void draw(gl::texture& texture, bool use_lighting);
  // The worker runs one step at its next poll; several requests between two
  // polls give one step. The first request starts the worker.
  virtual void request_step();
  // Rebuilds particles and constraints from the settings and pins them again
  // by the frame mode. The grid is made at its first use (a draw, a step, a
  // force, a particle asked for) from the settings as they were at this
  // call: a cloth rebuilt again or ended before that makes none.
  virtual void build();
  // 0 the four corners, 1 the top row (rows 0 and 1 get bottom_mass), 2 the
  // border; any other value pins nothing. The current mode changes nothing.
  virtual void set_frame_mode(int mode);

  // Adds force x time_step_size_2 / mass to every particle.
  void add_force(const vector3& force);
  // Pushes every grid triangle by the wind, in proportion to its area and to
  // how squarely the wind meets it; runs under the cloth's lock.
  void add_wind_force(const vector3& wind);
  // Moves the movable particles inside the sphere (not at its centre) onto it.
  void push_out_of_sphere(const vector3& centre, double radius);
  // Adds to every particle a force sampled (5 x 5 Gaussian) from an optical
  // flow picture of B, G, R bytes around the particle's place in it: red and
  // green about 127 push along x and y, blue along z.
  void add_flow_force(const picture<3>& flow, double strength);
  // One simulation step: constraint_iterations relaxation passes, then a
  // Verlet step of every movable particle; clears the request.
  void step();

  // Reads a "<cloth>" block when one starts here (otherwise the stream is left
  // where it was). A changed geometry prints "CLOTH INIT LOAD" and rebuilds;
  // the block's frame mode (none: -1) is applied.
  std::istream& read(std::istream& in);
  void write(std::ostream& out);

  // (p2 - p1) x (p3 - p1) of the positions; the zero vector when one is missing.
  static vector3 triangle_normal(const particle* p1, const particle* p2, const particle* p3);

  // The particle of column x and row y, or null outside the grid or the list.
  particle* get_particle(int x, int y);
  // The particle at index x + y * num_particles_width, or null outside the list.
  particle* get_particle(long long index);

  int get_frame_mode();
  // Steps the worker has run.
  long long get_step_count();
  bool is_step_requested();

  // Copies of the cloth's place and lighting.
  vector3 get_position() const { return position; }
  vector3 get_light_position() const { return light_position; }
  vector3 get_light_ambient() const { return light_ambient; }
  vector3 get_light_diffuse() const { return light_diffuse; }
  vector3 get_light_specular() const { return light_specular; }

  // Held by the step and by everything the main thread does to the cloth.
  std::recursive_mutex& get_mutex() { return mutex_; }

  // Settings, read and written directly by the owner under the lock; a
  // change of grid size, extent or position takes effect through build.
  int num_particles_width = 0;
  int num_particles_height = 0;
  double cloth_width = 1.0;
  double cloth_height = 1.0;
  double damping = 0.01;
  double time_step_size_2 = 0.25;
  double bottom_mass = 1.0;
  int constraint_iterations = 5;
  vector3 position;
  vector3 light_position{0.5, 0.5, -0.5};
  vector3 light_ambient{0.2, 0.2, 0.2};
  vector3 light_diffuse{0.8, 0.8, 0.8};
  vector3 light_specular{0.0, 0.0, 0.0};
  // The grid, made first when build left it to be made. Particle (x, y) is
  // element x + y * num_particles_width; the references live until the next
  // build is made.
  std::vector<particle>& get_particles();
  std::vector<constraint>& get_constraints();

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  // Adds n * (unit(n) . force) to the three particles; skipped for a missing
  // particle or a degenerate triangle. The caller holds the lock.
  void add_wind_to_triangle(particle* p1, particle* p2, particle* p3, const vector3& force);

  // The settings a build reads, as they were when it was asked for.
  struct grid_settings {
    int width = 0;
    int height = 0;
    double cloth_width = 1.0;
    double cloth_height = 1.0;
    vector3 position;
    double bottom_mass = 1.0;
    int frame_mode = -1;
    // The frame modes set since, each with the grid counts and the bottom
    // rows' mass it was set with: the grid replays them once made.
    struct mode_change {
      int mode;
      int width;
      int height;
      double bottom_mass;
    };
    std::array<mode_change, 4> mode_changes{};
    int mode_change_count = 0;
  };
  // Makes the grid a build asked for, if one is waiting; takes the lock.
  void make_pending_grid();
  void make_grid(const grid_settings& settings);
  // Frees every particle, then pins those of the mode on a width x height grid.
  void pin_by_mode(int mode, int width, int height, double mass_of_bottom_rows);
  // The particles the grid has, or will have once made.
  std::size_t grid_size() const;

  std::vector<particle> particles_;
  std::vector<constraint> constraints_;
  bool grid_pending_ = false;
  grid_settings pending_;

  std::recursive_mutex mutex_;
  int frame_mode_ = -1;
  bool step_requested_ = false;
  bool running_ = true;
  bool finished_ = false;
  // A cloth that is never stepped (one read from a show and replaced, one of
  // a curtain whose size is being edited) costs no thread.
  bool worker_started_ = false;
  // Wakes the worker from its poll wait when the cloth is ended.
  std::condition_variable_any stop_;
  long long step_count_ = 0;
};

}  // namespace oxel::physics
