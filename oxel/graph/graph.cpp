#include "oxel/graph/graph.h"

#include "oxel/graph/graph_manager.h"

namespace oxel::graph {

std::shared_ptr<graph_user_token> graph::add_user() {
  auto token = std::make_shared<graph_user_token>();
  token->graph_id = id_;
  users_.insert(token);
  return token;
}

bool graph::remove_user(const std::shared_ptr<graph_user_token>& token) { return users_.erase(token) != 0; }

}  // namespace oxel::graph
