// The graph list: graphs in order, their selection, filter and rows, and
// the manager's saved element and graph files.
#include "oxel/graph/graph_manager.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <unordered_set>

#include "oxel/assert.h"
#include "oxel/graph/module_factory.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/log_stream.h"
#include "oxel/string_utils.h"
#include "oxel/xml_stream.h"
#include "oxel/xml_utils.h"
#include "platform/os/atomic_file.h"

namespace oxel::graph {

namespace {

constexpr const char* manager_source = "oxel/graph/graph_manager_impl";

// Reports a position outside the list with the operation's message.
bool check_index(int index, int count, const char* message, unsigned line) {
  // The caller hands in its own __LINE__, so the report points at the operation that got the bad
  // position and not at this helper.
  return report_assertion(0 <= index && index < count, "0 <= index && index < (int)graph_collection_.size()",
                          manager_source, line, message);
}

// How the warnings of the section's reader name it.
constexpr const char* section_record = "the graph list";

void check_token(const std::string& token, const std::string& expected) {
  check_record_close(token, expected, section_record);
}

// Expects `token` to hold the opening tag already. `value` changes only when a number was read,
// and `token` ends as whatever stood where the closing tag belongs.
void read_int(std::istream& in, std::string& token, int& value, const std::string& close) {
  int read = 0;
  if (in >> read) value = read;
  // A failed extraction can leave the string as it was, so without this the old opening tag would
  // be checked as if it had just been read.
  token.clear();
  in >> token;
  check_token(token, close);
}

// The file's name without folders and without its last extension.
std::string file_title(const std::string& path) {
  // The folders go first, so that a dot in a folder name cannot be taken for the extension:
  // "a.b/smoke.v2.graph" gives "smoke.v2".
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

// Builds a module and hands it to `target`, which owns it from then on; the returned pointer is
// only a view. An unknown type is asserted and gives null, with the graph left as it was.
graph_module* graph_manager::create_graph_module(graph& target, int type, const std::string& name) {
  std::unique_ptr<graph_module> module = create_module_object(type, name);
  if (!module) {
    OXEL_ASSERT(false, "graph_manager::create_graph_module : invalid module type");
    return nullptr;
  }
  if (module->get_module_name().empty()) {
    // Counted before the new module joins: the first of a type keeps the
    // bare display name, the n-th gets " #n".
    const std::size_t same = target.count_modules_of_type(type);
    // With two modules of this type already in the graph, the new one is named after the type's
    // display name with " #3" added.
    std::string named = get_module_type_display_name(type);
    if (same >= 1) named += " #" + std::to_string(same + 1);
    module->set_module_name(std::move(named));
  }
  module->set_module_id(target.take_module_id());
  module->set_owner(&target);
  module->rebuild_auto_parameters();
  module->rebuild_slots();
  // Taken before the move, because the unique pointer is empty afterwards.
  graph_module* placed = module.get();
  target.append_module(std::move(module));
  return placed;
}

graph_module* graph::create_module_by_type_name(const std::string& type_string, const std::string& module_name) {
  // Tries every type number up to and including last_module_type. Unlike an invalid number, an
  // unknown type string gives null without an assertion.
  for (int type = 0; type <= last_module_type; ++type)
    if (get_module_type_string(type) == type_string) return graph_manager::create_graph_module(*this, type, module_name);
  return nullptr;
}

// Copies by saving the source as text and reading that into a new module of the same type, so the
// clone takes over only what the saved text carries.
graph_module* graph::clone_module(const graph_module* source) {
  if (source == nullptr) return nullptr;
  graph_module* made = graph_manager::create_graph_module(*this, source->get_type(), "");
  if (made == nullptr) return nullptr;
  const int id = made->get_module_id();
  std::stringstream saved;
  source->write(saved);
  made->read(saved);
  // Whatever id the text brought in, the clone goes back to the one it was given on creation,
  // which keeps it distinct from a source in the same graph.
  made->set_module_id(id);
  made->update_all_parameters();
  return made;
}

// ---- Lifetime ----

void graph_manager::announce_removal_of_all() {
  // The ids are gathered before the first callback runs, so the loop over the list is over by the
  // time listeners act.
  std::vector<int> ids;
  for (const auto& entry : graph_collection_) ids.push_back(entry.graph->get_id());
  for (const int id : ids) removal_callbacks_.call(id);
}

void graph_manager::clear() {
  // Listeners are told while the graphs still exist, so they can look one up by its id. The id
  // counter is not reset here, so later graphs do not start again from the old numbers.
  announce_removal_of_all();
  graph_collection_.clear();
  selected_graph_index_ = -1;
}

void graph_manager::reset_all() {
  for (auto& entry : graph_collection_) entry.graph->reset();
}

// ---- Creating and removing ----

graph* graph_manager::create_graph() {
  // The counter, the last id handed out, never wraps: at the top of the
  // range the least id from 0 that no graph holds is given.
  int id = 0;
  if (next_graph_id_ < std::numeric_limits<int>::max()) {
    // With the counter at 4, the new graph gets id 5 and the name "Graph 5".
    id = ++next_graph_id_;
  } else {
    // If ids 0, 1 and 3 are held, the scan stops at 2. The counter stays at its maximum, so later
    // calls come through here too.
    std::unordered_set<int> held;
    for (const auto& entry : graph_collection_) held.insert(entry.graph->get_id());
    while (held.count(id) != 0) ++id;
  }
  // The new graph joins at the end, visible whatever filter was applied before, and becomes the
  // selected one.
  graph_collection_.push_back({std::make_unique<graph>("Graph " + std::to_string(id), id), true});
  selected_graph_index_ = get_graph_count() - 1;
  return graph_collection_.back().graph.get();
}

graph* graph_manager::copy_graph(const graph* source) {
  if (source == nullptr) return nullptr;
  // Growing the list moves only its entries. The graphs are held by pointer, so `source` stays
  // valid even when it belongs to this same list.
  graph* copy = create_graph();
  const int id = copy->get_id();
  std::stringstream text;
  source->write(text);
  copy->read(text);
  // Name and id are set after the read, which would otherwise overwrite them with those of the
  // source.
  copy->set_name("Copy of " + source->get_name());
  copy->set_id(id);
  return copy;
}

void graph_manager::destroy_graph_by_index(int index) {
  if (!check_index(index, get_graph_count(), "graph_manager::destroy_graph_by_index : invalid index", __LINE__)) return;
  // The callbacks run before the erase, while the graph can still be found. `index` is used again
  // after them, so they must not add, remove or move graphs.
  removal_callbacks_.call(graph_collection_[static_cast<std::size_t>(index)].graph->get_id());
  graph_collection_.erase(graph_collection_.begin() + index);
  // Keeps the selection on the same graph when an earlier one goes: with five visible graphs and 3
  // selected, removing 1 makes it 2. If the selected last graph goes, the new last one is taken,
  // and an emptied list ends at -1.
  if (index < selected_graph_index_) --selected_graph_index_;
  while (selected_graph_index_ >= get_graph_count()) --selected_graph_index_;
  selected_graph_index_ = get_graph_index_of_row(selected_graph_index_);
}

// A row past the last visible graph maps to -1, which the index check reports, so nothing is
// removed.
void graph_manager::destroy_visible_graph(int row) { destroy_graph_by_index(get_graph_index_of_row(row)); }

// ---- Queries ----

graph* graph_manager::get_graph_by_index(int index) const {
  if (!check_index(index, get_graph_count(), "graph_manager::get_graph_by_index : invalid index", __LINE__))
    return nullptr;
  return graph_collection_[static_cast<std::size_t>(index)].graph.get();
}

// An unknown id gives null without a report, unlike an index outside the list in
// get_graph_by_index.
graph* graph_manager::find_graph_by_id(int id) const {
  for (const auto& entry : graph_collection_)
    if (entry.graph->get_id() == id) return entry.graph.get();
  return nullptr;
}

graph* graph_manager::get_selected_graph() const {
  // The index can come straight from a saved file, where it is not checked against the list, so
  // the range is tested on each use.
  if (selected_graph_index_ < 0 || selected_graph_index_ >= get_graph_count()) return nullptr;
  return graph_collection_[static_cast<std::size_t>(selected_graph_index_)].graph.get();
}

int graph_manager::get_visible_graph_count() const {
  return static_cast<int>(
      std::count_if(graph_collection_.begin(), graph_collection_.end(), [](const auto& e) { return e.visible; }));
}

graph* graph_manager::get_visible_graph(int row) const { return get_graph_by_index(get_graph_index_of_row(row)); }

// Rows count visible graphs only, while indices count them all. With graph 1 of three hidden, row
// 1 is index 2.
int graph_manager::get_graph_index_of_row(int row) const {
  int counter = -1;
  for (std::size_t i = 0; i < graph_collection_.size(); ++i) {
    // For rows from 0 up, the counter reaches the wanted row exactly at a visible entry, so a
    // hidden graph is not returned.
    if (graph_collection_[i].visible) ++counter;
    if (counter == row) return static_cast<int>(i);
  }
  return -1;
}

// The reverse of get_graph_index_of_row. Hidden graphs and indices outside the list are left out,
// so the result can be shorter than the input and need not line up with it.
std::vector<int> graph_manager::get_rows_of_graph_indices(const std::vector<int>& indices) const {
  std::vector<int> rows;
  for (const int index : indices) {
    if (!is_graph_visible(index)) continue;
    int hidden_before = 0;
    for (int i = 0; i < index; ++i)
      if (!graph_collection_[static_cast<std::size_t>(i)].visible) ++hidden_before;
    // With graph 1 hidden, index 2 has one hidden graph before it and becomes row 1.
    rows.push_back(index - hidden_before);
  }
  return rows;
}

bool graph_manager::is_graph_visible(int index) const {
  return index >= 0 && index < get_graph_count() && graph_collection_[static_cast<std::size_t>(index)].visible;
}

// ---- Selection ----

void graph_manager::select_graph_by_id(int id) {
  // Cleared first, so an id that no graph has leaves nothing selected.
  selected_graph_index_ = -1;
  for (std::size_t i = 0; i < graph_collection_.size(); ++i)
    if (graph_collection_[i].graph->get_id() == id) {
      selected_graph_index_ = static_cast<int>(i);
      return;
    }
}

void graph_manager::select_visible_graph(int row) { selected_graph_index_ = get_graph_index_of_row(row); }

// ---- Order and filter ----

void graph_manager::reorder_graph_list(const std::vector<int>& rows, int position) {
  if (position < 0 || position > get_graph_count()) return;
  // `position` names a gap between rows, while `insertion` is the matching list index, just after
  // the visible graph that completes the count. For a visible, a hidden and a visible graph,
  // position 2 gives index 3.
  int insertion = 0;
  int counter = -1;
  for (std::size_t i = 0; i < graph_collection_.size(); ++i) {
    if (graph_collection_[i].visible) ++counter;
    if (counter + 1 == position) {
      insertion = static_cast<int>(i) + 1;
      break;
    }
  }
  // Each moved graph that stood before the insertion point shifts it down by one once removed.
  // Moving row 0 of A B C D to position 3 lowers 3 to 2 and gives B C A D.
  int lowered = insertion;
  std::vector<std::size_t> moving;
  for (const int row : rows) {
    if (!report_assertion(0 <= row && row < get_graph_count(),
                          "0 <= graph_index[ i ] && graph_index[ i ] < (int)graph_collection_.size()", manager_source,
                          __LINE__, "graph_manager::reorder_graph_list : invalid index"))
      continue;
    const int index = get_graph_index_of_row(row);
    // A row may be below the full count and still past the last visible graph; it is skipped
    // without a report.
    if (index < 0) continue;
    const auto at = static_cast<std::size_t>(index);
    // A row given twice would otherwise lower the insertion point twice and move an entry that is
    // already empty.
    if (std::find(moving.begin(), moving.end(), at) != moving.end()) continue;
    moving.push_back(at);
    if (index < insertion) --lowered;
  }
  std::vector<graph_entry> moved;
  // Moving leaves a null graph pointer behind, which is how the erase below finds the vacated
  // entries. The moved graphs land in the order of `rows`, not in their old list order.
  for (const std::size_t at : moving) moved.push_back(std::move(graph_collection_[at]));
  graph_collection_.erase(std::remove_if(graph_collection_.begin(), graph_collection_.end(),
                                         [](const graph_entry& e) { return e.graph == nullptr; }),
                          graph_collection_.end());
  lowered = std::clamp(lowered, 0, get_graph_count());
  graph_collection_.insert(graph_collection_.begin() + lowered, std::make_move_iterator(moved.begin()),
                           std::make_move_iterator(moved.end()));
}

void graph_manager::show_all_graphs() {
  for (auto& entry : graph_collection_) entry.visible = true;
}

void graph_manager::filter_graphs_by_name(const std::string& filter) {
  // Every blank ends a word; empty words match every name.
  std::vector<std::string> words;
  std::string word;
  for (const char c : filter) {
    if (c == ' ') {
      words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no blank after it. An empty filter therefore gives one empty word and shows
  // every graph.
  words.push_back(word);
  for (auto& entry : graph_collection_) {
    const std::string lower = string_utils::to_lower(entry.graph->get_name());
    // All words must occur, in any order and also inside longer words: "fire big" finds "Big
    // Campfire". The selection is unaffected, since it is an index that counts hidden graphs too.
    entry.visible = std::all_of(words.begin(), words.end(),
                                [&lower](const std::string& w) { return lower.find(w) != std::string::npos; });
  }
}

// ---- Persistence ----

void graph_manager::write(std::ostream& out) const {
  // The reader takes tokens split at white space, so tags and numbers must stay apart; a tag
  // joined to a number would be read as one token. Visibility is not saved.
  out << "<graph_manager>\n<graph_collection>\n";
  for (const auto& entry : graph_collection_) {
    out << "<graph_iter>\n";
    entry.graph->write(out);
    out << "\n</graph_iter>\n";
  }
  out << "</graph_collection>\n"
      << "<selected_graph_index>\n"
      << selected_graph_index_ << "\n</selected_graph_index>\n"
      << "<next_graph_id>\n"
      << next_graph_id_ << "\n</next_graph_id>\n"
      << "</graph_manager>\n";
}

void graph_manager::read(std::istream& in) {
  // The list is one record, each graph in it another (graph::read).
  const xml_utils::record_scope list_record([] { return std::string(section_record); }, "graph");
  // Remembered so that a text with an unknown opening tag can be handed back unread.
  const auto start = in.tellg();
  std::string token;
  in >> token;
  if (token == "<graph_manager>") {
    // Announces the removal of the old graphs before the first new one is made.
    clear();
    while (token != "</graph_manager>" && in >> token) {
      if (token == "<graph_collection>") {
        while (token != "</graph_collection>" && in >> token) {
          if (token != "<graph_iter>") continue;
          graph* made = create_graph();
          made->read(in);
          // Emptied first, so that a text ending here is reported as a missing closing tag and not
          // with a leftover token.
          token.clear();
          in >> token;
          if (token != "</graph_iter>") check_record_close(token, "</graph_iter>", "graph \"" + made->get_name() + "\"");
        }
        check_token(token_met(in, token), "</graph_collection>");
      } else if (token == "<selected_graph_index>") {
        // Creating graphs has moved the selection to the newest one; the saved index, which is
        // written after the collection, replaces that.
        read_int(in, token, selected_graph_index_, "</selected_graph_index>");
      } else if (token == "<next_graph_id>") {
        read_int(in, token, next_graph_id_, "</next_graph_id>");
      }
    }
    check_token(token_met(in, token), "</graph_manager>");
  } else if (token == "<fx_graphs_manager>") {
    while (token != "</fx_graphs_manager>" && in >> token) {
      if (token == "<fx_graphs>") {
        read_older_items(in, token, "fx_graph_iter", "</fx_graphs>");
        check_token(token_met(in, token), "</fx_graphs>");
      } else if (token == "<selected_fx_tree_index>") {
        read_int(in, token, selected_graph_index_, "</selected_fx_tree_index>");
      } else if (token == "<next_fx_graph_id>") {
        read_int(in, token, next_graph_id_, "</next_fx_graph_id>");
      }
    }
    check_token(token_met(in, token), "</fx_graphs_manager>");
  } else if (token == "<particle_system_manager>") {
    read_older_items(in, token, "particle_system_iter", "</particle_system_manager>");
    check_token(token_met(in, token), "</particle_system_manager>");
  } else {
    if (start != std::istream::pos_type(-1)) {
      // The error state must go first, because seeking does nothing on a stream that has failed.
      in.clear();
      in.seekg(start);
    }
    return;
  }
  // Graph ids stay unique: the counter, the last id handed out, is never
  // below an id read.
  for (const auto& entry : graph_collection_) next_graph_id_ = std::max(next_graph_id_, entry.graph->get_id());
}

// Shared by both older layouts, which differ only in their tag names. On return `token` is the
// list's closing tag, or something else if the text ended early, which the caller checks.
void graph_manager::read_older_items(std::istream& in, std::string& token, const char* item, const char* close) {
  const std::string open = xml_utils::get_open_tag(item);
  const std::string item_close = xml_utils::get_close_tag(item);
  while (token != close && in >> token) {
    if (token != open) continue;
    read_embedded_graph(in);
    token.clear();
    in >> token;
    check_token(token, item_close);
  }
}

void graph_manager::read_embedded_graph(std::istream& in) {
  // Made before the item is examined, so every item takes a place in the list even if nothing
  // usable is found in it.
  graph* made = create_graph();
  const xml_stream_ptr tree = xml_stream::make_shared_from_stream(in, true);
  // Only one graph element names what the item held.
  std::vector<xml_stream_ptr> found;
  if (tree->get_tag() == "graph_manager") found.push_back(tree);
  for (const xml_stream_ptr& e : tree->find_descendants("graph_manager")) found.push_back(e);
  // With no graph element, or with several, the new graph stays as it was created.
  if (found.size() != 1) return;
  std::istringstream text(found.front()->to_string());
  made->read(text);
}

void graph_manager::export_graphs(const std::string& path, const std::vector<int>& positions) {
  if (path.empty()) {
    log_error.begin_message("graph_manager") << "Unable to export the selected graphs." << log_end;
    return;
  }
  // The whole text is built in memory first, so the target file is not touched until every graph
  // has been written.
  std::ostringstream text;
  text << "<graph_save>\n";
  // Positions are list indices, not rows, so hidden graphs can be exported too; those outside the
  // list are passed over.
  for (const int index : positions) {
    if (index < 0 || index >= get_graph_count()) continue;
    graph& g = *graph_collection_[static_cast<std::size_t>(index)].graph;
    const std::string own_name = g.get_name();
    // The name is changed only for the writing and put back below. Exporting several graphs to
    // "out/set.graph" saves "Smoke" as "set : Smoke".
    if (positions.size() >= 2) g.set_name(file_title(path) + " : " + own_name);
    text << "<graph_iter>\n";
    g.write(text);
    text << "\n</graph_iter>\n";
    g.set_name(own_name);
  }
  text << "\n</graph_save>\n";
  // Written beside the old file and renamed over it: a failed write keeps the old file.
  if (!platform::os::write_file_atomically(path, text.str()))
    log_error.begin_message("graph_manager") << "Unable to export the selected graphs." << log_end;
}

void graph_manager::import_graphs(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    log_error.begin_message("graph_manager") << "Unable to import the graph : " << path << "." << log_end;
    return;
  }
  // The extra parentheses keep this from being parsed as a function declaration. Reading from a
  // string also gives the import a stream that can go back to its start.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::istringstream in(text);
  import_graphs(in);
}

void graph_manager::import_graphs(std::istream& in) {
  const auto start = in.tellg();
  std::string token;
  if (!(in >> token) || token != "<graph_save>") {
    in.clear();
    // The token just read is the graph's own opening tag, so a file holding a bare graph must be
    // read again from the start.
    in.seekg(start);
    graph* made = create_graph();
    const int id = made->get_id();
    made->read(in);
    // An imported graph keeps its newly given id, as the one in the file may already belong to a
    // graph in the list.
    made->set_id(id);
    return;
  }
  // A damaged file is logged and read on. The token read where an item's
  // closing tag belongs may open the next item: it is that item's, which
  // the walk would otherwise pass over with everything it holds.
  bool token_taken = true;
  // The closing tag is tested before anything more is read. If the last item lacks its own closing
  // tag, the "</graph_save>" met in its place still ends the walk.
  while (token != "</graph_save>" && (!token_taken || in >> token)) {
    token_taken = true;
    if (token != "<graph_iter>") continue;
    graph* made = create_graph();
    const int id = made->get_id();
    made->read(in);
    made->set_id(id);
    token.clear();
    in >> token;
    // When "<graph_iter>" stands where "</graph_iter>" belongs, the flag turns false and the next
    // pass uses that token without reading another.
    if (!xml_utils::closes_as_expected("graph_manager::import_graphs", token, "</graph_iter>"))
      token_taken = token != "<graph_iter>";
  }
  // Reached with another token only when the stream ended first; the graphs read until then stay
  // in the list.
  if (token != "</graph_save>") xml_utils::report_missing_closing_tag("graph_manager::import_graphs", "</graph_save>");
}

}  // namespace oxel::graph
