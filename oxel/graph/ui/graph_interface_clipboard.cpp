// Duplicating the selected modules in place, and copying modules to the
// clipboard (the source graph and the module ids) to paste them as clones,
// each paste of one copy a step further.
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/clipboard.h"
#include "oxel/clipboard_data.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/graph/ui/graph_interface.h"
#include "oxel/singleton.h"
#include "oxel/xml_stream.h"

namespace oxel::graph {

namespace {

constexpr const char* record_type = "graph_modules";
// Offset in canvas units between an original and its clone, added to x and y alike.
constexpr int step = 20;

// Which copy the counts are for, and how often it was pasted into each graph.
struct paste_counts {
  // Empty until the first paste, so whatever id the first record has counts as a new copy.
  std::optional<int> record_id;
  // Keyed by the id of the graph pasted into. The value is 0 after the first paste there and grows
  // by one with each repeat.
  std::map<int, std::int32_t> by_graph;
};

// A function-local static, so every editor in the process shares the same counts and a paste in
// one moves on the next paste in another.
paste_counts& counts() {
  static paste_counts shared;
  return shared;
}

// Extraction skips leading white space, so the line breaks that copy_modules writes around a
// number do no harm. A missing element leaves out unchanged but unreadable text sets it to 0, so
// callers must go by the return value.
bool read_int(const xml_stream& element, const std::string& tag, int& out) {
  std::string text;
  if (!element.get_string_value(tag, text)) return false;
  std::istringstream in(text);
  return static_cast<bool>(in >> out);
}

}  // namespace

void graph_interface::duplicate_modules(int graph_id) {
  graph* g = get_graph_by_id(graph_id);
  if (g == nullptr) return;
  // Taken before the flags are cleared below, which would leave nothing to duplicate.
  const std::vector<graph_module*> selected = g->get_selected_modules();
  g->deselect_all_links();
  for (graph_module* m : g->get_modules()) m->is_selected = false;
  std::vector<std::pair<graph_module*, graph_module*>> pairs;
  std::vector<std::int32_t> ids;
  for (graph_module* m : selected) {
    graph_module* c = g->clone_module(m);
    if (c == nullptr) continue;
    const auto at = m->get_position();
    c->set_position(at[0] + step, at[1] + step);
    c->is_selected = true;
    pairs.emplace_back(c, m);
    ids.push_back(c->get_module_id());
  }
  // Finds the clone made for an original, or null when that module was not among those duplicated.
  const auto clone_of = [&pairs](int source_id) -> graph_module* {
    for (const auto& [c, m] : pairs)
      if (m->get_module_id() == source_id) return c;
    return nullptr;
  };
  link_list added;
  const auto keep = [&](const graph::link* made) {
    if (made == nullptr) return false;
    g->select_link(made->link_id);
    added.push_back(*made);
    added.back().is_selected = true;
    return true;
  };
  // A link between two duplicated modules is remade from its arriving end: with A->B and clones A'
  // and B', the turn of B connects A'->B'. If the source has no clone, or that connection is
  // refused, the clone is fed by the original source. Leaving links are tried towards the original
  // destination.
  for (const auto& [c, m] : pairs) {
    const int mid = m->get_module_id();
    const int cid = c->get_module_id();
    for (const graph::link& l : g->get_links_of_module(mid)) {
      if (l.dst_module_id == mid) {
        if (graph_module* source_clone = clone_of(l.src_module_id))
          if (keep(g->connect(source_clone->get_module_id(), l.src_slot_idx, cid, l.dst_slot_idx))) continue;
        keep(g->connect(l.src_module_id, l.src_slot_idx, cid, l.dst_slot_idx));
      } else if (l.src_module_id == mid) {
        keep(g->connect(cid, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx));
      }
    }
  }
  push_action(make_add_modules_action(g->get_id(), ids, {}, added, "Duplicate modules"));
}

// The ids come from the event's list, which the dispatcher fills from the selection for a local
// event. Module contents are not stored, so a paste clones the modules as they are at that time.
void graph_interface::copy_modules(int graph_id, const oglui::event& e) {
  if (get_graph_by_id(graph_id) == nullptr) return;
  std::ostringstream text;
  text << "<graph_modules>\n<graph_id>\n" << graph_id << "\n</graph_id>\n";
  for (const std::int32_t id : e.l_value) text << "<module_iter>\n<module_id>\n" << id << "\n</module_id>\n\n</module_iter>\n";
  text << "\n</graph_modules>\n";
  clipboard_data record(record_type);
  record.set_content(xml_stream::make_shared(text.str(), true));
  singleton<clipboard>::get_instance()->write(record);
}

void graph_interface::paste_modules(int target_graph_id) {
  graph* target = get_graph_by_id(target_graph_id);
  if (target == nullptr) return;
  clipboard* board = singleton<clipboard>::get_instance();
  board->read();
  const clipboard_data& record = board->get_data();
  if (record.get_type_name() != record_type) return;
  paste_counts& pasted = counts();
  // A different record id means something new was copied, so the steps start again for all graphs.
  if (pasted.record_id != record.get_id()) {
    pasted.by_graph.clear();
    pasted.record_id = record.get_id();
  }
  const auto [entry, first] = pasted.by_graph.try_emplace(target->get_id(), 0);
  if (!first) ++entry->second;
  const std::int32_t n = entry->second;
  const xml_stream_ptr root = record.get_content();
  if (root == nullptr) return;
  const xml_stream_ptr& root_stream = root;
  if (!OXEL_ASSERT(root_stream->get_tag() == "graph_modules")) return;
  int source_id = -1;
  if (!read_int(*root, "graph_id", source_id)) return;
  const graph* source = get_graph_by_id(source_id);
  if (source == nullptr) return;
  std::vector<const graph_module*> sources;
  for (const xml_stream_ptr& iter : root->find_children("module_iter")) {
    int module_id = -1;
    if (!read_int(*iter, "module_id", module_id)) continue;
    if (const graph_module* m = source->find_module_by_id(module_id)) sources.push_back(m);
  }
  const bool same = source == target;
  if (same) {
    target->deselect_all_links();
    target->deselect_all_modules();
  }
  // In the source graph the first paste must not cover the originals, hence the extra step: 20,
  // 40, 60. In another graph the offsets run 0, 20, 40.
  const int offset = step * (same ? n + 1 : n);
  std::map<int, int> clone_ids;
  std::vector<const graph_module*> pasted_sources;
  std::vector<std::int32_t> ids;
  for (const graph_module* o : sources) {
    graph_module* c = target->clone_module(o);
    if (c == nullptr) continue;
    c->is_selected = true;
    const auto at = o->get_position();
    c->set_position(at[0] + offset, at[1] + offset);
    clone_ids[o->get_module_id()] = c->get_module_id();
    pasted_sources.push_back(o);
    ids.push_back(c->get_module_id());
  }
  link_list links;
  for (const graph_module* i : pasted_sources)
    for (const graph_module* j : pasted_sources) {
      if (i == j) continue;
      // Both modules list the link, but testing the source against i and the destination against j
      // takes it once.
      for (const graph::link& l : source->get_links_of_module(i->get_module_id()))
        if (l.src_module_id == i->get_module_id() && l.dst_module_id == j->get_module_id()) {
          graph::link made;
          made.src_module_id = clone_ids[l.src_module_id];
          made.src_slot_idx = l.src_slot_idx;
          made.dst_module_id = clone_ids[l.dst_module_id];
          made.dst_slot_idx = l.dst_slot_idx;
          made.is_selected = false;
          made.link_id = -1;
          links.push_back(made);
        }
    }
  // Connecting waits until the links are collected, because source and target may be the same
  // graph and its links are being walked above.
  for (const graph::link& l : links) target->connect(l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx);
  push_action(make_add_modules_action(target->get_id(), ids, {}, links, "Copy modules"));
}

}  // namespace oxel::graph
