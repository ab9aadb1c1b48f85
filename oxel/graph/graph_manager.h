#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/callback_list.h"
#include "oxel/graph/graph.h"

namespace oxel::graph {

// The node graphs of the program, in the order the graph list shows them,
// each with the visible flag of the list's name filter; one of them may be
// selected. A "row" counts the visible graphs only.
class graph_manager {
 public:
  // Makes a module of one type with a name. Areas above the graph register
  // the types they define, so the graph core knows none of them. Answers the
  // creator it replaces (empty when there was none).
  using module_creator = std::function<std::unique_ptr<graph_module>(const std::string& name)>;
  static module_creator register_module_creator(int type, module_creator creator);

  graph_manager() = default;
  // Deletes the graphs without announcing them: their holders are going too.
  ~graph_manager() { graph_collection_.clear(); }
  graph_manager(const graph_manager&) = delete;
  graph_manager& operator=(const graph_manager&) = delete;

  // The one way modules enter a graph: a new module of that type, owned by
  // the graph, numbered by its counter, with its parameters and slots built,
  // appended to its list. Without a name it takes the type's display name,
  // with " #n" when it is the n-th module of that type. Null (reported, the
  // graph unchanged) for a type the factory does not make.
  static graph_module* create_graph_module(graph& target, int type, const std::string& name);

  // ---- Lifetime ----
  // Deletes every graph and selects none; the graph counter stays.
  void clear();
  // Reopens every graph for one more evaluation: at the start of each
  // application step, and before the layers of a sub-sequence render.
  void reset_all();

  // ---- Creating and removing ----
  // Appends "Graph n" with the next graph id n (0 first) and selects it. The
  // counter never wraps: at the top of the range n is the least id from 0
  // that no graph holds.
  graph* create_graph();
  // A new selected graph holding everything of `source`, named "Copy of "
  // and the source's name, with an id of its own; null for null.
  graph* copy_graph(const graph* source);
  // Deletes the graph at that list position (a bad one is reported); the
  // selection follows the graph it named, or the one now at its place.
  void destroy_graph_by_index(int index);
  void destroy_visible_graph(int row);

  // Called with a graph's id just before it leaves the list: deleted,
  // cleared, or replaced by a read. Holders of its modules let go of them.
  callback_list<void(int graph_id)>& get_removal_callbacks() { return removal_callbacks_; }

  // ---- Queries ----
  int get_graph_count() const { return static_cast<int>(graph_collection_.size()); }
  // Null (reported) outside the list.
  graph* get_graph_by_index(int index) const;
  graph* find_graph_by_id(int id) const;
  graph* get_selected_graph() const;
  int get_selected_graph_index() const { return selected_graph_index_; }
  int get_next_graph_id() const { return next_graph_id_; }
  int get_visible_graph_count() const;
  // Null (reported) for a row that shows no graph.
  graph* get_visible_graph(int row) const;
  // The list position of the graph shown at a row; -1 for none.
  int get_graph_index_of_row(int row) const;
  // The rows at which the graphs of these list positions are shown, in the
  // same order; positions outside the list and hidden graphs drop out.
  std::vector<int> get_rows_of_graph_indices(const std::vector<int>& indices) const;
  bool is_graph_visible(int index) const;
  // Ends a holder's registration as a user of that graph; nothing for an unknown graph.
  void release_user_token(int graph_id, const std::shared_ptr<graph_user_token>& token) {
    if (graph* g = find_graph_by_id(graph_id)) g->release_user(token);
  }

  // ---- Selection ----
  void select_graph_by_id(int id);
  void select_visible_graph(int row);

  // ---- Order and filter ----
  // Moves the graphs shown at `rows` (ascending) so that they stand, in
  // their order, after the first `position` visible rows.
  void reorder_graph_list(const std::vector<int>& rows, int position);
  void show_all_graphs();
  // Shows the graphs whose lower-case name holds every blank-separated word
  // of `filter` as it is (callers lower-case it first).
  void filter_graphs_by_name(const std::string& filter);

  // ---- Persistence ----
  // The "<graph_manager>" element: every graph, the selection, the counter.
  void write(std::ostream& out) const;
  // Reads a "<graph_manager>" element (replacing every graph) or an older
  // "<fx_graphs_manager>" / "<particle_system_manager>" one (appending);
  // any other start leaves the manager and the stream as they were.
  void read(std::istream& in);
  // Writes the graphs at these list positions to a graph file ("<graph_save>",
  // one "<graph_iter>" each); with several graphs the stored names start
  // with the file's name. The file is replaced only once it is complete.
  void export_graphs(const std::string& path, const std::vector<int>& positions);
  // Appends every graph of a graph file (or of one bare graph element) as a
  // new graph with an id of its own; the last is selected.
  void import_graphs(const std::string& path);
  // The same from the file's text, on a stream that can seek back to where
  // it stands.
  void import_graphs(std::istream& in);

 private:
  struct graph_entry {
    std::unique_ptr<::oxel::graph::graph> graph;
    bool visible = true;
  };
  // Reads an older item's embedded tree into a new graph.
  void read_embedded_graph(std::istream& in);
  // Reads the items `item` of an older list until `close` into new graphs.
  void read_older_items(std::istream& in, std::string& token, const char* item, const char* close);

  // Tells the removal callbacks about every graph of the list.
  void announce_removal_of_all();

  callback_list<void(int graph_id)> removal_callbacks_;
  std::vector<graph_entry> graph_collection_;
  int selected_graph_index_ = -1;
  int next_graph_id_ = -1;
};

}  // namespace oxel::graph
