#include "oxel/physics/cloth.h"

#include <algorithm>

void cloth::particle::add_force(const vector3& force) { acceleration += force * (1.0 / mass); }

cloth::cloth(int num_particles_width_p, int num_particles_height_p, const vector3& position)
    : num_particles_width(std::max(0, num_particles_width_p)),
      num_particles_height(std::max(0, num_particles_height_p)),
      particles(static_cast<std::size_t>(num_particles_width) *
                static_cast<std::size_t>(num_particles_height)),
      position_(position) {}

cloth::particle* cloth::get_particle(long long index) {
  if (index < 0 || index >= static_cast<long long>(particles.size())) return nullptr;
  return &particles[static_cast<std::size_t>(index)];
}

cloth::particle* cloth::get_particle(int x, int y) {
  if (x < 0 || y < 0 || x >= num_particles_width || y >= num_particles_height) return nullptr;
  return get_particle(static_cast<long long>(x) + static_cast<long long>(y) * num_particles_width);
}

cloth::vector3 cloth::triangle_normal(const particle* p1, const particle* p2, const particle* p3) {
  if (p1 == nullptr || p2 == nullptr || p3 == nullptr) return vector3();
  return oxel::math::cross(p2->position - p1->position, p3->position - p1->position);
}

void cloth::add_wind_to_triangle(particle* p1, particle* p2, particle* p3, const vector3& force) {
  if (p1 == nullptr || p2 == nullptr || p3 == nullptr) return;
  const vector3 n = triangle_normal(p1, p2, p3);
  const double n_length = oxel::math::length(n);
  // Also false for NaN: a broken triangle adds nothing rather than poisoning the grid.
  if (!(n_length > 0.0)) return;
  const vector3 unit = n / n_length;
  const vector3 triangle_force = n * oxel::math::dot(unit, force);
  p1->add_force(triangle_force);
  p2->add_force(triangle_force);
  p3->add_force(triangle_force);
}

void cloth::add_wind_force(const vector3& wind) {
  std::lock_guard lock(mutex_);
  const vector3 force = wind * time_step_size_2;
  const long long w = num_particles_width;
  auto at = [&](long long x, long long y) { return get_particle(x + y * w); };
  for (long long x = 0; x + 1 < num_particles_width; ++x) {
    for (long long y = 0; y + 1 < num_particles_height; ++y) {
      add_wind_to_triangle(at(x + 1, y), at(x, y), at(x, y + 1), force);
      add_wind_to_triangle(at(x + 1, y + 1), at(x + 1, y), at(x, y + 1), force);
    }
  }
}
