/*
 * Simulates particles and trails in the unit square on a worker thread. The owner emits, sets
 * forces and hands over a time step; run() passes it to step(), then clears it and wakes whoever
 * waits on the step count. A step trims the pool, recounts live and free slots, gathers the force
 * on each live particle and only then moves the survivors; the trails come last.
 */
#include "oxel/media/fx/particle_cloud.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

namespace {

using vec3 = particle_cloud::vec3;

constexpr auto cloud_poll_interval = std::chrono::milliseconds(2);

// One counter for every cloud of the process; it wraps like a 32-bit integer.
std::atomic<std::int32_t> next_particle_id{0};

double cloud_rand_unit() { return particle_cloud::random_15() / 32767.0; }

double length_of(const vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

vec3 normalised_or_zero(const vec3& v) {
  const double l = length_of(v);
  if (l <= 0) return {0, 0, 0};
  return {v[0] / l, v[1] / l, v[2] / l};
}

vec3 scaled(const vec3& v, double k) { return {v[0] * k, v[1] * k, v[2] * k}; }

// D with its y dropped, normalised in the x-z plane (unchanged when of length 0).
vec3 flat_direction(const vec3& d, double& length) {
  vec3 r{d[0], 0, d[2]};
  length = std::sqrt(r[0] * r[0] + r[2] * r[2]);
  if (length > 0) {
    r[0] /= length;
    r[2] /= length;
  }
  return r;
}

// D x (0, 1, 0) for a D with y 0.
vec3 cross_up(const vec3& d) { return {-d[2], 0, d[0]}; }

}  // namespace

int particle_cloud::random_15() { return std::rand() & 0x7fff; }

float particle_cloud::particle::life_fraction() const {
  if (life != 0) return std::min(age / life, 1.0f);
  // A particle that never ages out has no fraction of a life, so its age stands in and stops at
  // 0.5.
  return std::min(age, 0.5f);
}

void particle_cloud::force::apply(vec3& accumulated, const vec3& x, const vec3& v) const {
  // With source points the result is the mean over those in range; `position` then serves only
  // gust, as its direction.
  const bool own_position = source_points.empty();
  vec3 sum{0, 0, 0};
  int n = 0;
  const auto contribute = [&](const vec3& p) {
    const vec3 d{p[0] - x[0], p[1] - x[1], p[2] - x[2]};
    // Range is measured in x and y only, so depth never takes a particle out of reach. The lower
    // bound also keeps attract and vortex from dividing by zero.
    const auto distance = static_cast<float>(std::sqrt(d[0] * d[0] + d[1] * d[1]));
    if (distance >= radius || distance <= 0.001f) return;
    ++n;
    vec3 f{0, 0, 0};
    switch (type) {
      case attract: f = scaled(d, strength / length_of(d)); break;
      case chaos: {
        const double z = (particle_cloud::random_15() % 1000) * 0.001 - 0.5;
        const double y = (particle_cloud::random_15() % 1000) * 0.001 - 0.5;
        const double xx = (particle_cloud::random_15() % 1000) * 0.001 - 0.5;
        f = scaled({xx, y, z}, strength);
        break;
      }
      case lift: {
        double a = 0;
        const vec3 flat = flat_direction(d, a);
        vec3 u = cross_up(flat);
        u[1] += 1;
        f = scaled(normalised_or_zero(u), strength * x[1]);
        break;
      }
      case drag: {
        const double speed = length_of(v);
        // Linear up to speed 1, quadratic above: speed 0.5 gives 0.5 times the strength, speed 2
        // gives 4 times.
        const vec3 u = speed > 1 ? scaled(v, speed) : v;
        f = scaled(u, -strength);
        break;
      }
      case vortex: {
        // This is d turned by 45 degrees in the x-y plane, so a positive strength draws inward and
        // sideways at once. The force falls with the square of the distance: about the strength at
        // 0.1, a quarter of it at 0.2.
        const vec3 w{d[0] - d[1], d[0] + d[1], d[2]};
        f = scaled(normalised_or_zero(w), 0.01 / (static_cast<double>(distance) * distance) * strength);
        break;
      }
      // `position` is a direction here; p only decides whether the particle is in range.
      case gust: f = scaled(position, (particle_cloud::random_15() % 1000) * strength * 0.001); break;
      case ring: {
        double a = 0;
        const vec3 flat = flat_direction(d, a);
        // Straight above or below the source there is no direction to circle in, so the force
        // stays zero.
        if (a <= 0) break;
        const double r1 = cloud_rand_unit();
        const double r2 = cloud_rand_unit();
        vec3 u = scaled(cross_up(flat), r1);
        u[1] += r2;
        // The flat direction points to the source. With a positive strength, a particle closer
        // than 0.3 is pushed away and one beyond 0.4 pulled in; in between it only circles and
        // rises.
        if (a < 0.3) u = {u[0] - 0.3 * flat[0], u[1], u[2] - 0.3 * flat[2]};
        else if (a > 0.4) u = {u[0] + 0.3 * flat[0], u[1], u[2] + 0.3 * flat[2]};
        f = scaled(normalised_or_zero(u), strength);
        break;
      }
      default: break;
    }
    for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += f[static_cast<std::size_t>(k)];
  };
  if (own_position) {
    contribute(position);
  } else {
    for (const vec3& p : source_points) contribute(p);
    if (n > 0) sum = scaled(sum, 1.0 / n);
  }
  for (int k = 0; k < 3; ++k) accumulated[static_cast<std::size_t>(k)] += sum[static_cast<std::size_t>(k)];
}

particle_cloud::particle_cloud(std::int32_t capacity)
    : threading::thread("particle_cloud"), max_particles_(std::max(0, capacity)) {}

particle_cloud::~particle_cloud() {
  stop();
  // Only once the worker has ended do the members (the sprite textures
  // among them) go.
  wait_until_finished();
}

void particle_cloud::start_thread() {
  {
    std::lock_guard lock(mutex_);
    if (running_) {
      singleton<log_manager>::get_instance()->add_message("particle_cloud::start_thread() : starting thread failed.",
                                                          ERROR, "");
      return;
    }
  }
  // A run that was stopped ends before the new one starts; the lock is not
  // held meanwhile, since that run takes it on its way out.
  wait_until_finished();
  {
    std::lock_guard lock(mutex_);
    // Set before the thread starts, or run() could see false and end at once.
    running_ = true;
    finished_ = false;
  }
  start(nullptr);
}

void particle_cloud::stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
  wake_.notify_all();
}

