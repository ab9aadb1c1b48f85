/*
 * Builds the menu bar, the status bar and the program's utility windows, and refreshes panels by
 * item id. The make functions each return one menu tree, which create_menu_bar places on the bar;
 * the ids given to the entries are the ones varelo_model::on_menu_event later routes by. Starting
 * goes from init to create_windows, which builds the bar first, then the windows, then their
 * update hooks. From then on update refreshes one panel and update_all goes through a fixed order,
 * both by way of run_update, which prefers a hook from the shared update_hooks_ map over its
 * built-in cases.
 */
#include "header/varelo_oglui_menu.h"

#include <string>
#include <utility>

#include "header/about_window.h"
#include "header/network_monitor.h"
#include "header/settings_window.h"
#include "header/tool_windows.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/status_bar.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_manager.h"
#include "oxel/panels/log_panel.h"
#include "oxel/singleton.h"

namespace {

using oxel::oglui::contextual_menu;
using oxel::oglui::menu_button;
using oxel::oglui::menu_toggle;

oxel::oglui::oglui_interface* toolkit() { return oxel::singleton<oxel::oglui::oglui_interface>::get_instance(); }

// One line of a menu: a command, a check entry, a separator or a nested menu.
struct entry {
  // There is no kind for a nested menu: the make functions add one with insert_item between two
  // add_entries calls, so the order of the calls sets its place.
  enum kind { button, toggle, separator } what;
  const char* label;
  // Not read for a separator, which is why sep carries 0.
  int id;
};

constexpr entry sep{entry::separator, "", 0};

void add_entries(contextual_menu& menu, std::initializer_list<entry> entries) {
  for (const entry& e : entries) {
    switch (e.what) {
      case entry::button: menu.add_button(menu_button(e.label, e.id)); break;
      // Toggles start unchecked; varelo_model::refresh_menu_checks sets the marks later from the
      // state of the windows.
      case entry::toggle: menu.add_toggle(menu_toggle(e.label, e.id, false)); break;
      case entry::separator: menu.add_separator(); break;
    }
  }
}

contextual_menu* make_file_menu() {
  auto* file = new contextual_menu("File", varelo_oglui_menu::file_menu);
  // The ids 276, 275 and 273 in this menu lie outside the blocks that varelo_model::on_menu_event
  // routes, so that function ignores them.
  add_entries(*file, {{entry::button, "Reset Project", 130001002},
                      sep,
                      {entry::button, "Load Default", 130001003},
                      {entry::button, "Load Project...", 130001005},
                      sep,
                      {entry::button, "Save Default", 130001007},
                      {entry::button, "Save Incremental", 130001013},
                      {entry::button, "Save Project...", 130001008},
                      sep,
                      {entry::button, "Collect files for support", 276},
                      sep});
  // Built in full before it is inserted, and inserted before the last add_entries call, so that it
  // stands above Quit.
  auto* advanced = new contextual_menu("Advanced", varelo_oglui_menu::anonymous_item);
  add_entries(*advanced, {{entry::button, "Change Project", 275},
                          {entry::button, "Restart", 273},
                          {entry::button, "Import Show Data Only...", varelo_oglui_menu::import_show_data_item}});
  file->insert_item(advanced);
  add_entries(*file, {sep, {entry::button, "Quit", 130001010}});
  return file;
}

contextual_menu* make_system_menu() {
  auto* system = new contextual_menu("System", varelo_oglui_menu::system_menu);
  // Mapping Manager stands before Network Monitor although its id is larger.
  add_entries(*system, {{entry::toggle, "Settings", 130001501},
                        {entry::toggle, "3D Scene", 130001502},
                        {entry::toggle, "I/O Manager", 130001503},
                        {entry::toggle, "Mapping Manager", 130001505},
                        {entry::toggle, "Network Monitor", 130001504},
                        {entry::toggle, "Shadow", 130001506},
                        {entry::toggle, "Auto Import", 130001507},
                        sep});
  // Tools sits inside System, and Monitoring inside Tools, but each keeps its own menu id. The
  // model routes events and refreshes check marks by those ids, so moving a submenu in the tree
  // does not change which handler its entries reach.
  auto* tools = new contextual_menu("Tools", varelo_oglui_menu::tools_menu);
  add_entries(*tools, {{entry::toggle, "Output Control", 130002501},
                       {entry::toggle, "Time Code", 130002502},
                       {entry::toggle, "Rendering", 130002503},
                       {entry::toggle, "Undo Stack", 130002504},
                       sep});
  auto* monitoring = new contextual_menu("Monitoring", varelo_oglui_menu::monitoring_menu);
  add_entries(*monitoring, {{entry::toggle, "Logs", 130003501},
                            {entry::toggle, "Profiler", 130003502},
                            {entry::toggle, "Texture Explorer", 130003503}});
  tools->insert_item(monitoring);
  system->insert_item(tools);
  return system;
}

contextual_menu* make_show_menu() {
  auto* show = new contextual_menu("Show", varelo_oglui_menu::show_menu);
  // Preview stands third, out of the order of the ids.
  add_entries(*show, {{entry::toggle, "Timeline", 130002001},
                      {entry::toggle, "File Manager", 130002002},
                      {entry::toggle, "Preview", 130002006},
                      {entry::toggle, "Keyframe Editor", 130002004},
                      {entry::toggle, "Color Correction", 130002013},
                      {entry::toggle, "Cue Editor", 130002005},
                      {entry::toggle, "FX Graph", 130002012},
                      {entry::toggle, "Screen Mixer", 130002014}});
  return show;
}

contextual_menu* make_view_menu() {
  auto* view = new contextual_menu("View", varelo_oglui_menu::view_menu);
  add_entries(*view, {{entry::button, "Reset view", 130004001}, {entry::button, "Hide all windows", 130004002}, sep});
  // These toggles are made by hand because add_entries has no way to give an entry a shortcut
  // text. The model also handles 130004504, which steps to the next mode and has no entry of its
  // own here.
  auto* canvas = new contextual_menu("Canvas view", varelo_oglui_menu::canvas_view_menu);
  // F11 steps through the three modes, so every entry names it.
  for (const auto& [label, id] : {std::pair<const char*, int>{"Full", 130004501}, {"3D", 130004502},
                                  {"Split", 130004503}}) {
    menu_toggle mode(label, id, false);
    // Set before add_toggle, since mode is a local that ends with each pass of the loop.
    mode.set_shortcut_text("F11");
    canvas->add_toggle(mode);
  }
  view->insert_item(canvas);
  view->add_separator();
  auto* workspaces = new contextual_menu("Workspaces", varelo_oglui_menu::workspaces_menu);
  // Opening uses 130005001 to 130005004 and saving 130005006 to 130005009, in the same order of
  // names. The model turns each id into a workspace number by subtraction, so the two lists must
  // stay parallel: "Settings" is 130005003 for opening and 130005008 for saving, and both give
  // workspace 3.
  add_entries(*workspaces, {{entry::button, "Programming", 130005001},
                            {entry::button, "Calibration", 130005002},
                            {entry::button, "Settings", 130005003},
                            {entry::button, "Operation", 130005004},
                            sep});
  auto* save = new contextual_menu("Save", varelo_oglui_menu::workspaces_save_menu);
  add_entries(*save, {{entry::button, "Programming", 130005006},
                      {entry::button, "Calibration", 130005007},
                      {entry::button, "Settings", 130005008},
                      {entry::button, "Operation", 130005009}});
  workspaces->insert_item(save);
  add_entries(*workspaces, {sep, {entry::button, "Reset workspaces", 130005010}});
  view->insert_item(workspaces);
  return view;
}

contextual_menu* make_help_menu() {
  auto* help = new contextual_menu("Help", varelo_oglui_menu::help_menu);
  add_entries(*help, {{entry::button, "Shortcut Keys", 130005501}, {entry::button, "About", 130005502}});
  return help;
}

}  // namespace

