// The editor's undo steps: what an edit added or removed, as a tagged text
// of ids and saved modules, applied back through the graph's own operations.
#include <sstream>

#include "oxel/graph/graph_manager.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/graph/ui/graph_interface.h"
#include "oxel/xml_stream.h"

namespace oxel::graph {

namespace {

// Each name serves three times: as the action's name, as the root tag of its payload, and as the
// key by which make_inverse_action and apply_action choose their branch. An action carrying any
// other name is ignored by both.
constexpr const char* add_name = "add_modules_action";
constexpr const char* delete_name = "delete_modules_action";
constexpr const char* link_name = "link_modules_action";

// The value stands on a line of its own between its tags, the layout shared by the ids of graphs,
// modules and slots.
void write_value(std::ostream& out, const char* tag, int value) {
  out << "<" << tag << ">\n" << value << "\n</" << tag << ">\n";
}

// One element per link, with the same tag repeated for each, so an empty list writes nothing and
// reads back as an empty list. The four inner tags must match those in read_links, which drops a
// link when one of them is missing.
void write_links(std::ostream& out, const char* tag, const graph_interface::link_list& links) {
  for (const graph::link& l : links) {
    out << "<" << tag << ">\n";
    write_value(out, "src_module_id", l.src_module_id);
    write_value(out, "src_slot_id", l.src_slot_idx);
    write_value(out, "dst_module_id", l.dst_module_id);
    write_value(out, "dst_slot_id", l.dst_slot_idx);
    out << "\n</" << tag << ">\n";
  }
}

std::unique_ptr<undo_action> with_payload(undoable_object* owner, const char* name, const std::string& label,
                                          const std::string& text) {
  auto action = std::make_unique<undo_action>(owner, name, label);
  action->set_undo_data(xml_stream::make_shared(text, false));
  return action;
}

// The parts of a payload; a missing or unreadable value leaves its item out.
struct payload {
  // Stays -1 when the payload has no readable graph id; apply_action then changes no graph.
  int graph_id = -1;
  std::vector<std::int32_t> module_ids;
  // The whole module_iter elements, index for index with module_ids. Only those of a delete record
  // also hold a type name and the module's saved text.
  std::vector<xml_stream_ptr> modules;
  graph_interface::link_list added;
  graph_interface::link_list removed;
};

// The four values count together: a link with three readable ends is left out rather than
// connected with a default id or slot.
graph_interface::link_list read_links(const xml_stream& root, const char* tag) {
  graph_interface::link_list links;
  for (const xml_stream_ptr& e : root.find_children(tag)) {
    graph::link l;
    if (e->get_value("src_module_id", l.src_module_id) && e->get_value("src_slot_id", l.src_slot_idx) &&
        e->get_value("dst_module_id", l.dst_module_id) && e->get_value("dst_slot_id", l.dst_slot_idx))
      links.push_back(l);
  }
  return links;
}

// The payload's root, when it is the action's kind.
const xml_stream* root_of(const undo_action& action, const char* kind) {
  const xml_stream_ptr data = action.get_undo_data();
  if (!data) return nullptr;
  if (data->get_tag() == kind) return data.get();
  const xml_stream_ptr child = data->find_child(kind);
  return child.get();
}

payload read_payload(const undo_action& action, const char* kind) {
  payload p;
  const xml_stream* root = root_of(action, kind);
  if (root == nullptr) return p;
  const xml_stream_ptr id = root->find_child("graph_id");
  if (!id || !id->parse_current_value(p.graph_id)) {
    // Set back to -1 so that nothing a failed parse may have left there is taken for a graph.
    // Modules and links are not read either, since their ids mean nothing without the graph.
    p.graph_id = -1;
    return p;
  }
  for (const xml_stream_ptr& it : root->find_children("module_iter")) {
    int module_id = -1;
    const xml_stream_ptr value = it->find_child("module_id");
    // Skipped before both push_backs, which keeps the two lists in step.
    if (!value || !value->parse_current_value(module_id)) continue;
    p.module_ids.push_back(module_id);
    p.modules.push_back(it);
  }
  p.added = read_links(*root, "link_added");
  p.removed = read_links(*root, "link_removed");
  return p;
}

void connect_all(graph& g, const graph_interface::link_list& links) {
  for (const graph::link& l : links) g.connect(l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx);
}

void remove_all(graph& g, const graph_interface::link_list& links) {
  for (const graph::link& l : links) g.remove_link(l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx);
}

}  // namespace

// Ids are enough here, because undoing an addition only removes the modules. Their content is
// saved when make_inverse_action turns this record into a delete record.
std::unique_ptr<undo_action> graph_interface::make_add_modules_action(int graph_id,
                                                                      const std::vector<std::int32_t>& module_ids,
                                                                      const link_list& removed,
                                                                      const link_list& added,
                                                                      const std::string& label) {
  if (!is_undo_enabled()) return nullptr;
  std::ostringstream out;
  out << "<" << add_name << ">\n";
  write_value(out, "graph_id", graph_id);
  for (const std::int32_t id : module_ids) {
    out << "<module_iter>\n";
    write_value(out, "module_id", id);
    out << "\n</module_iter>\n";
  }
  write_links(out, "link_removed", removed);
  write_links(out, "link_added", added);
  out << "</" << add_name << ">\n";
  return with_payload(this, add_name, label, out.str());
}

// Must run while the modules are still in the graph, since their type, text and links are read
// from it here. An id no longer found is left out along with its links, and an unknown graph gives
// a record with only the graph id.
std::unique_ptr<undo_action> graph_interface::make_delete_modules_action(int graph_id,
                                                                         const std::vector<std::int32_t>& module_ids,
                                                                         const link_list& removed,
                                                                         const link_list& added,
                                                                         const std::string& label) {
  if (!is_undo_enabled()) return nullptr;
  std::ostringstream out;
  out << "<" << delete_name << ">\n";
  write_value(out, "graph_id", graph_id);
  if (const graph* g = get_graph_by_id(graph_id)) {
    link_list all_removed = removed;
    for (const std::int32_t id : module_ids) {
      const graph_module* m = g->find_module_by_id(id);
      if (m == nullptr) continue;
      out << "<module_iter>\n<module_type_name>\n" << get_module_type_string(m->get_type())
          << "\n</module_type_name>\n";
      write_value(out, "module_id", id);
      // The module's text goes in as one encoded line, so that texts that
      // look like tags (a String module's "<b>bold</b>") come back as they
      // were, not as the element tree read from them.
      std::ostringstream module_text;
      m->write(module_text);
      out << "<module>\n" << xml_stream::encode_text(module_text.str()) << "\n</module>\n\n</module_iter>\n";
      // The modules' own links are added to those the caller passed, without a check for
      // duplicates: a link in both lists is written twice and later handed to connect twice.
      for (const graph::link& l : g->get_links_of_module(id)) all_removed.push_back(l);
    }
    write_links(out, "link_removed", all_removed);
    write_links(out, "link_added", added);
  }
  out << "\n</" << delete_name << ">\n";
  return with_payload(this, delete_name, label, out.str());
}

std::unique_ptr<undo_action> graph_interface::make_link_modules_action(int graph_id, const link_list& removed,
                                                                       const link_list& added,
                                                                       const std::string& label) {
  if (!is_undo_enabled()) return nullptr;
  std::ostringstream out;
  out << "<" << link_name << ">\n";
  write_value(out, "graph_id", graph_id);
  if (get_graph_by_id(graph_id) != nullptr) {
    write_links(out, "link_removed", removed);
    write_links(out, "link_added", added);
  }
  out << "\n</" << link_name << ">\n";
  return with_payload(this, link_name, label, out.str());
}

// The inverse swaps add for delete and the added links for the removed ones. For example, an add
// record with module 7 and an added link 3:0 to 7:0 becomes a delete record with module 7 and that
// link as removed. For an add record this has to come before apply_action, which takes the modules
// out of the graph the delete record is read from.
std::unique_ptr<undo_action> graph_interface::make_inverse_action(const undo_action& action) {
  const std::string& name = action.get_name();
  if (name == add_name) {
    const payload p = read_payload(action, add_name);
    return make_delete_modules_action(p.graph_id, p.module_ids, p.added, p.removed, action.get_label());
  }
  if (name == delete_name) {
    const payload p = read_payload(action, delete_name);
    return make_add_modules_action(p.graph_id, p.module_ids, p.added, p.removed, action.get_label());
  }
  if (name == link_name) {
    const payload p = read_payload(action, link_name);
    // A link record keeps its kind; only the two lists change places.
    return make_link_modules_action(p.graph_id, p.added, p.removed, action.get_label());
  }
  return nullptr;
}

// Applying a record reverses the edit it describes: an add record removes its modules, a delete
// record builds them again, and in all three kinds the added links go and the removed ones return.
void graph_interface::apply_action(const undo_action& action) {
  const std::string& name = action.get_name();
  if (name != add_name && name != delete_name && name != link_name) return;
  const payload p = read_payload(action, name.c_str());
  if (graph* g = p.graph_id >= 0 ? get_graph_by_id(p.graph_id) : nullptr) {
    if (name == add_name) {
      // An id that is no longer in the graph is passed over, and the remaining ones are still
      // removed.
      for (const std::int32_t id : p.module_ids)
        if (graph_module* m = g->find_module_by_id(id)) g->remove_module(m);
    } else if (name == delete_name) {
      for (const xml_stream_ptr& it : p.modules) {
        std::string type;
        it->get_value("module_type_name", type);
        // The module starts out new, of the recorded type, and gets its content from the saved
        // text below. The recorded module_id is not used here, while the links below name modules
        // by their old ids, so they depend on the read bringing those ids back.
        graph_module* m = g->create_module_by_type_name(type, "");
        const xml_stream_ptr saved = it->find_child("module");
        if (m == nullptr || !saved) continue;
        std::string text;
        // The encoded form is plain text without child elements, which tells it apart from a
        // module stored as an element tree.
        if (saved->get_children().empty()) {
          text = xml_stream::decode_text(saved->get_value_text());
        } else if (const xml_stream_ptr older = saved->get_first_child()) {
          // Older records hold the module's text as elements.
          text = older->to_string();
        }
        if (text.empty()) continue;
        std::istringstream in(text);
        m->read(in);
        m->update_all_parameters();
      }
    }
    // Links come after the modules, because connecting needs both ends in the graph. Added links
    // go first: if an edit replaced 1:0 to 3:0 with 2:0 to 3:0, undoing it frees slot 0 of module
    // 3 before the old link is connected there again.
    remove_all(*g, p.added);
    connect_all(*g, p.removed);
  }
  // The view and the panel are refreshed even when the graph was not found; only an action of a
  // foreign name returns before this.
  update_graph_view();
  update_module_panel();
}

}  // namespace oxel::graph
