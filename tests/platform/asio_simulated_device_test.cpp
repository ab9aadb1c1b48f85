// The simulated audio device's clock: on its own clock it calls its block
// handler at its rate from a thread of its own, as a sound driver does; its
// inputs advance by one block per call; start and stop never interleave
// with a handler call.
#include "platform/asio/simulated_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/support/eventually.h"

namespace platform::asio {
namespace {

using oxel::test::eventually;
using clock_kind = simulated_device::clock;

constexpr int rate = 48000;
constexpr int block = 256;

TEST(asio_simulated_device, its_own_clock_plays_blocks_at_its_rate_and_never_ahead_of_it) {
  simulated_device device;
  std::atomic<std::int64_t> frames{0};
  std::atomic<bool> wrong_size{false};
  device.set_block_handler([&](int block_frames) {
    frames += block_frames;
    if (block_frames != block) wrong_size = true;
  });
  const auto started = std::chrono::steady_clock::now();
  device.start(rate, block);
  // 0.25 s of sound: 47 blocks.
  constexpr std::int64_t wanted = rate / 4 / block;
  ASSERT_TRUE(eventually([&] { return device.get_blocks_played() >= wanted; }));
  const std::int64_t played = device.get_blocks_played();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  device.stop();
  EXPECT_FALSE(wrong_size);
  EXPECT_GE(frames.load(), wanted * block);
  // A block is never played before its time has come.
  EXPECT_LE(static_cast<double>(played) * block / rate, elapsed + 1e-3) << played << " blocks in " << elapsed << " s";
}

// Driven by the caller, only tick plays; a stopped device plays nothing on
// either clock, and a handler call never follows stop.
TEST(asio_simulated_device, the_callers_clock_plays_only_on_tick_and_stop_ends_the_handler_calls) {
  simulated_device device;
  std::atomic<int> calls{0};
  device.set_block_handler([&](int) { ++calls; });
  device.start(rate, block, clock_kind::caller);
  EXPECT_EQ(device.get_blocks_played(), 0);
  EXPECT_TRUE(device.tick());
  EXPECT_TRUE(device.tick());
  EXPECT_EQ(calls.load(), 2);
  device.stop();
  EXPECT_FALSE(device.tick());
  EXPECT_EQ(calls.load(), 2);

  device.start(rate, block);
  ASSERT_TRUE(eventually([&] { return calls.load() >= 5; }));
  device.stop();
  const int after_stop = calls.load();
  EXPECT_FALSE(device.is_running());
  // Restarted on the caller's clock: the old clock thread is gone.
  device.start(rate, block, clock_kind::caller);
  EXPECT_TRUE(device.tick());
  EXPECT_EQ(calls.load(), after_stop + 1);
  device.stop();
}

// Every block played delivers the next block of the input tone: a read
// after a tick is the read before it moved on by one block.
TEST(asio_simulated_device, the_inputs_advance_by_one_block_per_block_played) {
  simulated_device device;
  device.set_input_tone(1000.0);
  EXPECT_TRUE(device.read_latest_input(0, 16).empty()) << "no device while stopped";
  device.start(rate, block, clock_kind::caller);
  const std::vector<float> before = device.read_latest_input(0, 2 * block);
  EXPECT_EQ(device.read_latest_input(1, 2 * block), before);
  EXPECT_EQ(device.read_latest_input(0, 2 * block), before) << "without a block the inputs stand still";
  device.tick();
  const std::vector<float> after = device.read_latest_input(0, 2 * block);
  ASSERT_EQ(after.size(), before.size());
  for (int i = 0; i < block; ++i) EXPECT_FLOAT_EQ(after[i], before[i + block]) << i;
  // The new block continues the sine: 1 kHz at 48 kHz is 48 frames a period.
  for (int i = block; i < 2 * block; ++i) EXPECT_NEAR(after[i], after[i - 48], 1e-4) << i;
  float peak = 0.0f;
  for (const float v : after) peak = std::max(peak, std::abs(v));
  EXPECT_NEAR(peak, simulated_device::tone_amplitude, 0.01);
  EXPECT_TRUE(device.read_latest_input(2, 16).empty());
  device.stop();
}

// Start, stop, restarts and handler changes from other threads while the
// clock thread plays: the handler runs alone (never two calls at once) and
// never after the stop that ends the run.
TEST(asio_simulated_device, start_and_stop_from_other_threads_never_interleave_with_the_handler) {
  simulated_device device;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<std::int64_t> calls{0};
  const auto handler = [&](int) {
    if (inside.fetch_add(1) != 0) overlapped = true;
    ++calls;
    inside.fetch_sub(1);
  };
  device.set_block_handler(handler);
  device.start(rate, 64);
  std::atomic<bool> done{false};
  std::vector<std::thread> controllers;
  for (int t = 0; t < 3; ++t)
    controllers.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        if ((i + t) % 3 == 0) device.stop();
        device.start(rate, 64 + 32 * t, (i % 4 == 0) ? clock_kind::caller : clock_kind::own);
        device.tick();
        device.set_block_handler(handler);
        (void)device.read_latest_input(0, 32);
      }
    });
  std::thread reader([&] {
    while (!done) {
      (void)device.get_sample_rate();
      (void)device.get_blocks_played();
    }
  });
  for (std::thread& c : controllers) c.join();
  device.start(rate, 64);
  ASSERT_TRUE(eventually([&, seen = calls.load()] { return calls.load() > seen; }));
  device.stop();
  const std::int64_t stopped_at = calls.load();
  EXPECT_EQ(inside.load(), 0) << "stop returned while a handler call ran";
  done = true;
  reader.join();
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(device.tick());
  EXPECT_EQ(calls.load(), stopped_at);
}

}  // namespace
}  // namespace platform::asio