// The order in which update_all refreshes the panels. An id with neither a hook nor a built-in
// case in run_update is passed over without effect, so an entry may stand here before its panel
// has a hook. The size must follow the list: a longer list does not compile, and a shorter one is
// padded with id 0.
const int varelo_oglui_menu::update_all_order[14] = {10003008, 317, 10003035, 278, 331, 301, 400,
                                                     601,      10003200, 10003300, 8, 120237000, 15,
                                                     advanced_options_base};

void varelo_oglui_menu::init() { create_windows(); }

// Kept apart from create_windows, which does not build this window; it has to be called for
// separately.
void varelo_oglui_menu::create_shortcut_keys_window() { menu_windows::create_shortcut_keys_window(); }

void varelo_oglui_menu::create_windows() {
  create_menu_bar();
  menu_windows::create_settings_window(model_);
  menu_windows::create_auto_import_window();
  menu_windows::create_output_control_window(model_);
  menu_windows::create_network_monitor_window();
  create_logs_window();
  menu_windows::create_code_profiler_window();
  menu_windows::create_texture_explorer_window();
  menu_windows::create_about_window();
  create_advanced_options_window(advanced_options_base);
  // Comes before the update below because run_update has no built-in case for 10003035: until a
  // hook is set for that id, updating it does nothing.
  register_window_updates();
  // The frame-rate box of the General page shows the show's rate.
  update(10003035);
}

