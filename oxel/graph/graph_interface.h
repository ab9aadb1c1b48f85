#pragma once

#include <memory>
#include <string>

#include "oxel/graph/graph_module.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel::graph {

// The node-graph editor's model, an undo participant under its own name.
// Its host supplies the editor ids and the graph it shows.
class graph_interface : public undoable_object {
 public:
  explicit graph_interface(std::string name) : name_(std::move(name)) {}

  std::string get_name() const override { return name_; }
  // Graph edits make no undo steps yet.
  std::unique_ptr<undo_action> make_inverse_action(const undo_action&) override { return nullptr; }
  void apply_action(const undo_action&) override {}

  // The module selected in the editor (none until one is picked); not owned.
  graph_module* get_selected_module() const { return selected_module_; }
  void select_module(graph_module* module) { selected_module_ = module; }

 private:
  std::string name_;
  graph_module* selected_module_ = nullptr;
};

}  // namespace oxel::graph
