// How saving and loading a project grows with what it holds, at 100, 1,000
// and 10,000 of each of its objects: media in the library, primitives in the
// scene, clips on the timeline (over ten layers), I/O mappings and cues.
// The project is written to and read from a file of a temporary folder, as
// Ctrl+S and Ctrl+Shift+L do. "per_item" is the time per object of each
// kind: it should stay about flat across the sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/growth_counters.h"
#include "header/varelo_model.h"
#include "oxel/log_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media.h"
#include "oxel/panels/cue.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_player.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/singleton.h"
#include "oxel/timing/frame_rate.h"
#include "tests/support/temp_folder.h"

namespace {

using oxel::bench::count_per_item;

constexpr int layer_count = 10;

// A project of `count` objects of each kind.
struct project {
  explicit project(std::int64_t count) {
    oxel::log_manager::set_discard_all(true);
    oxel::show::time_engine::set_default_sync_port(0);
    oxel::timing::set_frame_rate_milli(30000);
    oxel::show::set_player_factory([](int option) { return std::make_unique<oxel::show::null_player>(option); });
    model.attach_show(&show);
    Varelo::data& data = model.get_data();
    for (std::int64_t i = 0; i < count; ++i)
      data.get_media_system().get_media_library().add_media(
          oxel::media::media::make_named("take_" + std::to_string(i) + ".mov"));
    for (std::int64_t i = 0; i < count; ++i) data.get_scene_graph().add_primitive("Null", nullptr);
    oxel::show::sequence* seq = show.get_sequence_interface().get_current_sequence();
    std::vector<int> layers;
    for (int i = 0; i < layer_count; ++i) layers.push_back(seq->sub_sequences.front()->add_layer(false)->id);
    for (std::int64_t i = 0; i < count; ++i) {
      oxel::timing::time start;
      start.from_frames(i / layer_count * 30);
      seq->add_container(layers[static_cast<std::size_t>(i % layer_count)], start, oxel::show::clip_kind_media);
    }
    auto& mappings = *oxel::singleton<oxel::mapping::mapping_manager>::get_instance();
    mappings.remove_all_mappings();
    for (std::int64_t i = 0; i < count; ++i) {
      oxel::mapping::mapping_data m;
      m.external_device_type = "Midi";
      m.local_event.id = static_cast<std::int32_t>(700000 + i);
      mappings.add_mapping(m);
    }
    auto& cues = *oxel::singleton<oxel::cue_interface>::get_instance();
    cues.remove_all_cues();
    for (std::int64_t i = 0; i < count; ++i) {
      oxel::cue made;
      made.id = static_cast<std::int32_t>(i);
      made.name = "cue " + std::to_string(i);
      cues.cues.push_back(made);
    }
  }
  ~project() {
    model.attach_show(nullptr);
    oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->remove_all_mappings();
    oxel::singleton<oxel::cue_interface>::get_instance()->remove_all_cues();
    oxel::show::set_player_factory(nullptr);
  }
  oxel::varelo_model model;
  oxel::show::show_interface show;
};

void project_save(benchmark::State& state) {
  oxel::test::temp_folder folder;
  project p(state.range(0));
  const std::string path = folder.path() + "/default_save";
  for (auto _ : state) benchmark::DoNotOptimize(p.model.save(path));
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path + ".vrx"));
  count_per_item(state);
}

void project_load(benchmark::State& state) {
  oxel::test::temp_folder folder;
  project p(state.range(0));
  const std::string path = folder.path() + "/default_save";
  p.model.save(path);
  for (auto _ : state) benchmark::DoNotOptimize(p.model.load(path + ".vrx"));
  count_per_item(state);
}

#define OXEL_PROJECT_SIZES ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)
BENCHMARK(project_save) OXEL_PROJECT_SIZES;
BENCHMARK(project_load) OXEL_PROJECT_SIZES;

}  // namespace
