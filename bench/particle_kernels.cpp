// One frame of a 128000-slot particle pool on the kernel launcher: the
// emitter's update and emission, the sphere locator and the point render
// kernel, against a plain single-threaded loop doing the same per-particle
// work, in the same run.
//   launcher/<threads>: the four launches with OpenMP at that many threads.
//   plain_loop: one loop per step over the slots.
// Goal: the launcher at least 0.8x the plain loop's speed at 1 thread and at
// least 2x at 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels/cuda/device_buffers.h"
#include "kernels/cuda/kernel_launch.h"
#include "kernels/cuda/particle_device.h"
#include "kernels/cuda/particle_entry_points.h"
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

// The same work, slot by slot, on one thread.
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
    std::int32_t born = 0;
    for (std::int32_t i = 0; i < pool_slots && born < count; ++i)
      if (cuda_kernels::particle_free(c, i)) cuda_kernels::birth_particle(c, i, s.rules, 1u + static_cast<std::uint32_t>(born++));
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

}  // namespace

// args: threads.
BENCHMARK(launcher)->Arg(1)->Arg(8)->ArgNames({"threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond)->UseRealTime();
