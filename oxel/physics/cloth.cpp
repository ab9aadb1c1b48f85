/*
 * Simulates a cloth as a grid of particles on a worker thread, with one recursive lock serialising
 * steps, forces, drawing, reading and writing. build only records the settings; make_pending_grid
 * turns them into particles and constraints at the first use and replays the frame modes set in
 * between. Forces gather in the particles' accelerations until step relaxes the constraints,
 * integrates the movable particles and clears the request flag that run polls. Constraints hold
 * raw pointers into the particle vector, so both are rebuilt together, and pointers handed out
 * earlier end with the old grid.
 */
#include "oxel/physics/cloth.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "oxel/assert.h"
#include "oxel/gl/texture.h"
#include "oxel/log_stream.h"
#include "oxel/xml_utils.h"

namespace oxel::physics {

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(5);
// Smaller differences in extent or position do not count as a changed geometry when a block is
// read, so they cause no rebuild.
constexpr double geometry_tolerance = 1e-7;

// A value as the saved form writes it: one that is not finite as 0.
double savable(double v) { return std::isfinite(v) ? v : 0.0; }

void write_vector(std::ostream& out, const cloth::vector3& v) {
  out << savable(v[0]) << ' ' << savable(v[1]) << ' ' << savable(v[2]);
}

constexpr const char* reader_source = "oxel/physics/cloth";

// A value that cannot be read keeps the old one; bad input is logged and
// reading goes on.
void report_unreadable(std::istream& in, const std::string& tag) {
  // At the end of the input the failure flags stay set on purpose: the loop in cloth::read sees
  // them and stops. For a merely malformed value they are cleared, so that the closing tag can
  // still be looked for.
  if (in.bad() || in.eof()) return;
  in.clear();
  log_error.begin_message("xml") << reader_source << " : the value of <" << tag << "> cannot be read" << log_end;
}

// Reads a value and then the closing tag of `tag`.
template <typename T>
void read_value(std::istream& in, const std::string& tag, T& value) {
  // Extraction goes into a temporary because a failed numeric extraction stores 0 in its target,
  // which would wipe the old setting.
  T read_in{};
  if (in >> read_in) value = read_in;
  else report_unreadable(in, tag);
  xml_utils::expect_closing_tag(in, "</" + tag + '>', reader_source, __LINE__);
}

void read_vector(std::istream& in, const std::string& tag, cloth::vector3& value) {
  cloth::vector3 read_in;
  // The vector is replaced as a whole or not at all: after "1 2 x" the old three components stay.
  if (in >> read_in[0] >> read_in[1] >> read_in[2]) value = read_in;
  else report_unreadable(in, tag);
  xml_utils::expect_closing_tag(in, "</" + tag + '>', reader_source, __LINE__);
}

// The 5 x 5 Gaussian of the flow force, to be divided by 159.
constexpr int flow_kernel[5][5] = {
    {2, 4, 5, 4, 2}, {4, 9, 12, 9, 4}, {5, 12, 15, 12, 5}, {4, 9, 12, 9, 4}, {2, 4, 5, 4, 2}};

}  // namespace

// Forces add up until the next step. The mass divides, so it must not be 0: a force of 1 on a mass
// of 4 adds 0.25.
void cloth::particle::add_force(const vector3& force) { acceleration += force * (1.0 / mass); }

cloth::constraint::constraint(particle* p1, particle* p2) : p1_(p1), p2_(p2) {
  // With a missing particle rest_distance stays at its default of 0, and satisfy returns before
  // using it.
  if (OXEL_ASSERT(p1_ != nullptr && p2_ != nullptr, "p1_ != 0 && p2_ != 0"))
    rest_distance = math::length(p2_->position - p1_->position);
}

cloth::constraint::constraint(particle& p1, particle& p2)
    : rest_distance(math::length(p2.position - p1.position)), p1_(&p1), p2_(&p2) {}

