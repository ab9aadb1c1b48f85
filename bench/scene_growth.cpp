// How the scene's editing costs grow with the scene: adding N primitives,
// finding each by id, moving each (the primitive list's drag and drop; also
// with the primitives in groups of 100, so no parent's list passes 100),
// removing each, and writing and reading a scene of N primitives, at 100,
// 1,000 and 10,000 primitives. "per_item" is the time per primitive: it
// should stay about flat across the sizes (linear or n log n work).
// The undo rows undo and redo one edit of a scene of N primitives: an add
// (its step holds the whole scene) and a drop in the primitive list (its
// step holds the root's tree); each costs one pass over the scene, so their
// time per primitive should stay flat too.
// `scene_load_nested` reads a chain of N primitives, each the child of the
// one before, 8 to 64 levels deep: its time per level should stay flat too.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/growth_counters.h"
#include "oxel/log_manager.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace {

using oxel::bench::count_per_item;

// A scene of `count` null primitives at the root; their ids in order.
std::vector<std::int32_t> fill(oxel::sg::scene_graph& scene, std::int64_t count) {
  std::vector<std::int32_t> ids;
  for (std::int64_t i = 0; i < count; ++i) ids.push_back(scene.add_primitive("Null", nullptr)->get_id());
  return ids;
}

// `count` null primitives in groups of 100, each group under a null at the
// root; the grouped primitives' ids in order.
void primitive_groups(oxel::sg::scene_graph& scene, std::int64_t count, std::vector<std::int32_t>& ids) {
  oxel::sg::primitive* group = nullptr;
  for (std::int64_t i = 0; i < count; ++i) {
    if (i % 100 == 0) group = scene.add_primitive("Null", nullptr);
    ids.push_back(scene.add_primitive("Null", group)->get_id());
  }
}

void scene_add(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<oxel::sg::scene_graph>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(fill(*scene, state.range(0)).size());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  count_per_item(state);
}

void scene_find(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::sg::scene_graph scene;
  const std::vector<std::int32_t> ids = fill(scene, state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    scene.get_root().invalidate();  // as after an edit, which the root's id index outlives
    state.ResumeTiming();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) benchmark::DoNotOptimize(scene.get_primitive(*it));
  }
  count_per_item(state);
}

// Each primitive in turn dropped as the first child of the one before it
// (a chain one level deep per pair), then back after its old neighbour.
void move_pairs(oxel::sg::scene_graph& scene, const std::vector<std::int32_t>& ids) {
  for (std::size_t i = 1; i < ids.size(); i += 2)
    oxel::sg::move_primitives(&scene.get_root(), {ids[i]}, ids[i - 1], false, true);
  for (std::size_t i = 1; i < ids.size(); i += 2)
    oxel::sg::move_primitives(&scene.get_root(), {ids[i]}, ids[i - 1], true, false);
}

void scene_move(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::sg::scene_graph scene;
  const std::vector<std::int32_t> ids = fill(scene, state.range(0));
  for (auto _ : state) move_pairs(scene, ids);
  count_per_item(state);
}

// The same moves with the primitives in groups of 100 under nulls at the
// root: what a move costs beside the length of one parent's list.
void scene_move_grouped(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::sg::scene_graph scene;
  std::vector<std::int32_t> ids;
  primitive_groups(scene, state.range(0), ids);
  for (auto _ : state) move_pairs(scene, ids);
  count_per_item(state);
}

void scene_remove(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<oxel::sg::scene_graph>();
    const std::vector<std::int32_t> ids = fill(*scene, state.range(0));
    state.ResumeTiming();
    for (const std::int32_t id : ids) scene->remove_primitive(id);
    benchmark::DoNotOptimize(scene->get_root().get_child_count());
  }
  count_per_item(state);
}

void scene_save(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::sg::scene_graph scene;
  fill(scene, state.range(0));
  for (auto _ : state) {
    std::ostringstream out;
    scene.write_xml(out);
    benchmark::DoNotOptimize(out.tellp());
  }
  count_per_item(state);
}

// Reads `saved` into a new scene at each iteration, the scene's making and
// freeing left out of the time.
void load_each_iteration(benchmark::State& state, const std::string& saved) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<oxel::sg::scene_graph>();
    std::istringstream in(saved);
    state.ResumeTiming();
    scene->read_xml(in);
    benchmark::DoNotOptimize(scene->get_root().get_child_count());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  count_per_item(state);
}

void scene_load(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  std::string saved;
  {
    oxel::sg::scene_graph scene;
    fill(scene, state.range(0));
    std::ostringstream out;
    scene.write_xml(out);
    saved = out.str();
  }
  load_each_iteration(state, saved);
}

// A chain of `depth` null primitives, each the only child of the one before.
std::string nested_scene_text(std::int64_t depth) {
  oxel::sg::scene_graph scene;
  oxel::sg::primitive* parent = nullptr;
  for (std::int64_t level = 0; level < depth; ++level) parent = scene.add_primitive("Null", parent);
  std::ostringstream out;
  scene.write_xml(out);
  return out.str();
}

void scene_load_nested(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  load_each_iteration(state, nested_scene_text(state.range(0)));
}

void scene_undo_add(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::sg::scene_graph scene;
  fill(scene, state.range(0));
  auto& undo = *oxel::singleton<oxel::undo_manager>::get_instance();
  undo.clear();
  undo.push_action(scene.sg_ui_.make_sg_undo_action());
  scene.add_primitive("Null", nullptr);
  for (auto _ : state) {
    undo.undo();
    undo.redo();
  }
  state.counters["primitives"] = static_cast<double>(scene.get_root().get_child_count());
  undo.clear();
  count_per_item(state);
}

void scene_undo_move(benchmark::State& state) {
  oxel::log_manager::set_discard_all(true);
  oxel::sg::scene_graph scene;
  const std::vector<std::int32_t> ids = fill(scene, state.range(0));
  auto& undo = *oxel::singleton<oxel::undo_manager>::get_instance();
  undo.clear();
  undo.push_action(scene.sg_ui_.make_root_primitive_undo_action());
  oxel::sg::move_primitives(&scene.get_root(), {ids.back()}, ids.front(), false, true);
  for (auto _ : state) {
    undo.undo();
    undo.redo();
  }
  undo.clear();
  count_per_item(state);
}

#define OXEL_SCENE_SIZES ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
BENCHMARK(scene_add) OXEL_SCENE_SIZES->Iterations(3);
BENCHMARK(scene_find) OXEL_SCENE_SIZES;
BENCHMARK(scene_move) OXEL_SCENE_SIZES->Iterations(3);
BENCHMARK(scene_move_grouped) OXEL_SCENE_SIZES->Iterations(3);
BENCHMARK(scene_remove) OXEL_SCENE_SIZES->Iterations(3);
BENCHMARK(scene_save) OXEL_SCENE_SIZES->Iterations(3);
BENCHMARK(scene_load) OXEL_SCENE_SIZES->Iterations(3);
BENCHMARK(scene_load_nested)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(scene_undo_add) OXEL_SCENE_SIZES->Iterations(3);
BENCHMARK(scene_undo_move) OXEL_SCENE_SIZES->Iterations(3);

}  // namespace
