#pragma once

#include <mutex>
#include <vector>

#include "oxel/math/vector.h"

// A rectangular cloth of particles that the curtain effect drives with forces
// and steps in a thread of its own. So far it holds what the forces need: the
// particle grid and the lock that keeps a force from landing in the middle of
// a step.
class cloth {
 public:
  using vector3 = oxel::math::vector<3, double>;

  // One grid node.
  struct particle {
    vector3 position;
    // Accumulated force per unit mass, consumed and cleared by the step.
    vector3 acceleration;
    double mass = 1.0;

    // Adds force / mass to the acceleration; callers hold the cloth's lock.
    void add_force(const vector3& force);
  };

  // A grid of num_particles_width x num_particles_height particles at the
  // origin with mass 1; a negative count counts as 0.
  cloth(int num_particles_width, int num_particles_height, const vector3& position = vector3());
  cloth(const cloth&) = delete;
  cloth& operator=(const cloth&) = delete;

  // Pushes every grid triangle by the wind, in proportion to its area and to
  // how squarely the wind meets it; runs under the cloth's lock.
  void add_wind_force(const vector3& wind);

  // (p2 - p1) x (p3 - p1) of the positions; the zero vector when one is missing.
  static vector3 triangle_normal(const particle* p1, const particle* p2, const particle* p3);

  // The particle of column x and row y, or null outside the grid or the list.
  particle* get_particle(int x, int y);
  // The particle at index x + y * num_particles_width, or null outside the list.
  particle* get_particle(long long index);

  // Copies of the cloth's place and lighting, read by the curtain effect
  // without the lock.
  vector3 get_position() const { return position_; }
  vector3 get_light_position() const { return light_position_; }
  vector3 get_light_ambient() const { return light_ambient_; }
  vector3 get_light_diffuse() const { return light_diffuse_; }
  vector3 get_light_specular() const { return light_specular_; }

  // Held by the simulation step and by everything the main thread does to the cloth.
  std::recursive_mutex& get_mutex() { return mutex_; }

  // Settings and particles, read and written directly by the owner under the lock.
  int num_particles_width = 0;
  int num_particles_height = 0;
  double time_step_size_2 = 0.25;
  // Particle (x, y) is element x + y * num_particles_width.
  std::vector<particle> particles;

 private:
  // Adds n * (unit(n) . force) to the three particles; skipped for a missing
  // particle or a degenerate triangle. The caller holds the lock.
  void add_wind_to_triangle(particle* p1, particle* p2, particle* p3, const vector3& force);

  std::recursive_mutex mutex_;
  vector3 position_;
  vector3 light_position_{0.5, 0.5, -0.5};
  vector3 light_ambient_{0.2, 0.2, 0.2};
  vector3 light_diffuse_{0.8, 0.8, 0.8};
  vector3 light_specular_{0.0, 0.0, 0.0};
};
