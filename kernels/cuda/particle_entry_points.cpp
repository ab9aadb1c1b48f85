/*
 * Runs the particle steps as kernels: it ages and moves particles, fills free slots, places the
 * newborn, marks which particles a module works on and turns them into vertices. An entry point
 * passes its values to a launch helper, which looks the kernel up by symbol name; the kernel then
 * rebuilds a record from the parameter array and calls it for one item at a time. The steps
 * communicate through the cluster's arrays, above all life, lifetime, branch bits, selection and
 * random state. Order matters: an update ages the pool before an emission, and locators must run
 * after the emission and before the next update, while a newborn's life still equals its lifetime.
 */
#include "kernels/cuda/particle_entry_points.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

#include "kernels/cuda/device_buffers.h"
#include "kernels/cuda/kernel_launch.h"
#include "kernels/cuda/particle_device.h"
#include "kernels/cuda/particle_emission.h"
#include "kernels/cuda/particle_motion_kernels.h"
#include "kernels/cuda/particle_spawner_kernels.h"
#include "kernels/cuda/particle_texture_kernels.h"
#include "kernels/cuda/color_correction_entry_point.h"
#include "platform/cuda/kernel_image.h"
#include "platform/cuda/memory.h"

namespace cuda_kernels {
namespace {

namespace pc = platform::cuda;

// Reads a launch parameter by position. The array carries no types, so T and the index must match
// the argument list the entry point gives to the launch; a change to one list needs the same
// change in the other.
template <class T>
const T& arg(void* const* params, int index) {
  return *static_cast<const T*>(params[index]);
}

// A kernel is a record of its launch's parameters with one call per item;
// the block form runs a block's items in one loop. Kernels keep their own
// copy of a cluster (a few pointers): the items' byte stores could otherwise
// change its pointers, and the compiler would load them again each item.
template <class Kernel>
void per_thread(const pc::thread_position& at, void* const* params) {
  // The record is built anew for each thread here, while the run form below builds it once for
  // many items.
  const Kernel k(params);
  k(item_index(at));
}

// A run of consecutive blocks in one loop: one copy of the parameters for
// the whole run. Locals: the items' byte stores could otherwise be the
// block's size. A kernel with its own loop over a range of items (one that
// shares a counter across the launch) gets the run's items at once.
template <class Kernel>
void per_block_run(const pc::thread_position& first, std::uint32_t block_count, void* const* params) {
  const Kernel k(params);
  // Widened to 64 bits before the product, so that a high block index does not wrap. Block 2 with
  // 256 threads and a count of 3 covers items 512 up to, but not including, 1280.
  const std::int64_t begin = static_cast<std::int64_t>(first.block_idx.x) * first.block_dim.x;
  const std::int64_t end = begin + static_cast<std::int64_t>(block_count) * first.block_dim.x;
  // The range is whole blocks and is not cut to the item count. With 1000 items and blocks of 256,
  // the last block also calls items 1000 to 1023, which is why the kernels below compare the index
  // with n or the capacity before they touch an array.
  if constexpr (requires { k.run(std::int32_t{}, std::int32_t{}); }) {
    k.run(static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end));
  } else {
    for (std::int64_t i = begin; i < end; ++i) k(static_cast<std::int32_t>(i));
  }
}

template <class Kernel>
void per_block(const pc::thread_position& block, void* const* params) {
  per_block_run<Kernel>(block, 1, params);
}

// A particle that is not drawn still owns its place in the vertex buffer. Moving that vertex away
// keeps the draw count fixed and hides what an earlier step left there; the colour is not touched.
void park(particle_point_render_data& v) { v.x = v.y = v.z = parked_coordinate; }
void park(particle_sprite_render_data& v) { v.x = v.y = v.z = parked_coordinate; }

struct rgba {
  float r, g, b, a;
};

// Modifier 0 scales the particle's own value, 1 replaces it, and other numbers leave it alone.
// Colour and alpha are chosen separately: with colour modifier 1 and alpha modifier 0, a particle
// of alpha 0.5 and a booster alpha of 0.5 gets the booster's colour at alpha 0.25.
void apply_booster(const particle_booster_data* booster, rgba& c) {
  if (booster == nullptr) return;
  if (booster->color_modifier == 0) {
    c.r *= booster->color_value.x;
    c.g *= booster->color_value.y;
    c.b *= booster->color_value.z;
  } else if (booster->color_modifier == 1) {
    c.r = booster->color_value.x;
    c.g = booster->color_value.y;
    c.b = booster->color_value.z;
  }
  if (booster->alpha_modifier == 0) c.a *= booster->alpha_value;
  else if (booster->alpha_modifier == 1) c.a = booster->alpha_value;
}

float length(const float3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// ---- Selection ----

struct pre_process {
  // Marks the particles whose path through the conditions equals one of the module's masks. The
  // flag it writes is what particle_active tests, so it must run before the kernels that work on
  // active particles.
  const particle_cluster c;
  const std::uint32_t* masks;
  std::int32_t mask_count;
  std::int32_t n;
  explicit pre_process(void* const* p)
      : c(arg<particle_cluster>(p, 0)),
        masks(arg<std::uint32_t*>(p, 1)),
        mask_count(arg<std::int32_t>(p, 2)),
        n(arg<std::int32_t>(p, 3)) {}
  void operator()(std::int32_t i) const {
    // The flag of a dead slot keeps its old value; that does no harm because particle_active tests
    // for life first.
    if (i >= n || !particle_alive(c, i)) return;
    std::uint8_t selected = 0;
    // A mask must equal the whole bit word, not just share bits with it: bits 5 match mask 5 but
    // not mask 1. With no masks nothing is selected. After an update the bits are 0, so a module
    // ahead of the conditions needs a mask of 0.
    for (std::int32_t k = 0; k < mask_count; ++k)
      if (c.branch_bits[i] == masks[k]) {
        selected = 1;
        break;
      }
    c.selected[i] = selected;
  }
};

// One condition: 1 pass, 0 fail, -1 unknown property or statement.
int test_condition(const particle_cluster& c, std::int32_t i, const parameter_condition& k) {
  float v = 0.0f;
  switch (k.conditional_property) {
    case 0: v = static_cast<float>(c.channel[i]); break;
    // The share of the life already spent: 0 at birth, rising toward 1. A life of 0.5 left from a
    // lifetime of 2 gives 0.75.
    case 1: v = 1.0f - c.life[i] / c.lifetime[i]; break;
    case 2: v = length(c.velocity[i]); break;
    case 3: v = k.input; break;
    default: return -1;
  }
  // Statement 0 compares floats exactly, which suits whole numbers such as the channel. Statement
  // 3 leaves out both bounds, so between 1 and 2 neither 1 nor 2 passes.
  switch (k.conditional_statement_type) {
    case 0: return v == k.low_value ? 1 : 0;
    case 1: return v < k.low_value ? 1 : 0;
    case 2: return v > k.low_value ? 1 : 0;
    case 3: return k.low_value < v && v < k.high_value ? 1 : 0;
    default: return -1;
  }
}

// Appends one bit to the path of each active particle: 1 when the conditions hold, 0 when they do
// not. Later modules are matched against the resulting word by pre_process.
struct conditions_apply {
  const particle_cluster c;
  const parameter_conditions& conditions;
  std::int32_t n;
  explicit conditions_apply(void* const* p)
      : c(arg<particle_cluster>(p, 0)), conditions(arg<parameter_conditions>(p, 1)), n(arg<std::int32_t>(p, 2)) {}
  // Mode 0 asks that no condition fails, mode 1 that at least one passes, and another mode gives
  // false. An unknown condition (-1) therefore counts as neither: alone it yields true in mode 0
  // and false in mode 1. An empty set is true in every mode, since it is tested first.
  bool decide(std::int32_t i) const {
    if (conditions.count == 0) return true;
    if (conditions.verify_conditions_mode == 0) {
      for (std::uint32_t k = 0; k < conditions.count; ++k)
        if (test_condition(c, i, conditions.conditions[k]) == 0) return false;
      return true;
    }
    if (conditions.verify_conditions_mode == 1) {
      for (std::uint32_t k = 0; k < conditions.count; ++k)
        if (test_condition(c, i, conditions.conditions[k]) == 1) return true;
      return false;
    }
    return false;
  }
  void operator()(std::int32_t i) const {
    if (i >= n || !particle_active(c, i)) return;
    // The count is the particle's own depth on its path, as particles off the path do not reach
    // this line. Pass, fail, pass sets bits 0 and 2 and clears bit 1, which gives the word 5.
    const std::uint8_t d = c.branch_bit_count[i];
    c.branch_bit_count[i] = static_cast<std::uint8_t>(d + 1);
    const bool result = decide(i);
    // The word has room for 32 results, and shifting a 32-bit value by 32 or more is undefined.
    // Deeper results are dropped while the count has already moved on.
    if (d >= 32) return;
    if (result) c.branch_bits[i] |= 1u << d;
    else c.branch_bits[i] &= ~(1u << d);
  }
};

// ---- Emitter ----

struct emitter_update {
  // The step that opens a frame for a pool: it resets the paths, then ages and moves the living.
  // The emitter and the continuous spawner both use it, under two symbol names.
  const particle_cluster c;
  std::int32_t n;
  float dt;
  explicit emitter_update(void* const* p)
      : c(arg<particle_cluster>(p, 0)), n(arg<std::int32_t>(p, 1)), dt(arg<float>(p, 2)) {}
  void operator()(std::int32_t i) const {
    if (i >= n) return;
    // Cleared before the life test, so dead slots are reset too. birth_particle does not write
    // these two arrays, and a particle born later in this step would otherwise inherit the path of
    // the slot's last owner.
    c.branch_bits[i] = 0;
    c.branch_bit_count[i] = 0;
    if (!particle_alive(c, i)) return;
    // A particle whose life falls to 0 or below here is still moved this once, and then counts as
    // free for the emission that follows.
    c.life[i] -= dt;
    // Must be saved before the move: the trail renderer draws from the new position back to this
    // one.
    c.previous_position[i] = c.position[i];
    float3& q = c.position[i];
    const float3& v = c.velocity[i];
    q = {q.x + v.x * dt, q.y + v.y * dt, q.z + v.z * dt};
  }
};

// (cluster, rules, seed, count, per-block cap, counter, n)
struct emitter_emit {
  const particle_cluster c;
  const particle_emit_rules rules;
  std::uint32_t seed;
  std::int32_t count;
  std::int32_t cap;
  std::int32_t* counter;
  std::int32_t n;
  explicit emitter_emit(void* const* p)
      : c(arg<particle_cluster>(p, 0)),
        rules(arg<particle_emit_rules>(p, 1)),
        seed(arg<std::uint32_t>(p, 2)),
        count(arg<std::int32_t>(p, 3)),
        cap(arg<std::int32_t>(p, 4)),
        counter(arg<std::int32_t*>(p, 5)),
        n(arg<std::int32_t>(p, 6)) {}
  // The number taken from the shared counter is unique within the launch, so seed plus number
  // gives each newborn a different starting state, whichever slot or block it lands in. With seed
  // 100, births 0, 1 and 2 start from 100, 101 and 102; the sum wraps at 32 bits.
  void block(const pc::thread_position& at) const {
    emit_into_free_slots(at, c, count, cap, counter, n, [&](std::int32_t i, std::int32_t number) {
      birth_particle(c, i, rules, seed + static_cast<std::uint32_t>(number));
    });
  }
};

void emitter_emit_block(const pc::thread_position& block, void* const* p) { emitter_emit(p).block(block); }

// The blocks of a run one after the other; once the counter reaches the
// count, the rest of the run has nothing to give birth to.
void emitter_emit_run(const pc::thread_position& first, std::uint32_t block_count, void* const* p) {
  const emitter_emit k(p);
  pc::thread_position at = first;
  for (std::uint32_t b = 0; b < block_count; ++b) {
    if (std::atomic_ref<std::int32_t>(*k.counter).load(std::memory_order_relaxed) >= k.count) return;
    at.block_idx.x = first.block_idx.x + b;
    k.block(at);
  }
}

// Run thread by thread, the first thread of a block does the block's share.
void emitter_emit_thread(const pc::thread_position& at, void* const* p) {
  if (at.thread_idx.x == 0) emitter_emit_block(at, p);
}

// ---- Locators ----

void place(const particle_cluster& c, std::int32_t i, const float3& q) {
  c.position[i] = q;
  c.previous_position[i] = q;
}

// The simplest locator, and the pattern for the rest: they go through the capacity of the pool, as
// births may be in scattered slots, and act just on particles whose life equals their lifetime
// exactly. The next update subtracts dt from the life and so ends that state.
struct point_locate {
  const particle_cluster c;
  float3 q;
  explicit point_locate(void* const* p) : c(arg<particle_cluster>(p, 0)), q(arg<float3>(p, 1)) {}
  void operator()(std::int32_t i) const {
    if (i < c.capacity && particle_born(c, i)) place(c, i, q);
  }
};

// Places newborns evenly along the segment from a to b: with a at x = 0, b at x = 10 and a draw of
// 0.25, the particle lands at x = 2.5.
struct segment_locate {
  const particle_cluster c;
  float3 a, b;
  explicit segment_locate(void* const* p) : c(arg<particle_cluster>(p, 0)), a(arg<float3>(p, 1)), b(arg<float3>(p, 2)) {}
  void operator()(std::int32_t i) const {
    if (i >= c.capacity || !particle_born(c, i)) return;
    particle_random r(c.random_state[i]);
    const float u = r.next();
    // The state is written back so that the next kernel to draw for this particle goes on from
    // here. Without it, two locators or a later force would repeat the same numbers.
    c.random_state[i] = r.state();
    place(c, i, {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u});
  }
};

// Covers the parallelogram spanned by the edges from p1 to p2 and from p1 to p3, not just the
// triangle of the three points: draws of 1 and 1 reach the fourth corner, p2 + p3 - p1.
struct plane_locate {
  const particle_cluster c;
  particle_finite_plane_descriptor plane;
  explicit plane_locate(void* const* p)
      : c(arg<particle_cluster>(p, 0)), plane(arg<particle_finite_plane_descriptor>(p, 1)) {}
  void operator()(std::int32_t i) const {
    if (i >= c.capacity || !particle_born(c, i)) return;
    particle_random r(c.random_state[i]);
    const float u = r.next();
    const float v = r.next();
    c.random_state[i] = r.state();
    const float3& a = plane.p1;
    const float3& b = plane.p2;
    const float3& d = plane.p3;
    place(c, i,
          {a.x + (b.x - a.x) * u + (d.x - a.x) * v, a.y + (b.y - a.y) * u + (d.y - a.y) * v,
           a.z + (b.z - a.z) * u + (d.z - a.z) * v});
  }
};

// The sphere and the mouse: a uniform direction, a uniform distance.
struct sphere_locate {
  const particle_cluster c;
  float3 center;
  float radius;
  explicit sphere_locate(void* const* p)
      : c(arg<particle_cluster>(p, 0)), center(arg<float3>(p, 1)), radius(arg<float>(p, 2)) {}
  void operator()(std::int32_t i) const {
    if (i >= c.capacity || !particle_born(c, i)) return;
    float3 q = center;
    // A radius of 0 or less, or one that is not a number, puts the particle at the centre and uses
    // up no draws.
    if (radius > 0.0f) {
      particle_random r(c.random_state[i]);
      const float u1 = r.next();
      const float u2 = r.next();
      const float u3 = r.next();
      c.random_state[i] = r.state();
      const float theta = static_cast<float>(static_cast<double>(2.0f * u2) * M_PI);
      // Taking the cosine uniformly from -1 to 1 spreads the directions evenly over the sphere. A
      // uniform angle would crowd them at the poles.
      const float cos_phi = 1.0f - 2.0f * u3;
      const float phi = std::acos(cos_phi);
      // The distance is uniform, not the volume, so particles gather toward the centre: half of
      // them fall within half the radius, which holds an eighth of the volume.
      const float d = radius * u1;
      q.x += d * std::sin(phi) * std::cos(theta);
      q.y += d * std::sin(phi) * std::sin(theta);
      q.z += d * std::cos(phi);
    }
    place(c, i, q);
  }
};

// Places newborns on randomly chosen valid texels and can hand the texel's colour on to them. Mode
// 1 takes the colour, 2 colour and alpha, 3 alpha alone, and 4 reads red and green as a velocity;
// other modes set the position only.
struct texture_locate {
  const particle_cluster c;
  particle_texture_data data;
  std::int32_t mode;
  float max_velocity;
  explicit texture_locate(void* const* p)
      : c(arg<particle_cluster>(p, 0)),
        data(arg<particle_texture_data>(p, 1)),
        mode(arg<std::int32_t>(p, 2)),
        max_velocity(arg<float>(p, 3)) {}
  void operator()(std::int32_t i) const {
    if (i >= c.capacity || !particle_born(c, i) || data.valid_count == nullptr) return;
    const std::int64_t n = *data.valid_count;
    // With no valid texel the newborn is parked rather than killed: it keeps its life and its
    // slot, draws no random number, and its previous position is not written.
    if (n < 1) {
      c.position[i] = {parked_coordinate, parked_coordinate, parked_coordinate};
      return;
    }
    particle_random r(c.random_state[i]);
    const float u = r.next();
    c.random_state[i] = r.state();
    // A draw can round to exactly 1, which would give index n, one past the end; the clamp brings
    // it back to n - 1. With n = 4, a draw of 0.6 gives 2.4 and so entry 2.
    std::int64_t k = static_cast<std::int64_t>(static_cast<float>(n) * u);
    if (k < 0) k = 0;
    if (k > n - 1) k = n - 1;
    // The valid list is compact, so this step turns a position in the list into the texel index
    // that the positions and colours share.
    const std::uint32_t e = data.valid_indices[k];
    place(c, i, data.positions[e]);
    const uchar4 s = data.colors[e];
    const float3 rgb{s.r / 255.0f, s.g / 255.0f, s.b / 255.0f};
    const float a = s.a / 255.0f;
    // Min and max are set along with the value because the renderers evaluate the interpolators
    // again. With equal ends, a linear or strobe evaluation returns the texel's colour at whatever
    // age; setting the value alone would be overwritten. The alpha below works the same way.
    if (mode == 1 || mode == 2) c.color[i].value = c.color[i].min = c.color[i].max = rgb;
    if (mode == 2 || mode == 3) c.alpha[i].value = c.alpha[i].min = c.alpha[i].max = a;
    // Maps a byte from 0 to 255 onto -1 to 1 times the top speed: 0 gives full speed backward, 255
    // full speed forward. Velocity in z becomes 0.
    if (mode == 4)
      c.velocity[i] = {(2.0f * s.r / 255.0f - 1.0f) * max_velocity, (2.0f * s.g / 255.0f - 1.0f) * max_velocity,
                       0.0f};
  }
};

// Picks a triangle by index, then a point inside it. Each triangle is equally likely whatever its
// area, so a mesh with many small triangles in one place gets more particles there.
struct primitive_locate {
  const particle_cluster c;
  cuda_primitive primitive;
  explicit primitive_locate(void* const* p) : c(arg<particle_cluster>(p, 0)), primitive(arg<cuda_primitive>(p, 1)) {}
  void operator()(std::int32_t i) const {
    const std::uint32_t n = primitive.triangle_count;
    if (i >= c.capacity || n == 0 || !particle_born(c, i)) return;
    particle_random r(c.random_state[i]);
    const float u1 = r.next();
    const float u2 = r.next();
    const float u3 = r.next();
    c.random_state[i] = r.state();
    std::uint32_t k = static_cast<std::uint32_t>(static_cast<float>(n) * u1);
    // The draw may be 1, and the product is rounded to float, so the index can come out as n and
    // is brought back to the last triangle.
    if (k >= n) k = n - 1;
    const cuda_triangle& t = primitive.triangles[k];
    // The square root makes the point uniform over the triangle's area; the plain draw would crowd
    // points near corner a. The three weights sum to 1: draws of 0.25 and 0.5 give w = 0.5 and
    // weights 0.5, 0.25 and 0.25.
    const float w = std::sqrt(u2);
    const float fa = 1.0f - w;
    const float fb = w * (1.0f - u3);
    const float fc = w * u3;
    place(c, i,
          {fa * t.a.x + fb * t.b.x + fc * t.c.x, fa * t.a.y + fb * t.b.y + fc * t.c.y,
           fa * t.a.z + fb * t.b.z + fc * t.c.z});
  }
};

// ---- Render kernels ----

struct point_render {
  // Writes one vertex per particle. The vertex index is offset + i, so clusters that share a
  // buffer need ranges that do not overlap.
  particle_point_render_data* vertices;
  const particle_booster_data* booster;
  const particle_cluster c;
  std::int32_t n;
  std::int32_t offset;
  const particle_light_data* lights;
  std::int32_t light_count;
  explicit point_render(void* const* p)
      : vertices(arg<particle_point_render_data*>(p, 0)),
        booster(arg<const particle_booster_data*>(p, 1)),
        c(arg<particle_cluster>(p, 2)),
        n(arg<std::int32_t>(p, 3)),
        offset(arg<std::int32_t>(p, 4)),
        lights(arg<const particle_light_data*>(p, 5)),
        light_count(arg<std::int32_t>(p, 6)) {}
  void operator()(std::int32_t i) const {
    if (i >= n) return;
    particle_point_render_data& v = vertices[offset + i];
    if (!particle_active(c, i)) return park(v);
    // The interpolators are evaluated here and the result is stored in the cluster, so a
    // particle's current colour and alpha are brought up to date by rendering, not by the update
    // step.
    evaluate_interpolator(c.color[i], c.life[i], c.lifetime[i]);
    evaluate_interpolator(c.alpha[i], c.life[i], c.lifetime[i]);
    const float3 q = c.position[i];
    float3 light{1.0f, 1.0f, 1.0f};
    // Without lights the factor stays 1 and the colour passes unchanged. With lights it starts
    // from 0 and sums what they give, with no upper limit.
    if (light_count > 0) {
      light = {0.0f, 0.0f, 0.0f};
      for (std::int32_t k = 0; k < light_count; ++k) {
        const particle_light_data& l = lights[k];
        const float3 d{l.position.x - q.x, l.position.y - q.y, l.position.z - q.z};
        // Falls off with the distance, not its square: intensity 2 at distance 4 gives 0.5. The
        // floor of 0.01 keeps a light that sits on the particle from dividing by zero.
        const float f = l.intensity / std::max(0.01f, length(d));
        light.x += l.base_color.x + f * l.color.x;
        light.y += l.base_color.y + f * l.color.y;
        light.z += l.base_color.z + f * l.color.z;
      }
    }
    const float3 col = c.color[i].value;
    rgba out{col.x * light.x, col.y * light.y, col.z * light.z, c.alpha[i].value};
    apply_booster(booster, out);
    v = {out.r, out.g, out.b, out.a, q.x, q.y, q.z};
  }
};

// Writes two vertices per particle, the present position and the one before the last move, in the
// same colour. Lights play no part here.
struct trail_render {
  particle_trail_render_data* vertices;
  const particle_booster_data* booster;
  const particle_cluster c;
  std::int32_t n;
  std::int32_t offset;
  explicit trail_render(void* const* p)
      : vertices(arg<particle_trail_render_data*>(p, 0)),
        booster(arg<const particle_booster_data*>(p, 1)),
        c(arg<particle_cluster>(p, 2)),
        n(arg<std::int32_t>(p, 3)),
        offset(arg<std::int32_t>(p, 4)) {}
  void operator()(std::int32_t i) const {
    if (i >= n) return;
    // The offset counts particles, not vertices, hence the factor 2: particle 5 at offset 10 owns
    // vertices 30 and 31. The sum is widened before the doubling.
    particle_trail_render_data* v = vertices + 2 * static_cast<std::int64_t>(offset + i);
    if (!particle_active(c, i)) {
      park(v[0]);
      park(v[1]);
      return;
    }
    evaluate_interpolator(c.color[i], c.life[i], c.lifetime[i]);
    evaluate_interpolator(c.alpha[i], c.life[i], c.lifetime[i]);
    const float3 col = c.color[i].value;
    rgba out{col.x, col.y, col.z, c.alpha[i].value};
    apply_booster(booster, out);
    const float3 a = c.position[i];
    const float3 b = c.previous_position[i];
    v[0] = {out.r, out.g, out.b, out.a, a.x, a.y, a.z};
    v[1] = {out.r, out.g, out.b, out.a, b.x, b.y, b.z};
  }
};

// Writes four vertices per particle: a square of the particle's size, turned about its axis,
// passed through the matrix and then moved to the particle's position. k is the share of the way
// the angle turns toward the velocity at each render; 0 or less turns this off.
struct sprite_render {
  particle_sprite_render_data* vertices;
  const particle_sprite_data* slots;
  const particle_booster_data* booster;
  const particle_cluster c;
  std::int32_t n;
  std::int32_t offset;
  float k;
  particle_sprite_render_transformation m;
  explicit sprite_render(void* const* p)
      : vertices(arg<particle_sprite_render_data*>(p, 0)),
        slots(arg<const particle_sprite_data*>(p, 1)),
        booster(arg<const particle_booster_data*>(p, 2)),
        c(arg<particle_cluster>(p, 3)),
        n(arg<std::int32_t>(p, 4)),
        offset(arg<std::int32_t>(p, 5)),
        k(arg<float>(p, 6)),
        m(arg<particle_sprite_render_transformation>(p, 7)) {}

  // Turns the angle toward the velocity's direction on screen.
  void rotate_toward_velocity(std::int32_t i) const {
    const float3 v = c.velocity[i];
    const float* t = m.m;
    const float x = t[0] * v.x + t[4] * v.y + t[8] * v.z + t[12];
    const float y = t[1] * v.x + t[5] * v.y + t[9] * v.z + t[13];
    const float w = t[3] * v.x + t[7] * v.y + t[11] * v.z + t[15];
    float target = std::atan2(y / w, x / w);
    float theta = c.rotation_angle[i].value;
    // When the angles lie more than half a turn apart on opposite sides of 0, the negative one is
    // raised by a full turn so that the sprite takes the short way. From 3 toward -3, the target
    // becomes about 3.28 and half the way is 3.14, instead of swinging back through 0.
    if (std::fabs(static_cast<double>(target) - static_cast<double>(theta)) > M_PI) {
      if (target < 0.0f && theta > 0.0f) target += static_cast<float>(2.0 * M_PI);
      else if (target > 0.0f && theta < 0.0f) theta += static_cast<float>(2.0 * M_PI);
    }
    c.rotation_angle[i].value = theta + k * (target - theta);
  }

  void operator()(std::int32_t i) const {
    if (i >= n) return;
    particle_sprite_render_data* v = vertices + 4 * static_cast<std::int64_t>(offset + i);
    if (!particle_active(c, i)) {
      for (int q = 0; q < 4; ++q) park(v[q]);
      return;
    }
    const float life = c.life[i];
    const float lifetime = c.lifetime[i];
    evaluate_interpolator(c.color[i], life, lifetime);
    evaluate_interpolator(c.alpha[i], life, lifetime);
    evaluate_interpolator(c.size[i], life, lifetime);
    evaluate_interpolator(c.rotation_axis[i], life, lifetime);
    // Must come before the turn toward the velocity, which starts from this value. An
    // interpolation that leaves the value alone, such as random, lets the turns add up over
    // renders; linear or none sets the angle afresh and keeps just the last turn.
    evaluate_interpolator(c.rotation_angle[i], life, lifetime);
    if (k > 0.0f) rotate_toward_velocity(i);
    const float3 col = c.color[i].value;
    rgba out{col.x, col.y, col.z, c.alpha[i].value};
    apply_booster(booster, out);
    for (int q = 0; q < 4; ++q) {
      v[q].r = out.r;
      v[q].g = out.g;
      v[q].b = out.b;
      v[q].a = out.a;
    }
    const std::uint8_t idx = c.sprite_index[i];
    // The slot number is tested before the table is read, and a slot without frames counts as
    // empty, which also keeps the remainder below from dividing by zero.
    if (idx <= 7 && slots != nullptr && slots[idx].frame_count > 0) {
      const particle_sprite_data& s = slots[idx];
      // The age picks the frame, at 30 frames per unit of life, and starts over after the last. An
      // age of 0.5 gives 15, and with 4 frames that is frame 3.
      const std::int32_t frame = static_cast<std::int32_t>((lifetime - life) * 30.0f) % s.frame_count;
      std::int32_t x0 = 0;
      std::int32_t y0 = 0;
      if (frame >= 0 && s.sheet_width >= 1 && s.sheet_height >= 1 && s.frame_width >= 1 && s.frame_height >= 1) {
        // Frames lie row by row on the sheet. With a sheet 256 wide and frames of 128 by 128 there
        // are 2 columns, so frame 3 starts at (128, 128). A sheet narrower than one frame has 0
        // columns and stays at the origin.
        const std::int32_t columns = s.sheet_width / s.frame_width;
        if (columns >= 1) {
          x0 = (frame % columns) * s.frame_width;
          y0 = (frame / columns) * s.frame_height;
        }
      }
      const float fx[4] = {0.0f, 1.0f, 1.0f, 0.0f};
      const float fy[4] = {0.0f, 0.0f, 1.0f, 1.0f};
      for (int q = 0; q < 4; ++q) {
        v[q].s = static_cast<float>(x0) + fx[q] * static_cast<float>(s.frame_width);
        v[q].t = static_cast<float>(y0) + fy[q] * static_cast<float>(s.frame_height);
        v[q].layer = static_cast<float>(idx);
      }
    } else {
      // Slots 0 to 7 write their own number, so 8 can be told apart from them as no sprite. The
      // texture coordinates are not written in this case.
      for (int q = 0; q < 4; ++q) v[q].layer = 8.0f;
    }
    float size = c.size[i].value;
    if (booster != nullptr) {
      if (booster->size_modifier == 0) size *= booster->size_value;
      else if (booster->size_modifier == 1) size = booster->size_value;
    }
    const float h = size / 2.0f;
    float3 a = c.rotation_axis[i].value;
    const float inv = 1.0f / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    a = {a.x * inv, a.y * inv, a.z * inv};
    const float theta = c.rotation_angle[i].value;
    const float cs = std::cos(theta);
    const float sn = std::sin(theta);
    const float oc = 1.0f - cs;
    // The rotation matrix about the unit axis a by theta, which is why the axis is normalised
    // first. The corners have z = 0, so the third column is not used below.
    const float r[3][3] = {{cs + a.x * a.x * oc, a.x * a.y * oc - a.z * sn, a.x * a.z * oc + a.y * sn},
                           {a.y * a.x * oc + a.z * sn, cs + a.y * a.y * oc, a.y * a.z * oc - a.x * sn},
                           {a.z * a.x * oc - a.y * sn, a.z * a.y * oc + a.x * sn, cs + a.z * a.z * oc}};
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const float3 p = c.position[i];
    const float* t = m.m;
    // The matrix acts on the turned corner alone, with the division by w, and the particle's
    // position is added afterwards; the position itself is not transformed here.
    for (int q = 0; q < 4; ++q) {
      const float cx = corners[q][0];
      const float cy = corners[q][1];
      const float rx = r[0][0] * cx + r[0][1] * cy;
      const float ry = r[1][0] * cx + r[1][1] * cy;
      const float rz = r[2][0] * cx + r[2][1] * cy;
      const float x = t[0] * rx + t[1] * ry + t[2] * rz + t[3];
      const float y = t[4] * rx + t[5] * ry + t[6] * rz + t[7];
      const float z = t[8] * rx + t[9] * ry + t[10] * rz + t[11];
      const float w = t[12] * rx + t[13] * ry + t[14] * rz + t[15];
      v[q].x = p.x + x / w;
      v[q].y = p.y + y / w;
      v[q].z = p.z + z / w;
    }
  }
};

// Texel kernels: one call per (x, y) of a two-dimensional launch.
template <class Kernel>
void per_texel_thread(const pc::thread_position& at, void* const* params) {
  const Kernel k(params);
  // Block (2, 1) of 16 by 16 threads with thread (3, 5) gives texel (35, 21). Nothing here cuts
  // the coordinates to the image, whose size need not be a multiple of the block's.
  k(at.block_idx.x * at.block_dim.x + at.thread_idx.x, at.block_idx.y * at.block_dim.y + at.thread_idx.y);
}

template <class Kernel>
void per_texel_block(const pc::thread_position& block, void* const* params) {
  const Kernel k(params);
  for (std::uint32_t ty = 0; ty < block.block_dim.y; ++ty)
    for (std::uint32_t tx = 0; tx < block.block_dim.x; ++tx)
      k(block.block_idx.x * block.block_dim.x + tx, block.block_idx.y * block.block_dim.y + ty);
}

template <class Kernel>
constexpr pc::kernel texel_kernel(const char* name) {
  // Has no run form, unlike item_kernel: a texel block is described by two indices and is launched
  // block by block.
  return {name, &per_texel_thread<Kernel>, &per_texel_block<Kernel>};
}

// The histogram's block form counts a block's pixels in its own bins first.
void histogram_block(const pc::thread_position& block, void* const* params) {
  const texels::histogram_compute k(params);
  k.count_block(block.block_idx.x * block.block_dim.x, block.block_idx.y * block.block_dim.y, block.block_dim.x,
                block.block_dim.y);
}

template <class Kernel>
constexpr pc::kernel item_kernel(const char* name) {
  return {name, &per_thread<Kernel>, &per_block<Kernel>, &per_block_run<Kernel>};
}

// The kernel image: every kernel under its symbol name.
constexpr pc::kernel particle_kernels[] = {
    item_kernel<pre_process>("particle_processing_module_pre_process"),
    item_kernel<conditions_apply>("particle_conditions_module_apply"),
    item_kernel<emitter_update>("particle_emitter_update"),
    {"particle_emitter_emit", &emitter_emit_thread, &emitter_emit_block, &emitter_emit_run},
    item_kernel<spawning::spawner_source>("particle_continuous_spawner_source"),
    item_kernel<emitter_update>("particle_continuous_spawner_update"),
    item_kernel<spawning::spawner_spawned>("particle_continuous_spawner_spawned"),
    item_kernel<point_locate>("particle_point_locator_locate"),
    item_kernel<segment_locate>("particle_segment_locator_locate"),
    item_kernel<plane_locate>("particle_plane_locator_locate"),
    item_kernel<sphere_locate>("particle_sphere_locator_locate"),
    item_kernel<sphere_locate>("particle_mouse_locator_locate"),
    item_kernel<texture_locate>("particle_texture_locator_locate"),
    item_kernel<primitive_locate>("particle_primitive_locator_locate"),
    item_kernel<motion::gravity_apply>("particle_gravity_force_apply"),
    item_kernel<motion::friction_apply>("particle_friction_force_apply"),
    item_kernel<motion::chaos_apply>("particle_chaos_force_apply"),
    item_kernel<motion::radial_apply>("particle_radial_force_apply"),
    item_kernel<motion::vortex_apply>("particle_vortex_force_apply"),
    item_kernel<motion::flow_field_apply>("particle_flow_field_force_apply"),
    item_kernel<motion::colorizer_apply>("particle_colorizer_apply"),
    item_kernel<motion::plane_collide>("particle_plane_collision_collide"),
    item_kernel<motion::primitive_collide>("particle_primitive_collision_collide"),
    texel_kernel<texels::texture_init>("particle_texture_source_init_texture_data"),
    texel_kernel<texels::depth_init>("particle_depth_texture_source_init_texture_data"),
    texel_kernel<texels::primitive_init>("particle_primitive_source_init_texture_data"),
    item_kernel<point_render>("particle_point_renderer_render"),
    item_kernel<trail_render>("particle_trail_renderer_render"),
    item_kernel<sprite_render>("particle_sprite_renderer_render"),
    {"color_correction_histogram_compute", &per_texel_thread<texels::histogram_compute>, &histogram_block},
};

// Zero stands for not registered. It is set by constant initialization, before the dynamic
// initializer of kernels_registered runs, so that call's result is not overwritten later.
pc::kernel_image registered_image = 0;

void unregister_particle_kernels() { pc::unregister_kernel_image(registered_image); }

// Registered before main runs.
[[maybe_unused]] const bool kernels_registered = register_cuda_kernels();

// The arguments are taken by value and must stand in the order the kernel's constructor reads
// them. n only shapes the launch; a kernel that needs it as its bound must get it again among the
// arguments. A symbol that is not found ends the call without a message.
template <class... Args>
void launch_named(const char* symbol, std::int32_t n, Args... args) {
  const pc::function k = pc::find_registered_kernel(symbol);
  if (k == nullptr) return;
  launch(*k, shape_for_items(n), args...);
}

template <class... Args>
void launch_texels(const char* symbol, std::uint32_t width, std::uint32_t height, Args... args) {
  const pc::function k = pc::find_registered_kernel(symbol);
  if (k == nullptr) return;
  launch(*k, shape_for_pixels(width, height), args...);
}

// Maps a registered vertex buffer for one launch: nothing (and no message)
// when it cannot be mapped.
template <class Work>
void with_mapped_vertices(pc::graphics_resource resource, Work&& work) {
  if (resource == nullptr) return;
  // From here on the resource is mapped, so the unmapping at the end runs whether or not the
  // pointer was obtained. The pointer holds for the length of the work alone and must not be kept.
  if (pc::graphics_map_resources(1, &resource, nullptr) != pc::result::success) return;
  pc::device_ptr mapped = 0;
  std::size_t bytes = 0;
  if (pc::graphics_resource_get_mapped_pointer(mapped, bytes, resource) == pc::result::success && mapped != 0)
    work(mapped);
  pc::graphics_unmap_resources(1, &resource, nullptr);
}

}  // namespace

bool register_cuda_kernels() {
  // Makes repeated calls harmless: the image is registered once, and the exit handler is not added
  // again after a success.
  if (registered_image != 0) return true;
  registered_image = pc::register_kernel_image(particle_kernels);
  std::atexit(unregister_particle_kernels);
  return registered_image != 0;
}

void particle_processing_module_pre_process_entry_point(const particle_cluster& cluster, const std::uint32_t* masks,
                                                        std::int32_t mask_count, std::int32_t n, float /*dt*/) {
  // Masks the device could not hold select nothing rather than read nowhere.
  if (masks == nullptr) mask_count = 0;
  launch_named("particle_processing_module_pre_process", n, cluster, masks, mask_count, n);
}

void particle_conditions_module_apply_entry_point(const particle_cluster& cluster,
                                                  const parameter_conditions& conditions, std::int32_t n,
                                                  float /*dt*/) {
  // Starts as an empty set with the caller's mode, and host conditions are copied over once a
  // device buffer exists. The launch happens for an empty set too, because the module must still
  // append its bit to the path.
  parameter_conditions device{0, nullptr, conditions.verify_conditions_mode};
  if (conditions.count > 0 && alloc_device_conditions(device, conditions.count))
    pc::memcpy_host_to_device(reinterpret_cast<pc::device_ptr>(device.conditions), conditions.conditions,
                              sizeof(parameter_condition) * conditions.count);
  launch_named("particle_conditions_module_apply", n, cluster, device, n);
  // Comes after the launch, since the kernel's record refers to this buffer.
  free_device_buffer(device.conditions);
}

void particle_emitter_entry_point(const particle_cluster& cluster, const particle_emit_rules& rules,
                                  std::uint32_t seed, std::int32_t count, std::int32_t n, float dt,
                                  std::int32_t* counter) {
  // Runs even when nothing is to be emitted, and before the emission: slots freed in this step can
  // be filled at once, and newborns are not aged before the locators have seen them.
  launch_named("particle_emitter_update", n, cluster, n, dt);
  if (count <= 0 || counter == nullptr) return;
  // The counter still holds the numbers taken by the last emission; starting from there, blocks
  // could find it at the count already and give birth to nothing.
  pc::mem_set(reinterpret_cast<pc::device_ptr>(counter), 0, sizeof(std::int32_t));
  // The added 1 makes up for the rounded division: 10 births over 4 blocks allow 3 per block, 12
  // in all, where 2 per block would stop at 8. Blocks short of free slots can still leave the
  // emission incomplete.
  const std::int32_t cap = emission_cap_per_block(count, n);
  launch_named("particle_emitter_emit", n, cluster, rules, seed, count, cap, counter, n);
}

void particle_continuous_spawner_entry_point(const particle_cluster& source, const particle_cluster& pool,
                                             const particle_cluster& requests,
                                             const particle_continuous_spawner_data& data,
                                             const particle_emit_rules& rules, std::int32_t source_n,
                                             std::int32_t pool_n, float dt) {
  // One counter and one request cluster link the source launch to the spawned launch. The pool is
  // updated between them, so what is spawned is not aged in the same step. Without the counter the
  // whole step is left out, the pool's update included.
  auto* counter = static_cast<std::int32_t*>(allocate_device_bytes(sizeof(std::int32_t)));
  if (counter == nullptr) return;
  launch_named("particle_continuous_spawner_source", source_n, source, requests, data, counter, source_n, pool_n, dt);
  launch_named("particle_continuous_spawner_update", pool_n, pool, pool_n, dt);
  launch_named("particle_continuous_spawner_spawned", pool_n, pool, requests, data, rules, counter, pool_n, dt);
  free_device_bytes(counter);
}

void particle_texture_source_init_texture_data_entry_point(pc::graphics_resource resource,
                                                           const particle_texture_data& data,
                                                           const particle_texture_filter_data& filter) {
  if (data.valid_count == nullptr) return;
  with_mapped_buffer("particle_texture_source_init_texture_data_entry_point", resource, data.width, data.height,
                     [&](pc::device_ptr mapped, std::size_t) {
                       const auto* pixels = reinterpret_cast<const uchar4*>(mapped);
                       launch_texels("particle_texture_source_init_texture_data", data.width, data.height, pixels,
                                     data, filter);
                     });
}

void particle_depth_texture_source_init_texture_data_entry_point(pc::graphics_resource resource,
                                                                 const particle_texture_data& data,
                                                                 const particle_texture_filter_data& filter) {
  // Depth texels are handled in filter mode 3 alone; in another mode the valid list and its count
  // stay as they were.
  if (data.valid_count == nullptr || filter.mode != 3) return;
  with_mapped_buffer("particle_depth_texture_source_init_texture_data_entry_point", resource, data.width,
                     data.height, [&](pc::device_ptr mapped, std::size_t) {
                       const auto* depths = reinterpret_cast<const std::uint16_t*>(mapped);
                       launch_texels("particle_depth_texture_source_init_texture_data", data.width, data.height,
                                     depths, data, filter);
                     });
}

void particle_primitive_source_init_texture_data_entry_point(pc::graphics_resource resource,
                                                             const particle_texture_data& data,
                                                             const float transform[12]) {
  // Tested before the transform is allocated and copied, so that an empty image or a missing
  // resource costs no device work.
  if (resource == nullptr || static_cast<std::uint64_t>(data.width) * data.height == 0 ||
      data.valid_count == nullptr)
    return;
  auto* device_transform = static_cast<float*>(allocate_device_bytes(12 * sizeof(float)));
  if (device_transform == nullptr) return;
  pc::memcpy_host_to_device(reinterpret_cast<pc::device_ptr>(device_transform), transform, 12 * sizeof(float));
  with_mapped_buffer("particle_primitive_source_init_texture_data_entry_point", resource, data.width, data.height,
                     [&](pc::device_ptr mapped, std::size_t) {
                       const auto* points = reinterpret_cast<const float3*>(mapped);
                       // Gives the launch a pointer to const, the type it passes on as the
                       // parameter. The transform must outlive the launch and is freed after the
                       // buffer's work is done.
                       const float* m = device_transform;
                       launch_texels("particle_primitive_source_init_texture_data", data.width, data.height,
                                     points, data, m);
                     });
  free_device_bytes(device_transform);
}

void color_correction_histogram_entry_point(pc::graphics_resource resource, std::uint32_t width,
                                            std::uint32_t height, const color_correction_histogram& histogram) {
  with_mapped_buffer("color_correction_histogram_entry_point", resource, width, height,
                     [&](pc::device_ptr mapped, std::size_t) {
                       const auto* pixels = reinterpret_cast<const uchar4*>(mapped);
                       // Width and height are given twice: launch_texels uses the first pair for
                       // the grid, and the second reaches the kernel as parameters.
                       launch_texels("color_correction_histogram_compute", width, height, pixels, width, height,
                                     histogram);
                     });
}

void particle_point_locator_locate_entry_point(const particle_cluster& cluster, float3 p) {
  // The locators launch over the whole capacity and take no item count, as the kernels compare the
  // index with the cluster's own capacity.
  launch_named("particle_point_locator_locate", cluster.capacity, cluster, p);
}

void particle_segment_locator_locate_entry_point(const particle_cluster& cluster, float3 p1, float3 p2) {
  launch_named("particle_segment_locator_locate", cluster.capacity, cluster, p1, p2);
}

void particle_plane_locator_locate_entry_point(const particle_cluster& cluster,
                                               const particle_finite_plane_descriptor& plane) {
  launch_named("particle_plane_locator_locate", cluster.capacity, cluster, plane);
}

void particle_sphere_locator_locate_entry_point(const particle_cluster& cluster, float3 center, float radius) {
  launch_named("particle_sphere_locator_locate", cluster.capacity, cluster, center, radius);
}

void particle_mouse_locator_locate_entry_point(const particle_cluster& cluster, float3 pointer, float radius) {
  // Runs the same kernel code as the sphere locator under its own symbol, with the pointer as the
  // centre.
  launch_named("particle_mouse_locator_locate", cluster.capacity, cluster, pointer, radius);
}

void particle_texture_locator_locate_entry_point(const particle_cluster& cluster, const particle_texture_data& data,
                                                 std::int32_t texture_mode, float max_velocity) {
  launch_named("particle_texture_locator_locate", cluster.capacity, cluster, data, texture_mode, max_velocity);
}

void particle_primitive_locator_locate_entry_point(const particle_cluster& cluster, const cuda_primitive& primitive) {
  launch_named("particle_primitive_locator_locate", cluster.capacity, cluster, primitive);
}

void particle_gravity_force_apply_entry_point(const particle_cluster& cluster, float3 gravity, std::int32_t n,
                                              float dt) {
  // In this and the following calls n appears twice, first for the shape of the launch and then as
  // a kernel parameter.
  launch_named("particle_gravity_force_apply", n, cluster, gravity, n, dt);
}

void particle_friction_force_apply_entry_point(const particle_cluster& cluster, float friction, std::int32_t n,
                                               float dt) {
  launch_named("particle_friction_force_apply", n, cluster, friction, n, dt);
}

void particle_chaos_force_apply_entry_point(const particle_cluster& cluster, float3 chaos, std::int32_t n,
                                            std::int32_t steps, float step_duration) {
  // Takes a number of steps and their duration in place of one dt.
  launch_named("particle_chaos_force_apply", n, cluster, chaos, n, steps, step_duration);
}

void particle_radial_force_apply_entry_point(const particle_cluster& cluster, const particle_radial_force_data& data,
                                             std::int32_t n, float dt) {
  launch_named("particle_radial_force_apply", n, cluster, data, n, dt);
}

void particle_vortex_force_apply_entry_point(const particle_cluster& cluster, float3 center, float3 axis,
                                             float inflow, float axial_falloff, float radial_falloff, float3 row0,
                                             float3 row1, float3 row2, std::int32_t n, float dt) {
  launch_named("particle_vortex_force_apply", n, cluster, center, axis, inflow, axial_falloff, radial_falloff, row0,
               row1, row2, n, dt);
}

void particle_flow_field_force_apply_entry_point(const particle_cluster& cluster, const particle_texture_data& data,
                                                 std::int32_t neighbor_distance, float force_factor,
                                                 const particle_finite_plane_descriptor& plane, std::int32_t n,
                                                 float dt) {
  launch_named("particle_flow_field_force_apply", n, cluster, data, neighbor_distance, force_factor, plane, n, dt);
}

void particle_colorizer_apply_entry_point(const particle_cluster& cluster, const float3_interpolator& color,
                                          std::int32_t n, float dt) {
  launch_named("particle_colorizer_apply", n, cluster, color, n, dt);
}

void particle_plane_collision_collide_entry_point(const particle_cluster& cluster,
                                                  const particle_infinite_plane_descriptor& plane, float energy_lost,
                                                  std::int32_t n, float dt) {
  launch_named("particle_plane_collision_collide", n, cluster, plane, energy_lost, n, dt);
}

void particle_primitive_collision_collide_entry_point(const particle_cluster& cluster,
                                                      const cuda_primitive& primitive, std::int32_t mode,
                                                      float energy_lost, std::int32_t n, float dt) {
  launch_named("particle_primitive_collision_collide", n, cluster, primitive, mode, energy_lost, n, dt);
}

void particle_point_renderer_render_entry_point(pc::graphics_resource resource, const particle_booster_data* booster,
                                                const particle_cluster& cluster, std::int32_t n,
                                                std::int32_t vertex_offset,
                                                const std::vector<particle_light_data>& lights, float /*dt*/) {
  // The uploads happen inside the mapping, so a buffer that cannot be mapped costs none of them.
  with_mapped_vertices(resource, [&](pc::device_ptr mapped) {
    auto* vertices = reinterpret_cast<particle_point_render_data*>(mapped);
    const particle_booster_data* device_booster = upload_record_to_device(booster);
    const particle_light_data* device_lights = upload_array_to_device(lights);
    // If the lights have no device copy, the count must be 0: the kernel then skips its loop and
    // draws the plain colours instead of reading through a null pointer.
    const std::int32_t light_count = device_lights != nullptr ? static_cast<std::int32_t>(lights.size()) : 0;
    launch_named("particle_point_renderer_render", n, vertices, device_booster, cluster, n, vertex_offset,
                 device_lights, light_count);
    free_device_bytes(const_cast<particle_booster_data*>(device_booster));
    free_device_bytes(const_cast<particle_light_data*>(device_lights));
  });
}

void particle_trail_renderer_render_entry_point(pc::graphics_resource resource, const particle_booster_data* booster,
                                                const particle_cluster& cluster, std::int32_t n,
                                                std::int32_t vertex_offset, float /*dt*/) {
  with_mapped_vertices(resource, [&](pc::device_ptr mapped) {
    auto* vertices = reinterpret_cast<particle_trail_render_data*>(mapped);
    const particle_booster_data* device_booster = upload_record_to_device(booster);
    // The offset goes in as a number of particles; the kernel itself doubles it for the two
    // vertices of a trail.
    launch_named("particle_trail_renderer_render", n, vertices, device_booster, cluster, n, vertex_offset);
    free_device_bytes(const_cast<particle_booster_data*>(device_booster));
  });
}

void particle_sprite_renderer_render_entry_point(pc::graphics_resource resource,
                                                 const particle_sprite_data* sprite_slots,
                                                 const particle_booster_data* booster,
                                                 const particle_cluster& cluster, std::int32_t n,
                                                 std::int32_t vertex_offset, float velocity_rotation, float /*dt*/,
                                                 const particle_sprite_render_transformation& transformation) {
  with_mapped_vertices(resource, [&](pc::device_ptr mapped) {
    auto* vertices = reinterpret_cast<particle_sprite_render_data*>(mapped);
    const particle_booster_data* device_booster = upload_record_to_device(booster);
    // The sprite slots are passed on as they came, unlike the booster, so the caller must provide
    // a table the kernel can read. The matrix travels by value in the parameters and needs no
    // buffer.
    launch_named("particle_sprite_renderer_render", n, vertices, sprite_slots, device_booster, cluster, n,
                 vertex_offset, velocity_rotation, transformation);
    free_device_bytes(const_cast<particle_booster_data*>(device_booster));
  });
}

}  // namespace cuda_kernels
