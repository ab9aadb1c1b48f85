#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module.h"
#include "oxel/graph/module_factory.h"
#include "oxel/graph/module_type_catalogue.h"

namespace oxel::test {

// A module of any type id for tests: the slots it is given, a process step
// it is given, and a record of its change notifications and releases.
class graph_test_module : public graph::graph_module {
 public:
  graph_test_module(int type, std::string name) : graph_module(std::move(name)), type_(type) {}
  int get_type() const override { return type_; }
  bool is_type(int type_id) const override { return type_id == type_ || type_id == 0; }
  void create_slots() override {
    input_slots.insert(input_slots.end(), own_inputs.begin(), own_inputs.end());
    output_slots.insert(output_slots.end(), own_outputs.begin(), own_outputs.end());
  }
  void process(float dt) override {
    ++processed;
    last_dt = dt;
    if (on_process) on_process(*this, dt);
  }
  void on_editable_parameter_change(int parameter_id) override { changes.push_back(parameter_id); }
  void release() override {
    ++releases;
    graph_module::release();
  }

  // Replaces the own slots (parameter slots follow them).
  void set_slots(std::vector<graph::graph_slot> inputs, std::vector<graph::graph_slot> outputs) {
    own_inputs = std::move(inputs);
    own_outputs = std::move(outputs);
    rebuild_slots();
  }

  std::vector<graph::graph_slot> own_inputs;
  std::vector<graph::graph_slot> own_outputs;
  std::function<void(graph_test_module&, float)> on_process;
  int processed = 0;
  float last_dt = -1.0f;
  std::vector<int> changes;
  int releases = 0;

 private:
  int type_;
};

namespace detail {

// Puts back, when a test ends, the creators and the particle factory it
// replaced: the factory is process-wide, and a later test of the same process
// that makes a module of that type expects its area's own module.
class module_creator_restorer : public ::testing::EmptyTestEventListener {
 public:
  // The first replacement of a test keeps what was there before the test.
  void replaced(int type, graph::graph_manager::module_creator previous) {
    creators_.try_emplace(type, std::move(previous));
  }
  void replaced_particles(graph::particle_module_factory previous) {
    if (!particles_) particles_ = std::move(previous);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (auto& [type, previous] : creators_) graph::graph_manager::register_module_creator(type, std::move(previous));
    creators_.clear();
    if (particles_) graph::set_particle_module_factory(std::move(*particles_));
    particles_.reset();
  }

 private:
  std::map<int, graph::graph_manager::module_creator> creators_;
  std::optional<graph::particle_module_factory> particles_;
};

// GoogleTest owns and deletes the listener once the tests have run.
inline module_creator_restorer& creator_restorer() {
  static module_creator_restorer* const restorer = [] {
    auto* made = new module_creator_restorer;
    ::testing::UnitTest::GetInstance()->listeners().Append(made);
    return made;
  }();
  return *restorer;
}
inline const bool creator_restorer_listening = (creator_restorer(), true);

}  // namespace detail

// A creator of a catalogue type for the running test only.
inline void replace_module_creator(int type, graph::graph_manager::module_creator creator) {
  detail::creator_restorer().replaced(type, graph::graph_manager::register_module_creator(type, std::move(creator)));
}

// The particle factory for the running test only.
inline void replace_particle_module_factory(graph::particle_module_factory factory) {
  detail::creator_restorer().replaced_particles(graph::set_particle_module_factory(std::move(factory)));
}

// Makes test modules, for the running test, for a catalogue type id (a
// creator) or a particle type id (the particle factory, which then makes test
// modules of every particle id).
inline void register_test_module_type(int type) {
  if (type >= graph::first_particle_module_type && type <= graph::last_particle_module_type) {
    replace_particle_module_factory([](int id) { return std::make_unique<graph_test_module>(id, ""); });
    return;
  }
  replace_module_creator(type, [type](const std::string& n) { return std::make_unique<graph_test_module>(type, n); });
}

// A new test module of that type in the graph, made the way every module
// enters a graph.
inline graph_test_module* add_test_module(graph::graph& g, int type, const std::string& name = "") {
  register_test_module_type(type);
  return static_cast<graph_test_module*>(graph::graph_manager::create_graph_module(g, type, name));
}

// A single-link input or multi-link output slot of one data type.
// A new graph of the manager under the id a test's clip or node names.
inline graph::graph* add_graph_with_id(graph::graph_manager& manager, int id) {
  graph::graph* made = manager.create_graph();
  made->set_id(id);
  return made;
}

inline graph::graph_slot test_slot(std::int32_t id, std::int32_t type, bool multiple = false) {
  return graph::graph_slot::of_type(id, type, "", multiple);
}

}  // namespace oxel::test
