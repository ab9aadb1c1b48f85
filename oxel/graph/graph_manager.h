#pragma once

#include <map>
#include <memory>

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
  // Deletes every graph and selects none.
  void clear() { graphs_.clear(); }

 private:
  std::map<int, std::unique_ptr<graph>> graphs_;
};

}  // namespace oxel::graph
