// The "FX Graph" window: the "Graphs" panel that lists, filters, creates,
// duplicates, deletes, imports and exports the graph manager's graphs, beside
// the graph editor's panel, and the window's event handler.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::show {

namespace {

// Id for items that no lookup in this code asks for by number: the row boxes, the separator line
// and the context menu.
constexpr int anonymous = oglui::invalid_id;
constexpr int delete_icon_style = 23;
constexpr int list_width = 200;
// Size of the graph view itself, not of the editor around it. give_editor_its_first_size grows or
// shrinks the editor until its view has this height.
constexpr int view_width = 400;
constexpr int view_height = 300;
constexpr int import_event_item_type = 42;
// The height of one module's item in the editor's view.
constexpr int module_item_height = 20;

// Tests exists() first so that get_instance() is not called when there is no toolkit. Callers have
// to check the result for null, and most methods below then simply return.
oglui::oglui_interface* toolkit_or_null() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// Unlike toolkit_or_null this dereferences at once, so the graph manager must exist before any
// method that calls it runs.
graph::graph_manager& graphs() { return *singleton<graph::graph_manager>::get_instance(); }

oglui::widget* row_box() {
  auto* box = new oglui::widget("", anonymous, true, false, true);
  box->set_layout_mode(1);
  return box;
}

oglui::button* icon_button(int id, int style, const std::string& tooltip) {
  auto* b = new oglui::button("", id);
  b->set_style(style);
  b->set_tooltip(tooltip);
  return b;
}

// Splits at '|': "a.fxt|b.fxt" gives two paths and an empty text gives none. Two bars in a row
// give an empty entry, which import_graphs skips.
std::vector<std::string> split_paths(const std::string& text) {
  std::vector<std::string> paths;
  std::string path;
  std::istringstream in(text);
  while (std::getline(in, path, '|')) paths.push_back(path);
  return paths;
}

}  // namespace

// Without a toolkit only ui_id_base is set: no window, removal subscription or event handlers. The
// lambdas stored here capture this, so the object has to stay at its address for as long as they
// can be called.
void fx_graph_interface::build_oglui_interface(int id_base) {
  ui_id_base = id_base;
  oglui::oglui_interface* ui = toolkit_or_null();
  if (ui == nullptr) return;
  graph_removal_subscription =
      graphs().get_removal_callbacks().add_callback([this](int graph_id) { forget_graph(graph_id); });
  // A window left from an earlier build has the same id and has to go before the new one is added,
  // or lookups by id could find the old one. The loop ends at the removal, so it does not walk on
  // through a list that may have just changed.
  for (oglui::container* top : ui->get_top_containers())
    if (top->get_id() == get_editor_window_id() && top->get_type() == oglui::type_widget) {
      ui->remove_container(top, true);
      break;
    }
  auto* built = new oglui::widget("FX Graph", get_editor_window_id(), false, true, false, oglui::vector2i(120, 120));
  built->set_layout_mode(1);
  built->set_min_size(200, 200);
  built->set_margin(8);
  built->set_spacing(10);
  built->set_bar_height(18);
  built->set_scroll_bar_size(18);
  // Resized from its corner or maximised: the graph editor takes the room
  // the two panels beside it leave (fit_editor_to_window).
  built->set_resizable(true);
  built->set_resize_grip_size(18);
  built->set_fit_button(true);
  build_graph_list_panel(built);

  // The graph editor's window, then its module panel. The editor opens
  // with a 400 x 300 view, the rows under it added to the window.
  oglui::widget* editor = create_oglui();
  built->add_item(editor);
  built->add_item(build_module_panel());
  ui->add_container(built);
  window = built;
  // Has to follow add_container, because the method finds the window and the editor through the
  // toolkit and returns without effect if either lookup fails.
  give_editor_its_first_size();
  // The room taken by everything except the editor, measured once the first layout is done. With a
  // window 860 wide and an editor of 400 it is 460; an editor minimum of 250 then makes the
  // window's minimum 710, replacing the provisional 200.
  const int editor_room_x = built->get_width() - editor->get_width();
  const int editor_room_y = built->get_height() - editor->get_height();
  built->set_min_size(editor_room_x + editor->get_min_size().x(), editor_room_y + editor->get_min_size().y());
  // The slot order is the order in which oglui_callback offers an editor event, and the first
  // handler to return true ends the search.
  graph_event_handlers[0] = [this](oglui::event& e) { return on_add_node_event(e); };
  graph_event_handlers[1] = [this](oglui::event& e) { return on_oglui_event(e); };
  graph_event_handlers[2] = [this](oglui::event& e) { return on_module_panel_event(e); };

  const bit_field<std::uint32_t> mask(2u);
  const int create = ui_id_base + create_offset;
  // The editor is a panel of this window: the window carries its keys.
  for (const int key : {187, 107})
    ui->add_key_shortcut(get_editor_window_id(),
                         oglui::key_shortcut("Add FX Graph", "FX Graph", key, true, false, false, create, mask, false));
  // The list's keys are listed in the window's group with its others.
  const int list_id = ui_id_base + graph_list_offset;
  ui->add_key_shortcut(list_id,
                       oglui::key_shortcut("Delete Fx Graph", "FX Graph", 46, ui_id_base + delete_offset, mask, false));
  ui->add_key_shortcut(list_id, oglui::key_shortcut("Duplicate Fx Graph", "FX Graph", 68, true, false, false,
                                                    ui_id_base + duplicate_offset, mask, false));
  update_graph_list();
  refresh_graph_editor();
}

