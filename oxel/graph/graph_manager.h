#pragma once

#include <memory>

namespace oxel::graph {

class graph;

// A clip's registration as a user of a graph; released through the manager.
struct graph_user_token {
  int graph_id = -1;
};

// The node graphs of the program. No graph exists yet: lookups give none.
class graph_manager {
 public:
  graph* find_graph(int /*id*/) { return nullptr; }
  graph* find_graph_by_id(int /*id*/) { return nullptr; }
  // Ends a clip's registration as a user of that graph; nothing for an unknown graph.
  void release_user_token(int /*graph_id*/, const std::shared_ptr<graph_user_token>& /*token*/) {}
  // One refresh of every graph.
  void refresh_graphs() {}
  // Deletes every graph and selects none.
  void clear() {}
};

}  // namespace oxel::graph