void cloth::constraint::satisfy() {
  if (!OXEL_ASSERT(p1_ != nullptr && p2_ != nullptr, "p1_ != 0 && p2_ != 0")) return;
  const vector3 d = p2_->position - p1_->position;
  const double squared = math::dot(d, d);
  // Two particles at the same place give no direction to move along and would divide by zero.
  // Written this way round, the test also rejects NaN.
  if (!(squared > 0.0)) return;
  // With a rest distance of 1 and particles 2 apart the factor is (1 - 1/2) * 0.5 = 0.25, so each
  // moves 0.5 and the distance is 1 again. If one is pinned, the other still moves only its own
  // half, to 1.5, and further passes close the rest. Particles that are too close get a negative
  // factor and move apart.
  const vector3 correction = d * (1.0 - rest_distance / std::sqrt(squared)) * 0.5;
  if (p1_->movable) p1_->position += correction;
  if (p2_->movable) p2_->position -= correction;
}

cloth::cloth(const vector3& position_p, double cloth_width_p, double cloth_height_p, int num_particles_width_p,
             int num_particles_height_p, int frame_mode)
    : threading::thread("cloth"),
      num_particles_width(std::max(0, num_particles_width_p)),
      num_particles_height(std::max(0, num_particles_height_p)),
      cloth_width(cloth_width_p),
      cloth_height(cloth_height_p),
      position(position_p),
      frame_mode_(frame_mode) {
  build();
}