// The view's height cannot be set directly, as it is what the editor's other rows leave over. The
// editor is laid out, the view measured, and the editor's height corrected by the difference.
void fx_graph_interface::give_editor_its_first_size() {
  oglui::oglui_interface* ui = toolkit_or_null();
  auto* built = ui != nullptr ? dynamic_cast<oglui::container*>(ui->get_item(get_editor_window_id(), oglui::type_widget))
                              : nullptr;
  auto* editor = dynamic_cast<oglui::container*>(find_item(editor_window_offset, oglui::type_widget));
  if (built == nullptr || editor == nullptr) return;
  if (oglui::item* view = editor->find_item(get_editor_view_id(), oglui::type_tree_graph)) {
    editor->set_size(view_width, editor->get_height());
    // If the editor is 350 high and its view comes out at 270, the editor is set to 380. The next
    // pass lays it out and measures again, since a new size may change the other rows; three
    // passes bound the loop should the height never settle.
    for (int pass = 0; pass < 3; ++pass) {
      layout_editor_window();
      if (view->get_height() == view_height) break;
      editor->set_size(view_width, editor->get_height() + view_height - view->get_height());
    }
  }
  // Never smaller than the panels beside an editor of its smallest size.
  built->update_layout();
}

// The filter and the stored selection are cleared before update_graph_list runs, so that the list
// falls back to the graph the manager has selected instead of restoring indices from the previous
// project.
void fx_graph_interface::show_as_a_new_project() {
  give_editor_its_first_size();
  show_view_as_new();
  graph_filter.clear();
  selected_rows.clear();
  if (oglui::oglui_interface* ui = toolkit_or_null())
    if (auto* field = dynamic_cast<oglui::label*>(ui->get_item(ui_id_base + filter_offset, oglui::type_label)))
      field->set_label("");
  update_graph_list();
  // The panels beside the view follow the editor's first size, as they do
  // when the window is built.
  refresh_graph_editor();
}

// The order matters: view and panels get their contents for the selected graph first, and the two
// panel heights are fitted last, when the editor has been laid out and the panels are filled.
void fx_graph_interface::refresh_graph_editor() {
  update_graph_view();
  layout_editor_window();
  update_add_node_panel();
  update_module_panel();
  fit_module_panel_height();
  fit_add_node_panel_height();
}

