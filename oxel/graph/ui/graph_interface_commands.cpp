// The editor's edits of one graph: adding, dropping, inserting into a link,
// deleting (a lone module bridged), moving, relinking, selecting and hiding
// slots; the structural ones each record one undo step.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph_curve_holder.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/status_bar.h"
#include "oxel/gl/ui/oglui/tree_graph.h"
#include "oxel/graph/auto_parameter.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/module_type_catalogue.h"
#include "oxel/graph/ui/graph_interface.h"
#include "oxel/graph/ui/link_refusal.h"
#include "oxel/graph/ui/module_placement.h"
#include "oxel/log_manager.h"
#include "oxel/panels/auto_parameter_editors.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::graph {

namespace {

constexpr const char* link_label = "Link/Unlink graph modules";
constexpr const char* delete_label = "Delete graph node";
// Compared inclusively: after a warning at 5000 one at 6000 is dropped and one at 6001 is written.
constexpr std::int64_t warning_interval_ms = 1000;

// Event coordinates and ids arrive as floating point numbers. The fraction is cut toward zero, so
// -3.7 becomes -3.
int truncated(double value) { return static_cast<int>(std::trunc(value)); }

// Null when no toolkit exists. Testing exists() first keeps this query from asking for an instance
// that is not there, and callers must handle the null.
oglui::oglui_interface* running_toolkit() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

std::string add_label(int type_id) { return "Add " + get_module_type_string(type_id) + " node"; }

// Inputs first, then outputs.
const graph_slot* slot_of(graph_module* m, int slot_id) { return m != nullptr ? m->find_slot(slot_id) : nullptr; }

// Slot order decides between several matches. Null means that no visible slot has the type.
const graph_slot* first_visible_of_type(const std::vector<graph_slot>& slots, std::int32_t type) {
  for (const graph_slot& s : slots)
    if (s.visibility && s.data_type == type) return &s;
  return nullptr;
}

// Sets the four end fields and leaves the rest of the link at its defaults, so the result
// describes a connection and is not one the graph holds.
graph::link make_link(int src, int src_slot, int dst, int dst_slot) {
  graph::link l;
  l.src_module_id = src;
  l.src_slot_idx = src_slot;
  l.dst_module_id = dst;
  l.dst_slot_idx = dst_slot;
  return l;
}

// The bridges over module `x`: every link arriving at it joined to every
// link leaving it, where the graph accepts them.
graph_interface::link_list bridge(graph& g, int x, const graph_interface::link_list& links) {
  // The links are a copy that the caller took before removing them from the graph. Two arriving
  // and three leaving links give six attempts, and a refused one is left out of the result.
  graph_interface::link_list made;
  for (const graph::link& in : links) {
    // A link that starts at x leaves it, so it is no arriving link. A link from x to itself drops
    // out of both loops.
    if (in.src_module_id == x) continue;
    for (const graph::link& out : links) {
      if (out.dst_module_id == x) continue;
      if (const graph::link* l = g.connect(in.src_module_id, in.src_slot_idx, out.dst_module_id, out.dst_slot_idx))
        made.push_back(*l);
    }
  }
  return made;
}

}  // namespace

// The caller owns the stamp, one for each kind of warning, and starts it negative to mean not yet
// written. A suppressed call leaves the stamp alone, so a steady stream of repeats still gets
// through about once a second.
void graph_interface::warn_rate_limited(std::int64_t& stamp, const std::string& text) {
  // The first warning of its kind is written at once; repeats within the
  // interval are left out (a clock set back ends the interval).
  const std::int64_t now = timing::get_system_time_ms_64();
  if (stamp >= 0 && now >= stamp && now - stamp <= warning_interval_ms) return;
  stamp = now;
  singleton<log_manager>::get_instance()->add_message(
      text + "\n(Note: This issue may have been triggered several times.)", WARNING, "graph manager");
}

// Reads just the leading number, so a string such as "7 12", with further ids behind the graph's,
// still finds graph 7. A failed extraction stores 0, which could be a real id, so the value is put
// back to -1.
graph* graph_interface::graph_of_string_id(const std::string& text) const {
  int graph_id = -1;
  if (!(std::istringstream(text) >> graph_id)) graph_id = -1;
  return get_graph_by_id(graph_id);
}