cloth::~cloth() {
  {
    // The flag changes under the lock so that the worker cannot miss the notification between
    // testing running_ and starting to wait.
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  stop_.notify_all();
  // The base reports a worker that never started as finished too.
  for (;;) {
    {
      // The lock is taken anew for each look and released in between, because the worker needs it
      // to finish a step and to set finished_. The members have to outlive run, which uses the
      // mutex up to its last line.
      std::lock_guard lock(mutex_);
      if (finished_) break;
    }
    if (is_finished()) break;
    std::this_thread::yield();
  }
  wait_until_finished();
}

void cloth::run(void* /*argument*/) {
  for (;;) {
    bool requested = false;
    {
      std::unique_lock lock(mutex_);
      if (!running_) break;
      // The request is sampled before the wait and served after it, so a step begins about 5 to 10
      // ms after its request when the worker is idle. A request arriving during the wait after a
      // sampled one is covered by the same step, which clears the flag.
      requested = step_requested_;
      // The poll's wait; ending the cloth cuts it short.
      if (stop_.wait_for(lock, poll_interval, [this] { return !running_; })) break;
    }
    // Called with the lock released; step takes it again itself.
    if (requested) step();
  }
  std::lock_guard lock(mutex_);
  finished_ = true;
}

void cloth::request_step() {
  std::lock_guard lock(mutex_);
  step_requested_ = true;
  // The worker waits for the lock before its first poll, which sees the request.
  if (!worker_started_) {
    worker_started_ = true;
    start(nullptr);
  }
}

bool cloth::is_step_requested() {
  std::lock_guard lock(mutex_);
  return step_requested_;
}

long long cloth::get_step_count() {
  std::lock_guard lock(mutex_);
  return step_count_;
}

int cloth::get_frame_mode() {
  std::lock_guard lock(mutex_);
  return frame_mode_;
}

void cloth::step() {
  std::lock_guard lock(mutex_);
  make_pending_grid();
  // Corrections apply at once, so later constraints in a pass see the positions left by earlier
  // ones. Pulling one pair right disturbs its neighbours, which is why several passes are made;
  // more passes give a stiffer cloth.
  for (int i = 0; i < constraint_iterations; ++i)
    for (constraint& c : constraints_) c.satisfy();
  for (particle& p : particles_) {
    if (!p.movable) continue;
    const vector3 previous = p.position;
    // Velocity is not stored but implied by the last two positions: from 0.9 to 1.0 with damping
    // 0.01 and no acceleration the next position is 1.0 + 0.1 * 0.99 = 1.099. The constraint
    // passes moved position but not old_position, so their corrections count as motion here.
    p.position = p.position + (p.position - p.old_position) * (1.0 - damping) + p.acceleration * time_step_size_2;
    // Has to be the position from before the move; storing the new one would stop the particle
    // dead.
    p.old_position = previous;
    p.acceleration = vector3();
  }
  step_requested_ = false;
  ++step_count_;
}

void cloth::build() {
  std::lock_guard lock(mutex_);
  // A copy is taken because the settings are public and may change before the grid is made. A
  // second build before that simply overwrites the first.
  pending_.width = num_particles_width;
  pending_.height = num_particles_height;
  pending_.cloth_width = cloth_width;
  pending_.cloth_height = cloth_height;
  pending_.position = position;
  pending_.bottom_mass = bottom_mass;
  pending_.frame_mode = frame_mode_;
  // Changes recorded for an earlier build are dropped; the mode in force now is already in
  // pending_.frame_mode.
  pending_.mode_change_count = 0;
  grid_pending_ = true;
}

void cloth::make_pending_grid() {
  std::lock_guard lock(mutex_);
  if (!grid_pending_) return;
  grid_pending_ = false;
  make_grid(pending_);
  // The changes are replayed in order rather than just the last one, because mode 1 also sets
  // masses that a later mode leaves alone: 1 followed by 0 ends with pinned corners and the bottom
  // rows' mass.
  for (int i = 0; i < pending_.mode_change_count; ++i) {
    const grid_settings::mode_change& change = pending_.mode_changes[static_cast<std::size_t>(i)];
    pin_by_mode(change.mode, change.width, change.height, change.bottom_mass);
  }
  pending_.mode_change_count = 0;
}

std::size_t cloth::grid_size() const {
  // Answers from the recorded settings without making the grid. It takes no lock, so the caller
  // has to hold it.
  if (grid_pending_)
    return static_cast<std::size_t>(pending_.width) * static_cast<std::size_t>(pending_.height);
  return particles_.size();
}

std::vector<cloth::particle>& cloth::get_particles() {
  // The lock taken in here is released before the reference is returned; callers hold get_mutex
  // for as long as they use it.
  make_pending_grid();
  return particles_;
}

std::vector<cloth::constraint>& cloth::get_constraints() {
  make_pending_grid();
  return constraints_;
}

void cloth::make_grid(const grid_settings& settings) {
  const int w = settings.width;
  const int h = settings.height;
  // The constraints go first, since their pointers would dangle once the particles are replaced.
  constraints_.clear();
  // Neighbours, diagonals and their second-step twins: reserved at once.
  const auto pairs = [](long long a, long long b) { return a > 0 && b > 0 ? a * b : 0; };
  // The count is exact: a 3 x 3 grid has 6 + 6 + 8 = 20 links at one step and 3 + 3 + 2 = 8 at
  // two, 28 together. The helper returns 0 for grids too narrow for a kind of link, where a factor
  // would be 0 or negative.
  constraints_.reserve(static_cast<std::size_t>(pairs(w - 1, h) + pairs(w, h - 1) + 2 * pairs(w - 1, h - 1) +
                                                pairs(w - 2, h) + pairs(w, h - 2) + 2 * pairs(w - 2, h - 2)));
  particles_.clear();
  particles_.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // The full size is set before any constraint is made; growing the vector later would move the
  // particles away from the constraints' pointers.
  particles_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // A single column or row lies on the grid's first line rather than dividing by zero.
  const double across = w > 1 ? settings.cloth_width / (w - 1) : 0.0;
  const double down = h > 1 ? settings.cloth_height / (h - 1) : 0.0;
  // The loops stay inside the grid: its nodes are addressed directly (a grid
  // of 200 x 200 makes some 300 000 constraints).
  particle* const grid = particles_.data();
  // Row by row, the same order that get_particle and pin_by_mode compute.
  const auto at = [grid, w](int x, int y) { return grid + (static_cast<std::ptrdiff_t>(y) * w + x); };
  const auto link = [this](particle* a, particle* b) { constraints_.emplace_back(*a, *b); };
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      particle& p = *at(x, y);
      p = particle();
      p.position = settings.position + vector3(x * across, y * down, 0.0);
      // Equal positions mean no implied velocity: the cloth starts at rest.
      p.old_position = p.position;
    }
  // A separate pass, because a constraint measures its rest distance when it is made and needs
  // both ends in place.
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      if (x < w - 1) link(at(x, y), at(x + 1, y));
      if (y < h - 1) link(at(x, y), at(x, y + 1));
      if (x < w - 1 && y < h - 1) {
        link(at(x, y), at(x + 1, y + 1));
        link(at(x + 1, y), at(x, y + 1));
      }
    }
  // Links across two steps resist folding: a crease brings x and x + 2 closer together while the
  // links between direct neighbours keep their length.
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      if (x < w - 2) link(at(x, y), at(x + 2, y));
      if (y < h - 2) link(at(x, y), at(x, y + 2));
      if (x < w - 2 && y < h - 2) {
        link(at(x, y), at(x + 2, y + 2));
        link(at(x + 2, y), at(x, y + 2));
      }
    }
  // New particles are all free: no mode leaves them as they are.
  if (settings.frame_mode != -1)
    pin_by_mode(settings.frame_mode, w, h, settings.bottom_mass);
}

