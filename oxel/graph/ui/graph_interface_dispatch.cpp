// The editor's own items' events: the window, the graph view and its keys,
// the minimap, the preview's choices and toggles and the context menu.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/minimap_widget.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/graph/ui/graph_interface.h"

namespace oxel::graph {

namespace {

constexpr int key_delete = 46;
constexpr int key_a = 65;
constexpr int key_d = 68;
constexpr int key_f = 70;
constexpr int key_l = 76;
constexpr int key_r = 82;
// The arrow codes are consecutive: 37 left, 38 up, 39 right, 40 down. The two in between are
// written as key_left + 1 and key_left + 2, and the range test for arrow keys relies on the order.
constexpr int key_left = 37;
constexpr int key_down = 40;
constexpr int grid = 10;

// One keyboard step, each coordinate then moved to the multiple of ten next
// to it toward zero.
void step_selection(graph& g, int key) {
  const int dx = key == key_left ? -grid : key == key_left + 2 ? grid : 0;
  const int dy = key == key_left + 1 ? -grid : key == key_down ? grid : 0;
  for (graph_module* m : g.get_selected_modules()) {
    const auto at = m->get_position();
    const int x = at[0] + dx;
    const int y = at[1] + dy;
    // From x = 47 a step right gives 57 and then 50, and a step left gives 37 and then 30. The
    // other axis is snapped as well, so pressing up also moves x from 47 to 40.
    m->set_position(x - x % grid, y - y % grid);
  }
}

// The wider side of the selection's bounding box lines the modules up on
// its smallest coordinate across it.
void align_selection(graph& g) {
  const std::vector<graph_module*> selected = g.get_selected_modules();
  if (selected.empty()) return;
  // The limits start reversed, so the first module sets all four. The empty selection has already
  // returned, so they do not reach the casts below.
  double min_x = std::numeric_limits<double>::max();
  double min_y = min_x;
  double max_x = std::numeric_limits<double>::lowest();
  double max_y = max_x;
  for (const graph_module* m : selected) {
    const auto at = m->get_position();
    min_x = std::min(min_x, static_cast<double>(at[0]));
    max_x = std::max(max_x, static_cast<double>(at[0]));
    min_y = std::min(min_y, static_cast<double>(at[1]));
    max_y = std::max(max_y, static_cast<double>(at[1]));
  }
  // Modules at (10, 40) and (200, 60) span 190 by 20, so they form a row and both get y = 40.
  // Equal spans count as a column.
  const bool rows = max_x - min_x > max_y - min_y;
  for (graph_module* m : selected) {
    const auto at = m->get_position();
    if (rows) m->set_position(at[0], static_cast<int>(min_y));
    else m->set_position(static_cast<int>(min_x), at[1]);
  }
}

}  // namespace

// Overwrites the event's lists with the graph's present selection. Callers do this for local
// events, while a network event keeps the ids it came with, since the selection here may differ.
void graph_interface::snapshot_selection(const graph* g, oglui::event& e) const {
  if (g == nullptr) return;
  e.l_value.clear();
  for (const graph_module* m : g->get_selected_modules()) e.l_value.push_back(m->get_module_id());
  e.l_value_ids.clear();
  for (const graph::link& l : g->get_links())
    if (l.is_selected) e.l_value_ids.push_back(l.link_id);
}

// Returns true for the editor's own items, even when the event type changes nothing, and false for
// ids outside this set.
bool graph_interface::on_oglui_event(oglui::event& e) {
  const int base = get_oglui_base_id();
  if (base == no_ui) return false;
  const bool live = !e.network_event;
  switch (e.id - base) {
    case editor_window_offset:
      if (e.event_type == oglui::event_type::resize) {
        fit_add_node_panel_height();
        layout_editor_window();
        fit_module_panel_height();
      }
      return true;
    case graph_view_offset:
      on_graph_view_event(e);
      return true;
    case minimap_window_offset:
      if (e.event_type == oglui::event_type::resize) fit_minimap();
      // Closed by the operator: it stays closed, not shown again by the next refresh.
      if (e.event_type == oglui::event_type::close) minimap_closed = true;
      return true;
    case minimap_offset:
      if (e.event_type == oglui::event_type::value_changed) {
        update_graph_view();
        // The flag is reset after the refresh, so the same change of the view is not reported
        // again.
        if (auto* minimap = dynamic_cast<oglui::minimap_widget*>(find_item(minimap_offset, oglui::type_minimap)))
          minimap->set_view_changed(false);
      }
      return true;
    case preview_module_offset:
      previewed_module_id = e.i_value;
      // Picking a module by hand overrides both automatic choices, so following and the lock end,
      // and the toggle is set to match.
      preview_follows_selection = false;
      preview_locked = false;
      if (auto* lock = dynamic_cast<oglui::toggle*>(find_item(lock_preview_offset, oglui::type_toggle)))
        lock->set_value(false);
      return true;
    case preview_mode_offset:
      preview_mode = e.i_value;
      update_graph_view();
      return true;
    case show_preview_offset:
      // A local click flips the state and writes the result into the event. A network event brings
      // the value to use, so applying it twice does no harm.
      if (live) e.b_value = !preview_enabled;
      [[fallthrough]];
    case enable_preview_offset:
      preview_enabled = e.b_value;
      update_graph_view();
      return true;
    case lock_preview_offset:
      if (live) e.b_value = !preview_locked;
      preview_locked = e.b_value;
      // Locking remembers the module previewed at that moment. Unlocking goes back to following
      // the selection.
      if (preview_locked) locked_module_id = previewed_module_id;
      else preview_follows_selection = true;
      return true;
    case checkerboard_offset:
      if (live) e.b_value = !checkerboard;
      checkerboard = e.b_value;
      return true;
    case context_menu_offset:
      update_exposed_parameters_menu();
      return true;
    case exposed_entry_offset:
      set_slot_visibility(e);
      return true;
    default:
      return false;
  }
}

void graph_interface::on_graph_view_event(oglui::event& e) {
  const bool live = !e.network_event;
  // The rest of this function needs a graph, so an id that finds none ends here.
  graph* g = graph_of_string_id(e.string_id);
  if (g == nullptr) {
    // The view pans and zooms with no graph in it (an empty project): its
    // label follows, and a turn of the wheel is no mistake to report.
    if (e.event_type == oglui::event_type::zoom || e.event_type == oglui::event_type::value_changed) {
      show_view_zoom();
      return;
    }
    if (live) {
      static std::int64_t stamp = -1;
      warn_rate_limited(stamp, "You must select a valid graph first.");
    }
    return;
  }
  const auto refresh = [this] {
    update_graph_view();
    update_module_panel();
  };
  // A local delete takes the current selection, while a network event deletes the ids it lists.
  const auto delete_path = [&] {
    if (live) snapshot_selection(g, e);
    delete_modules(g, e.l_value, e.l_value_ids);
  };
  const bool ctrl = e.key_modifiers_state.ctrl;
  switch (e.event_type) {
    case oglui::event_type::selection_changed:
      preview_follows_selection = true;
      select_modules(g, e);
      // Runs after select_modules, so a local event deletes the selection just made and not the
      // one before it.
      if (ctrl && e.key_modifiers_state.shift) delete_path();
      return;
    case oglui::event_type::selection_moved:
      move_modules(g, e);
      return;
    case oglui::event_type::connection:
      move_link(g, e);
      return;
    case oglui::event_type::graph_drag_over:
      make_preview_node(g, e);
      return;
    case oglui::event_type::drop:
      drop_module(g, e);
      return;
    case oglui::event_type::copy:
      // copy_modules reads the ids from the event, so a local event must get them first.
      if (live) snapshot_selection(g, e);
      copy_modules(g->get_id(), e);
      return;
    case oglui::event_type::paste:
      paste_modules(g->get_id());
      refresh();
      return;
    case oglui::event_type::value_changed:
    case oglui::event_type::zoom:
      update_graph_view();
      return;
    // Shortcut keys alone go on to the key handling below.
    case oglui::event_type::shortcut_key:
      break;
    default:
      return;
  }
  const int key = e.i_value;
  if (key == key_delete) {
    delete_path();
  } else if (key == key_a && ctrl) {
    g->select_all_modules();
    g->select_all_links();
    refresh();
  } else if (key == key_d && !ctrl) {
    for (graph_module* m : g->get_selected_modules()) m->set_pass_through(!m->is_pass_through());
    refresh();
  } else if (key >= key_left && key <= key_down) {
    step_selection(*g, key);
    refresh();
  } else if (key == key_d) {
    duplicate_modules(g->get_id());
    refresh();
  } else if (key == key_f || key == key_r) {
    update_graph_view();
  } else if (key == key_l) {
    align_selection(*g);
    refresh();
  }
}

}  // namespace oxel::graph