void graph_interface::add_module_from_panel(graph* g, const oglui::event& e) {
  if (g == nullptr) return;
  graph_module* m = graph_manager::create_graph_module(*g, e.caller_id, e.s_value);
  if (!OXEL_ASSERT(m != 0, "graph_interface : failed to create node")) return;
  g->deselect_all_modules();
  m->is_selected = true;
  // Ends as the last module in the graph's list apart from the new one, or null when the new one
  // is alone. The new module is placed beside it when the pointer gives no position.
  graph_module* last = nullptr;
  for (graph_module* other : g->get_modules())
    if (other != m) last = other;
  // The first refresh gives the new module a box in the view, whose size place_new_module reads.
  // The second shows the module at the position chosen there.
  update_graph_view();
  place_new_module(*m, last);
  update_graph_view();
  update_module_panel();
  push_action(make_add_modules_action(g->get_id(), {m->get_module_id()}, {}, {}, add_label(e.caller_id)));
}

// Works on the boxes the view holds, so the view must have been refreshed since the module was
// created. Without a view the module keeps the position it was created with.
void graph_interface::place_new_module(graph_module& m, const graph_module* last) {
  auto* view = dynamic_cast<oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph));
  if (view == nullptr) return;
  std::vector<canvas_rect> occupied;
  // Used when the view has no box for the new module. Otherwise the box's own size replaces it
  // below.
  std::array<int, 2> size{88, 28};
  std::array<int, 2> last_corner{0, 0};
  std::array<int, 2> last_size{0, 0};
  for (const oglui::tree_graph_box& box : view->get_boxes()) {
    const canvas_rect r{{box.position_.x(), box.position_.y()}, {box.size_.x(), box.size_.y()}};
    // The new module's own box gives the size but is not an obstacle, or the module would have to
    // avoid itself.
    if (box.id_ == m.get_module_id()) {
      size = r.size;
      continue;
    }
    if (last != nullptr && box.id_ == last->get_module_id()) {
      last_corner = r.position;
      last_size = r.size;
    }
    occupied.push_back(r);
  }
  // At the pointer when it is over the view, else beside the module added
  // last, else in the middle of what the view shows.
  const oglui::vector2i origin = view->get_absolute_position();
  // Without a toolkit the pointer stays at -1, fails the range tests below and counts as outside
  // the view.
  oglui::vector2i pointer(-1, -1);
  if (oglui::oglui_interface* ui = running_toolkit()) pointer = ui->get_mouse_position() - origin;
  // The add-node pop-up covers the view's left part: a pointer on it is not
  // on the canvas (a module put there would hide under the pop-up).
  const oglui::item* nodes = find_item(add_node_panel_offset, oglui::type_widget);
  bool on_nodes = false;
  if (nodes != nullptr && nodes->is_visible()) {
    // Both positions are relative to the view here, so their difference is the pointer inside the
    // pop-up.
    const oglui::vector2i at = pointer - (nodes->get_absolute_position() - origin);
    on_nodes = at.x() >= 0 && at.y() >= 0 && at.x() < nodes->get_width() && at.y() < nodes->get_height();
  }
  std::array<int, 2> wanted{};
  if (!on_nodes && pointer.x() >= 0 && pointer.y() >= 0 && pointer.x() < view->get_width() &&
      pointer.y() < view->get_height()) {
    // Undoing the zoom and then adding the scroll offset turns view pixels into canvas
    // coordinates, the ones module positions use.
    const oglui::vector2i p = view->zoom_point(pointer) + view->get_view_offset();
    wanted = {p.x(), p.y()};
  } else if (last != nullptr) {
    // Level with the last module and 16 units to the right of it: a box at (100, 40) that is 88
    // wide gives (204, 40).
    wanted = {last_corner[0] + last_size[0] + 16, last_corner[1]};
  } else {
    const oglui::vector2i centre =
        view->get_view_offset() + oglui::vector2i(view->get_width() / 2, view->get_height() / 2);
    wanted = {centre.x(), centre.y()};
  }
  // What the view shows right of the open pop-up.
  const int covered = nodes != nullptr && nodes->is_visible()
                          ? std::clamp(nodes->get_absolute_position().x() - origin.x() + nodes->get_width(), 0,
                                       view->get_width() / 2)
                          : 0;
  // The covered width is held to at most half the view, so a wide pop-up still leaves the right
  // half as room for the module. Both corners go through the same conversion as the pointer, since
  // the rectangle is compared with canvas boxes.
  const oglui::vector2i shown_from = view->zoom_point(oglui::vector2i(covered, 0)) + view->get_view_offset();
  const oglui::vector2i shown_to =
      view->zoom_point(oglui::vector2i(view->get_width(), view->get_height())) + view->get_view_offset();
  const canvas_rect shown{{shown_from.x(), shown_from.y()},
                          {shown_to.x() - shown_from.x(), shown_to.y() - shown_from.y()}};
  // The wanted corner is a wish: the occupied boxes, the new box's size and the visible rectangle
  // go along with it to settle the final place.
  const std::array<int, 2> at = free_place_for_box(occupied, wanted, size, shown);
  m.set_position(at[0], at[1]);
}

