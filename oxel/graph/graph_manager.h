#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/graph/graph.h"

namespace oxel::graph {

// The node graphs of the program, in the order the graph list shows them,
// each with the visible flag of the list's filter; one of them is selected.
// "Rows" count the visible graphs only.
class graph_manager {
 public:
  // Makes a module of one type with a name. Areas above the graph register
  // the types they define (the effect module), so the graph knows none of them.
  using module_creator = std::function<std::unique_ptr<graph_module>(const std::string& name)>;
  static void register_module_creator(int type, module_creator creator);

  // Appends a new graph named "Graph " and the next graph number, selects
  // it and returns it.
  graph* create_graph();
  // The one way modules enter a graph: a new module of that type, owned by
  // the graph, numbered by its counter, with its parameters and slots built,
  // appended to its list. Without a name it takes the type's display name,
  // with " #n" when it is the n-th module of that type. Null (reported, the
  // graph unchanged) for a type the factory does not make.
  static graph_module* create_graph_module(graph& target, int type, const std::string& name);
  int get_graph_count() const { return static_cast<int>(graphs_.size()); }
  // In list order; null outside the list.
  graph* get_graph_by_index(int index) const;
  // The list position of the graph of that id; -1 when there is none.
  int get_graph_index(int id) const;
  graph* get_selected_graph() { return find_graph_by_id(selected_graph_id_); }
  // The list position of the selected graph; -1 when none is.
  int get_selected_graph_index() const { return get_graph_index(selected_graph_id_); }
  void select_graph_by_id(int id) { selected_graph_id_ = id; }
  // Selects the graph shown at that row; nothing for a row that names none.
  void select_visible_graph(int row);

  // A new empty graph of that id (replacing one of the same id in place).
  graph* add_graph(int id);
  void remove_graph(int id);
  graph* find_graph(int id) { return find_graph_by_id(id); }
  graph* find_graph_by_id(int id) const;
  // Ends a holder's registration as a user of that graph; nothing for an unknown graph.
  void release_user_token(int graph_id, const std::shared_ptr<graph_user_token>& token) {
    if (graph* g = find_graph_by_id(graph_id)) g->release_user(token);
  }
  // Reopens every graph for one more evaluation: at the start of each
  // application step, and before the layers of a sub-sequence render.
  void reset_all() {
    for (auto& g : graphs_) g->reset();
  }
  void refresh_graphs() { reset_all(); }
  // Deletes every graph and selects none.
  void clear() {
    graphs_.clear();
    selected_graph_id_ = -1;
  }

  // A new graph (its own id, selected) filled from the saved text of `model`.
  graph* duplicate_graph(const graph& model);
  // Writes the graphs shown at `rows` to the file, one `<graph_save>` record
  // each, replacing the file only once it is complete; false when it cannot
  // be written.
  bool export_graphs(const std::string& file_name, const std::vector<int>& rows) const;
  // Appends every `<graph_save>` record of the file as a new graph (ids of
  // their own); the number of graphs read, 0 for a missing file.
  int import_graphs(const std::string& file_name);
  // Appends the records of `text`; the number read.
  int read_graphs(const std::string& text);
  // The project's form of the list: per graph in order a "<graph_id>" line
  // block and its record, then the selected graph's id.
  void write_graph_list(std::ostream& out) const;
  // Replaces every graph by those of that form (ids kept); the lines of
  // `text` outside it are returned as they were.
  std::string read_graph_list(const std::string& text);

  // The graph shown at a row of the filtered list; a row that names no
  // graph is a programmer error: reported, null.
  graph* get_visible_graph(int row) const;
  // Deletes the graph shown at the row; nothing (reported) for a row that names none.
  void destroy_visible_graph(int row);
  // Moves the graphs shown at `rows` (ascending) to stand together before
  // the graph shown at row `position` (at the end past the last row), in
  // their order.
  void reorder_graph_list(const std::vector<int>& rows, int position);
  // The filter: every graph visible, or those whose lower-case name holds
  // every blank-separated word of `text` (lower-cased).
  void show_all_graphs();
  void set_filter(const std::string& text);
  // The rows at which the graphs of these list positions are shown, in the
  // same order; hidden graphs drop out.
  std::vector<int> map_rows_to_visible(const std::vector<int>& indices) const;
  // The list position of the graph shown at a row; -1 for none.
  int get_visible_index(int row) const;
  int get_visible_count() const;

 private:
  std::vector<std::unique_ptr<graph>> graphs_;
  int selected_graph_id_ = -1;
  int graph_number_ = 0;
  int next_id() const;
};

// Whether a lower-case `name` holds every blank-separated word of the
// lower-cased `filter` (an empty filter matches every name).
bool name_matches_filter(const std::string& name, const std::string& filter);

}  // namespace oxel::graph
