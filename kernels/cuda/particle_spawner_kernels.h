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
    const std::int32_t spawns = draw_spawns(i);
    for (std::int32_t k = 0; k < spawns; ++k) {
      const std::int32_t slot = count.fetch_add(1);
      seen = std::max(seen, slot + 1);
      request(i, slot);
    }
  }
  // Items [begin, end) in order, as many calls of the operator would leave
  // them, but with one counter update per chunk of items instead of one per
  // request: threads sharing the counter's line would otherwise spend the
  // launch waiting for it. A chunk draws its spawns first, takes their
  // numbers at once, then writes the requests in item order.
  void run(std::int32_t begin, std::int32_t end) const {
    std::atomic_ref<std::int32_t> count(*counter);
    end = std::min(end, n);
    std::int32_t spawning[run_chunk];
    std::int32_t spawns[run_chunk];
    for (std::int32_t from = begin; from < end; from += run_chunk) {
      const std::int32_t to = std::min(from + run_chunk, end);
      std::int32_t found = 0;
      std::int32_t wanted = 0;
      bool full = false;
      for (std::int32_t i = from; i < to; ++i) {
        if (static_cast<std::int64_t>(seen) + wanted >= n) {
          full = true;
          break;
        }
        if (!particle_active(c, i)) continue;
        const std::int32_t k = draw_spawns(i);
        if (k <= 0) continue;
        spawning[found] = i;
        spawns[found++] = k;
        wanted += k;
      }
      if (wanted > 0) {
        std::int32_t slot = count.fetch_add(wanted);
        seen = std::max(seen, slot + wanted);
        for (std::int32_t j = 0; j < found; ++j) {
          const std::int32_t i = spawning[j];
          for (std::int32_t k = 0; k < spawns[j]; ++k) request(i, slot++);
        }
      }
      if (full) return;
    }
  }

 private:
  static constexpr std::int32_t run_chunk = 256;
  // An active item's work before its requests: the source particles take
  // the first output of this branch, then the draws; answers how many
  // requests it makes.
  std::int32_t draw_spawns(std::int32_t i) const {
    const std::uint8_t d = c.branch_bit_count[i];
    c.branch_bit_count[i] = static_cast<std::uint8_t>(d + 1);
    if (d <= 31) c.branch_bits[i] |= 1u << d;
    particle_random r(c.random_state[i]);
    std::int32_t spawns = 0;
    if (r.next() > 1.0f - data.probability) {
      const float span = static_cast<float>(data.spawn_max - data.spawn_min);
      spawns = static_cast<std::int32_t>(static_cast<float>(data.spawn_min) + span * r.next() + 0.5f);
    }
    c.random_state[i] = r.state();
    return spawns;
  }
  // Item i's request under number `slot`; one past the pool is dropped and
  // leaves its source alive.
  void request(std::int32_t i, std::int32_t slot) const {
    if (slot >= pool_n) return;
    if (data.kill_on_spawn != 0) c.life[i] = 0.0f;
    requests.position[slot] = c.position[i];
    requests.velocity[slot] = c.velocity[i];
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
    birth_from_request(i, requests_left.fetch_sub(1));
  }
  // Items [begin, end) in order, as many calls of the operator would leave
  // them, but with one counter update per chunk: a chunk lists its free
  // slots (no more than the requests it saw left) and takes that many
  // numbers at once, the first free slot the highest.
  void run(std::int32_t begin, std::int32_t end) const {
    if (counter == nullptr) return;
    std::atomic_ref<std::int32_t> requests_left(*counter);
    end = std::min(end, n);
    std::int32_t free_slots[run_chunk];
    for (std::int32_t from = begin; from < end; from += run_chunk) {
      const std::int32_t left = requests_left.load(std::memory_order_relaxed);
      if (left <= 0) return;
      const std::int32_t to = std::min(from + run_chunk, end);
      std::int32_t found = 0;
      for (std::int32_t i = from; i < to && found < left; ++i)
        if (!particle_alive(c, i)) free_slots[found++] = i;
      if (found == 0) continue;
      const std::int32_t first = requests_left.fetch_sub(found);
      for (std::int32_t j = 0; j < found; ++j) birth_from_request(free_slots[j], first - j);
    }
  }

 private:
  static constexpr std::int32_t run_chunk = 256;
  // Free slot i takes request number r (counted from 1), when there is one.
  void birth_from_request(std::int32_t i, std::int32_t r) const {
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