bool particle_cloud::is_running() {
  std::lock_guard lock(mutex_);
  return running_;
}

void particle_cloud::set_pending_step(float dt) {
  std::lock_guard lock(mutex_);
  // Steps do not queue up: a value set before the worker picks up the previous one replaces it.
  // Zero or less leaves the worker idle.
  pending_step_ = dt;
  wake_.notify_all();
}

void particle_cloud::run(void* /*argument*/) {
  std::unique_lock lock(mutex_);
  while (running_) {
    const double dt = pending_step_;
    if (dt > 0) {
      lock.unlock();
      step(dt);
      lock.lock();
      pending_step_ = 0;
      ++step_count_;
      wake_.notify_all();
    } else {
      wake_.wait_for(lock, cloud_poll_interval);
    }
  }
  finished_ = true;
  wake_.notify_all();
}

long long particle_cloud::get_step_count() {
  std::lock_guard lock(mutex_);
  return step_count_;
}

bool particle_cloud::wait_for_steps(long long count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The wait gives up one level of the recursive mutex, so a caller already holding get_mutex()
  // would keep the worker out until the limit passes. A timeout returns false.
  return wake_.wait_for(lock, limit, [&] { return step_count_ >= count; });
}

void particle_cloud::step(double dt) {
  std::lock_guard lock(mutex_);
  const auto capacity = static_cast<std::size_t>(std::max(0, max_particles_));
  // Cuts from the front, alive or not: 10 slots at capacity 8 lose the first 2. Slot numbers
  // shift, so the free slot is looked up afterwards.
  if (pool_.size() > capacity) pool_.erase(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(pool_.size() - capacity));
  // Counted before the kills below, so a particle that dies in this step still counts until the
  // next one.
  live_count_ = 0;
  first_free_ = -1;
  for (std::size_t i = 0; i < pool_.size(); ++i) {
    if (pool_[i].is_alive()) ++live_count_;
    else if (first_free_ < 0) first_free_ = static_cast<std::int32_t>(i);
  }

  const double low = kill_outside_margin_ ? -0.2 : 0.0;
  const double high = kill_outside_margin_ ? 1.2 : 1.0;
  const double h = initial_size_ / 2.0;
  for (particle& p : pool_) {
    if (!p.is_alive()) continue;
    vec3 f{0, 0, 0};
    if (image_force_power_ > 0 && !image_force_picture_.empty()) {
      const int px = static_cast<int>(image_force_picture_.width * p.position[0]);
      const int py = static_cast<int>(image_force_picture_.height * p.position[1]);
      if (px >= 0 && py >= 0 && px < image_force_picture_.width && py < image_force_picture_.height) {
        const std::array<float, 2>& g =
            image_force_picture_.gradients[static_cast<std::size_t>(py) * image_force_picture_.width + px];
        f[0] = -(g[0] * image_force_power_);
        f[1] = -(g[1] * image_force_power_);
      }
    }
    if (flow_force_ > 0 && !flow_picture_.empty()) {
      const int px = static_cast<int>(flow_picture_.width() * p.position[0]);
      const int py = static_cast<int>(flow_picture_.height() * p.position[1]);
      if (px >= 0 && py >= 0 && px < flow_picture_.width() && py < flow_picture_.height()) {
        // A value of 127 is no flow; 255 gives about 0.50 and 0 about -0.50. With a dead zone of
        // 0.1, 140 (0.051) is ignored and 160 (0.129) pushes.
        const double fx = (flow_picture_.get_value(px, py, 2) - 127) / 255.0;
        const double fy = (flow_picture_.get_value(px, py, 1) - 127) / 255.0;
        if (std::abs(fx) > flow_dead_zone_) f[0] += flow_force_ * fx;
        if (std::abs(fy) > flow_dead_zone_) f[1] += flow_force_ * fy;
      }
    }
    for (const force& each : forces_) each.apply(f, p.position, p.velocity);
    // A particle with life 0 never exceeds 0.5 here, so a decay time of 0.5 or more spares it.
    if (p.life_fraction() > decay_time_) {
      f[0] += decay_force_x_;
      f[1] += decay_force_y_;
    }
    const double x = p.position[0];
    const double y = p.position[1];
    if (bounce_) {
      // Only the force turns, not the velocity: a force of 2 into the wall becomes -1, which slows
      // the particle over the following steps.
      for (std::size_t c = 0; c < 2; ++c)
        if ((f[c] > 0 && p.position[c] + h >= 1) || (f[c] < 0 && p.position[c] - h <= 0)) f[c] *= -0.5;
    } else if ((f[0] > 0 && x - h >= high) || (f[0] < 0 && x + h <= low) || (f[1] > 0 && y - h >= high) ||
               (f[1] < 0 && y + h <= low)) {
      // Reached only when a force pushes outward and the particle is past the limit by half its
      // initial size; one that drifts out without force lives on.
      p.kill();
    }
    p.force = f;
    if (!keep_depth_) {
      p.position[2] = 0;
      p.previous_position = {p.position[0], p.position[1], 0};
    }
  }

  for (particle& p : pool_) {
    if (!p.is_alive()) continue;
    // emit() keeps the mass at min_mass or more, so this division is defined. With dt 0.1, mass 2
    // and force 4 the velocity gains 0.2, and the move below already uses it.
    const double k = dt / p.mass;
    p.age += static_cast<float>(dt);
    for (std::size_t c = 0; c < 3; ++c) p.velocity[c] += p.force[c] * k;
    p.previous_position = p.position;
    for (std::size_t c = 0; c < 3; ++c) p.position[c] += p.velocity[c] * dt * speed_;
    // Below speed 1 the heading only partly takes over: at 0.25 the angle is a quarter heading and
    // three quarters old angle, so a nearly resting particle keeps its orientation.
    const double s = std::min(length_of(p.velocity), 1.0);
    p.angle = static_cast<float>(std::atan2(p.velocity[1], p.velocity[0]) * s + (1 - s) * p.angle);
  }

  const auto trail_capacity = static_cast<std::size_t>(std::max(0, max_trails_));
  if (trails_.size() > trail_capacity)
    trails_.erase(trails_.begin(), trails_.begin() + static_cast<std::ptrdiff_t>(trails_.size() - trail_capacity));
  for (auto t = trails_.begin(); t != trails_.end();) {
    // Unlike a particle, a trail with life 0 ends at once.
    if (!(t->age < t->life)) {
      t = trails_.erase(t);
      continue;
    }
    vec3 f{0, 0, 0};
    for (const force& each : forces_) each.apply(f, t->head(), t->velocity);
    t->force = f;
    t->update(dt, speed_);
    ++t;
  }
}