void cloth::set_frame_mode(int mode) {
  std::lock_guard lock(mutex_);
  if (mode == frame_mode_) return;
  frame_mode_ = mode;
  // A grid still to be made takes the pins when it is made.
  if (grid_pending_ && pending_.mode_change_count < static_cast<int>(pending_.mode_changes.size())) {
    pending_.mode_changes[static_cast<std::size_t>(pending_.mode_change_count++)] = {
        mode, num_particles_width, num_particles_height, bottom_mass};
    return;
  }
  // Reached when the grid exists, or when all the slots for recorded changes are taken. In the
  // second case the grid is made now with the recorded modes, and the new one is applied after
  // them.
  make_pending_grid();
  pin_by_mode(mode, num_particles_width, num_particles_height, bottom_mass);
}

void cloth::pin_by_mode(int mode, int w, int h, double mass_of_bottom_rows) {
  // Only the pins are reset; masses stay as they are until the grid is made again.
  for (particle& p : particles_) p.movable = true;
  const auto node = [&](int x, int y) -> particle* {
    // The counts come from the settings at the time the mode was set and may differ from the grid
    // in place, so both the coordinates and the index are checked.
    if (x < 0 || y < 0 || x >= w || y >= h) return nullptr;
    const std::size_t index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    return index < particles_.size() ? &particles_[index] : nullptr;
  };
  const auto pin = [&](int x, int y) {
    if (particle* p = node(x, y)) p->movable = false;
  };
  switch (mode) {
    case 0:
      pin(0, 0);
      pin(w - 1, 0);
      pin(0, h - 1);
      pin(w - 1, h - 1);
      break;
    case 1:
      for (int x = 0; x < w; ++x) pin(x, h - 1);
      for (int y = 0; y < std::min(2, h); ++y)
        for (int x = 0; x < w; ++x)
          if (particle* p = node(x, y)) p->mass = mass_of_bottom_rows;
      break;
    case 2:
      for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
          if (x == 0 || x == w - 1 || y == 0 || y == h - 1) pin(x, y);
      break;
    default:
      break;
  }
}

cloth::particle* cloth::get_particle(long long index) {
  make_pending_grid();
  if (index < 0 || index >= static_cast<long long>(particles_.size())) return nullptr;
  return &particles_[static_cast<std::size_t>(index)];
}

cloth::particle* cloth::get_particle(int x, int y) {
  // The column has to be checked by itself: on a grid 10 wide, (10, 0) would give index 10, which
  // is the particle at (0, 1).
  if (x < 0 || y < 0 || x >= num_particles_width || y >= num_particles_height) return nullptr;
  return get_particle(static_cast<long long>(x) + static_cast<long long>(y) * num_particles_width);
}

cloth::vector3 cloth::triangle_normal(const particle* p1, const particle* p2, const particle* p3) {
  if (p1 == nullptr || p2 == nullptr || p3 == nullptr) return vector3();
  // Not a unit vector: its length is twice the triangle's area, which add_wind_to_triangle relies
  // on.
  return math::cross(p2->position - p1->position, p3->position - p1->position);
}

void cloth::add_wind_to_triangle(particle* p1, particle* p2, particle* p3, const vector3& force) {
  if (p1 == nullptr || p2 == nullptr || p3 == nullptr) return;
  const vector3 n = triangle_normal(p1, p2, p3);
  const double n_length = math::length(n);
  // Also false for NaN: a broken triangle adds nothing rather than poisoning the grid.
  if (!(n_length > 0.0)) return;
  const vector3 unit = n / n_length;
  // The length of n brings in the area and the dot product the angle. Reversing n flips both
  // factors, so the result does not depend on the order of the corners. Each corner receives the
  // whole vector, not a third.
  const vector3 triangle_force = n * math::dot(unit, force);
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
      // Each cell is split along the diagonal from (x + 1, y) to (x, y + 1), as in draw. An inner
      // particle belongs to six triangles and collects a push from each.
      add_wind_to_triangle(at(x + 1, y), at(x, y), at(x, y + 1), force);
      add_wind_to_triangle(at(x + 1, y + 1), at(x + 1, y), at(x, y + 1), force);
    }
  }
}

