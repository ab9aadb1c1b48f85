#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

struct graph_user_token;

// One node graph, as far as its users see it: its id and the tokens of the
// clips and editors registered as its users.
class graph {
 public:
  explicit graph(int id) : id_(id) {}
  int get_id() const { return id_; }
  // A new token, held in the graph's user set until it is removed.
  std::shared_ptr<graph_user_token> add_user();
  // Takes the token out of the user set; false when the graph does not hold it.
  bool remove_user(const std::shared_ptr<graph_user_token>& token);
  std::size_t get_user_count() const { return users_.size(); }
  // The graph's refresh step before an editor reads it.
  void update(bool /*full*/, bool /*propagate*/) { ++updates_; }
  int get_update_count() const { return updates_; }
  // The graph's modules by id: adding replaces a module of the same id.
  graph_module* add_module(int module_id, std::unique_ptr<graph_module> module) {
    auto& slot = modules_[module_id];
    slot = std::move(module);
    return slot.get();
  }
  graph_module* find_module_by_id(int module_id) const {
    const auto found = modules_.find(module_id);
    return found != modules_.end() ? found->second.get() : nullptr;
  }

 private:
  int id_;
  std::set<std::shared_ptr<graph_user_token>> users_;
  int updates_ = 0;
  std::map<int, std::unique_ptr<graph_module>> modules_;
};

}  // namespace oxel::graph