void fx_graph_interface::build_graph_list_panel(oglui::container* parent) {
  if (parent == nullptr) return;
  auto* panel = new oglui::widget("Graphs", ui_id_base + graphs_panel_offset, true, true, true);
  panel->set_min_size(220, panel->get_min_size().y());
  panel->set_margin(8);
  panel->set_spacing(2);
  oglui::widget* buttons = row_box();
  buttons->add_item(icon_button(ui_id_base + create_offset, 60, "Create new fx graph"));
  buttons->add_item(icon_button(ui_id_base + import_offset, 63, "Import existing fx graph"));
  buttons->add_item(icon_button(ui_id_base + export_offset, 62, "Export selected fx graph"));
  panel->add_item(buttons);
  panel->add_item(new oglui::line(200, 8, 1.0f, false, anonymous));
  oglui::widget* search_row = row_box();
  auto* search = new oglui::label("", ui_id_base + filter_offset);
  search->set_text_mode(1);
  search->set_editable(true);
  search->set_style(15);
  search->set_text_colors(oglui::color4(0.0, 0.0, 0.0, 1.0));
  search->set_size(list_width, 16);
  search_row->add_item(search);
  panel->add_item(search_row);
  auto* rows = new oglui::list("", ui_id_base + graph_list_offset, true, false, true);
  rows->set_min_size(8 + list_width, 16);
  rows->set_items_size(list_width, 16);
  rows->set_editable(true);
  rows->set_selection_mode(2);
  rows->set_layout_alignment(1, 0);
  rows->set_items_draggable(true);
  rows->set_allow_internal_drops(true);
  // Created once and reused when the panel is built again. Export, Duplicate and Delete send the
  // same ids as the panel button or key shortcuts, so a single case in oglui_callback serves each
  // command however it is started.
  if (!graph_list_menu) {
    graph_list_menu = std::make_shared<oglui::contextual_menu>("", anonymous);
    graph_list_menu->add_button(oglui::menu_button("Export", ui_id_base + export_offset));
    graph_list_menu->add_button(oglui::menu_button("Duplicate", ui_id_base + duplicate_offset));
    graph_list_menu->add_button(oglui::menu_button("Delete", ui_id_base + delete_offset));
    graph_list_menu->add_button(oglui::menu_button("Rename", ui_id_base + rename_offset));
  }
  rows->set_item_contextual_menu(graph_list_menu);
  panel->add_item(rows);
  parent->add_item(panel);
}

namespace {

oglui::list* find_graph_list(int id) {
  oglui::oglui_interface* ui = toolkit_or_null();
  return ui != nullptr ? dynamic_cast<oglui::list*>(ui->get_item(id, oglui::type_list)) : nullptr;
}

}  // namespace

// Rebuilds the rows from the manager. A row number counts visible graphs only, while a graph index
// counts all: if the filter hides graph 1 of 0, 1 and 2, graph 2 is in row 1. Code that goes from
// one to the other has to convert through the manager.
void fx_graph_interface::update_graph_list() {
  oglui::list* rows = find_graph_list(ui_id_base + graph_list_offset);
  if (rows == nullptr) return;
  rows->clear();
  graph::graph_manager& manager = graphs();
  // Makes every graph visible again before filtering, so that graphs hidden by the previous filter
  // text can return.
  manager.show_all_graphs();
  graph_filter = string_utils::to_lower(graph_filter);
  manager.filter_graphs_by_name(graph_filter);
  for (int i = 0; i < manager.get_graph_count(); ++i) {
    if (!manager.is_graph_visible(i)) continue;
    auto* row = new oglui::list_item(manager.get_graph_by_index(i)->get_name(), -1);
    row->set_icon(true, delete_icon_style);
    rows->add_item(row);
  }
  // With no stored selection the manager's selected graph is highlighted; if the filter hides it,
  // no row is selected. Otherwise the stored graph indices are turned into their present rows, and
  // the last of these becomes the main one.
  if (selected_rows.empty()) {
    const std::vector<int> shown = manager.get_rows_of_graph_indices({manager.get_selected_graph_index()});
    if (!shown.empty()) rows->select_item(shown.front());
  } else {
    const std::vector<int> shown = manager.get_rows_of_graph_indices(selected_rows);
    rows->set_selected_indices(shown, shown.empty() ? -1 : shown.back());
  }
  const graph::graph* selected = manager.get_selected_graph();
  // Records the graph by id, which does not shift when others are added or removed as an index
  // does. update_oglui compares it to notice that another graph is shown; -1 means none.
  shown_graph_id = selected != nullptr ? selected->get_id() : -1;
}