void cloth::add_force(const vector3& force) {
  std::lock_guard lock(mutex_);
  // The step multiplies the acceleration by time_step_size_2 as well: at 0.25, a force of 1 on a
  // mass of 1 adds 0.25 here and moves the particle by 0.0625.
  const vector3 scaled = force * time_step_size_2;
  make_pending_grid();
  for (particle& p : particles_) p.add_force(scaled);
}

void cloth::push_out_of_sphere(const vector3& centre, double radius) {
  std::lock_guard lock(mutex_);
  make_pending_grid();
  for (particle& p : particles_) {
    if (!p.movable) continue;
    const vector3 d = p.position - centre;
    const double distance = math::length(d);
    // With radius 2 and distance 0.5 the factor is 3, so d grows to four times its length, exactly
    // 2. old_position is left alone, so the push carries on as velocity in the next step. A
    // particle at the centre has no direction and stays.
    if (distance > 0.0 && distance < radius) p.position += d * ((radius - distance) / distance);
  }
}

void cloth::add_flow_force(const picture<3>& flow, double strength) {
  std::lock_guard lock(mutex_);
  const int w = flow.width();
  const int h = flow.height();
  if (w <= 0 || h <= 0 || flow.empty()) return;
  const std::uint8_t* bytes = flow.data();
  make_pending_grid();
  for (particle& p : particles_) {
    // x and y of the position are taken as fractions of the picture: 0.5 on a picture 640 wide
    // centres the samples on column 320.
    const double sx = w * p.position[0];
    const double sy = h * p.position[1];
    vector3 force;
    for (int j = -2; j <= 2; ++j)
      for (int i = -2; i <= 2; ++i) {
        const double column_at = i + sx;
        const double row_at = j + sy;
        // Far outside (or not a number): no sample, and no overflowing cast.
        if (!(column_at > -1.0 && column_at < w && row_at > -1.0 && row_at < h)) continue;
        // The cast cuts towards zero, so a place of -0.5 still reads column 0. Samples off the
        // picture are left out without rescaling the others, so the force fades at the border.
        const int column = static_cast<int>(column_at);
        const int row = static_cast<int>(row_at);
        if (column < 0 || row < 0 || column >= w || row >= h) continue;
        const std::uint8_t* pixel =
            bytes + (static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column)) * 3;
        const double k = flow_kernel[j + 2][i + 2] / 159.0;
        // The strength enters squared. The kernel adds up to 159, so a uniform red of 254 at
        // strength 1 gives (254 - 127) / 127 = 1 along x, and at strength 2 it gives 4.
        const double weight = strength * k * strength / 127.0;
        force[0] += weight * (pixel[2] - 127);
        force[1] += weight * (pixel[1] - 127);
        force[2] += weight * pixel[0];
      }
    // Added as it is, without the time_step_size_2 factor that add_force and add_wind_force apply
    // first.
    p.add_force(force);
  }
}