void particle_cloud::trail::update(double dt, double speed) {
  age += static_cast<float>(dt);
  // Speed scales both the velocity gain and the movement here; for particles it scales the
  // movement alone.
  const double k = dt * speed / mass;
  for (std::size_t c = 0; c < 3; ++c) velocity[c] += force[c] * k;
  const vec3 from = head();
  points.push_back({from[0] + velocity[0] * dt * speed, from[1] + velocity[1] * dt * speed,
                    from[2] + velocity[2] * dt * speed});
  // Each call adds one point and removes at most one here, so even a limit of 0 leaves the head.
  if (points.size() > static_cast<std::size_t>(std::max(0, max_points))) points.erase(points.begin());
  double length = 0;
  // Walks back from the head. The segment that crosses the limit is kept: with segments of 1 and a
  // limit of 2.5, three stay and the older points go.
  for (std::size_t i = points.size(); i-- > 1;) {
    length += length_of({points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1],
                         points[i][2] - points[i - 1][2]});
    if (length > max_length) {
      points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(i - 1));
      break;
    }
  }
}

void particle_cloud::set_image_force(const gradient_picture& picture, float power) {
  std::lock_guard lock(mutex_);
  image_force_picture_ = picture;
  image_force_power_ = power;
}

void particle_cloud::add_trail(const vec3& start, float life, float mass, float max_length, std::int32_t max_points) {
  std::lock_guard lock(mutex_);
  trail t;
  t.points.push_back(start);
  t.life = life;
  t.mass = mass >= min_mass ? mass : min_mass;
  t.max_length = max_length;
  t.max_points = max_points;
  trails_.push_back(std::move(t));
}

