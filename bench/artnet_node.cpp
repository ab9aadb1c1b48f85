// The Art-Net node's two per-frame costs, each beside the plain loop it is
// bound by, in the same run:
// - the send tick with one queued universe against a plain fill of the
//   16 MiB send buffer: a tick puts the fill back only where the last tick
//   wrote, so it costs at most a hundredth of one such fill (goal: fill over
//   tick at least 100);
// - the receive path of an ArtDmx packet that changes nothing against a
//   plain compare of its 512 bytes (goal: compare over receive at least 0.5,
//   so the receive path costs at most twice the compare), for one packet and
//   for a batch of 64 as the worker takes them from its socket;
// - a batch of 64 packets that each change every channel against a plain
//   compare and copy of the same packets (goal at least 0.5).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/run_ratios.h"
#include "oxel/io/artnet.h"

namespace {

oxel::io::artnet& node() {
  static const std::unique_ptr<oxel::io::artnet> n = [] {
    auto made = std::make_unique<oxel::io::artnet>(true);
    made->set_update_frequency(2000);  // every tick builds the buffer
    return made;
  }();
  return *n;
}

void send_tick_one_queued_universe(benchmark::State& state) {
  oxel::io::artnet& n = node();
  oxel::io::artnet::dmx_value v;
  v.value = 0.5;
  for (auto _ : state) {
    n.queue_dmx_write(7, v);
    n.update();
  }
}
BENCHMARK(send_tick_one_queued_universe)->Unit(benchmark::kMicrosecond);

void plain_fill_16_mib(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(oxel::io::artnet::buffer_size);
  for (auto _ : state) {
    std::memset(buffer.data(), 255, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(plain_fill_16_mib)->Unit(benchmark::kMicrosecond);

std::string unchanged_dmx() {
  std::string d("Art-Net\0\x00\x50\x00\x0e\x00\x00\x07\x00\x02\x00", 18);
  for (int i = 0; i < 512; ++i) d.push_back(static_cast<char>(i * 13));
  return d;
}

void analyze_unchanged_dmx(benchmark::State& state) {
  oxel::io::artnet& n = node();
  const std::string d = unchanged_dmx();
  n.analyze_packet(d, "127.0.0.2");  // the values are known from here on
  for (auto _ : state) n.analyze_packet(d, "127.0.0.2");
}
BENCHMARK(analyze_unchanged_dmx);

// A batch as the socket hands it over: 64 datagrams from one sender, on
// universes 10 to 73, each frame `seed` apart from the one before.
struct received_batch {
  std::vector<std::string> bytes;
  std::vector<oxel::io::artnet_socket::received> batch;
  explicit received_batch(int seed) {
    for (int k = 0; k < 64; ++k) {
      std::string d("Art-Net\0\x00\x50\x00\x0e\x00\x00\x00\x00\x02\x00", 18);
      d[14] = static_cast<char>(10 + k);
      for (int i = 0; i < 512; ++i) d.push_back(static_cast<char>(i * 13 + k + seed));
      bytes.push_back(std::move(d));
    }
    for (const std::string& d : bytes) batch.push_back({d, "127.0.0.2"});
  }
};

void take_unchanged_batch(benchmark::State& state) {
  oxel::io::artnet& n = node();
  const received_batch b(0);
  n.take_datagrams(b.batch);  // the values are known from here on
  for (auto _ : state) n.take_datagrams(b.batch);
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(take_unchanged_batch);

void plain_compare_batch(benchmark::State& state) {
  const received_batch b(0);
  std::vector<std::vector<std::uint8_t>> seen;
  for (const std::string& d : b.bytes) seen.emplace_back(d.begin() + 18, d.end());
  for (auto _ : state) {
    int changed = 0;
    for (std::size_t k = 0; k < b.bytes.size(); ++k)
      for (int i = 0; i < 512; ++i) changed += static_cast<std::uint8_t>(b.bytes[k][18 + i]) != seen[k][i];
    benchmark::DoNotOptimize(changed);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(plain_compare_batch);

void take_changing_batches(benchmark::State& state) {
  oxel::io::artnet& n = node();
  const received_batch even(0), odd(1);
  bool flip = false;
  for (auto _ : state) {
    n.take_datagrams((flip = !flip) ? odd.batch : even.batch);
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(take_changing_batches);

void plain_compare_and_copy_batches(benchmark::State& state) {
  const received_batch even(0), odd(1);
  std::vector<std::uint8_t> seen(64 * 512), flags(64 * 512);
  bool flip = false;
  for (auto _ : state) {
    const received_batch& b = (flip = !flip) ? odd : even;
    for (std::size_t k = 0; k < b.bytes.size(); ++k) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(b.bytes[k].data() + 18);
      std::uint8_t* s = seen.data() + k * 512;
      for (int i = 0; i < 512; ++i) {
        if (data[i] == s[i]) continue;
        s[i] = data[i];
        flags[k * 512 + static_cast<std::size_t>(i)] = 1;
      }
    }
    benchmark::DoNotOptimize(seen.data());
    benchmark::DoNotOptimize(flags.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(plain_compare_and_copy_batches);

void plain_compare_512(benchmark::State& state) {
  const std::string d = unchanged_dmx();
  std::vector<std::uint8_t> seen(d.begin() + 18, d.end());
  for (auto _ : state) {
    int changed = 0;
    for (int i = 0; i < 512; ++i) changed += static_cast<std::uint8_t>(d[18 + i]) != seen[i];
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(plain_compare_512);

}  // namespace

int main(int argc, char** argv) {
  return oxel::bench::run_with_ratios(
      argc, argv,
      {{"send tick: fill over tick", "plain_fill_16_mib", "send_tick_one_queued_universe", ">= 100"},
       {"receive: compare over analyze_packet", "plain_compare_512", "analyze_unchanged_dmx", ">= 0.5"},
       {"receive: compare over take_datagrams, 64 unchanged", "plain_compare_batch", "take_unchanged_batch",
        ">= 0.5"},
       {"receive: compare and copy over take_datagrams, 64 changed", "plain_compare_and_copy_batches",
        "take_changing_batches", ">= 0.5"}});
}
