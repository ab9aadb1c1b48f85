// The Art-Net node's two per-frame costs, each beside the plain loop it is
// bound by, in the same run:
// - the send tick with one queued universe against a plain fill of the
//   16 MiB send buffer: a tick puts the fill back only where the last tick
//   wrote, so it costs at most a hundredth of one such fill (goal: fill over
//   tick at least 100);
// - the receive path of an ArtDmx packet that changes nothing against a
//   plain compare of its 512 bytes (goal: compare over receive at least 0.5,
//   so the receive path costs at most twice the compare).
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
       {"receive: compare over analyze_packet", "plain_compare_512", "analyze_unchanged_dmx", ">= 0.5"}});
}
