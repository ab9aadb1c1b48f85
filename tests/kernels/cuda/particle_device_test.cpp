/*
 * Checks the per-particle functions and the emitter and spawner launches against results worked
 * out one particle at a time. A test pool stands for the device arrays with host vectors, and the
 * random state left in a slot tells which birth number it got, as number k starts from seed + k.
 * With one thread each slot can be compared; with more, the order of the numbers is open, so the
 * tests compare sorted sets, counts and block shares. Two tests change the OpenMP thread count and
 * put it back at the end.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "kernels/cuda/particle_device.h"
#include "kernels/cuda/particle_entry_points.h"
#include "kernels/cuda/particle_spawner_kernels.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "tests/platform/cuda_test_support.h"

namespace cuda_kernels {
namespace {

// A pool of n particles in host vectors.
struct test_pool {
  explicit test_pool(int n)
      : selected(n), random_state(n), branch_bits(n), branch_bit_count(n), position(n), previous_position(n),
        velocity(n), life(n), lifetime(n), channel(n), mass(n), color(n), alpha(n), sprite_index(n), size(n),
        rotation_axis(n), rotation_angle(n) {
    // The cluster holds bare pointers into the vectors below, so none of them may be resized after
    // this. Returning a pool by value works, as moving a vector keeps its buffer in place; in a
    // copy the cluster would still point into the first pool's arrays.
    cluster.capacity = n;
    cluster.selected = selected.data();
    cluster.random_state = random_state.data();
    cluster.branch_bits = branch_bits.data();
    cluster.branch_bit_count = branch_bit_count.data();
    cluster.position = position.data();
    cluster.previous_position = previous_position.data();
    cluster.velocity = velocity.data();
    cluster.life = life.data();
    cluster.lifetime = lifetime.data();
    cluster.channel = channel.data();
    cluster.mass = mass.data();
    cluster.color = color.data();
    cluster.alpha = alpha.data();
    cluster.sprite_index = sprite_index.data();
    cluster.size = size.data();
    cluster.rotation_axis = rotation_axis.data();
    cluster.rotation_angle = rotation_angle.data();
  }
  // Every slot born from the rules, slot i starting from state i + seed.
  void birth_all(const particle_emit_rules& rules, std::uint32_t seed) {
    for (int i = 0; i < cluster.capacity; ++i) birth_particle(cluster, i, rules, static_cast<std::uint32_t>(i) + seed);
  }
  // Every free slot born by the emitter's launch: which slot gets which start
  // state is up to the blocks, so only the set of particles is fixed.
  void emit_all(const particle_emit_rules& rules, std::uint32_t seed) {
    std::int32_t counter = 0;
    // The count is the whole capacity, so a block's share is above its 64 slots (1024 slots in 16
    // blocks give 1024 / 16 + 1 = 65) and no free slot is left over.
    particle_emitter_entry_point(cluster, rules, seed, cluster.capacity, cluster.capacity, 0.0f, &counter);
  }
  // The particles as (final random state, velocity, alpha), in state order.
  std::vector<std::tuple<std::uint32_t, float, float, float, float>> particles() const {
    std::vector<std::tuple<std::uint32_t, float, float, float, float>> out;
    for (int i = 0; i < cluster.capacity; ++i)
      out.emplace_back(random_state[i], velocity[i].x, velocity[i].y, velocity[i].z, alpha[i].value);
    // The final random state comes first in the tuple and so leads the order; two pools that hold
    // the same particles in different slots give equal lists.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::uint8_t> selected;
  std::vector<std::uint32_t> random_state;
  std::vector<std::uint32_t> branch_bits;
  std::vector<std::uint8_t> branch_bit_count;
  std::vector<float3> position, previous_position, velocity;
  std::vector<float> life, lifetime;
  std::vector<std::uint8_t> channel;
  std::vector<float> mass;
  std::vector<float3_interpolator> color;
  std::vector<float_interpolator> alpha;
  std::vector<std::uint8_t> sprite_index;
  std::vector<float_interpolator> size;
  std::vector<float3_interpolator> rotation_axis;
  std::vector<float_interpolator> rotation_angle;
  particle_cluster cluster;
};

TEST(particle_device, the_random_sequence_of_a_state_matches_the_reference_bit_for_bit) {
  struct row {
    std::uint32_t seed;
    std::uint32_t states[3];
  };
  // The linear step, then one xor-shift round per draw.
  const std::vector<row> rows = {{0, {0x752333a9u, 0x002c9575u, 0x4645c9b7u}},
                                 {1, {0xc570e24fu, 0x45ac8f4cu, 0x6ef4061eu}},
                                 {12345, {0xddeac9eeu, 0xe2b25a15u, 0xa10cdd1cu}}};
  for (const row& r : rows) {
    particle_random draws(r.seed);
    for (const std::uint32_t expected : r.states) {
      const float u = draws.next();
      EXPECT_EQ(draws.state(), expected) << r.seed;
      // The draw is the new state as a fraction of 2^32, compared without a tolerance: for seed 1
      // the first state 0xc570e24f gives about 0.771.
      EXPECT_EQ(u, static_cast<float>(expected) / 4294967296.0f);
    }
  }
}

TEST(particle_device, alive_born_and_free_follow_life_against_lifetime) {
  test_pool pool(5);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // With a lifetime of 2, life 2 is just born, 1 is alive, and 0, a NaN and 3 are all free. Alive
  // thus means above 0 and not above the lifetime; a NaN fails both comparisons, so such a slot
  // can be filled again.
  const float lives[5] = {2.0f, 1.0f, 0.0f, nan, 3.0f};
  for (int i = 0; i < 5; ++i) {
    pool.life[i] = lives[i];
    pool.lifetime[i] = 2.0f;
    pool.selected[i] = i == 1 ? 0 : 1;
  }
  const particle_cluster& c = pool.cluster;
  struct row {
    int i;
    bool alive, born, active;
  };
  for (const row& r : std::vector<row>{{0, true, true, true},
                                       {1, true, false, false},
                                       {2, false, false, false},
                                       {3, false, false, false},
                                       {4, false, false, false}}) {
    EXPECT_EQ(particle_alive(c, r.i), r.alive) << r.i;
    EXPECT_EQ(particle_born(c, r.i), r.born) << r.i;
    EXPECT_EQ(particle_active(c, r.i), r.active) << r.i;
    EXPECT_EQ(particle_free(c, r.i), !r.alive) << r.i;
  }
}

float evaluated(std::uint32_t mode, float param, float life, float lifetime = 1.0f, float value = -7.0f) {
  // The range is 2 to 6 and the value starts at -7, outside it, so a result of -7 can only mean
  // that the mode left the value alone.
  float_interpolator f{value, 2.0f, 6.0f, mode, param};
  evaluate_interpolator(f, life, lifetime);
  return f.value;
}

TEST(particle_device, interpolators_run_over_the_life_by_their_mode) {
  EXPECT_EQ(evaluated(interpolation_none, 1, 0.3f), 2.0f);
  // t is the part of the life already spent, 1 - life / lifetime: 0.25 here, so the value is 2 +
  // 0.25 * (6 - 2) = 3.
  EXPECT_EQ(evaluated(interpolation_linear, 1, 0.75f), 3.0f) << "a quarter of the way at t = 0.25";
  EXPECT_EQ(evaluated(interpolation_random, 1, 0.5f), -7.0f) << "keeps the value drawn at birth";
  EXPECT_EQ(evaluated(9, 1, 0.5f), -7.0f);
  // Strobe with 3 intervals: min, max, min over the life.
  EXPECT_EQ(evaluated(interpolation_strobe, 3, 0.9f), 2.0f);
  // Half way, t * 3 = 1.5 falls in interval 1, and the odd interval gives the max; at life 0.1 it
  // is 2.7, in interval 2, so the min again.
  EXPECT_EQ(evaluated(interpolation_strobe, 3, 0.5f), 6.0f);
  EXPECT_EQ(evaluated(interpolation_strobe, 3, 0.1f), 2.0f);
  EXPECT_EQ(evaluated(interpolation_strobe, 0.5f, 0.5f), -7.0f) << "below one interval: unchanged";
  EXPECT_NEAR(evaluated(interpolation_sinusoidal, 1, 1.0f), 2.0f, 1e-6f) << "starts at min";
  EXPECT_NEAR(evaluated(interpolation_sinusoidal, 1, 0.5f), 6.0f, 1e-5f) << "max half way through one period";
  EXPECT_EQ(evaluated(interpolation_sinusoidal, 0, 0.5f), -7.0f);

  float3_interpolator c{{9, 9, 9}, {0, 0, 0}, {1, 2, 4}, interpolation_linear, 1};
  // Life 0.5 of 2 gives t = 0.75, applied to each component: x goes to 0.75 of 1 and z to 0.75 of
  // 4.
  evaluate_interpolator(c, 0.5f, 2.0f);
  EXPECT_EQ(c.value.x, 0.75f);
  EXPECT_EQ(c.value.z, 3.0f);
}

class particle_births : public platform::cuda::test::with_context {};

TEST_F(particle_births, an_emit_launch_on_1024_slots_draws_life_direction_sprite_and_starting_values) {
  particle_emit_rules rules = oxel::physics::particle::default_particle_emit_rules();
  rules.lifetime[0] = rules.lifetime[1] = 2.0f;
  rules.channel = 11;
  rules.sprite_index[0] = rules.sprite_index[1] = 3;
  rules.alpha = {0.5f, 0.2f, 0.8f, interpolation_random, 1};
  // The value 0.75 lies outside its own range of 0.1 to 0.2, so finding it in a slot shows that it
  // was copied and not computed from the ends.
  rules.size = {0.75f, 0.1f, 0.2f, interpolation_linear, 1};
  rules.rotation_axis = {{5, 5, 5}, {0, 1, 0}, {1, 1, 1}, interpolation_none, 1};
  test_pool pool(1024);
  pool.emit_all(rules, 77);
  double mean[3] = {0, 0, 0};
  bool alphas_differ = false;
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(pool.life[i], 2.0f);
    ASSERT_EQ(pool.lifetime[i], 2.0f);
    ASSERT_EQ(pool.channel[i], 11);
    ASSERT_EQ(pool.sprite_index[i], 3);
    ASSERT_GE(pool.alpha[i].value, 0.2f);
    ASSERT_LE(pool.alpha[i].value, 0.8f);
    alphas_differ = alphas_differ || pool.alpha[i].value != pool.alpha[0].value;
    ASSERT_EQ(pool.size[i].value, 0.75f) << "linear keeps the rules' value";
    ASSERT_EQ(pool.rotation_axis[i].value.y, 1.0f) << "none starts at min";
    const float3 v = pool.velocity[i];
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The default rules give speeds from 0.05 to 0.1; the factors 0.999 and 1.001 leave room for
    // rounding in the direction and the square root.
    ASSERT_GE(speed, 0.05f * 0.999f);
    ASSERT_LE(speed, 0.1f * 1.001f);
    mean[0] += v.x / speed;
    mean[1] += v.y / speed;
    mean[2] += v.z / speed;
  }
  EXPECT_TRUE(alphas_differ) << "each particle draws its own random value";
  // For directions spread evenly, each component's mean over 1024 births strays by about 1 /
  // sqrt(3 * 1024) = 0.018, so 0.1 leaves wide room, while the 0.5 of a half sphere would fail.
  for (const double m : mean) EXPECT_LT(std::abs(m / 1024), 0.1) << "the defaults cover the sphere";
  test_pool reference(1024);
  reference.birth_all(rules, 77);
  // Compared as sorted sets, since which block gets which numbers is open; equal sets mean that no
  // number was given out twice or left out.
  EXPECT_TRUE(pool.particles() == reference.particles())
      << "the launch births the particles of start states 77 to 77 + 1023, one each";

  // Theta 0..0: along +Z at the drawn speed.
  rules.theta[0] = rules.theta[1] = 0.0f;
  test_pool up(64);
  up.emit_all(rules, 5);
  for (int i = 0; i < 64; ++i) {
    EXPECT_NEAR(up.velocity[i].x, 0.0f, 1e-7f);
    EXPECT_NEAR(up.velocity[i].y, 0.0f, 1e-7f);
    EXPECT_GE(up.velocity[i].z, 0.05f * 0.999f);
  }

  // The same start state gives the same particle, draw for draw.
  test_pool once(64), again(64);
  once.birth_all(rules, 5);
  again.birth_all(rules, 5);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(again.velocity[i].z, once.velocity[i].z);
    EXPECT_EQ(again.alpha[i].value, once.alpha[i].value);
    EXPECT_EQ(again.random_state[i], once.random_state[i]);
  }
  EXPECT_NE(once.random_state[0], once.random_state[1]);
}

// Four blocks of 64 slots: the first with its last 4 slots free, the second
// free, the third full, the fourth with its odd slots free. The free slots
// are dead ones (no life left of a lifetime of 1), not born ones.
test_pool partly_alive_pool() {
  test_pool pool(256);
  for (int i = 0; i < 256; ++i) {
    const bool alive = i < 60 || (i >= 128 && i < 192) || (i >= 192 && i % 2 == 0);
    // Live slots get life 1 of 2 and so do not count as born: after a launch, a born slot can only
    // be one that the launch filled.
    pool.life[i] = alive ? 1.0f : 0.0f;
    pool.lifetime[i] = alive ? 2.0f : 1.0f;
  }
  return pool;
}

TEST_F(particle_births, an_emission_fills_each_blocks_first_free_slots_up_to_its_share_and_stops_at_the_count) {
  const particle_emit_rules rules = oxel::physics::particle::default_particle_emit_rules();
  const std::uint32_t seed = 100;
  // Slots first, first + step, ... up to last born with numbers from `number` on.
  struct births {
    // For example, {193, 197, 2, 6} says that the slots 193, 195 and 197 are born with the numbers
    // 6, 7 and 8.
    int first, last, step, number;
  };
  struct emission_case {
    std::int32_t count;
    std::vector<births> born;
  };
  // The share is count / 4 + 1 for the 4 blocks. A count of 200 gives 51, which only the second
  // block can use in full: 4 + 51 + 32 = 87 births, numbered 0 to 86.
  const emission_case cases[] = {
      // A share of 2 a block; the fourth block's second free slot draws number 5, past the count.
      {5, {{60, 61, 1, 0}, {64, 65, 1, 2}, {193, 193, 2, 4}}},
      // A share of 3: the free slots are in too few blocks for all 10.
      {10, {{60, 62, 1, 0}, {64, 66, 1, 3}, {193, 197, 2, 6}}},
      // A share of 51: the first block's 4 free slots, 51 of the second, all 32 of the fourth.
      {200, {{60, 63, 1, 0}, {64, 114, 1, 4}, {193, 255, 2, 55}}},
  };
  const test_pool start = partly_alive_pool();
  const auto start_state = [&](int number) {
    // The expected state comes from a single birth in a pool of one slot, outside any launch, so
    // the launch is not checked against itself.
    test_pool reference(1);
    birth_particle(reference.cluster, 0, rules, seed + static_cast<std::uint32_t>(number));
    return std::pair{reference.random_state[0], reference.life[0]};
  };
  const int saved_threads = omp_get_max_threads();
  for (const emission_case& c : cases) {
    std::vector<int> expected(256, -1);
    int total = 0;
    for (const births& b : c.born)
      for (int i = b.first, k = b.number; i <= b.last; i += b.step, ++k) expected[i] = k, ++total;
    for (const int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "count " << c.count << ", " << threads << " threads");
      omp_set_num_threads(threads);
      test_pool pool = partly_alive_pool();
      std::int32_t counter = 0;
      particle_emitter_entry_point(pool.cluster, rules, seed, c.count, 256, 0.0f, &counter);
      std::vector<std::uint32_t> born_states;
      std::vector<int> per_block(4, 0);
      for (int i = 0; i < 256; ++i) {
        if (!particle_born(pool.cluster, i)) {
          ASSERT_EQ(pool.life[i], start.life[i]) << "slot " << i << " is left as it was";
          // That a slot should have been born can be told only for one thread, where the order in
          // which the blocks take their numbers is fixed.
          ASSERT_TRUE(threads > 1 || expected[i] < 0) << "slot " << i << " stays empty";
          continue;
        }
        ASSERT_EQ(start.life[i], 0.0f) << "slot " << i << " was alive";
        born_states.push_back(pool.random_state[i]);
        ++per_block[i / 64];
        if (threads > 1) continue;
        ASSERT_GE(expected[i], 0) << "slot " << i << " is born out of turn";
        const auto [state, life] = start_state(expected[i]);
        ASSERT_EQ(pool.random_state[i], state) << "slot " << i << " has number " << expected[i];
        ASSERT_EQ(pool.life[i], life) << "slot " << i;
      }
      // More threads draw the blocks' numbers in any order: the births are
      // as many, at most a share a block, numbers 0 to total - 1 once each;
      // under the count, they are in the same slots.
      const int share = c.count / 4 + 1;
      for (const int b : per_block) EXPECT_LE(b, share);
      ASSERT_EQ(static_cast<int>(born_states.size()), total);
      std::vector<std::uint32_t> states;
      for (int k = 0; k < total; ++k) states.push_back(start_state(k).first);
      std::sort(states.begin(), states.end());
      std::sort(born_states.begin(), born_states.end());
      EXPECT_EQ(born_states, states);
      // Below the count, only the share and the free slots limit a block, so the same slots are
      // born in any order. With a count of 5 the blocks ask for 6 numbers, and which of them draws
      // the one past the count depends on who comes last.
      if (threads > 1 && total < c.count) {
        for (int i = 0; i < 256; ++i) {
          EXPECT_EQ(particle_born(pool.cluster, i), expected[i] >= 0) << "slot " << i;
        }
      }
    }
  }
  omp_set_num_threads(saved_threads);
}

// 2000 sources at x = i + 1 with velocity y = i + 1, alive, every seventh
// not selected; a spawned pool whose slots below `alive_below` and every
// `alive_every`-th are alive.
test_pool spawn_sources() {
  test_pool source(2000);
  for (int i = 0; i < 2000; ++i) {
    source.life[i] = 1.0f;
    source.lifetime[i] = 2.0f;
    source.selected[i] = i % 7 == 3 ? 0 : 1;
    source.random_state[i] = static_cast<std::uint32_t>(i) * 7919u + 3u;
    // x tells later which source a request or a birth came from: it is at least 1 for a source, 0
    // in a request never filled and -1 in a pool slot before the step.
    source.position[i] = {static_cast<float>(i + 1), 0.0f, 0.0f};
    source.velocity[i] = {0.0f, static_cast<float>(i + 1), 0.0f};
  }
  return source;
}

test_pool spawned_pool(int n, int alive_below, int alive_every) {
  test_pool pool(n);
  for (int i = 0; i < n; ++i) {
    const bool alive = i < alive_below || (alive_every > 0 && i % alive_every == 0);
    pool.life[i] = alive ? 1.0f : 0.0f;
    pool.lifetime[i] = alive ? 2.0f : 1.0f;
    pool.random_state[i] = static_cast<std::uint32_t>(i);
    pool.position[i] = {-1.0f, -1.0f, -1.0f};
  }
  return pool;
}

// The spawner's step item by item on one thread, through the kernels'
// per-item calls, with dt 0; answers the requests made.
std::int32_t spawn_item_by_item(test_pool& source, test_pool& pool, test_pool& requests,
                                particle_continuous_spawner_data data, particle_emit_rules rules) {
  std::int32_t counter = 0;
  std::int32_t* counter_ptr = &counter;
  std::int32_t n = source.cluster.capacity;
  std::int32_t pool_n = pool.cluster.capacity;
  // Built by hand in the order in which the kernels read their arguments, each entry being an
  // argument's address; the counter is a pointer already, so the address of that pointer goes in.
  void* source_params[] = {&source.cluster, &requests.cluster, &data, &counter_ptr, &n, &pool_n};
  const spawning::spawner_source ask(source_params);
  // One source after the other, so the requests are numbered in source order, which a launch on
  // one thread must give as well.
  for (std::int32_t i = 0; i < n; ++i) ask(i);
  const std::int32_t made = counter;
  // What happens between the two kernels for a time step of 0: the pool's branch marks are cleared
  // and live particles remember their place. It has to come before the births, whose slots would
  // otherwise count as live here.
  for (std::int32_t i = 0; i < pool_n; ++i) {
    pool.branch_bits[i] = 0;
    pool.branch_bit_count[i] = 0;
    if (particle_alive(pool.cluster, i)) pool.previous_position[i] = pool.position[i];
  }
  void* spawned_params[] = {&pool.cluster, &requests.cluster, &data, &rules, &counter_ptr, &pool_n};
  const spawning::spawner_spawned born(spawned_params);
  for (std::int32_t i = 0; i < pool_n; ++i) born(i);
  return made;
}

// The (x, velocity y) of the first `count` requests, sorted.
std::vector<std::pair<float, float>> requests_in(const test_pool& requests, int count) {
  std::vector<std::pair<float, float>> out;
  for (int r = 0; r < count; ++r) out.emplace_back(requests.position[r].x, requests.velocity[r].y);
  std::sort(out.begin(), out.end());
  return out;
}

// The x of the slots born in the pool (free before, alive now), sorted.
std::vector<float> born_in(const test_pool& pool, const test_pool& before) {
  std::vector<float> out;
  for (int i = 0; i < pool.cluster.capacity; ++i)
    if (!particle_alive(before.cluster, i) && particle_alive(pool.cluster, i)) out.push_back(pool.position[i].x);
  std::sort(out.begin(), out.end());
  return out;
}

class particle_spawning : public platform::cuda::test::with_context {};

TEST_F(particle_spawning, a_launched_spawner_step_matches_the_item_by_item_one) {
  const particle_emit_rules rules = oxel::physics::particle::default_particle_emit_rules();
  struct spawn_case {
    const char* what;
    float probability;
    std::int32_t low, high;
    std::uint8_t kill;
    int pool_n, alive_below, alive_every;
    // The requests stop at the source count part of the way through.
    bool cut;
  };
  const spawn_case cases[] = {
      {"all requests fit and are born", 0.3f, 1, 3, 0, 3000, 0, 3, false},
      {"the requests reach the source count part of the way", 1.0f, 2, 3, 1, 6000, 0, 2, true},
      {"more requests than the pool holds: none has a slot number", 0.4f, 1, 3, 1, 500, 0, 0, false},
      {"more requests than free slots: the last ones are born", 0.4f, 1, 3, 0, 3000, 2500, 0, false},
  };
  const int saved_threads = omp_get_max_threads();
  for (const spawn_case& c : cases) {
    particle_continuous_spawner_data data;
    data.probability = c.probability;
    data.spawn_min = c.low;
    data.spawn_max = c.high;
    data.inherit_velocity = 1.0f;
    data.kill_on_spawn = c.kill;
    const test_pool pool_before = spawned_pool(c.pool_n, c.alive_below, c.alive_every);
    test_pool source_ref = spawn_sources();
    test_pool pool_ref = spawned_pool(c.pool_n, c.alive_below, c.alive_every);
    test_pool requests_ref(c.pool_n);
    const std::int32_t made = spawn_item_by_item(source_ref, pool_ref, requests_ref, data, rules);
    // The count of requests can go past the pool size, but only the first c.pool_n of them have a
    // slot to be stored in.
    const int kept = std::min(made, c.pool_n);
    const std::vector<float> born_ref = born_in(pool_ref, pool_before);
    int processed_ref = 0;
    for (int i = 0; i < 2000; ++i) processed_ref += source_ref.branch_bit_count[i];
    // Each source that took its turn adds one bit. Of the 2000 sources 286 are not selected, which
    // leaves 1714, the same as 2000 * 6 / 7 in whole numbers, so a lower sum means that the step
    // stopped early.
    ASSERT_EQ(c.cut, processed_ref < 2000 * 6 / 7) << c.what;
    ASSERT_GT(made, 0) << c.what;
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << threads << " threads");
      omp_set_num_threads(threads);
      test_pool source = spawn_sources();
      test_pool pool = spawned_pool(c.pool_n, c.alive_below, c.alive_every);
      test_pool requests(c.pool_n);
      particle_continuous_spawner_entry_point(source.cluster, pool.cluster, requests.cluster, data, rules, 2000,
                                              c.pool_n, 0.0f);
      if (threads == 1) {
        for (int i = 0; i < 2000; ++i) {
          ASSERT_EQ(source.branch_bits[i], source_ref.branch_bits[i]) << "source " << i;
          ASSERT_EQ(source.branch_bit_count[i], source_ref.branch_bit_count[i]) << "source " << i;
          ASSERT_EQ(source.random_state[i], source_ref.random_state[i]) << "source " << i;
          ASSERT_EQ(source.life[i], source_ref.life[i]) << "source " << i;
        }
        for (int r = 0; r < c.pool_n; ++r) {
          ASSERT_EQ(requests.position[r].x, requests_ref.position[r].x) << "request " << r;
          ASSERT_EQ(requests.velocity[r].y, requests_ref.velocity[r].y) << "request " << r;
        }
        for (int i = 0; i < c.pool_n; ++i) {
          ASSERT_EQ(pool.life[i], pool_ref.life[i]) << "slot " << i;
          ASSERT_EQ(pool.random_state[i], pool_ref.random_state[i]) << "slot " << i;
          ASSERT_EQ(pool.position[i].x, pool_ref.position[i].x) << "slot " << i;
          ASSERT_EQ(pool.velocity[i].y, pool_ref.velocity[i].y) << "slot " << i;
        }
        continue;
      }
      // More threads number the requests in any order; a source's draws and
      // which requests there are do not depend on it, so without a cut the
      // sources and the set of requests are the item-by-item ones, and as
      // many are born.
      if (c.cut) {
        // Requests are filled from slot 0 on without gaps, so the first x below 1 marks the first
        // unused one.
        int requested = 0;
        while (requested < c.pool_n && requests.position[requested].x >= 1.0f) ++requested;
        EXPECT_GE(requested, 2000) << "the requests reach the source count";
        for (int r = 0; r < requested; ++r) {
          // x is the source's index plus 1, so a request at x = 5 leads back to source 4.
          const int from = static_cast<int>(requests.position[r].x) - 1;
          ASSERT_EQ(source.branch_bit_count[from], 1) << "request " << r << " comes from a source that spawned";
          ASSERT_EQ(source.life[from], 0.0f) << "source " << from << " is killed on spawn";
          // The velocity is inherited in full and a source has its y equal to its x, so a request
          // mixed from two sources would show here.
          ASSERT_EQ(requests.velocity[r].y, requests.position[r].x) << "request " << r;
        }
        const std::vector<float> born = born_in(pool, pool_before);
        // 3000 is the number of free slots: this case has 6000 slots with every second one alive.
        EXPECT_EQ(born.size(), static_cast<std::size_t>(std::min(requested, 3000))) << "one birth a free slot";
        for (const float x : born) ASSERT_GE(x, 1.0f);
        continue;
      }
      for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(source.branch_bits[i], source_ref.branch_bits[i]) << "source " << i;
        ASSERT_EQ(source.random_state[i], source_ref.random_state[i]) << "source " << i;
      }
      // When more requests were made than fit, which ones are stored depends on the order of the
      // threads, so the sets are compared only if all fit.
      if (made <= c.pool_n) {
        EXPECT_EQ(requests_in(requests, kept), requests_in(requests_ref, kept));
        // Likewise, which requests find a free slot is settled only when every one of them does;
        // otherwise just the number of births can be compared.
        if (born_ref.size() == static_cast<std::size_t>(made)) {
          EXPECT_EQ(born_in(pool, pool_before), born_ref);
        }
      }
      EXPECT_EQ(born_in(pool, pool_before).size(), born_ref.size());
    }
  }
  omp_set_num_threads(saved_threads);
}

}  // namespace
}  // namespace cuda_kernels
