// Evaluating a node graph once per frame: a chain of 256 operators and a
// 16 x 16 lattice of operators (each linked to two modules of the level
// before), against a plain loop that computes the same values with the same
// shared number objects, in the same run.
// Goal: the graph's evaluation at least 0.25x the plain loop's speed for both
// shapes (at most four times its time per frame).
// Then how a graph's costs grow with its modules, at 10, 100 and 1,000
// operators in a chain (removing and reading also at 10,000): building it
// (each module added, then linked to the one before, from the end as a
// pasted chain arrives), evaluating it once per frame, removing its modules
// one by one, and writing and reading it.
// "per_item" is the time per module: it should stay about flat across the
// sizes.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/growth_counters.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module.h"
#include "oxel/log_manager.h"

namespace {

using oxel::bench::count_per_item;

using oxel::graph::graph;
using oxel::graph::graph_data_type;
using oxel::graph::graph_module;
using oxel::graph::graph_numeric_data;
using oxel::graph::graph_slot;

constexpr int operator_type = 30;  // "+", a catalogue type
constexpr int chain_length = 256;
constexpr int lattice_side = 16;

// The sum of the first numbers on its two inputs (0 where empty) plus 1, as
// a new number each step.
class add_operator : public graph_module {
 public:
  explicit add_operator(std::string name) : graph_module(std::move(name)) {}
  int get_type() const override { return operator_type; }
  void create_slots() override {
    input_slots.push_back(graph_slot::of_type(0, graph_data_type::numeric, "", false));
    input_slots.push_back(graph_slot::of_type(1, graph_data_type::numeric, "", false));
    output_slots.push_back(graph_slot::of_type(2, graph_data_type::numeric, "", true));
  }
  void process(float /*dt*/) override {
    float sum = 1.0f;
    for (const graph_slot& in : input_slots)
      if (in.value) sum += static_cast<const graph_numeric_data&>(*in.value).value;
    output_slots.front().value = std::make_shared<graph_numeric_data>(sum);
  }
};

graph_module* add(graph& g) {
  return oxel::graph::graph_manager::create_graph_module(g, operator_type, "add");
}

float result_of(const graph_module& m) {
  return static_cast<const graph_numeric_data&>(*m.output_slots.front().value).value;
}

struct shapes {
  std::unique_ptr<graph> chain;
  std::unique_ptr<graph> lattice;
};

const shapes& made_shapes() {
  static const shapes made = [] {
    oxel::log_manager::set_discard_all(true);
    oxel::graph::graph_manager::register_module_creator(
        operator_type, [](const std::string& name) { return std::make_unique<add_operator>(name); });
    shapes s;
    s.chain = std::make_unique<graph>("chain", 1);
    // Created from the end: the list order is the reverse of the links.
    std::vector<graph_module*> chain;
    for (int i = 0; i < chain_length; ++i) chain.push_back(add(*s.chain));
    for (int i = chain_length - 1; i > 0; --i)
      s.chain->connect(chain[static_cast<std::size_t>(i)]->get_module_id(), 2,
                       chain[static_cast<std::size_t>(i - 1)]->get_module_id(), 0);
    s.lattice = std::make_unique<graph>("lattice", 2);
    std::vector<std::vector<graph_module*>> levels(lattice_side);
    for (auto& level : levels)
      for (int k = 0; k < lattice_side; ++k) level.push_back(add(*s.lattice));
    for (int d = 1; d < lattice_side; ++d)
      for (int k = 0; k < lattice_side; ++k) {
        const auto below = static_cast<std::size_t>(d - 1);
        s.lattice->connect(levels[below][static_cast<std::size_t>(k)]->get_module_id(), 2,
                           levels[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)]->get_module_id(), 0);
        s.lattice->connect(levels[below][static_cast<std::size_t>((k + 1) % lattice_side)]->get_module_id(), 2,
                           levels[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)]->get_module_id(), 1);
      }
    return s;
  }();
  return made;
}

void evaluate(benchmark::State& state, graph& g) {
  for (auto _ : state) {
    g.reset();
    g.update(false, 0.016f);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(g.get_modules().size()));
}

void graph_chain(benchmark::State& state) {
  graph& g = *made_shapes().chain;
  evaluate(state, g);
  // The chain's end holds 256 after every frame.
  state.counters["end"] = result_of(*g.get_modules().front());
}
BENCHMARK(graph_chain)->Unit(benchmark::kMicrosecond);