void varelo_oglui_menu::create_menu_bar() {
  oxel::oglui::oglui_interface* ui = toolkit();
  auto* bar = new oxel::oglui::menu_bar("", menu_bar_item);
  auto* status = new oxel::oglui::status_bar("", status_bar_item);
  status->set_status_text("Ready");
  status->set_info_text(" ");
  // The braced list is evaluated from left to right, so the menus are both built and inserted in
  // the order written, File first and Help last.
  for (contextual_menu* menu : {make_file_menu(), make_system_menu(), make_show_menu(), make_view_menu(),
                                make_help_menu()})
    bar->insert_menu(menu);
  // Until the bar is set here, varelo_model::refresh_menu_checks finds no top bar and returns
  // without doing anything.
  ui->set_top_bar(bar);
  ui->set_bottom_bar(status);
}

void varelo_oglui_menu::create_logs_window() {
  oxel::oglui::oglui_interface* ui = toolkit();
  // Makes a repeated call harmless: an existing log window is kept and no second one is registered
  // under the same id.
  if (ui->get_container(oxel::log_panel::widget_id, 0) != nullptr) return;
  // Built shown; the start-up hides every window until the workspace shows
  // them, and errors and warnings bring it up.
  auto* logs = new oxel::oglui::widget("Logs", oxel::log_panel::widget_id, true, true, false);
  logs->set_size(oxel::log_panel::widget_width, oxel::log_panel::widget_height);
  // The log manager puts its items into the widget before the toolkit receives it, so the window
  // is complete when it is added.
  oxel::singleton<oxel::log_manager>::get_instance()->fill_oglui(logs);
  ui->add_container(logs);
}

// Follows the same rule as the model's menu toggles: the window hides only if it is shown and in
// front, and is otherwise raised. The result tells whether the window exists, not whether it is
// now visible.
bool varelo_oglui_menu::toggle_logs_window() {
  oxel::oglui::oglui_interface* ui = toolkit();
  oxel::oglui::container* logs = ui->get_container(oxel::log_panel::widget_id, 0);
  if (logs == nullptr) return false;
  if (logs->is_visible() && ui->get_top_container() == logs)
    logs->hide();
  else
    logs->show();  // to the front, shown, with the focus
  return true;
}

// Each id has at most one hook. A new one replaces the old, and an empty one removes it, after
// which run_update falls back to its built-in case for that id, if there is one.
void varelo_oglui_menu::set_update_hook(int item_id, std::function<void()> hook) {
  if (hook)
    update_hooks_[item_id] = std::move(hook);
  else
    update_hooks_.erase(item_id);
}

void varelo_oglui_menu::run_update(int item_id) {
  const auto hook = update_hooks_.find(item_id);
  // A hook replaces the built-in refresh instead of adding to it: one set for
  // advanced_options_base or 120237000 keeps the code below from running for that id.
  if (hook != update_hooks_.end()) {
    hook->second();
    return;
  }
  if (item_id == advanced_options_base) {
    update_advanced_options_window();
    return;
  }
  // The log panel is the log manager's own; it refreshes only while its window exists.
  if (item_id == 120237000 && toolkit()->get_container(oxel::log_panel::widget_id, 0) != nullptr)
    oxel::singleton<oxel::log_manager>::get_instance()->update_oglui();
}

// Accepts only the ids listed here. The others in update_all_order, namely 278, 331, 301, 400, 601
// and advanced_options_base, are refreshed by update_all alone, so a hook set for 278 does not run
// through this method. A new panel that needs single updates must be added to this switch as well
// as to the order.
void varelo_oglui_menu::update(int item_id) {
  switch (item_id) {
    case 8:
    case 15:
    case 317:
    case 10003008:
    case 10003035:
    case 10003200:
    case 10003300:
    case 120237000:
      run_update(item_id);
      return;
    default:
      return;
  }
}

void varelo_oglui_menu::update_all() {
  for (int item_id : update_all_order) run_update(item_id);
}
