#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

struct graph_user_token;

// One node graph, as far as its users see it: its id and the tokens of the
// clips and editors registered as its users.
class graph {
 public:
  // A link from an output slot of one module to an input slot of another.
  struct link {
    int from_module = -1;
    int from_slot = -1;
    int to_module = -1;
    int to_slot = -1;
  };

  explicit graph(int id) : id_(id) {}
  int get_id() const { return id_; }
  const std::string& get_name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  // A new token, held in the graph's user set until it is removed.
  std::shared_ptr<graph_user_token> add_user();
  // Takes the token out of the user set; false when the graph does not hold it.
  bool remove_user(const std::shared_ptr<graph_user_token>& token);
  std::size_t get_user_count() const { return users_.size(); }
  // The graph's refresh step before an editor reads it; it marks the graph
  // updated for the rest of the frame.
  void update(bool /*full*/, bool /*propagate*/) {
    ++updates_;
    updated_ = true;
  }
  int get_update_count() const { return updates_; }
  // Whether the graph ran its update since the manager's last frame start.
  bool is_updated() const { return updated_; }
  void clear_updated() { updated_ = false; }
  // The graph's modules by id: adding replaces a module of the same id.
  graph_module* add_module(int module_id, std::unique_ptr<graph_module> module) {
    auto& slot = modules_[module_id];
    slot = std::move(module);
    if (slot) slot->set_module_id(module_id);
    return slot.get();
  }
  graph_module* find_module_by_id(int module_id) const {
    const auto found = modules_.find(module_id);
    return found != modules_.end() ? found->second.get() : nullptr;
  }
  // Takes the module under the next free id.
  graph_module* add_module(std::unique_ptr<graph_module> module);
  // A new module of the template's type (made by the manager's creators),
  // holding the template's saved form under an id of its own; null when no
  // creator makes that type. The caller keeps the template.
  graph_module* add_module_copy(const graph_module& model);
  // Links the first output of `from` to the first free input of `to` with the
  // same data type; null (and no link) when there is none or a module is missing.
  const link* connect_modules(int from_module_id, int to_module_id);
  const std::vector<link>& get_links() const { return links_; }
  // The modules in id order.
  std::vector<graph_module*> get_modules() const;
  // The modules of that type in id order; type 0 gives every module.
  std::vector<graph_module*> get_modules_of_type(int type) const;

  // Whether the graph list's filter shows the graph.
  bool is_visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }

  // The graph's saved form: "<graph_save>", its name, its modules (type, id,
  // position, pass-through, name and the module's own form) and links,
  // "</graph_save>". The id is not part of it.
  void write_save(std::ostream& out) const;
  // Reads what follows a "<graph_save>" token into this empty graph, up to
  // "</graph_save>": modules of types no creator makes and links between
  // missing modules are left out; the caps below bound what a file can ask.
  // False (logged) for a record that ends early or breaks a cap.
  bool read_save(std::istream& in);
  static constexpr int max_saved_modules = 4096;
  static constexpr int max_saved_links = 16384;
  static constexpr int max_module_id = 1000000;

 private:
  int id_;
  std::set<std::shared_ptr<graph_user_token>> users_;
  int updates_ = 0;
  bool updated_ = false;
  std::map<int, std::unique_ptr<graph_module>> modules_;
  std::vector<link> links_;
  std::string name_;
  bool visible_ = true;
};

}  // namespace oxel::graph