void fx_graph_interface::update_oglui() {
  ++panel_refreshes;
  // Has to be read before update_graph_list, which overwrites shown_graph_id.
  const int shown_before = shown_graph_id;
  update_graph_list();
  // The graphs changed under the editor (a project read or reset): its
  // view, minimap and module panel follow the graph it shows now.
  if (shown_graph_id != shown_before) refresh_graph_editor();
}

// What is stored are graph indices, not row numbers, so the selection can be found again after the
// filter changes. Indices shift when graphs are deleted, so this has to run again after a
// deletion. Without a list the selection ends up empty.
void fx_graph_interface::store_selected_rows() {
  selected_rows.clear();
  const oglui::list* rows = find_graph_list(ui_id_base + graph_list_offset);
  if (rows == nullptr) return;
  for (const int row : rows->get_selection()) {
    const int index = graphs().get_graph_index_of_row(row);
    if (index >= 0) selected_rows.push_back(index);
  }
}

void fx_graph_interface::fit_graph_list() {
  oglui::oglui_interface* ui = toolkit_or_null();
  oglui::list* rows = find_graph_list(ui_id_base + graph_list_offset);
  if (ui == nullptr || rows == nullptr) return;
  const oglui::item* editor = ui->get_item(get_editor_widget_id(), oglui::type_widget);
  const oglui::item* panel = ui->get_item(ui_id_base + graphs_panel_offset, oglui::type_widget);
  if (editor == nullptr || panel == nullptr) return;
  // The panel's height less the list's is what its buttons, search field and margins need; the
  // list may use the rest of the editor's height. With an editor of 400, a panel of 460 and a list
  // of 300, the limit is 240. It never drops below 16, the height of one row.
  rows->set_max_size(220, std::max(16, editor->get_height() + rows->get_height() - panel->get_height()));
}

// Gives the editor what the window's other flow items leave. In a window 1000 wide with margin 8,
// spacing 10 and side panels of 220 and 150, that is 1000 - (16 + 370 + 20) = 594. Hidden items
// and those outside the flow take no room and add no gap.
void fx_graph_interface::fit_editor_to_window() {
  oglui::oglui_interface* ui = toolkit_or_null();
  if (ui == nullptr) return;
  oglui::container* frame = ui->get_container(get_editor_window_id(), oglui::type_widget);
  oglui::item* editor = ui->get_item(get_editor_widget_id(), oglui::type_widget);
  if (frame == nullptr || editor == nullptr) return;
  // The room across less the margins, the gaps and the panels other than the editor.
  int others = 2 * frame->get_margin();
  int shown = 0;
  for (const oglui::item* it : frame->get_items()) {
    if (!it->is_visible() || it->get_position_policy() != oglui::position_policy::flow) continue;
    if (it != editor) others += it->get_width();
    ++shown;
  }
  others += std::max(0, shown - 1) * frame->get_spacing();
  const int height = frame->get_height() - frame->get_bar_size().y() - 2 * frame->get_margin();
  editor->set_size(frame->get_width() - others, height);
  // The steps from here on come after the editor's new size because they depend on it;
  // fit_graph_list, for one, reads the editor's height.
  fit_add_node_panel_height();
  layout_editor_window();
  fit_module_panel_height();
  fit_graph_list();
}

void fx_graph_interface::export_graphs(const std::string& path) {
  const oglui::list* rows = find_graph_list(ui_id_base + graph_list_offset);
  if (rows == nullptr || path.empty()) return;
  // The extension is added only when the path does not contain it: "smoke" becomes "smoke.fxt".
  const std::string file = path.find(".fxt") == std::string::npos ? path + ".fxt" : path;
  std::vector<int> positions;
  for (const int row : rows->get_selection())
    if (const int index = graphs().get_graph_index_of_row(row); index >= 0) positions.push_back(index);
  graphs().export_graphs(file, positions);
}

