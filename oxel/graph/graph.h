#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "oxel/graph/graph_module.h"

namespace oxel::graph {

class graph_manager;

// A holder's registration as a user of a graph: compared by address.
struct graph_user_token {
  int graph_id = -1;
};

// One node graph: modules joined by links from one module's slot to
// another's. The graph owns its modules, checks every link (capacity, data
// type, no cycle) and evaluates itself at most once between two resets, in
// dependency order, pushing each module's outputs along its links.
class graph {
 public:
  // A link names its ends by module id and slot id; it holds no pointers.
  struct link {
    std::int32_t src_module_id = -1;
    std::int32_t src_slot_idx = -1;
    std::int32_t dst_module_id = -1;
    std::int32_t dst_slot_idx = -1;
    bool is_selected = false;
    std::int32_t link_id = -1;
  };

  graph(std::string name, int id);
  // Deletes every module; the users' tokens stay with their holders.
  virtual ~graph();
  graph(const graph&) = delete;
  graph& operator=(const graph&) = delete;

  int get_id() const { return id_; }
  const std::string& get_name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // ---- Evaluation ----
  // Evaluates the graph unless a pass already did since the last reset;
  // `dt` 0 measures the step, and a step over a second becomes 0.016.
  virtual void update(bool editor_pass, float dt);
  // Reopens the once-per-step latch.
  virtual void reset();
  bool is_updated_by_show() const { return updated_by_show_; }
  bool is_updated_by_editor() const { return updated_by_editor_; }
  bool is_updated() const { return updated_by_show_ || updated_by_editor_; }
  // A root (no input slot with a link) has depth 0; any other module 1 +
  // the deepest module feeding it.
  int get_module_depth(const graph_module* module) const;
  bool is_root_module(const graph_module* module) const;

  // ---- Modules ----
  // Modules enter only through graph_manager::create_graph_module.
  // The first id from 0 to 1120 whose type string is `type_string` (byte for
  // byte) made into a module of this graph; null when no id carries it.
  graph_module* create_module_by_type_name(const std::string& type_string, const std::string& module_name);
  // A new module of the source's type with everything its writer saves,
  // under this graph's next module id; no link is copied. Null for a null
  // source or a type that cannot be made.
  graph_module* clone_module(const graph_module* source);
  const std::vector<std::unique_ptr<graph_module>>& get_module_list() const { return modules_; }
  std::vector<graph_module*> get_modules() const;
  // The first module in list order with that id, or null (through an index).
  graph_module* find_module_by_id(int module_id) const;
  // Told by a module of this graph whose id changed from `old_id` (a reader
  // restoring a saved id): keeps the index of ids true.
  void module_id_changed(const graph_module& module, int old_id);
  // In list order, the modules whose is_type accepts the id (0: all).
  std::vector<graph_module*> get_modules_of_type(int type_id) const;
  std::vector<graph_module*> get_selected_modules() const;
  void select_all_modules();
  void deselect_all_modules();
  // Removes the module's links, then deletes it; null does nothing.
  void remove_module(graph_module* module);
  // Deletes every module and link; the id counters keep their values.
  void clear();

  // ---- Links ----
  const std::vector<link>& get_links() const { return links_; }
  const link* find_link(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx) const;
  const link* find_link_by_id(int link_id) const;
  std::vector<link> get_links_of_module(int module_id) const;
  // The links leaving (output) or arriving at (input) one slot.
  std::vector<link> get_links_of_slot(int module_id, int slot_id) const;
  // The module at the other end of each link of the slot.
  std::vector<graph_module*> get_connected_modules(int module_id, int slot_id) const;
  std::vector<link> get_selected_links() const;
  void select_all_links();
  void deselect_all_links();
  // Marks the link of that id selected; false when none has it.
  bool select_link(int link_id);
  // A checked new link, or the existing one with these ends; null for a
  // missing module or slot, a full single-link slot, different data types
  // (unless the destination takes "Any") or a cycle.
  const link* connect(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx);
  // Links the first free output and input of one data type, as connect.
  const link* auto_connect(int src_module_id, int dst_module_id);
  // Whether following links from `from` reaches `to`.
  bool is_reachable(const graph_module* from, const graph_module* to) const;
  void remove_link(int src_module_id, int src_slot_idx, int dst_module_id, int dst_slot_idx);
  void remove_link_by_id(int link_id);
  // Moves the source end of a link to another slot of the same module (a
  // module whose outputs are rebuilt keeps its links so); false when no link
  // has that id.
  bool set_link_source_slot(int link_id, std::int32_t src_slot_idx);

  // ---- Users ----
  std::shared_ptr<graph_user_token> add_user();
  // Removes a token the graph handed out; the last one out releases every
  // module. An unknown token changes nothing.
  void release_user(const std::shared_ptr<graph_user_token>& token);
  std::size_t get_user_count() const { return users_.size(); }

  // Whether the graph list's filter shows the graph.
  bool is_visible() const { return visible_; }
  void set_visible(bool visible) { visible_ = visible; }