void cloth::draw(gl::texture& texture, bool use_lighting) {
  std::lock_guard lock(mutex_);
  const int w = num_particles_width;
  const int h = num_particles_height;
  make_pending_grid();
  for (particle& p : particles_) p.accumulated_normal = vector3();
  const auto add_normal = [&](particle* a, particle* b, particle* c) {
    const vector3 n = triangle_normal(a, b, c);
    const double length = math::length(n);
    // A missing particle gives a zero normal, so this test also keeps the null pointers from being
    // used below.
    if (!(length > 0.0)) return;
    // Unit normals make each triangle count equally in the average, whatever its size.
    const vector3 unit = n / length;
    a->accumulated_normal += unit;
    b->accumulated_normal += unit;
    c->accumulated_normal += unit;
  };
  for (int x = 0; x + 1 < w; ++x)
    for (int y = 0; y + 1 < h; ++y) {
      add_normal(get_particle(x + 1, y), get_particle(x, y), get_particle(x, y + 1));
      add_normal(get_particle(x + 1, y + 1), get_particle(x + 1, y), get_particle(x, y + 1));
    }
  texture.enable();
  texture.bind();
  texture.set_texture_matrix(true);
  if (use_lighting) {
    glEnable(GL_COLOR_MATERIAL);
    const GLfloat specular[4] = {0.7f, 0.7f, 0.7f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT1);
    const auto four = [](const vector3& v) {
      return std::array<GLfloat, 4>{{static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]),
                                     static_cast<GLfloat>(v[2]), 0.0f}};
    };
    // The fourth component is 0, which makes this a directional light. OpenGL transforms it by the
    // modelview matrix current at this call, so the caller sets its view up first.
    glLightfv(GL_LIGHT1, GL_POSITION, four(light_position).data());
    glLightfv(GL_LIGHT1, GL_AMBIENT, four(light_ambient).data());
    glLightfv(GL_LIGHT1, GL_DIFFUSE, four(light_diffuse).data());
    glLightfv(GL_LIGHT1, GL_SPECULAR, four(light_specular).data());
    // Lights back faces with the reversed normal, since a cloth shows both of its sides.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  }
  const double u_step = w > 1 ? 1.0 / (w - 1) : 0.0;
  const double v_step = h > 1 ? 1.0 / (h - 1) : 0.0;
  const auto vertex = [&](int x, int y) {
    const particle& p = *get_particle(x, y);
    vector3 n = p.accumulated_normal;
    const double length = math::length(n);
    // A particle whose triangles are all degenerate keeps a zero normal instead of being divided
    // by zero.
    if (length > 2.220446049250313e-16) n = n / length;
    glTexCoord2f(static_cast<float>(x * u_step), static_cast<float>(y * v_step));
    glNormal3f(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]));
    glVertex3f(static_cast<float>(p.position[0]), static_cast<float>(p.position[1]),
               static_cast<float>(p.position[2]));
  };
  glBegin(GL_TRIANGLES);
  for (int x = 0; x + 1 < w; ++x)
    for (int y = 0; y + 1 < h; ++y) {
      vertex(x + 1, y);
      vertex(x, y);
      vertex(x, y + 1);
      vertex(x + 1, y + 1);
      vertex(x + 1, y);
      vertex(x, y + 1);
    }
  glEnd();
  if (use_lighting) {
    // The states are switched off, not restored: a caller that had lighting or light 0 on must
    // enable them again.
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
  }
  texture.reset_texture_matrix();
  texture.disable();
}

int cloth::held_constraint_iterations(double count, const char* what) {
  // The comparison is made on the double, before the cast, so huge values cannot overflow. 7.9
  // becomes 7; 0.5 and NaN give 1 and 1e300 gives 50, each with the warning.
  if (count >= min_constraint_iterations && count <= max_constraint_iterations) return static_cast<int>(count);
  const int kept = std::isnan(count) || count < min_constraint_iterations ? min_constraint_iterations
                                                                          : max_constraint_iterations;
  log_warning.begin_message("cloth") << what << " " << count << " is outside " << min_constraint_iterations << " to "
                                     << max_constraint_iterations << "; " << kept << " is used" << log_end;
  return kept;
}