// Takes a row number and keeps the list and the manager in step, removing the graph and its row
// together. The graph shown stays selected unless it is the one deleted.
void fx_graph_interface::delete_graph(int row) {
  oglui::list* rows = find_graph_list(ui_id_base + graph_list_offset);
  if (rows == nullptr) return;
  // Read before the removal, since the choice of the next row compares positions in the old list.
  const int selected = rows->get_selected_index();
  graph::graph_manager& manager = graphs();
  if (manager.get_graph_index_of_row(row) < 0) {
    // Reported by the manager; the list stays as it is.
    manager.destroy_visible_graph(row);
    return;
  }
  manager.destroy_visible_graph(row);
  rows->remove_item_at(row);
  // Rows after the selected one do not move it, so nothing needs selecting again. This also covers
  // a list with no selection, where selected is -1.
  if (row > selected) return;
  // With rows 0 to 4 and row 3 selected, deleting row 1 moves the selection to 2, which is the
  // same graph. Deleting row 3 itself keeps 3, now the following graph. Deleting a selected row 4
  // gives 3, the new last row, and deleting the only row gives -1, so nothing is selected.
  const int next = row < selected ? selected - 1 : std::min(selected, rows->get_row_count() - 1);
  if (next >= 0) {
    rows->select_item(next);
    manager.select_visible_graph(next);
  }
  const graph::graph* shown = manager.get_selected_graph();
  shown_graph_id = shown != nullptr ? shown->get_id() : -1;
}

void fx_graph_interface::delete_selected_graphs() {
  const oglui::list* rows = find_graph_list(ui_id_base + graph_list_offset);
  if (rows == nullptr) return;
  // A copy, because delete_graph changes the list's selection while the loop runs.
  std::vector<int> selection = rows->get_selection();
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  // Goes from the highest row down so that the remaining numbers stay valid: for rows 1 and 3,
  // deleting 1 first would turn 3 into 2. Duplicates were dropped above, as a repeated number
  // would delete whichever graph had moved into that row.
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) delete_graph(*it);
}

// Only adds the copies to the manager; the caller has to run update_graph_list before they appear
// as rows.
void fx_graph_interface::duplicate_selected_graphs() {
  const oglui::list* rows = find_graph_list(ui_id_base + graph_list_offset);
  if (rows == nullptr) return;
  graph::graph_manager& manager = graphs();
  // The rows name graphs before any copy is appended; copies go to the end.
  std::vector<const graph::graph*> models;
  for (const int row : rows->get_selection())
    if (manager.get_graph_index_of_row(row) >= 0) models.push_back(manager.get_visible_graph(row));
  for (const graph::graph* model : models) manager.copy_graph(model);
}

void fx_graph_interface::import_graphs(const std::vector<std::string>& paths) {
  if (find_graph_list(ui_id_base + graph_list_offset) == nullptr) return;
  for (const std::string& path : paths)
    if (!path.empty()) graphs().import_graphs(path);
  selected_rows.clear();  // the list then shows the selected graph: the last one imported
  center_graph_modules(true);
  if (oglui::oglui_interface* ui = toolkit_or_null()) {
    oglui::event imported(import_event_item_type, ui_id_base + imported_offset);
    ui->dispatch_event(std::move(imported));
  }
  call_update_callback(1);
}

// The shift that puts the topmost module, the one with the smallest y, in the middle of the view.
// In a 400 x 300 view with items 20 high, a top module at (50, 10) gives (150, 130) and lands at
// (200, 140). On equal heights the first module counts, and a graph without modules gives no
// shift.
std::array<int, 2> get_centring_shift(const graph::graph& g, int width, int height, int item_height) {
  const graph::graph_module* top = nullptr;
  for (const graph::graph_module* m : g.get_modules())
    if (top == nullptr || m->get_position()[1] < top->get_position()[1]) top = m;
  if (top == nullptr) return {0, 0};
  const auto at = top->get_position();
  return {width / 2 - at[0], (height - item_height) / 2 - at[1]};
}