  // The "<graph>" element: name, id, each module (type string and the
  // module's own element), each link, then the module and link counters.
  void write(std::ostream& out) const;
  // Reads a "<graph>" element (or the older "<graph_manager>" one) into
  // this graph after clearing it, up to its closing tag: modules of unknown
  // types and links the graph refuses are left out, unknown tags skipped.
  // A stream that does not start with the element is left where it was and
  // the graph unchanged. The counters end above every id read. A module or
  // link read with an id another one holds, or with the top id, gets a new
  // id and a WARNING; a damaged record is a WARNING naming it, and reading
  // goes on.
  void read(std::istream& in);
  std::int32_t get_next_module_id() const { return next_module_id_; }
  std::int32_t get_next_link_id() const { return next_link_id_; }
  void set_id(int id) { id_ = id; }

 private:
  friend class graph_manager;
  // A new module id or link id: the counter's value, then it grows by one.
  // A counter never wraps: one at the top of the range (which no id holds,
  // see top_id) hands out the least id no module (or link) holds.
  std::int32_t take_module_id();
  std::int32_t take_link_id();
  // The largest 32-bit id: a counter must stay above every id held, so no
  // module or link holds it; one read with it is given a new id.
  static constexpr std::int32_t top_id = std::numeric_limits<std::int32_t>::max();
  // A module just read with the top id gets a new one, with a WARNING; the
  // links read after it follow it.
  void renumber_top_id(graph_module& module);
  // `saved`, raised above every module id (or link id) the graph holds.
  std::int32_t counter_above_read_ids(std::int32_t saved, bool modules) const;
  // One above the highest module id (or link id) the graph holds; 0 when none.
  std::int64_t least_free_id(bool modules) const;
  // `saved`, raised to `least` (held to the largest 32-bit id).
  static std::int32_t counter_at_least(std::int32_t saved, std::int64_t least);
  // A module just read whose id another module of the graph holds gets the
  // next id, with a WARNING.
  void give_new_id_when_taken(graph_module& module);
  void append_module(std::unique_ptr<graph_module> module);
  // How many modules of the graph is_type accepts `type_id` for (a new
  // module's name counts them): counted at the first ask, then kept by every
  // add and removal (a module's answers to is_type never change).
  std::size_t count_modules_of_type(int type_id);
  void evaluate(float dt);
  // What an evaluation needs of the module and link lists, indexed; kept
  // while neither list changes.
  struct evaluation_plan;
  evaluation_plan& get_plan();
  int plan_depth(evaluation_plan& plan, std::size_t position) const;
  // Every change of the module or link list makes the plan stale.
  void lists_changed() { ++lists_version_; }

  std::string name_;
  int id_;
  std::int32_t next_module_id_ = 0;
  std::int32_t next_link_id_ = 0;
  std::vector<std::unique_ptr<graph_module>> modules_;
  std::vector<link> links_;
  std::int64_t last_update_ms_ = 0;
  std::int64_t max_step_ms_ = 1000;
  float default_step_ = 0.016f;
  bool updated_by_show_ = false;
  bool updated_by_editor_ = false;
  std::set<std::shared_ptr<graph_user_token>> users_;
  bool visible_ = true;
  std::uint64_t lists_version_ = 0;
  // Every module and link gets a list order as it joins, larger than any
  // before it: the indexes hold orders, which stay true when entries before
  // them leave. The links' orders are kept beside their list, where a binary
  // search finds a link's position.
  std::uint64_t next_module_order_ = 0;
  std::vector<std::uint64_t> link_order_;
  std::uint64_t next_link_order_ = 0;
  // Per module id, the first module holding it in list order (it answers
  // find_module_by_id), and the later ones of an id two or more hold; kept by
  // every add, removal and id change.
  struct id_holder {
    std::uint64_t order;
    graph_module* module;
  };
  std::unordered_map<int, id_holder> first_holder_of_id_;
  std::unordered_map<int, std::vector<id_holder>> later_holders_of_id_;
  void hold_id(int id, id_holder holder);
  // The list order of the module as a holder of the id, which it no longer
  // is; none when it did not hold it.
  std::optional<std::uint64_t> release_id(int id, const graph_module* module);
  std::unordered_map<int, std::size_t> modules_of_type_count_;
  // Per module and slot id, the links leaving or arriving there, and per
  // module id the links leaving or arriving at that module: their orders,
  // in list order. Each is built at its first use and then kept by every
  // change of the link list.
  struct key_hash {
    std::size_t operator()(std::uint64_t key) const { return std::hash<std::uint64_t>{}(key); }
  };
  using orders_by_key = std::unordered_map<std::uint64_t, std::vector<std::uint64_t>, key_hash>;
  mutable orders_by_key links_at_slot_;
  mutable bool link_index_known_ = false;
  mutable orders_by_key links_of_module_;
  mutable bool module_link_index_known_ = false;
  // The orders of the links at one slot, or at one module (empty when none).
  const std::vector<std::uint64_t>& link_orders_at(int module_id, int slot_id) const;
  const std::vector<std::uint64_t>& link_orders_of_module(int module_id) const;
  std::size_t link_position(std::uint64_t order) const;
  void build_link_index(orders_by_key& index, bool by_slot) const;
  // Enters (or takes out) the link at that list position in the indexes
  // that are built.
  void index_link(std::size_t position) const;
  void unindex_link(std::size_t position);
  void append_link(const link& l);
  // Erases the links at those list positions (ascending), in one pass over
  // the links after the first.
  void erase_links_at(const std::vector<std::size_t>& positions);
  std::vector<std::size_t> erased_positions_;
  std::unique_ptr<evaluation_plan> plan_;
};

}  // namespace oxel::graph
