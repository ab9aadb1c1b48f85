#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "kernels/cuda/particle_device.h"
#include "kernels/cuda/particle_records.h"

// The continuous spawner's per-particle work: the source particles write
// spawn requests through one counter, the spawned pool's free slots take
// them from the last one down. Each keeps its own copy of the clusters so
// that their pointers stay in registers.
namespace cuda_kernels::spawning {

template <class T>
const T& param(void* const* params, int index) {
  return *static_cast<const T*>(params[index]);
}

// (source cluster, requests, spawn data, counter, n of the source, n of the pool)
struct spawner_source {
  const particle_cluster c;
  const particle_cluster requests;
  particle_continuous_spawner_data data;
  std::int32_t* counter;
  std::int32_t n;
  std::int32_t pool_n;
  // The requests counted so far as this record last saw them: read once when
  // the record is made (a block's start), then raised by its own requests,
  // so that the items do not all read the line the other blocks write. On one
  // thread it is the counter itself.
  mutable std::int32_t seen;
  explicit spawner_source(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        requests(param<particle_cluster>(p, 1)),
        data(param<particle_continuous_spawner_data>(p, 2)),
        counter(param<std::int32_t*>(p, 3)),
        n(param<std::int32_t>(p, 4)),
        pool_n(param<std::int32_t>(p, 5)),
        seen(std::atomic_ref<std::int32_t>(*counter).load()) {}
  void operator()(std::int32_t i) const {
    std::atomic_ref<std::int32_t> count(*counter);
    if (seen >= n || i >= n || !particle_active(c, i)) return;
    // The source particles take the first output of this branch.
    const std::uint8_t d = c.branch_bit_count[i];
    c.branch_bit_count[i] = static_cast<std::uint8_t>(d + 1);
    if (d <= 31) c.branch_bits[i] |= 1u << d;
    particle_random r(c.random_state[i]);
    const float u = r.next();
    if (u > 1.0f - data.probability) {
      const float span = static_cast<float>(data.spawn_max - data.spawn_min);
      const auto spawns = static_cast<std::int32_t>(static_cast<float>(data.spawn_min) + span * r.next() + 0.5f);
      for (std::int32_t k = 0; k < spawns; ++k) {
        const std::int32_t slot = count.fetch_add(1);
        seen = std::max(seen, slot + 1);
        if (slot >= pool_n) continue;
        if (data.kill_on_spawn != 0) c.life[i] = 0.0f;
        requests.position[slot] = c.position[i];
        requests.velocity[slot] = c.velocity[i];
      }
    }
    c.random_state[i] = r.state();
  }
};

// (pool, requests, spawn data, rules, counter, n)
struct spawner_spawned {
  const particle_cluster c;
  const particle_cluster requests;
  particle_continuous_spawner_data data;
  particle_emit_rules rules;
  std::int32_t* counter;
  std::int32_t n;
  explicit spawner_spawned(void* const* p)
      : c(param<particle_cluster>(p, 0)),
        requests(param<particle_cluster>(p, 1)),
        data(param<particle_continuous_spawner_data>(p, 2)),
        rules(param<particle_emit_rules>(p, 3)),
        counter(param<std::int32_t*>(p, 4)),
        n(param<std::int32_t>(p, 5)) {}
  void operator()(std::int32_t i) const {
    if (counter == nullptr || i >= n || particle_alive(c, i)) return;
    // Only this kernel moves the counter during the launch, and only down:
    // once no request is left, a free slot leaves the shared line alone
    // instead of taking a number that would come out empty anyway.
    std::atomic_ref<std::int32_t> requests_left(*counter);
    if (requests_left.load(std::memory_order_relaxed) <= 0) return;
    const std::int32_t r = requests_left.fetch_sub(1);
    if (!(r > 0 && r <= n)) return;
    c.position[i] = requests.position[r - 1];
    birth_particle(c, i, rules, c.random_state[i]);
    const float k = data.inherit_velocity;
    const float3 own = c.velocity[i];
    const float3 source = requests.velocity[r - 1];
    c.velocity[i] = {(1.0f - k) * own.x + k * source.x, (1.0f - k) * own.y + k * source.y,
                     (1.0f - k) * own.z + k * source.z};
  }
};

}  // namespace cuda_kernels::spawning