std::istream& cloth::read(std::istream& in) {
  const std::istream::pos_type start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<cloth>") {
    // The flags have to be cleared before the seek, which does nothing on a failed stream, as
    // after reading at the end of the input.
    in.clear();
    in.seekg(start);
    return in;
  }
  std::lock_guard lock(mutex_);
  // A closing tag out of place is bad input: one warning names the record,
  // and reading goes on.
  const xml_utils::record_scope record([] { return std::string("cloth record <cloth>"); }, "cloth");
  const int old_width = num_particles_width;
  const int old_height = num_particles_height;
  const double old_cloth_width = cloth_width;
  const double old_cloth_height = cloth_height;
  const vector3 old_position = position;
  int mode = -1;
  // Grid counts from a show: outside the curtain's range the grid stays.
  const auto read_count = [&](const std::string& tag, int& count) {
    // Starts as the present count, so an unreadable value comes back unchanged and gets no second
    // warning about the range.
    int value = count;
    read_value(in, tag, value);
    if (value >= min_particles && value <= max_particles) {
      count = value;
    } else if (value != count) {
      log_warning.begin_message("cloth") << "<" << tag << "> " << value << " is outside " << min_particles
                                         << " to " << max_particles << "; the grid stays at " << count << log_end;
    }
  };
  while (in >> token) {
    if (token == "</cloth>") break;
    // A word that matches no tag falls through the chain and is skipped, so an unknown entry
    // passes word by word.
    if (token == "<num_particles_width>") read_count("num_particles_width", num_particles_width);
    else if (token == "<num_particles_height>") read_count("num_particles_height", num_particles_height);
    else if (token == "<cloth_width>") read_value(in, "cloth_width", cloth_width);
    else if (token == "<cloth_height>") read_value(in, "cloth_height", cloth_height);
    else if (token == "<position>") read_vector(in, "position", position);
    else if (token == "<light_position>") read_vector(in, "light_position", light_position);
    else if (token == "<light_ambient>") read_vector(in, "light_ambient", light_ambient);
    else if (token == "<light_diffuse>") read_vector(in, "light_diffuse", light_diffuse);
    else if (token == "<light_specular>") read_vector(in, "light_specular", light_specular);
    else if (token == "<damping>") read_value(in, "damping", damping);
    else if (token == "<time_step_size_2>") read_value(in, "time_step_size_2", time_step_size_2);
    else if (token == "<bottom_mass>") read_value(in, "bottom_mass", bottom_mass);
    else if (token == "<constraint_iterations>") {
      // Read as a double so that a fraction or a count too large for an int reaches the range
      // check instead of failing to parse.
      double count = constraint_iterations;
      read_value(in, "constraint_iterations", count);
      constraint_iterations = held_constraint_iterations(count, "<constraint_iterations>");
    }
    else if (token == "<cloth_frame_mode>") read_value(in, "cloth_frame_mode", mode);
    // What was read before the input ended is kept and still applied below.
    if (in.fail()) break;
  }
  xml_utils::record_closes(xml_utils::token_met(in, token), "</cloth>");
  const bool moved = std::abs(position[0] - old_position[0]) > geometry_tolerance ||
                     std::abs(position[1] - old_position[1]) > geometry_tolerance ||
                     std::abs(position[2] - old_position[2]) > geometry_tolerance;
  // The last comparison also catches counts that were changed directly, without a build, before
  // this block was read.
  if (num_particles_width != old_width || num_particles_height != old_height ||
      std::abs(cloth_width - old_cloth_width) > geometry_tolerance ||
      std::abs(cloth_height - old_cloth_height) > geometry_tolerance || moved ||
      static_cast<std::size_t>(num_particles_width) * static_cast<std::size_t>(num_particles_height) !=
          grid_size()) {
    // The line goes out in one write: the log's writer thread prints to the
    // console too, and could put its lines between the text and its end.
    std::cout << "CLOTH INIT LOAD\n" << std::flush;
    build();
  }
  // Has to follow build, which drops recorded mode changes. A block without a mode passes -1 and
  // so frees the particles.
  set_frame_mode(mode);
  return in;
}

void cloth::write(std::ostream& out) {
  std::lock_guard lock(mutex_);
  // Composed in a stream of its own, so number formats set on out do not affect the text. The
  // default precision applies: 0.123456789 is saved as 0.123457.
  std::ostringstream block;
  block << "<cloth>\n";
  const auto line = [&](const char* tag, const auto& value) {
    block << '<' << tag << "> " << value << " </" << tag << ">\n";
  };
  const auto vector_line = [&](const char* tag, const vector3& value) {
    block << '<' << tag << "> ";
    write_vector(block, value);
    block << " </" << tag << ">\n";
  };
  line("num_particles_width", num_particles_width);
  line("num_particles_height", num_particles_height);
  // Stream extraction cannot read "nan" or "inf" back, hence the 0 written in their place.
  line("cloth_width", savable(cloth_width));
  line("cloth_height", savable(cloth_height));
  vector_line("position", position);
  vector_line("light_position", light_position);
  vector_line("light_ambient", light_ambient);
  vector_line("light_diffuse", light_diffuse);
  vector_line("light_specular", light_specular);
  line("damping", savable(damping));
  line("time_step_size_2", savable(time_step_size_2));
  line("bottom_mass", savable(bottom_mass));
  line("constraint_iterations", constraint_iterations);
  line("cloth_frame_mode", frame_mode_);
  block << "</cloth>";
  out << block.str();
}

}  // namespace oxel::physics