// The event carries the canvas position in a_data and b_data and the id of a link under the drop
// in d_data. Adding the module and splicing it into that link are recorded as two undo steps, in
// that order.
void graph_interface::drop_module(graph* g, oglui::event& e) {
  if (g == nullptr) return;
  graph_module* m = graph_manager::create_graph_module(*g, e.caller_id, e.caller_string_id);
  if (!OXEL_ASSERT(m != 0, "Graph : failed to create node")) return;
  for (graph_module* other : g->get_modules()) other->is_selected = false;
  m->is_selected = true;
  m->set_position(truncated(e.a_data), truncated(e.b_data));
  update_graph_view();
  update_module_panel();
  push_action(make_add_modules_action(g->get_id(), {m->get_module_id()}, {}, {}, add_label(e.caller_id)));
  // insert_module_into_link takes the module's id from c_data, and the module did not exist when
  // the event was made.
  e.c_data = m->get_module_id();
  insert_module_into_link(g, e);
}

// Splices the module named by c_data into the link named by d_data: A->B becomes A->M and M->B. If
// the module, the link or a fitting slot is missing, it returns before anything is changed or
// recorded.
void graph_interface::insert_module_into_link(graph* g, const oglui::event& e) {
  if (g == nullptr) return;
  graph_module* m = g->find_module_by_id(truncated(e.c_data));
  const graph::link* found = g->find_link_by_id(truncated(e.d_data));
  if (m == nullptr || found == nullptr) return;
  // Copied because the pointer leads into the graph's own links and this one is removed below,
  // while its ends are still needed.
  const graph::link old = *found;
  const graph_slot* s = slot_of(g->find_module_by_id(old.src_module_id), old.src_slot_idx);
  const graph_slot* d = slot_of(g->find_module_by_id(old.dst_module_id), old.dst_slot_idx);
  if (s == nullptr || d == nullptr) return;
  // The input must match what the source slot gives and the output what the destination slot
  // takes. The two types are looked up separately and need not be equal.
  const graph_slot* in = first_visible_of_type(m->input_slots, s->data_type);
  const graph_slot* out = first_visible_of_type(m->output_slots, d->data_type);
  if (in == nullptr || out == nullptr) return;
  const int mid = m->get_module_id();
  const link_list added = {make_link(old.src_module_id, old.src_slot_idx, mid, in->slot_id),
                           make_link(mid, out->slot_id, old.dst_module_id, old.dst_slot_idx)};
  push_action(make_link_modules_action(g->get_id(), {old}, added, link_label));
  g->remove_link_by_id(old.link_id);
  for (const graph::link& l : added) g->connect(l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx);
  update_graph_view();
}

