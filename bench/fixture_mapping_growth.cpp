// How the per-frame costs of fixtures and mappings grow with their number,
// at 10, 100 and 1,000 of them:
// - the Art-Net node's send tick with that many fixtures (each writes its
//   channels into the send buffer);
// - the scene's per-frame look at each fixture by its id, as the moving
//   lights' tracking pass asks the node for a fixture's control each frame;
// - the mapping manager's frame when every MIDI mapping took a value (a bank
//   of faders moved at once): matched, then applied to its toolkit item;
// - one incoming MIDI event matched against the mappings.
// "per_item" is the time per fixture or mapping: it should stay about flat
// across the sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/growth_counters.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/io/artnet.h"
#include "oxel/log_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"

namespace {

using oxel::bench::count_per_item;

// A node with `count` moving-head fixtures; their ids.
std::vector<std::int32_t> add_fixtures(oxel::io::artnet& node, std::int64_t count) {
  std::vector<std::int32_t> ids;
  for (std::int64_t i = 0; i < count; ++i) ids.push_back(node.get_fixture_manager().create_fixture("zap_yoke", ""));
  return ids;
}

void fixture_send_tick(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::io::artnet node(true);
  node.set_update_frequency(2000);  // every tick builds the buffer
  add_fixtures(node, state.range(0));
  for (auto _ : state) node.update();
  count_per_item(state);
}

void fixture_lookup(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::io::artnet node(true);
  const std::vector<std::int32_t> ids = add_fixtures(node, state.range(0));
  for (auto _ : state)
    for (const std::int32_t id : ids) benchmark::DoNotOptimize(node.get_fixture_control(id, 18).value);
  count_per_item(state);
}

// `count` MIDI mappings of control changes 0, 1, 2... onto sliders.
oxel::mapping::mapping_manager& fill_mappings(std::int64_t count) {
  oxel::log_manager::set_discard_all(true);
  auto& mappings = *oxel::singleton<oxel::mapping::mapping_manager>::get_instance();
  mappings.remove_all_mappings();
  for (std::int64_t i = 0; i < count; ++i) {
    oxel::mapping::mapping_data m;
    m.external_device_type = "Midi";
    m.local_event.name = "slider " + std::to_string(i);
    m.local_event.id = static_cast<std::int32_t>(700000 + i);
    m.local_event.item_type = 1;
    m.external_event.max_value = 127.0;
    m.external_event.rescale_max = 127.0;
    m.external_event.value = static_cast<double>(i);
    mappings.add_mapping(m);
  }
  return mappings;
}

void mapping_frame_update(benchmark::State& state) {
  oxel::mapping::mapping_manager& mappings = fill_mappings(state.range(0));
  oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  for (auto _ : state) {
    mappings.match_external_event("Midi", [](oxel::mapping::external_event_data& e) {
      e.value = 64.0;
      return true;
    });
    mappings.update();
  }
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  count_per_item(state);
}

void mapping_match(benchmark::State& state) {
  oxel::mapping::mapping_manager& mappings = fill_mappings(state.range(0));
  const double wanted = static_cast<double>(state.range(0) / 2);
  for (auto _ : state) {
    mappings.match_external_event("Midi", [wanted](oxel::mapping::external_event_data& e) { return e.value == wanted; });
    benchmark::DoNotOptimize(mappings.take_matched_mappings().size());
  }
  count_per_item(state);
}

#define OXEL_DEVICE_SIZES ->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)
BENCHMARK(fixture_send_tick) OXEL_DEVICE_SIZES;
BENCHMARK(fixture_lookup) OXEL_DEVICE_SIZES;
BENCHMARK(mapping_frame_update) OXEL_DEVICE_SIZES;
BENCHMARK(mapping_match) OXEL_DEVICE_SIZES;

}  // namespace
