#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "oxel/graph/graph.h"

namespace oxel::graph {

// A clip's registration as a user of a graph; released through the manager.
struct graph_user_token {
  int graph_id = -1;
};

// The node graphs of the program, by id. Until the graph editor creates
// them, graphs come only through `add_graph`.
class graph_manager {
 public:
  // Makes a module of one type with a name. Areas above the graph register
  // the types they define (the effect module), so the graph knows none of them.
  using module_creator = std::function<std::unique_ptr<graph_module>(const std::string& name)>;
  static void register_module_creator(int type, module_creator creator);
  // A new module of that type, not yet in a graph; null for a type without creator.
  static std::unique_ptr<graph_module> make_module(int type, const std::string& name);

  // Appends a new graph named "Graph " and the next graph number, selects
  // it and returns it.
  graph* create_graph();
  // A new module of that type in the graph, placed where new modules go;
  // null for a type the manager cannot make.
  graph_module* create_graph_module(graph& target, int type, const std::string& name);
  int get_graph_count() const { return static_cast<int>(graphs_.size()); }
  // In id order; null outside the list.
  graph* get_graph_by_index(int index) const;
  graph* get_selected_graph() { return find_graph_by_id(selected_graph_id_); }

  // A new empty graph of that id (replacing one of the same id).
  graph* add_graph(int id) {
    auto& slot = graphs_[id];
    slot = std::make_unique<graph>(id);
    return slot.get();
  }
  void remove_graph(int id) { graphs_.erase(id); }
  graph* find_graph(int id) { return find_graph_by_id(id); }
  graph* find_graph_by_id(int id) {
    const auto found = graphs_.find(id);
    return found != graphs_.end() ? found->second.get() : nullptr;
  }
  // Ends a clip's registration as a user of that graph; nothing for an unknown graph.
  void release_user_token(int graph_id, const std::shared_ptr<graph_user_token>& token) {
    if (graph* g = find_graph_by_id(graph_id)) g->remove_user(token);
  }
  // One refresh of every graph.
  void refresh_graphs() {}
  // The start of a frame: no graph has updated in it yet.
  void clear_updated_flags() {
    for (auto& [id, g] : graphs_) g->clear_updated();
  }
  // Deletes every graph and selects none.
  void clear() {
    graphs_.clear();
    selected_graph_id_ = -1;
  }

 private:
  std::map<int, std::unique_ptr<graph>> graphs_;
  int selected_graph_id_ = -1;
  int graph_number_ = 0;
};

}  // namespace oxel::graph