// A single module without listed links is deleted with its neighbours joined over the gap, so
// A->X->B leaves A->B. Any other request deletes just what is listed and makes no bridges.
void graph_interface::delete_modules(graph* g, const std::vector<std::int32_t>& module_ids,
                                     const std::vector<std::int32_t>& link_ids) {
  if (g == nullptr) return;
  if (module_ids.size() == 1 && link_ids.empty()) {
    if (graph_module* x = g->find_module_by_id(module_ids.front())) {
      // This copy outlives the removal. The bridges are worked out from it and the undo step
      // records it.
      const link_list links = g->get_links_of_module(x->get_module_id());
      // The old links go first, so that connect judges the bridges in a graph where the
      // neighbours' slots no longer hold them.
      for (const graph::link& l : links) g->remove_link_by_id(l.link_id);
      const link_list bridges = bridge(*g, x->get_module_id(), links);
      // Made while the module is still in the graph and can be looked up by its id.
      push_action(make_delete_modules_action(g->get_id(), module_ids, links, bridges, delete_label));
      g->remove_module(x);
    }
  } else {
    // The links are copied and the action is made before anything is removed, because afterwards
    // the ids could no longer be resolved.
    link_list removed;
    for (const std::int32_t id : link_ids)
      if (const graph::link* l = g->find_link_by_id(id)) removed.push_back(*l);
    push_action(make_delete_modules_action(g->get_id(), module_ids, removed, {}, delete_label));
    for (const std::int32_t id : module_ids)
      if (graph_module* m = g->find_module_by_id(id)) g->remove_module(m);
    // The ids are looked up again because the modules have been removed in between. A link that is
    // no longer there is skipped.
    for (const std::int32_t id : link_ids)
      if (const graph::link* l = g->find_link_by_id(id)) {
        // The ends are copied out so that the arguments do not depend on the link that the call
        // removes.
        const graph::link copy = *l;
        g->remove_link(copy.src_module_id, copy.src_slot_idx, copy.dst_module_id, copy.dst_slot_idx);
      }
  }
  update_graph_view();
  update_module_panel();
}

// State 1 applies the move to the listed modules. State 3 matters just for lifting, which takes a
// module out of its links and bridges the gap.
void graph_interface::move_modules(graph* g, const oglui::event& e) {
  if (g == nullptr) return;
  // Lifting needs exactly one module and Shift without Ctrl. With several modules it would be
  // unclear which one to unlink or insert.
  const bool lifting = e.l_value.size() == 1 && !e.key_modifiers_state.ctrl && e.key_modifiers_state.shift;
  if (e.mouse_state == 1) {
    for (const std::int32_t id : e.l_value)
      if (graph_module* m = g->find_module_by_id(id)) {
        const auto at = m->get_position();
        // Positions stop at zero: a module at x = 5 moved by -8 lands on 0, not -3. The limit
        // works on each module alone, so a group pushed against the edge closes up.
        m->set_position(std::max(0, truncated(at[0] + e.a_data)), std::max(0, truncated(at[1] + e.b_data)));
      }
    // A lifted module put down on a link is spliced into it, with c_data and d_data naming the
    // module and the link as they do for a drop.
    if (lifting) insert_module_into_link(g, e);
    update_graph_view();
    return;
  }
  if (e.mouse_state != 3 || !lifting) return;
  graph_module* x = g->find_module_by_id(e.l_value.front());
  if (x == nullptr) return;
  const link_list links = g->get_links_of_module(x->get_module_id());
  // The first such event takes the links away, so later ones in the same drag stop here and record
  // no further undo step.
  if (links.empty()) return;
  for (const graph::link& l : links) g->remove_link_by_id(l.link_id);
  const link_list bridges = bridge(*g, x->get_module_id(), links);
  push_action(make_link_modules_action(g->get_id(), links, bridges, link_label));
  // The view is mid-drag: its links change in place, its boxes stay.
  if (auto* view = dynamic_cast<oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph))) {
    for (const graph::link& l : links) view->remove_link(l.link_id);
    for (const graph::link& l : bridges) {
      oglui::tree_graph_link d;
      d.id_ = l.link_id;
      d.source_box_id_ = l.src_module_id;
      d.source_slot_id_ = l.src_slot_idx;
      d.target_box_id_ = l.dst_module_id;
      d.target_slot_id_ = l.dst_slot_idx;
      d.selected_ = l.is_selected;
      view->add_link(d);
    }
  }
}

