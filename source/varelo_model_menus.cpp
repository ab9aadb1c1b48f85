// The model's menu commands: the menu bar's entries (item ids 130000000 to
// 130999999) routed by menu, the windows they show or hide, and the check
// marks kept in step with those windows.
#include <array>
#include <utility>

#include "header/varelo_model.h"
#include "header/varelo_oglui_menu.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/tab_widget.h"
#include "oxel/panels/log_panel.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"

namespace oxel {
namespace {

oglui::oglui_interface* toolkit() { return singleton<oglui::oglui_interface>::get_instance(); }

// Windows that are toolkit containers of a fixed id.
struct container_window {
  // The menu entry's id, the value that arrives as e.id when the entry is chosen.
  int item_id;
  int container_id;
  // Compared with the container's own type in window_of_container; a value of 0 there accepts a
  // container of any type.
  int type_filter;
};

// find_menu_window searches this table last, after the registered windows and its two special
// cases. An item without a row that is not one of those cases, such as 130002001, has no window
// until set_menu_window registers one.
constexpr container_window container_windows[] = {
    {130001501, 10003078, oglui::type_tab_widget},  // Settings
    {130001502, 120000001, oglui::type_any},        // 3D Scene
    {130001504, 15, oglui::type_widget},            // Network Monitor
    {130001505, 10500001, oglui::type_widget},      // Mapping Manager
    {130001506, 120500000, oglui::type_any},        // Shadow
    {130001507, 41200, oglui::type_widget},         // Auto Import
    {130002013, 120312001, oglui::type_any},        // Color Correction
    {130002005, 70001, oglui::type_widget},         // Cue Editor
    {130002501, 8, oglui::type_widget},             // Output Control
    {130003501, log_panel::widget_id, oglui::type_any},  // Logs
    {130003502, 10003002, oglui::type_widget},      // Profiler
    {130003503, 10141002, oglui::type_widget},      // Texture Explorer
};

// Builds the three callbacks around one lookup that runs afresh at each call, so no container
// pointer is kept between calls: a window created later is found, and one no longer registered is
// not touched. The two ids are captured by value because the callbacks outlive this function. When
// the lookup finds nothing, both questions answer false and show does nothing.
varelo_model::menu_window window_of_container(int container_id, int type_filter) {
  auto find = [container_id, type_filter]() -> oglui::container* {
    oglui::oglui_interface* ui = toolkit();
    // Only registered top-level containers count: a missing one gives no report.
    for (oglui::container* c : ui->get_top_containers())
      if (c->get_id() == container_id && (type_filter == 0 || c->get_type() == type_filter)) return c;
    return nullptr;
  };
  varelo_model::menu_window window;
  window.is_displayed = [find] {
    oglui::container* c = find();
    return c != nullptr && c->is_visible();
  };
  window.is_in_front = [find] {
    oglui::container* c = find();
    return c != nullptr && toolkit()->get_top_container() == c;
  };
  window.show = [find](bool visible) {
    oglui::container* c = find();
    if (c == nullptr) return;
    if (visible)
      c->show();  // to the front, shown, with the focus
    else
      c->hide();
  };
  return window;
}

// The undo manager's panel has no toolkit container of its own.
varelo_model::menu_window undo_stack_window() {
  varelo_model::menu_window window;
  window.is_displayed = [] { return singleton<undo_manager>::get_instance()->is_panel_visible(); };
  // Being in front is taken to mean being visible, so in toggle_menu_window a local choice simply
  // flips this panel.
  window.is_in_front = [] { return singleton<undo_manager>::get_instance()->is_panel_visible(); };
  window.show = [](bool visible) { singleton<undo_manager>::get_instance()->set_panel_visible(visible); };
  return window;
}

// The window entries of each menu whose check marks follow the windows.
struct menu_checks {
  int menu_id;
  // Shorter lists are padded with zeros by aggregate initialization, and refresh_menu_checks stops
  // at the first one. The Show menu fills all nine places and so ends with the array; a tenth
  // entry needs a larger array.
  std::array<int, 9> entries;  // 0 ends the list
};

constexpr menu_checks checked_entries[] = {
    {varelo_oglui_menu::system_menu, {130001501, 130001502, 130001503, 130001505, 130001504}},
    {varelo_oglui_menu::show_menu,
     {130002001, 130002014, 130002002, 130002003, 130002004, 130002012, 130002013, 130002005, 130002006}},
    {varelo_oglui_menu::tools_menu, {130002501, 130002502, 130002503, 130002504}},
    {varelo_oglui_menu::monitoring_menu, {130003501, 130003502, 130003503}},
};

// Shows a help window when it is hidden and hides it when it is shown.
void flip_container(int container_id) {
  oglui::oglui_interface* ui = toolkit();
  for (oglui::container* c : ui->get_top_containers())
    if (c->get_id() == container_id) {
      // Only visibility counts here, unlike in toggle_menu_window: a shown window that lies behind
      // another one is hidden, not raised.
      if (c->is_visible())
        c->hide();
      else
        c->show();
      return;
    }
}

}  // namespace

// The show callback alone decides: a window without one removes the item's registration, even if
// its other callbacks are set. Registering an item again replaces its earlier window.
void varelo_model::set_menu_window(int item_id, menu_window window) {
  if (window.show)
    menu_windows_[item_id] = std::move(window);
  else
    menu_windows_.erase(item_id);
}

// A registered window wins over the built-in cases, so set_menu_window can replace any of them,
// and erasing the registration brings the built-in one back. An unknown id gives a window with
// empty callbacks, which is why callers test each callback before they call it.
varelo_model::menu_window varelo_model::find_menu_window(int item_id) {
  const auto registered = menu_windows_.find(item_id);
  if (registered != menu_windows_.end()) return registered->second;
  if (item_id == 130002504) return undo_stack_window();
  if (item_id == 130001503) {
    // The I/O Manager is shown and hidden by its host.
    io::io_module_interface& host = io_module_interface_;
    // The callbacks hold a reference to the host, not a copy, so the returned window must not be
    // used after the host is gone.
    menu_window window;
    window.is_displayed = [&host] {
      const oglui::tab_widget* panel = host.get_panel();
      return panel != nullptr && panel->is_visible();
    };
    window.is_in_front = [&host] { return host.is_front(); };
    window.show = [&host](bool visible) { host.show_panel(visible); };
    return window;
  }
  for (const container_window& w : container_windows)
    if (w.item_id == item_id) return window_of_container(w.container_id, w.type_filter);
  return {};
}

// Decides the wanted state, leaves it in e.b_value where the caller can read it, and applies it.
// An event from another station keeps the value it came with, or is dropped when
// apply_network_value is false.
void varelo_model::toggle_menu_window(oglui::event& e, bool apply_network_value) {
  const menu_window window = find_menu_window(e.id);
  if (e.network_event) {
    // Another station's choice is applied as it comes only where asked.
    if (!apply_network_value) return;
  } else {
    // A local choice ignores the incoming b_value and works from the window's real state. Shown
    // and in front gives false, so the window hides; shown but behind another window gives
    // displayed true and in_front false, hence b_value true, so it is raised; hidden also gives
    // true.
    const bool displayed = window.is_displayed && window.is_displayed();
    const bool in_front = window.is_in_front && window.is_in_front();
    e.b_value = !(displayed && in_front);
  }
  if (window.show) window.show(e.b_value);
}

// Reads the real state of the windows instead of trusting the toggle that was clicked, so marks
// are also corrected for windows opened or closed by other means. It returns early while there is
// no top bar or the menu is not found in it.
void varelo_model::refresh_menu_checks(int menu_id) {
  oglui::oglui_interface* ui = toolkit();
  oglui::container* bar = ui->get_top_bar();
  if (bar == nullptr) return;
  auto* menu = dynamic_cast<oglui::container*>(bar->find_item(menu_id, oglui::type_contextual_menu));
  if (menu == nullptr) return;
  for (const menu_checks& checks : checked_entries) {
    if (checks.menu_id != menu_id) continue;
    for (int entry_id : checks.entries) {
      if (entry_id == 0) break;
      auto* entry = dynamic_cast<oglui::menu_toggle*>(menu->find_item(entry_id, oglui::type_menu_toggle));
      // An id listed in checked_entries but not found in the menu is passed over, and the rest are
      // still updated.
      if (entry == nullptr) continue;
      const menu_window window = find_menu_window(entry_id);
      entry->set_value(window.is_displayed && window.is_displayed());
    }
  }
  if (menu_id == varelo_oglui_menu::canvas_view_menu) {
    // The three entries act as a radio group: with mode 3, only 130004502 is checked. Any mode
    // other than 1, 3 or 5 clears all three.
    const int mode = get_canvas_view_mode();
    for (const auto& [entry_id, entry_mode] : {std::pair{130004501, 1}, {130004502, 3}, {130004503, 5}})
      if (auto* entry = dynamic_cast<oglui::menu_toggle*>(menu->find_item(entry_id, oglui::type_menu_toggle)))
        entry->set_value(mode == entry_mode);
  }
}

// Each menu owns a block of 500 ids, so 130002504 goes to on_tools_menu. An id outside the listed
// blocks, such as 130003000, is ignored.
void varelo_model::on_menu_event(oglui::event& e) {
  const int id = e.id;
  if (id >= 130001000 && id <= 130001499) on_file_menu(e);
  else if (id >= 130001500 && id <= 130001999) on_system_menu(e);
  else if (id >= 130002000 && id <= 130002499) on_show_menu(e);
  else if (id >= 130002500 && id <= 130002999) on_tools_menu(e);
  else if (id >= 130003500 && id <= 130003999) on_monitoring_menu(e);
  else if (id >= 130004000 && id <= 130004499) on_view_menu(e);
  else if (id >= 130004500 && id <= 130004999) on_canvas_view_menu(e);
  else if (id >= 130005000 && id <= 130005499) on_workspaces_menu(e);
  else if (id >= 130005500 && id <= 130005999) on_help_menu(e);
}

void varelo_model::on_system_menu(oglui::event& e) {
  // False keeps another station's choice from opening or closing windows here. The marks are
  // refreshed afterwards in either case, from the state the windows really have.
  if (e.id >= 130001501 && e.id <= 130001507) toggle_menu_window(e, false);
  refresh_menu_checks(varelo_oglui_menu::system_menu);
}

void varelo_model::on_show_menu(oglui::event& e) {
  static constexpr int panels[] = {130002001, 130002002, 130002003, 130002004, 130002005,
                                   130002006, 130002012, 130002013, 130002014};
  // The ids have gaps, so a list is used in place of a range test. They are distinct, so an event
  // toggles at most one window.
  for (int panel : panels)
    if (panel == e.id) toggle_menu_window(e, false);
  refresh_menu_checks(varelo_oglui_menu::show_menu);
}

void varelo_model::on_tools_menu(oglui::event& e) {
  // This is the one menu that passes true: another station's b_value is applied as received,
  // without looking at whether the window here is in front.
  if (e.id >= 130002501 && e.id <= 130002504) toggle_menu_window(e, true);
  refresh_menu_checks(varelo_oglui_menu::tools_menu);
}

void varelo_model::on_monitoring_menu(oglui::event& e) {
  if (e.id >= 130003501 && e.id <= 130003503) toggle_menu_window(e, false);
  refresh_menu_checks(varelo_oglui_menu::monitoring_menu);
}

void varelo_model::on_view_menu(oglui::event& e) {
  oglui::oglui_interface* ui = toolkit();
  if (e.id == 130004001) {
    ui->set_zui_pan(0, 0);
    ui->set_zui_zoom(1.0f);
  } else if (e.id == 130004002) {
    // The list is copied before the walk, so hiding a window cannot disturb the iteration even if
    // it changes the toolkit's own list.
    const std::vector<oglui::container*> windows = ui->get_top_containers();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->hide();
  }
}

void varelo_model::on_canvas_view_menu(oglui::event& e) {
  // The canvas mode is this station's own choice, so events from other stations change neither the
  // mode nor the marks.
  if (e.network_event) return;
  switch (e.id) {
    case 130004501: set_canvas_view_mode(1); break;
    case 130004502: set_canvas_view_mode(3); break;
    case 130004503: set_canvas_view_mode(5); break;
    // Steps 1 to 3 to 5 and back to 1. Any other mode is left as it is.
    case 130004504: {
      const int mode = get_canvas_view_mode();
      if (mode == 1) set_canvas_view_mode(3);
      else if (mode == 3) set_canvas_view_mode(5);
      else if (mode == 5) set_canvas_view_mode(1);
      break;
    }
    default: break;
  }
  refresh_menu_checks(varelo_oglui_menu::canvas_view_menu);
}

void varelo_model::on_workspaces_menu(oglui::event& e) {
  if (e.network_event) return;
  oglui::oglui_interface* ui = toolkit();
  // Both blocks map to workspaces 1 to 4, with different offsets: 130005002 reads workspace 2, and
  // 130005007 minus 130005005 also gives 2, so it writes the same one. Moving either block of ids
  // means changing its offset too.
  if (e.id >= 130005001 && e.id <= 130005004) ui->read_workspace(e.id - 130005000);
  else if (e.id >= 130005006 && e.id <= 130005009) ui->write_workspace(e.id - 130005005);
  else if (e.id == 130005010) ui->reset_workspaces();
}

void varelo_model::on_help_menu(oglui::event& e) {
  if (e.network_event) return;
  if (e.id == 130005501) {
    flip_container(120310001);
  } else if (e.id == 130005502) {
    // This window is only ever shown, not flipped, so choosing the entry again leaves it open.
    oglui::oglui_interface* ui = toolkit();
    for (oglui::container* c : ui->get_top_containers())
      if (c->get_id() == 120310002) c->show();
  } else if (e.id == 130005504) {
    flip_container(120310003);
  }
}

}  // namespace oxel
