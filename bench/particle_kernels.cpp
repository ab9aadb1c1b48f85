// One frame of a 128000-slot particle pool on the kernel launcher: the
// emitter's update and emission, the sphere locator and the point render
// kernel, against a plain single-threaded loop doing the same per-particle
// work, in the same run.
//   launcher/<threads>: the four launches with OpenMP at that many threads.
//   plain_loop: one loop per step over the slots.
//   motion_launcher/<threads>: gravity, the vortex and the continuous
//   spawner's three kernels (source, update, spawned) on the same pool, the
//   spawner filling a second 128000-slot pool.
//   motion_plain_loop: the same per-particle work in plain loops.
// Goal, for both pairs: the launcher at least 0.8x the plain loop's speed at
// 1 thread and at least 2x at 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels/cuda/device_buffers.h"
#include "kernels/cuda/kernel_launch.h"
#include "kernels/cuda/particle_device.h"
#include "kernels/cuda/particle_emission.h"
#include "kernels/cuda/particle_entry_points.h"
#include "kernels/cuda/particle_motion_kernels.h"
#include "kernels/cuda/particle_spawner_kernels.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "platform/cuda/kernel_image.h"

namespace {

namespace pc = platform::cuda;
using cuda_kernels::float3;
using cuda_kernels::particle_cluster;

constexpr std::int32_t pool_slots = 128000;
constexpr float frame_step = 1.0f / 60.0f;
constexpr float rate = 384000.0f;  // a sixth of the pool born per frame
const float3 centre{0.0f, 0.0f, 0.0f};
constexpr float radius = 0.5f;

struct frame_setup {
  frame_setup() {
    pc::present_default_devices();
    pc::init(0);
    pc::gl_ctx_create(context, pc::ctx_sched_blocking_sync, 0);
    oxel::physics::particle::allocate_particle_cluster(pool, pool_slots);
    cuda_kernels::ensure_device_counter(counter);
    vertices.resize(pool_slots);
  }
  ~frame_setup() {
    oxel::physics::particle::release_particle_cluster(pool);
    cuda_kernels::free_device_buffer(counter);
    if (context != nullptr) pc::ctx_destroy(context);
  }
  pc::context context = nullptr;
  particle_cluster pool;
  std::int32_t* counter = nullptr;
  std::vector<cuda_kernels::particle_point_render_data> vertices;
  cuda_kernels::particle_emit_rules rules = oxel::physics::particle::default_particle_emit_rules();
  float time = 0.0f;
};

void launcher(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  frame_setup s;
  const pc::function render = pc::find_registered_kernel("particle_point_renderer_render");
  for (auto _ : state) {
    s.time += frame_step;
    const std::int32_t count = oxel::physics::particle::particle_emitter::births_for_step(rate, s.time, frame_step);
    cuda_kernels::particle_emitter_entry_point(s.pool, s.rules, 1u, count, pool_slots, frame_step, s.counter);
    cuda_kernels::particle_sphere_locator_locate_entry_point(s.pool, centre, radius);
    for (std::int32_t i = 0; i < pool_slots; ++i) s.pool.selected[i] = 1;
    cuda_kernels::particle_point_render_data* out = s.vertices.data();
    const cuda_kernels::particle_booster_data* no_booster = nullptr;
    std::int32_t n = pool_slots;
    std::int32_t offset = 0;
    const cuda_kernels::particle_light_data* no_lights = nullptr;
    std::int32_t light_count = 0;
    if (render != nullptr)
      cuda_kernels::launch(*render, cuda_kernels::shape_for_items(n), out, no_booster, s.pool, n, offset, no_lights,
                           light_count);
    benchmark::DoNotOptimize(s.vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * pool_slots);
}

// The same work, slot by slot, on one thread: at one thread it leaves the
// pool and the vertices exactly as the launcher row does.
void plain_loop(benchmark::State& state) {
  frame_setup s;
  particle_cluster& c = s.pool;
  for (auto _ : state) {
    s.time += frame_step;
    const std::int32_t count = oxel::physics::particle::particle_emitter::births_for_step(rate, s.time, frame_step);
    for (std::int32_t i = 0; i < pool_slots; ++i) {
      c.branch_bits[i] = 0;
      c.branch_bit_count[i] = 0;
      if (!cuda_kernels::particle_alive(c, i)) continue;
      c.life[i] -= frame_step;
      c.previous_position[i] = c.position[i];
      c.position[i] = {c.position[i].x + c.velocity[i].x * frame_step, c.position[i].y + c.velocity[i].y * frame_step,
                       c.position[i].z + c.velocity[i].z * frame_step};
    }
    // The births go where the emission puts them, at most `cap` in each
    // block of 64 slots: filling the first free slots instead would leave
    // the pool in another state, packed at its start while it fills.
    const std::int32_t cap = cuda_kernels::emission_cap_per_block(count, pool_slots);
    std::int32_t born = 0;
    for (std::int32_t block = 0; block < pool_slots && born < count; block += cuda_kernels::threads_per_block) {
      const std::int32_t end = std::min(block + cuda_kernels::threads_per_block, pool_slots);
      for (std::int32_t i = block, in_block = 0; i < end && in_block < cap && born < count; ++i)
        if (cuda_kernels::particle_free(c, i)) {
          ++in_block;
          cuda_kernels::birth_particle(c, i, s.rules, 1u + static_cast<std::uint32_t>(born++));
        }
    }
    for (std::int32_t i = 0; i < pool_slots; ++i) {
      if (!cuda_kernels::particle_born(c, i)) continue;
      cuda_kernels::particle_random r(c.random_state[i]);
      const float u1 = r.next();
      const float u2 = r.next();
      const float u3 = r.next();
      c.random_state[i] = r.state();
      const float theta = static_cast<float>(static_cast<double>(2.0f * u2) * M_PI);
      const float phi = std::acos(1.0f - 2.0f * u3);
      const float d = radius * u1;
      c.position[i] = {d * std::sin(phi) * std::cos(theta), d * std::sin(phi) * std::sin(theta), d * std::cos(phi)};
      c.previous_position[i] = c.position[i];
    }
    for (std::int32_t i = 0; i < pool_slots; ++i) {
      c.selected[i] = 1;
      cuda_kernels::particle_point_render_data& v = s.vertices[static_cast<std::size_t>(i)];
      if (!cuda_kernels::particle_active(c, i)) {
        v.x = v.y = v.z = cuda_kernels::parked_coordinate;
        continue;
      }
      cuda_kernels::evaluate_interpolator(c.color[i], c.life[i], c.lifetime[i]);
      cuda_kernels::evaluate_interpolator(c.alpha[i], c.life[i], c.lifetime[i]);
      v = {c.color[i].value.x, c.color[i].value.y, c.color[i].value.z, c.alpha[i].value,
           c.position[i].x, c.position[i].y, c.position[i].z};
    }
    benchmark::DoNotOptimize(s.vertices.data());
  }
  state.SetItemsProcessed(state.iterations() * pool_slots);
}

// A pool full of alive particles, selected, moving, for the motion kernels;
// the spawner's pool and its request buffer beside it.
struct motion_setup : frame_setup {
  motion_setup() {
    oxel::physics::particle::allocate_particle_cluster(spawned, pool_slots);
    oxel::physics::particle::allocate_particle_cluster(requests, pool_slots);
    for (std::int32_t i = 0; i < pool_slots; ++i) {
      cuda_kernels::birth_particle(pool, i, rules, static_cast<std::uint32_t>(i));
      pool.life[i] = pool.lifetime[i] = 1.0e6f;
      pool.selected[i] = 1;
      pool.position[i] = {static_cast<float>(i % 100) * 0.01f, 0.5f, static_cast<float>(i % 7) * 0.1f};
    }
    spawn.probability = 0.05f;
    spawn.spawn_min = 1;
    spawn.spawn_max = 3;
    spawn.inherit_velocity = 0.5f;
    spawn.kill_on_spawn = 0;
  }
  ~motion_setup() {
    oxel::physics::particle::release_particle_cluster(spawned);
    oxel::physics::particle::release_particle_cluster(requests);
  }
  particle_cluster spawned;
  particle_cluster requests;
  cuda_kernels::particle_continuous_spawner_data spawn;
  const float3 gravity{0.0f, -1.0f, 0.0f};
  const float3 axis{0.0f, 1.0f, 0.0f};
  // A turn of 0.01 rad about y.
  const float3 rows[3] = {{0.99995f, 0.0f, 0.0099998f}, {0.0f, 1.0f, 0.0f}, {-0.0099998f, 0.0f, 0.99995f}};
};

void motion_launcher(benchmark::State& state) {
  omp_set_num_threads(static_cast<int>(state.range(0)));
  motion_setup s;
  for (auto _ : state) {
    cuda_kernels::particle_gravity_force_apply_entry_point(s.pool, s.gravity, pool_slots, frame_step);
    cuda_kernels::particle_vortex_force_apply_entry_point(s.pool, centre, s.axis, 0.1f, 0.0f, 0.0f, s.rows[0],
                                                          s.rows[1], s.rows[2], pool_slots, frame_step);
    cuda_kernels::particle_continuous_spawner_entry_point(s.pool, s.spawned, s.requests, s.spawn, s.rules, pool_slots,
                                                          pool_slots, frame_step);
    benchmark::DoNotOptimize(s.spawned.position);
  }
  state.SetItemsProcessed(state.iterations() * pool_slots);
}

// The same work, the kernels' per-particle calls in plain loops on one thread.
void motion_plain_loop(benchmark::State& state) {
  motion_setup s;
  std::int32_t counter = 0;
  for (auto _ : state) {
    float3 gravity = s.gravity;
    std::int32_t n = pool_slots;
    float dt = frame_step;
    void* gravity_params[] = {&s.pool, &gravity, &n, &dt};
    const cuda_kernels::motion::gravity_apply fall(gravity_params);
    for (std::int32_t i = 0; i < pool_slots; ++i) fall(i);
    float3 c = centre;
    float3 axis = s.axis;
    float inflow = 0.1f;
    float zero = 0.0f;
    float3 r0 = s.rows[0], r1 = s.rows[1], r2 = s.rows[2];
    void* vortex_params[] = {&s.pool, &c, &axis, &inflow, &zero, &zero, &r0, &r1, &r2, &n, &dt};
    const cuda_kernels::motion::vortex_apply turn(vortex_params);
    for (std::int32_t i = 0; i < pool_slots; ++i) turn(i);
    counter = 0;
    std::int32_t* counter_ptr = &counter;
    void* source_params[] = {&s.pool, &s.requests, &s.spawn, &counter_ptr, &n, &n};
    const cuda_kernels::spawning::spawner_source source(source_params);
    for (std::int32_t i = 0; i < pool_slots; ++i) source(i);
    particle_cluster& p = s.spawned;
    for (std::int32_t i = 0; i < pool_slots; ++i) {
      p.branch_bits[i] = 0;
      p.branch_bit_count[i] = 0;
      if (!cuda_kernels::particle_alive(p, i)) continue;
      p.life[i] -= frame_step;
      p.previous_position[i] = p.position[i];
      p.position[i] = {p.position[i].x + p.velocity[i].x * frame_step, p.position[i].y + p.velocity[i].y * frame_step,
                       p.position[i].z + p.velocity[i].z * frame_step};
    }
    void* spawned_params[] = {&s.spawned, &s.requests, &s.spawn, &s.rules, &counter_ptr, &n};
    const cuda_kernels::spawning::spawner_spawned born(spawned_params);
    for (std::int32_t i = 0; i < pool_slots; ++i) born(i);
    benchmark::DoNotOptimize(s.spawned.position);
  }
  state.SetItemsProcessed(state.iterations() * pool_slots);
}

}  // namespace

// args: threads.
BENCHMARK(launcher)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(motion_launcher)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(motion_plain_loop)->Unit(benchmark::kMillisecond)->UseRealTime();