void particle_cloud::set_max_trails(std::int32_t count) {
  std::lock_guard lock(mutex_);
  max_trails_ = count;
}

void particle_cloud::emit(const vec3& position, float life, float life_variance, float mass) {
  std::lock_guard lock(mutex_);
  const auto r = static_cast<float>(cloud_rand_unit());
  particle p;
  p.id = next_particle_id.fetch_add(1);
  // Widened before adding, so the largest id plus 1 does not overflow.
  p.sprite_phase = static_cast<float>(static_cast<std::int64_t>(p.id) + 1);
  p.position = position;
  p.previous_position = position;
  // With life 2, variance 0.5 and r 0.75 the life is 2.25. A variance above the life can make it
  // negative, and such a particle is dead from the start.
  p.life = life + (2 * r - 1) * life_variance;
  p.age = 0;
  // Also catches a mass that is not a number.
  p.mass = mass >= min_mass ? mass : min_mass;
  // Dead slots are reused only once the pool is at capacity.
  if (pool_.size() < static_cast<std::size_t>(std::max(0, max_particles_))) {
    pool_.push_back(p);
    return;
  }
  if (first_free_ < 0) return;
  for (auto i = static_cast<std::size_t>(first_free_); i < pool_.size(); ++i) {
    if (pool_[i].is_alive()) continue;
    pool_[i] = p;
    // The next search resumes behind this slot, so a burst of emissions does not rescan the pool.
    first_free_ = static_cast<std::int32_t>(i + 1);
    return;
  }
}