// Moves either the selected graph or all graphs, including those the filter hides. Without a view
// there is no size to centre in, and positions stay as they are.
void fx_graph_interface::center_graph_modules(bool only_current) {
  oglui::oglui_interface* ui = toolkit_or_null();
  auto* editor = ui != nullptr ? oglui::as_container(ui->get_item(get_editor_widget_id(), oglui::type_widget))
                               : nullptr;
  const oglui::item* view =
      editor != nullptr ? editor->find_item(get_editor_view_id(), oglui::type_tree_graph) : nullptr;
  if (view == nullptr) return;
  graph::graph_manager& manager = graphs();
  std::vector<graph::graph*> targets;
  if (only_current) {
    if (graph::graph* current = manager.get_selected_graph()) targets.push_back(current);
  } else {
    for (int i = manager.get_graph_count() - 1; i >= 0; --i) targets.push_back(manager.get_graph_by_index(i));
  }
  for (graph::graph* g : targets) {
    // Computed once per graph, before any module moves, and applied to all of them, so their
    // arrangement is kept. Computing it inside the loop would measure modules that had already
    // moved.
    const auto shift = get_centring_shift(*g, view->get_width(), view->get_height(), module_item_height);
    for (graph::graph_module* m : g->get_modules()) {
      const auto at = m->get_position();
      m->set_position(at[0] + shift[0], at[1] + shift[1]);
    }
  }
  // The view's boxes follow the modules (a read graph would otherwise show
  // and be hit where it was before, until the next edit).
  update_graph_view();
}

namespace {

// The list's last row selected, renamed in place, on the manager's graph.
void select_new_row(fx_graph_interface& panel, const oglui::event& e) {
  oglui::list* rows = find_graph_list(panel.ui_id_base + fx_graph_interface::graph_list_offset);
  if (rows == nullptr || e.network_event || rows->get_row_count() == 0) return;
  rows->select_item(rows->get_row_count() - 1);
  graphs().select_visible_graph(rows->get_row_count() - 1);
  // A hidden window's list takes no keys: the rename starts only where it is seen.
  if (panel.is_oglui_displayed()) rows->edit_selected_item();
  // Stores the new selection so that the next update_graph_list restores this row and not the
  // earlier ones.
  panel.store_selected_rows();
}

}  // namespace

