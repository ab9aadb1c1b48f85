// The graph list: graphs in order, their filter, rows, files and duplicates.
#include "oxel/graph/graph_manager.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/graph/module_factory.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "platform/os/atomic_file.h"

namespace oxel::graph {

namespace {

constexpr const char* row_assertion = "0 <= index && index < (int)graph_collection_.size()";

std::vector<std::string> filter_words(const std::string& filter) {
  std::vector<std::string> words;
  std::istringstream in(string_utils::to_lower(filter));
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

bool name_matches_filter(const std::string& name, const std::string& filter) {
  const std::string lower = string_utils::to_lower(name);
  for (const std::string& word : filter_words(filter))
    if (lower.find(word) == std::string::npos) return false;
  return true;
}

int graph_manager::next_id() const {
  int id = 0;
  for (const auto& g : graphs_) id = std::max(id, g->get_id() + 1);
  return id;
}

graph* graph_manager::create_graph() {
  graphs_.push_back(std::make_unique<graph>("Graph " + std::to_string(++graph_number_), next_id()));
  graph* created = graphs_.back().get();
  selected_graph_id_ = created->get_id();
  return created;
}

graph_module* graph_manager::create_graph_module(graph& target, int type, const std::string& name) {
  std::unique_ptr<graph_module> module = create_module_object(type, name);
  if (!module) {
    OXEL_ASSERT(false, "graph_manager::create_graph_module : invalid module type");
    return nullptr;
  }
  if (module->get_module_name().empty()) {
    // Counted before the new module joins: the first of a type keeps the
    // bare display name, the n-th gets " #n".
    const std::size_t same = target.get_modules_of_type(type).size();
    std::string named = get_module_type_display_name(type);
    if (same >= 1) named += " #" + std::to_string(same + 1);
    module->set_module_name(std::move(named));
  }
  module->set_owner(&target);
  module->set_module_id(graph::take_id(target.next_module_id_));
  module->rebuild_auto_parameters();
  module->rebuild_slots();
  graph_module* placed = module.get();
  target.append_module(std::move(module));
  return placed;
}

graph_module* graph::create_module_by_type_name(const std::string& type_string, const std::string& module_name) {
  for (int type = 0; type <= last_module_type; ++type)
    if (get_module_type_string(type) == type_string) return graph_manager::create_graph_module(*this, type, module_name);
  return nullptr;
}

graph* graph_manager::get_graph_by_index(int index) const {
  if (index < 0 || index >= get_graph_count()) return nullptr;
  return graphs_[static_cast<std::size_t>(index)].get();
}

int graph_manager::get_graph_index(int id) const {
  for (std::size_t i = 0; i < graphs_.size(); ++i)
    if (graphs_[i]->get_id() == id) return static_cast<int>(i);
  return -1;
}

graph* graph_manager::add_graph(int id) {
  auto made = std::make_unique<graph>(std::string(), id);
  graph* g = made.get();
  const int at = get_graph_index(id);
  if (at >= 0) graphs_[static_cast<std::size_t>(at)] = std::move(made);
  else graphs_.push_back(std::move(made));
  return g;
}

void graph_manager::remove_graph(int id) {
  const int at = get_graph_index(id);
  if (at >= 0) graphs_.erase(graphs_.begin() + at);
}

graph* graph_manager::find_graph_by_id(int id) const {
  const int at = get_graph_index(id);
  return at >= 0 ? graphs_[static_cast<std::size_t>(at)].get() : nullptr;
}

graph* graph_manager::duplicate_graph(const graph& model) {
  std::stringstream saved;
  model.write_save(saved);
  std::string open;
  saved >> open;
  graph* copy = create_graph();
  copy->read_save(saved);
  return copy;
}

bool graph_manager::export_graphs(const std::string& file_name, const std::vector<int>& rows) const {
  std::ostringstream text;
  for (const int row : rows)
    if (const graph* g = get_visible_graph(row)) g->write_save(text);
  const auto result = platform::os::write_file_atomically(file_name, text.str());
  if (!result && singleton<log_manager>::exists())
    singleton<log_manager>::get_instance()->add_message(
        "graph_manager::export_graphs : cannot write \"" + file_name + "\"", WARNING, "");
  return static_cast<bool>(result);
}

int graph_manager::import_graphs(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in) {
    if (singleton<log_manager>::exists())
      singleton<log_manager>::get_instance()->add_message(
          "graph_manager::import_graphs : cannot read \"" + file_name + "\"", WARNING, "");
    return 0;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return read_graphs(text.str());
}

int graph_manager::read_graphs(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int read = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != "<graph_save>") continue;
    auto made = std::make_unique<graph>(std::string(), next_id());
    // A broken record gives no graph; the records after it are still read.
    if (!made->read_save(in)) continue;
    selected_graph_id_ = made->get_id();
    graphs_.push_back(std::move(made));
    ++read;
  }
  return read;
}

void graph_manager::write_graph_list(std::ostream& out) const {
  if (graphs_.empty()) return;
  for (const auto& g : graphs_) {
    out << "<graph_id>\n" << g->get_id() << "\n</graph_id>\n";
    g->write_save(out);
  }
  out << "<selected_graph_id>\n" << selected_graph_id_ << "\n</selected_graph_id>\n";
}

std::string graph_manager::read_graph_list(const std::string& text) {
  std::istringstream in(text);
  std::string rest;
  std::string line;
  bool any = false;
  int id = -1;
  int selected = -1;
  const auto number_block = [&in](const char* close, int& value) {
    std::string l;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (l == close) return;
      std::istringstream(l) >> value;
    }
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "<graph_id>") {
      number_block("</graph_id>", id);
    } else if (line == "<selected_graph_id>") {
      number_block("</selected_graph_id>", selected);
    } else if (line == "<graph_save>") {
      if (!any) clear();
      any = true;
      auto made = std::make_unique<graph>(std::string(), id >= 0 && get_graph_index(id) < 0 ? id : next_id());
      id = -1;
      if (!made->read_save(in)) continue;
      graphs_.push_back(std::move(made));
    } else {
      rest += (rest.empty() ? "" : "\n") + line;
    }
  }
  if (any) selected_graph_id_ = selected;
  return rest;
}