std::int32_t particle_cloud::get_live_count() {
  std::lock_guard lock(mutex_);
  return live_count_;
}

void particle_cloud::clear_forces() {
  std::lock_guard lock(mutex_);
  // A step may run between this and later add_force() calls unless the caller holds get_mutex()
  // around them all.
  forces_.clear();
}

void particle_cloud::add_force(const force& f) {
  std::lock_guard lock(mutex_);
  forces_.push_back(f);
}

std::size_t particle_cloud::get_force_count() {
  std::lock_guard lock(mutex_);
  return forces_.size();
}

void particle_cloud::set_max_particles(std::int32_t count) {
  std::lock_guard lock(mutex_);
  max_particles_ = std::max(0, count);
}

std::int32_t particle_cloud::get_max_particles() {
  std::lock_guard lock(mutex_);
  return max_particles_;
}

void particle_cloud::set_color_1(const vec3& c) {
  std::lock_guard lock(mutex_);
  color_1_ = c;
}

void particle_cloud::set_color_2(const vec3& c) {
  std::lock_guard lock(mutex_);
  color_2_ = c;
}

void particle_cloud::set_initial_size(float s) {
  std::lock_guard lock(mutex_);
  // Also sets the extent step() tests against the walls, whatever a particle's age.
  initial_size_ = s;
}

void particle_cloud::set_final_size(float s) {
  std::lock_guard lock(mutex_);
  final_size_ = s;
}

void particle_cloud::set_speed(float s) {
  std::lock_guard lock(mutex_);
  speed_ = s;
}

void particle_cloud::set_sprite_speed(float s) {
  std::lock_guard lock(mutex_);
  sprite_speed_ = s;
}

void particle_cloud::set_sprite_movement_speed(float s) {
  std::lock_guard lock(mutex_);
  sprite_movement_speed_ = s;
}

void particle_cloud::set_flow_force(float f) {
  std::lock_guard lock(mutex_);
  flow_force_ = f;
}

void particle_cloud::set_flow_dead_zone(float z) {
  std::lock_guard lock(mutex_);
  flow_dead_zone_ = z;
}

void particle_cloud::set_flow_picture(const oxel::picture<3>& p) {
  std::lock_guard lock(mutex_);
  flow_picture_ = p;
}

void particle_cloud::set_decay(double force_x, double force_y, double time) {
  std::lock_guard lock(mutex_);
  decay_force_x_ = force_x;
  decay_force_y_ = force_y;
  decay_time_ = time;
}

void particle_cloud::set_kill_outside_margin(bool on) {
  std::lock_guard lock(mutex_);
  kill_outside_margin_ = on;
}

void particle_cloud::set_bounce(bool on) {
  std::lock_guard lock(mutex_);
  bounce_ = on;
}

bool particle_cloud::get_bounce() {
  std::lock_guard lock(mutex_);
  return bounce_;
}

bool particle_cloud::get_kill_outside_margin() {
  std::lock_guard lock(mutex_);
  return kill_outside_margin_;
}

void particle_cloud::set_keep_depth(bool on) {
  std::lock_guard lock(mutex_);
  keep_depth_ = on;
}

void particle_cloud::set_orient_sprites(bool on) {
  std::lock_guard lock(mutex_);
  orient_sprites_ = on;
}

}  // namespace oxel::media::fx
