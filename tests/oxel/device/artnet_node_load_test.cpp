// The node on a busy machine: a controller sends bursts as fast as the
// loopback takes its datagrams while every core is kept busy by other
// threads, and the node takes every frame. Its socket's buffer holds what
// arrives while its worker waits for a core, and the worker empties it each
// time it runs. Each burst fits the buffer the node asks for, so what is
// tried is that the worker runs and loses nothing however long the machine
// keeps it waiting; how fast it drains a longer flood depends on the load
// and is the benchmark's to measure (bench/artnet_node.cpp).
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/io/artnet.h"
#include "tests/oxel/device/artnet_controller.h"
#include "tests/support/free_ports.h"

namespace oxel::io {
namespace {

using namespace test_controller;

// The system's count of UDP datagrams dropped for a full receive buffer
// (the "RcvbufErrors" of /proc/net/snmp); -1 when it cannot be read.
long long udp_receive_buffer_drops() {
  std::ifstream in("/proc/net/snmp");
  std::string names, values;
  while (std::getline(in, names)) {
    if (names.rfind("Udp:", 0) != 0 || !std::getline(in, values)) continue;
    std::istringstream n(names), v(values);
    std::string name, value;
    while (n >> name && v >> value)
      if (name == "RcvbufErrors") return std::stoll(value);
  }
  return -1;
}

// Threads that keep every core this process may run on busy until they are
// dropped. Each gives its core up at every turn, as the program's own
// workers do at each wait, so that what is measured is the node's pace, not
// how long the system's scheduler may hold a woken thread back behind
// threads that never wait.
class busy_cores {
 public:
  busy_cores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int count = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? std::max(1, CPU_COUNT(&cores)) : 1;
    for (int i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) std::this_thread::yield();
      });
  }
  ~busy_cores() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }
  busy_cores(const busy_cores&) = delete;
  busy_cores& operator=(const busy_cores&) = delete;
  std::size_t count() const { return threads_.size(); }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

TEST(artnet_node_under_load, takes_every_frame_a_controller_sends_while_every_core_is_busy) {
  const fake_adapter adapter;
  const int port = test::free_port();
  ASSERT_NE(port, 0);
  const controller_socket controller(controller_address, port);
  ASSERT_TRUE(controller.is_bound());
  artnet node;
  node.start(fake_adapter::subnet(), port);
  ASSERT_TRUE(node.is_running());
  node.update();  // a frame of the program: no mapping reads the node

  constexpr int frames = 20000, universes = 8;
  // Every frame differs from the one before on its universe, so each is
  // stored whole: the node's slowest path.
  std::vector<std::string> packets;
  packets.reserve(frames);
  for (int i = 0; i < frames; ++i)
    packets.push_back(art_dmx(i % universes, frame_of(i % universes, i), static_cast<unsigned char>(i % 255 + 1)));

  const long long drops_before = udp_receive_buffer_drops();
  bool all_taken = false;
  std::size_t busy_threads = 0;
  {
    const busy_cores busy;
    busy_threads = busy.count();
    // 500 datagrams of some 550 bytes: well within the 4 MiB the node asks
    // for its receive buffer, whatever the system counts for each.
    constexpr int burst = 500;
    all_taken = true;
    for (int sent = 0; sent < frames && all_taken;) {
      const int end = std::min(frames, sent + burst);
      for (; sent < end; ++sent) controller.send(packets[static_cast<std::size_t>(sent)], "127.0.0.1", port);
      // Until the burst came, or none came for ten seconds (a lost frame
      // never comes).
      std::uint64_t seen = 0;
      auto last_progress = std::chrono::steady_clock::now();
      test::wait_until(
          [&] {
            const std::uint64_t now_seen = node.get_received_packet_count();
            if (now_seen != seen) last_progress = std::chrono::steady_clock::now();
            seen = now_seen;
            all_taken = seen >= static_cast<std::uint64_t>(sent);
            return all_taken || std::chrono::steady_clock::now() - last_progress > std::chrono::seconds(10);
          },
          60000);
    }
  }
  const long long drops = drops_before < 0 ? -1 : udp_receive_buffer_drops() - drops_before;
  ASSERT_TRUE(all_taken) << "frames taken (bursts of 500, each waited for 60 s at most, 10 s at most after the last came): "
                         << node.get_received_packet_count() << " of " << frames << " beside " << busy_threads
                         << " busy threads; datagrams the system dropped for full receive buffers meanwhile: " << drops;
  EXPECT_EQ(node.get_received_packet_count(), static_cast<std::uint64_t>(frames));
  for (int u = 0; u < universes; ++u) {
    const std::vector<unsigned char> last = frame_of(u, frames - universes + u);
    int differing = 0;
    for (int c = 0; c < 512; ++c) differing += node.get_received_value(u, c) != last[static_cast<std::size_t>(c)];
    EXPECT_EQ(differing, 0) << "channels of universe " << u << " not holding its last frame";
  }
}

}  // namespace
}  // namespace oxel::io