// Returns true when the event was handled. The 100000 ids from the editor's base go to the editor
// handlers alone and never reach the switch, so this window's own ids have to lie outside that
// range.
bool fx_graph_interface::oglui_callback(oglui::event& e) {
  const int editor_base = get_editor_id_base();
  if (e.id >= editor_base && e.id <= editor_base + 99999) {
    for (const auto& handler : graph_event_handlers)
      if (handler && handler(e)) return true;
    return false;
  }
  oglui::oglui_interface* ui = toolkit_or_null();
  graph::graph_manager& manager = graphs();
  // Also records the shown graph's id, so that a later update_oglui finds no change and does not
  // refresh the editor a second time.
  const auto refresh_editor = [this, &manager] {
    const graph::graph* shown = manager.get_selected_graph();
    shown_graph_id = shown != nullptr ? shown->get_id() : -1;
    ++panel_refreshes;
    refresh_graph_editor();
  };
  switch (e.id - ui_id_base) {
    case window_offset:
      if (e.event_type == oglui::event_type::resize) fit_editor_to_window();
      return true;
    case create_offset:
      manager.create_graph();
      update_graph_list();
      select_new_row(*this, e);
      refresh_editor();
      return true;
    case graph_list_refresh_offset:
      update_graph_list();
      select_new_row(*this, e);
      refresh_editor();
      center_graph_modules(true);
      call_update_callback(1);
      return true;
    case delete_offset:
      if (!e.network_event && ui != nullptr)
        oglui::open_confirmation_box(ui_id_base + delete_answer_offset, "",
                                     "Are you sure you want to delete the selected FX Graph(s)?", 0, 0, "Yes",
                                     "Cancel", false);
      return true;
    case delete_answer_offset:
      if (!e.b_value) {
        // The event is a reference, so whoever reads it after a refusal sees an invalid id instead
        // of the answer's.
        e.id = oglui::invalid_id;
        return true;
      }
      // A non-empty string_id comes from the box opened for one row's button, and e.i_value is
      // that row. Otherwise every selected row is deleted.
      if (!e.string_id.empty()) delete_graph(e.i_value);
      else delete_selected_graphs();
      call_update_callback(1);
      // Follows the deletion because indices have shifted: with graph 3 selected, deleting graph 1
      // makes it graph 2.
      store_selected_rows();
      refresh_editor();
      return true;
    case duplicate_offset:
      duplicate_selected_graphs();
      update_graph_list();
      select_new_row(*this, e);
      refresh_editor();
      return true;
    case rename_offset:
      if (!e.network_event)
        if (oglui::list* rows = find_graph_list(ui_id_base + graph_list_offset)) rows->edit_selected_item();
      return true;
    case import_offset:
      if (!e.network_event) open_import_graph_dialog();
      return true;
    case export_offset:
      if (!e.network_event) open_export_graph_dialog();
      return true;
    case import_graph_offset:
      if (e.b_value && !e.network_event) import_graphs(split_paths(e.s_value));
      return true;
    case export_graph_offset:
      if (e.b_value && !e.network_event) export_graphs(e.s_value);
      return true;
    case filter_offset:
      // Text equal to the stored filter is ignored, which saves a rebuild of the list.
      if (!e.network_event && e.s_value != graph_filter) {
        graph_filter = e.s_value;
        update_graph_list();
      }
      return true;
    case graph_list_offset:
      switch (e.event_type) {
        case oglui::event_type::button_pressed:
          if (!e.network_event && ui != nullptr)
            oglui::open_confirmation_box(ui_id_base + delete_answer_offset, "button pressed",
                                         "Are you sure you want to delete the selected FX Graph?", e.i_value,
                                         e.i_value, "Yes", "Cancel", false);
          return true;
        case oglui::event_type::rename:
          if (manager.get_graph_index_of_row(e.i_value) >= 0) manager.get_visible_graph(e.i_value)->set_name(e.s_value);
          return true;
        case oglui::event_type::selection_changed: {
          // Set by selection_moved below: the next selection change is taken as part of the move
          // and neither stores rows nor switches graphs.
          if (moving_rows) {
            moving_rows = false;
            return true;
          }
          store_selected_rows();
          // e.i_value is the row that changed and e.l_value the rows now selected. With rows {1,
          // 4} and 4 changed, 4 is shown. If 4 was just deselected and {1} is left, 1 is shown. If
          // nothing is left, the manager keeps its selected graph.
          const bool listed = std::find(e.l_value.begin(), e.l_value.end(), e.i_value) != e.l_value.end();
          if (listed) manager.select_visible_graph(e.i_value);
          else if (!e.l_value.empty()) manager.select_visible_graph(e.l_value.back());
          refresh_editor();
          return true;
        }
        case oglui::event_type::selection_moved: {
          moving_rows = true;
          std::vector<int> moved = e.l_value;
          if (moved.empty()) return true;
          // Looked up before the sort and the reordering: sorting changes which row is last, and
          // reordering changes which graph a row names. The graph is selected again by its id,
          // which the move leaves alone.
          const graph::graph* kept =
              manager.get_graph_index_of_row(moved.back()) >= 0 ? manager.get_visible_graph(moved.back()) : nullptr;
          std::sort(moved.begin(), moved.end());
          manager.reorder_graph_list(moved, static_cast<int>(e.a_data + e.c_data));
          if (kept != nullptr) manager.select_graph_by_id(kept->get_id());
          update_graph_list();
          store_selected_rows();
          return true;
        }
        default:
          return true;
      }
    default:
      return false;
  }
}

}  // namespace oxel::show