// Handles a new, a changed and a removed link alike. The eight values are two links, the old one
// and then the wanted one, each as source module, source slot, destination module, destination
// slot. A negative source module stands for no link at that end of the change.
void graph_interface::move_link(graph* g, const oglui::event& e) {
  if (g == nullptr) return;
  if (OXEL_ASSERT(e.l_value.size() == 8)) {
    const std::vector<std::int32_t>& v = e.l_value;
    const graph::link old = make_link(v[0], v[1], v[2], v[3]);
    const graph::link wanted = make_link(v[4], v[5], v[6], v[7]);
    // The explanation depends on this user's pointer and drag, so an event from the network gives
    // none.
    if (wanted.src_module_id < 0 && !e.network_event) tell_why_no_link();
    // A new link's drag that ended on no slot that takes it changes nothing.
    if (old.src_module_id < 0 && wanted.src_module_id < 0) {
      update_graph_view();
      return;
    }
    // The old link goes before the new one is tried, so that connect does not judge the new link
    // with the old one still in place.
    g->remove_link(old.src_module_id, old.src_slot_idx, old.dst_module_id, old.dst_slot_idx);
    const graph::link* made = g->connect(wanted.src_module_id, wanted.src_slot_idx, wanted.dst_module_id, wanted.dst_slot_idx);
    // Warns when connect refused although both modules exist. A missing module, as when a link was
    // pulled off, is no reason for this message.
    if (made == nullptr && g->find_module_by_id(wanted.src_module_id) != nullptr &&
        g->find_module_by_id(wanted.dst_module_id) != nullptr && !e.network_event) {
      static std::int64_t stamp = -1;
      warn_rate_limited(stamp, "Cannot link these modules, an infinite loop will be generated.");
    }
    push_action(make_link_modules_action(g->get_id(), {old}, {wanted}, link_label));
  }
  update_graph_view();
  update_module_panel();
}

// Uses the view's drag slot and the current mouse position, so it has to run before the refresh
// that ends the drag.
void graph_interface::tell_why_no_link() {
  auto* view = dynamic_cast<oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph));
  oglui::oglui_interface* ui = running_toolkit();
  if (view == nullptr || ui == nullptr) return;
  const oglui::tree_graph_slot& dragged = view->get_drag_slot();
  const oglui::tree_graph_box* from = view->find_box(dragged.box_id_);
  // Without the box the drag started from there is nothing to compare the target with.
  if (from == nullptr) return;
  // Where the drag ended, found as the view finds it.
  const oglui::vector2i point =
      view->zoom_point(ui->get_mouse_position() - view->get_absolute_position()) + view->get_view_offset();
  const std::string reason = refused_link_reason(*from, dragged, view->find_box_at(point, 15), view->slot_at(point));
  // An empty reason means there is nothing to tell, so neither the status bar nor the log is
  // touched.
  if (reason.empty()) return;
  if (auto* status = dynamic_cast<oglui::status_bar*>(ui->get_bottom_bar())) status->set_status_text(reason);
  singleton<log_manager>::get_instance()->add_message(reason, INFO, "graph");
}