void graph_lattice(benchmark::State& state) {
  graph& g = *made_shapes().lattice;
  evaluate(state, g);
  state.counters["corner"] = result_of(*g.get_modules().back());
}
BENCHMARK(graph_lattice)->Unit(benchmark::kMicrosecond);

// The same values by hand: one shared number per module and step, each
// module reading the numbers its sources made.
void plain_chain(benchmark::State& state) {
  std::vector<std::shared_ptr<graph_numeric_data>> values(chain_length);
  for (auto _ : state) {
    std::shared_ptr<graph_numeric_data> previous;
    for (auto& v : values) {
      v = std::make_shared<graph_numeric_data>(1.0f + (previous ? previous->value : 0.0f));
      previous = v;
    }
    benchmark::DoNotOptimize(values.back()->value);
  }
  state.SetItemsProcessed(state.iterations() * chain_length);
  state.counters["end"] = values.back()->value;
}
BENCHMARK(plain_chain)->Unit(benchmark::kMicrosecond);

void plain_lattice(benchmark::State& state) {
  constexpr auto side = static_cast<std::size_t>(lattice_side);
  std::vector<std::shared_ptr<graph_numeric_data>> values(side * side);
  for (auto _ : state) {
    for (std::size_t k = 0; k < side; ++k) values[k] = std::make_shared<graph_numeric_data>(1.0f);
    for (std::size_t d = 1; d < side; ++d)
      for (std::size_t k = 0; k < side; ++k) {
        const std::shared_ptr<graph_numeric_data> a = values[(d - 1) * side + k];
        const std::shared_ptr<graph_numeric_data> b = values[(d - 1) * side + (k + 1) % side];
        values[d * side + k] = std::make_shared<graph_numeric_data>(1.0f + a->value + b->value);
      }
    benchmark::DoNotOptimize(values.back()->value);
  }
  state.SetItemsProcessed(state.iterations() * lattice_side * lattice_side);
  state.counters["corner"] = values.back()->value;
}
BENCHMARK(plain_lattice)->Unit(benchmark::kMicrosecond);

// ---- Growth with the graph's size ----

// A chain of `length` operators, linked from its end to its start.
std::unique_ptr<graph> make_chain(std::int64_t length) {
  made_shapes();  // registers the operator
  auto g = std::make_unique<graph>("chain", 3);
  std::vector<graph_module*> chain;
  for (std::int64_t i = 0; i < length; ++i) chain.push_back(add(*g));
  for (std::size_t i = chain.size() - 1; i > 0; --i)
    g->connect(chain[i]->get_module_id(), 2, chain[i - 1]->get_module_id(), 0);
  return g;
}

void graph_build(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<graph> g = make_chain(state.range(0));
    benchmark::DoNotOptimize(g->get_links().size());
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
  count_per_item(state);
}

void graph_chain_sized(benchmark::State& state) {
  std::unique_ptr<graph> g = make_chain(state.range(0));
  evaluate(state, *g);
  state.counters["end"] = result_of(*g->get_modules().front());
  count_per_item(state);
}

void graph_remove(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<graph> g = make_chain(state.range(0));
    const std::vector<graph_module*> modules = g->get_modules();
    state.ResumeTiming();
    for (graph_module* m : modules) g->remove_module(m);
    benchmark::DoNotOptimize(g->get_links().size());
  }
  count_per_item(state);
}

void graph_save(benchmark::State& state) {
  std::unique_ptr<graph> g = make_chain(state.range(0));
  for (auto _ : state) {
    std::ostringstream out;
    g->write(out);
    benchmark::DoNotOptimize(out.tellp());
  }
  count_per_item(state);
}

void graph_load(benchmark::State& state) {
  std::string saved;
  {
    std::ostringstream out;
    make_chain(state.range(0))->write(out);
    saved = out.str();
  }
  graph g("chain", 3);
  for (auto _ : state) {
    std::istringstream in(saved);
    g.read(in);
    benchmark::DoNotOptimize(g.get_links().size());
  }
  state.counters["links"] = static_cast<double>(g.get_links().size());
  count_per_item(state);
}

#define OXEL_GRAPH_SIZES ->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)
BENCHMARK(graph_build) OXEL_GRAPH_SIZES;
BENCHMARK(graph_chain_sized) OXEL_GRAPH_SIZES;
BENCHMARK(graph_remove) OXEL_GRAPH_SIZES->Arg(10000);
BENCHMARK(graph_save) OXEL_GRAPH_SIZES;
BENCHMARK(graph_load) OXEL_GRAPH_SIZES->Arg(10000);

}  // namespace