int graph_manager::get_visible_index(int row) const {
  if (row < 0) return -1;
  int seen = 0;
  for (std::size_t i = 0; i < graphs_.size(); ++i)
    if (graphs_[i]->is_visible() && seen++ == row) return static_cast<int>(i);
  return -1;
}

int graph_manager::get_visible_count() const {
  return static_cast<int>(std::count_if(graphs_.begin(), graphs_.end(), [](const auto& g) { return g->is_visible(); }));
}

graph* graph_manager::get_visible_graph(int row) const {
  const int index = get_visible_index(row);
  if (!OXEL_ASSERT(0 <= index && index < get_graph_count(), row_assertion)) return nullptr;
  return graphs_[static_cast<std::size_t>(index)].get();
}

void graph_manager::destroy_visible_graph(int row) {
  const int index = get_visible_index(row);
  if (!OXEL_ASSERT(0 <= index && index < get_graph_count(), row_assertion)) return;
  const bool selected = graphs_[static_cast<std::size_t>(index)]->get_id() == selected_graph_id_;
  graphs_.erase(graphs_.begin() + index);
  if (selected) selected_graph_id_ = -1;
}

void graph_manager::select_visible_graph(int row) {
  const int index = get_visible_index(row);
  if (index >= 0) selected_graph_id_ = graphs_[static_cast<std::size_t>(index)]->get_id();
}

void graph_manager::reorder_graph_list(const std::vector<int>& rows, int position) {
  std::vector<int> indices;
  for (const int row : rows) {
    const int index = get_visible_index(row);
    if (index >= 0 && std::find(indices.begin(), indices.end(), index) == indices.end()) indices.push_back(index);
  }
  if (indices.empty()) return;
  const int before = get_visible_index(position);
  const graph* anchor = before >= 0 ? graphs_[static_cast<std::size_t>(before)].get() : nullptr;
  std::vector<std::unique_ptr<graph>> moved;
  for (const int index : indices) moved.push_back(std::move(graphs_[static_cast<std::size_t>(index)]));
  graphs_.erase(std::remove(graphs_.begin(), graphs_.end(), nullptr), graphs_.end());
  // A drop onto one of the moved graphs leaves the group where the first of them stood.
  auto at = graphs_.end();
  if (anchor != nullptr) {
    at = std::find_if(graphs_.begin(), graphs_.end(), [anchor](const auto& g) { return g.get() == anchor; });
    if (at == graphs_.end()) at = graphs_.begin() + std::min<std::ptrdiff_t>(indices.front(), std::ssize(graphs_));
  }
  graphs_.insert(at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
}

void graph_manager::show_all_graphs() {
  for (auto& g : graphs_) g->set_visible(true);
}

void graph_manager::set_filter(const std::string& text) {
  for (auto& g : graphs_) g->set_visible(name_matches_filter(g->get_name(), text));
}

std::vector<int> graph_manager::map_rows_to_visible(const std::vector<int>& indices) const {
  std::vector<int> rows;
  for (const int index : indices) {
    if (index < 0 || index >= get_graph_count() || !graphs_[static_cast<std::size_t>(index)]->is_visible()) continue;
    int row = 0;
    for (int i = 0; i < index; ++i)
      if (graphs_[static_cast<std::size_t>(i)]->is_visible()) ++row;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace oxel::graph