// Replaces the graph's selection by the event's lists of module and link ids, then copies the
// result to the view's boxes and links.
void graph_interface::select_modules(graph* g, const oglui::event& e) {
  if (g == nullptr) return;
  for (graph_module* m : g->get_modules()) m->is_selected = false;
  g->deselect_all_links();
  // Walks against the direction of the links. The selected flag doubles as the visited mark, so a
  // source reached by two paths is walked once and a loop cannot recurse forever. A std::function
  // is used because the lambda calls itself by name.
  std::function<void(int)> select_upstream = [&](int id) {
    for (const graph::link& l : g->get_links())
      if (l.dst_module_id == id)
        if (graph_module* src = g->find_module_by_id(l.src_module_id); src != nullptr && !src->is_selected) {
          src->is_selected = true;
          select_upstream(src->get_module_id());
        }
  };
  for (const std::int32_t id : e.l_value)
    if (graph_module* m = g->find_module_by_id(id)) {
      m->is_selected = true;
      // In state 4 the selection also takes in the modules that feed the chosen one, directly or
      // through others.
      if (e.mouse_state == 4) select_upstream(id);
    }
  for (const std::int32_t id : e.l_value_ids) g->select_link(id);
  if (auto* view = dynamic_cast<oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph))) {
    // The marks are changed in place and no rebuild is asked for. Clearing first matters because
    // the loops below set marks and do not remove any.
    view->clear_selection();
    for (const graph_module* m : g->get_modules())
      if (m->is_selected)
        if (oglui::tree_graph_box* box = view->find_box(m->get_module_id())) box->selected_ = true;
    for (const graph::link& l : g->get_links())
      if (l.is_selected)
        if (oglui::tree_graph_link* d = view->find_link(l.link_id)) d->selected_ = true;
  }
  update_module_panel();
}

// The string holds the graph, module and slot ids in that order, so "3 12 2" is slot 2 of module
// 12 in graph 3. If one of them is unreadable or not found, nothing changes.
void graph_interface::set_slot_visibility(const oglui::event& e) {
  if (e.string_id.empty()) return;
  std::istringstream in(e.string_id);
  int graph_id = -1;
  int module_id = -1;
  int slot_id = -1;
  if (!(in >> graph_id >> module_id >> slot_id)) return;
  graph* g = get_graph_by_id(graph_id);
  graph_module* m = g != nullptr ? g->find_module_by_id(module_id) : nullptr;
  graph_slot* s = m != nullptr ? m->find_slot(slot_id) : nullptr;
  if (s == nullptr) return;
  s->visibility = e.b_value;
  // A hidden slot keeps no links: those attached to it are removed from the graph, and showing the
  // slot again does not bring them back.
  if (!e.b_value)
    for (const graph::link& l : g->get_links_of_slot(module_id, slot_id))
      g->remove_link(l.src_module_id, l.src_slot_idx, l.dst_module_id, l.dst_slot_idx);
  update_graph_view();
}

}  // namespace oxel::graph

