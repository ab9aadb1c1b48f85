// Recording and undoing the deletion of one clip when the show holds 100, 1,000
// and 10,000 mappings (every such action carries the whole mapping state),
// against the floor of writing the mapping state once and parsing it into an
// element tree. The push plus undo should stay within three times the floor.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "oxel/log_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_edits.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/show/ui/show_undo.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "oxel/undo_manager.h"
#include "oxel/xml_stream.h"

namespace {

using oxel::singleton;

void fill_mappings(int count) {
  auto* mappings = singleton<oxel::mapping::mapping_manager>::get_instance();
  mappings->remove_all_mappings();
  for (int i = 0; i < count; ++i) {
    oxel::mapping::mapping_data m;
    m.external_device_type = i % 2 ? "Midi" : "Osc";
    m.local_event.string_id = oxel::show::make_mapping_reference(1, 2, i);
    m.local_event.name = "clip " + std::to_string(i);
    mappings->add_mapping(m);
  }
}

void setup() {
  oxel::log_manager::set_discard_all(true);
  oxel::show::time_engine::set_default_sync_port(0);
  oxel::timing::set_frame_rate_milli(30000);
}

void BM_floor_write_and_parse_mapping_state(benchmark::State& state) {
  setup();
  fill_mappings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::istringstream in(oxel::show::get_mapping_state_text());
    benchmark::DoNotOptimize(oxel::xml_stream::make_shared_from_stream(in, true));
  }
}

void BM_push_and_undo_delete_containers(benchmark::State& state) {
  setup();
  fill_mappings(static_cast<int>(state.range(0)));
  oxel::show::show_data data;
  oxel::show::time_line timeline;
  timeline.set_show_data(&data);
  oxel::show::sequence* seq = data.sequence_iface.sequences.front();
  oxel::show::layer* row = seq->sub_sequences.front()->add_layer(false);
  const int id = row->create_container(row->id, oxel::timing::time(0.0), oxel::show::clip_kind_media)->id;
  auto* manager = singleton<oxel::undo_manager>::get_instance();
  for (auto _ : state) {
    manager->push_action(timeline.push_delete_containers_action(seq->id, {id}, "Delete Clip"));
    oxel::show::remove_container(*seq, id);
    manager->undo();
  }
  manager->clear();
}

BENCHMARK(BM_floor_write_and_parse_mapping_state)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_push_and_undo_delete_containers)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