namespace oxel::graph {

// The return value tells whether the event belonged to one of these items, not whether something
// changed. Items are known by their offset from the base id, so without a base nothing can match.
bool graph_interface::on_add_node_event(oglui::event& e) {
  const int base = get_oglui_base_id();
  if (base == no_ui) return false;
  switch (e.id - base) {
    case add_node_button_offset:
      if (e.network_event) return true;
      if (oglui::item* panel = find_item(add_node_panel_offset, oglui::type_widget)) {
        if (!panel->is_visible()) {
          // The list is filled before the panel appears, so that it does not open with old
          // entries.
          update_add_node_panel();
          panel->set_visible(true);
          // The window grows to hold the panel's row; the view keeps its size.
          grow_editor_window_to_rows();
        }
        // The search field takes the focus even when the panel was already open, so pressing the
        // button again leads back to typing.
        if (auto* search = dynamic_cast<oglui::label*>(find_item(add_node_search_offset, oglui::type_label))) {
          search->set_edit_mode(true);
          if (oglui::oglui_interface* ui = running_toolkit()) ui->set_focus_item(search);
        }
      }
      return true;
    case add_node_search_offset:
      // Comparing with the stored text avoids rebuilding the list for an event that brings the
      // same text.
      if (!e.network_event && e.s_value != node_search_text) {
        node_search_text = e.s_value;
        update_add_node_panel();
      }
      return true;
    case add_node_category_offset:
      if (!e.network_event && e.s_value != node_category) {
        node_category = e.s_value;
        update_add_node_panel();
      }
      return true;
    case add_node_list_offset: {
      graph* g = graph_of_string_id(e.string_id);
      if (g == nullptr) {
        if (!e.network_event) {
          static std::int64_t stamp = -1;
          warn_rate_limited(stamp, "You must select a valid FX Graph first.");
        }
        return true;
      }
      if (e.event_type == oglui::event_type::mouse_double_click) {
        // The pop-up over the canvas closes: the module it adds is seen,
        // and the next click reaches it.
        if (!e.network_event)
          if (oglui::item* panel = find_item(add_node_panel_offset, oglui::type_widget)) panel->set_visible(false);
        // Runs for network events too, so a module added elsewhere is added here, while the pop-up
        // above is closed for a local double click alone.
        add_module_from_panel(g, e);
      } else if (e.event_type == oglui::event_type::minimize || e.event_type == oglui::event_type::restore)
        fit_module_panel_height();
      return true;
    }
    default:
      return false;
  }
}

namespace {

// Four curves in a row, each a count and that many (x, y) pairs; from the
// first unreadable count on the curves stay empty.
std::array<color_curves::curve, color_curves::count> read_curve_points(const std::string& text) {
  std::array<color_curves::curve, color_curves::count> curves;
  std::istringstream in(text);
  for (color_curves::curve& c : curves) {
    int n = 0;
    if (!(in >> n)) break;
    // A count of zero or less reads no pairs and leaves that curve empty. The text "2 0 0 1 1 0 0
    // 0" gives a first curve of two points and three empty ones.
    for (int k = 0; k < n; ++k) {
      double x = 0.0;
      double y = 0.0;
      // The points read so far stay in the curve. The stream has failed by then, so reading the
      // next count fails too and the later curves stay empty.
      if (!(in >> x >> y)) break;
      c.push_back(color_curves::point(x, y));
    }
  }
  return curves;
}

}  // namespace

bool graph_interface::on_module_panel_event(oglui::event& e) {
  const int base = get_oglui_base_id();
  if (base == no_ui) return false;
  const int offset = e.id - base;
  // The parameter editors take up one unbroken range of offsets, and the distance from its start
  // is the parameter id.
  if (offset >= parameter_editor_offset && offset <= parameter_editor_last_offset)
    return on_parameter_event(offset - parameter_editor_offset, e);
  switch (offset) {
    case module_name_offset:
      if (graph_module* m = find_module_by_string_id(e.string_id)) {
        m->set_module_name(e.s_value);
        update_graph_view();
      }
      return true;
    case module_delete_offset:
      if (graph_module* m = find_module_by_string_id(e.string_id))
        delete_modules(graph_of_string_id(e.string_id), {m->get_module_id()}, {});
      return true;
    case pass_through_offset:
      if (graph_module* m = find_module_by_string_id(e.string_id)) {
        m->set_pass_through(e.b_value);
        update_graph_view();
      }
      return true;
    case curves_editor_offset:
      // Both the type and the interface are tested, since another module type might implement the
      // curve interface as well.
      if (graph_module* found = find_module_by_string_id(e.string_id); found != nullptr && found->get_type() == curve_generator_type)
        if (auto* m = dynamic_cast<graph_curve_holder*>(found)) {
        std::array<color_curves::curve, color_curves::count> curves = read_curve_points(e.s_value);
          // A curve missing from the text arrives here empty and replaces the old one, so the text
          // has to carry the complete set.
          for (int i = 0; i < color_curves::count; ++i) m->set_curve(i, std::move(curves[static_cast<std::size_t>(i)]));
        }
      return true;
    default:
      return false;
  }
}

// The value is stored first and the module told afterwards, so that its handler sees the new
// value. An event for a module that no longer exists still counts as handled.
bool graph_interface::on_parameter_event(int parameter_id, oglui::event& e) {
  graph_module* m = find_module_by_string_id(e.string_id);
  if (m == nullptr) return true;
  auto_parameter* p = m->find_auto_parameter(parameter_id);
  if (p != nullptr) apply_auto_parameter_event(p, parameter_id, e);
  // Called even when the id matches no parameter, so a module can react to editor ids of its own.
  m->on_editable_parameter_change(parameter_id);
  // The cast gives null for a missing parameter as well as for one of another kind, so no separate
  // test is needed. The value is passed on for parameter 0 of the selected module.
  if (const auto* number = dynamic_cast<const auto_parameter_float*>(p);
      number != nullptr && parameter_id == 0 && m == get_selected_module())
    on_selected_module_value(number->value);
  // A rebuild that a parameter kind asks for (a new interpolation mode).
  bool rebuild = false;
  // The loop does not stop at the first hit, because each request has to be cleared or it would
  // cause another rebuild at the next event.
  for (auto_parameter* p : m->get_auto_parameters())
    if (p->needs_rebuild()) {
      p->refresh_state = auto_parameter::refresh_none;
      rebuild = true;
    }
  // A changed layout refreshes the panel and the graph view, which covers a requested rebuild, so
  // the panel is not built twice.
  if (m->layout_changed) {
    m->layout_changed = false;
    update_module_panel();
    update_graph_view();
  } else if (rebuild) {
    update_module_panel();
  }
  return true;
}

// A module is created just to read its name and slots, and it is removed again before returning.
// No undo step is recorded for it, and the drop creates a module of its own.
void graph_interface::make_preview_node(graph* g, const oglui::event& e) {
  if (g == nullptr || !e.b_value) return;
  auto* view = dynamic_cast<oglui::tree_graph*>(find_item(graph_view_offset, oglui::type_tree_graph));
  if (view == nullptr) return;
  graph_module* m = graph_manager::create_graph_module(*g, e.caller_id, e.caller_string_id);
  if (m == nullptr) return;
  oglui::tree_graph_box box;
  box.title_ = m->get_module_name();
  box.position_ = oglui::vector2i(truncated(e.a_data), truncated(e.b_data));
  // Hides the file's helper of the same name inside this function. It copies the display data, so
  // the box does not refer to the slots of the module removed below.
  const auto slot_of = [](const graph_slot& s) {
    oglui::tree_graph_slot d(s.slot_id);
    d.type_name_ = s.name;
    d.name_ = s.label;
    d.visible_ = s.visibility;
    d.multiple_links_ = s.multiple_links;
    return d;
  };
  std::vector<oglui::tree_graph_slot> inputs;
  for (const graph_slot& s : m->input_slots) inputs.push_back(slot_of(s));
  std::vector<oglui::tree_graph_slot> outputs;
  for (const graph_slot& s : m->output_slots) outputs.push_back(slot_of(s));
  box.set_inputs(std::move(inputs));
  box.set_outputs(std::move(outputs));
  // Handed over before the module goes. The view keeps it as its pending box, apart from the boxes
  // of the graph's modules.
  view->set_pending_box(box);
  g->remove_module(m);
}

// Returns null without a parameter. If no editor can be built for the parameter, the row comes
// back empty, so callers still get a row to place.
oglui::widget* graph_interface::build_parameter_row(auto_parameter* parameter, int id_base) {
  if (parameter == nullptr) return nullptr;
  auto* row = new oglui::widget("", no_ui, true, false, true);
  row->set_layout_mode(0);
  if (oglui::widget* editor = build_auto_parameter_widget(parameter, id_base, 200)) row->add_item(editor);
  return row;
}

bool graph_interface::fill_parameter_event(oglui::event& e) const {
  const int offset = e.id - get_oglui_base_id() - parameter_editor_offset;
  // The offset means nothing without a base id, hence the test for it here. The upper bound is
  // inclusive, like the range in on_module_panel_event.
  if (get_oglui_base_id() == no_ui || offset < 0 || offset > parameter_editor_last_offset - parameter_editor_offset)
    return false;
  return fill_parameter_event_by_id(offset, e);
}

// The reverse of on_parameter_event: the parameter's current value goes into the event. Returns
// false, with the event left as it was, when the string is empty or the module or parameter is not
// found.
bool graph_interface::fill_parameter_event_by_id(int parameter_id, oglui::event& e) const {
  if (e.string_id.empty()) return false;
  const graph_module* m = find_module_by_string_id(e.string_id);
  auto_parameter* p = m != nullptr ? m->find_auto_parameter(parameter_id) : nullptr;
  if (p == nullptr) return false;
  auto_parameter_event_filler filler(parameter_id, e);
  // The visitor lets each kind of parameter choose how it is written, so no casts are needed here.
  p->accept(filler);
  return true;
}

}  // namespace oxel::graph
