// Services the show's panels share: front-window tests, item lookup by
// numeric text id, hiding a panel, media in use, the graph editor's colours.
#include <mutex>
#include <sstream>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/view_control_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph_data.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Panels are looked up in the toolkit by id, mostly ui_id_base plus a fixed offset, and then
// tested, shown or hidden. With no toolkit, is_front_widget answers true, is_widget_displayed
// answers false and show_widget does nothing. The graph editor's update keeps one user token on
// the graph it shows and gives it back when the window is hidden, the editor is disabled or
// another graph is shown. The media lookup shares a mutex with the code that replaces the set of
// used names.
oglui::oglui_interface* services_ui() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// The widget of that id is the front top-level container; a missing widget
// only when there is no top-level container either.
bool is_front_widget(int id) {
  oglui::oglui_interface* ui = services_ui();
  if (ui == nullptr) return true;
  const oglui::item* widget = ui->get_item(id, oglui::type_widget);
  return widget == ui->get_top_container();
}

// Reads the leading number of the text id and ignores what follows, so "12abc" reads as 12. The
// stream test matters for id 0: a failed read of "abc" also leaves 0 in value and would otherwise
// match.
bool reads_as(const oglui::item* it, int id) {
  std::istringstream in(it->get_string_id());
  int value = 0;
  return static_cast<bool>(in >> value) && value == id;
}

}  // namespace

// Looks at the direct children only, and the first match wins.
oglui::item* find_item_by_numeric_id(const oglui::container* holder, int id) {
  if (holder == nullptr) return nullptr;
  for (oglui::item* child : holder->get_items())
    if (child != nullptr && reads_as(child, id)) return child;
  return nullptr;
}

// Holders are searched in the order given; a null one is skipped by the call inside.
oglui::item* find_item_in_containers(const std::vector<oglui::container*>& holders, int id) {
  for (const oglui::container* holder : holders)
    if (oglui::item* found = find_item_by_numeric_id(holder, id)) return found;
  return nullptr;
}

namespace {

// The widget of that id exists and is displayed (it and every ancestor
// visible, the toolkit's interface shown).
bool is_widget_displayed(int id) {
  oglui::oglui_interface* ui = services_ui();
  if (ui == nullptr) return false;
  const oglui::item* widget = ui->get_item(id, oglui::type_widget);
  return widget != nullptr && widget->is_displayed();
}

}  // namespace

bool layer_interface::is_oglui_displayed() const { return is_widget_displayed(ui_id_base + 4); }
bool fx_graph_interface::is_oglui_displayed() const { return is_widget_displayed(get_editor_window_id()); }
bool rendering_interface::is_oglui_displayed() const {
  return is_widget_displayed(ui_id_base + rendering_window_offset);
}
bool time_code_interface::is_oglui_displayed() const { return is_widget_displayed(ui_id_base + 70); }
// Index 2 looks up ui_id_base + 39; an index without a widget gives false.
bool preview_window_manager::is_window_displayed(int index) const {
  return is_widget_displayed(ui_id_base + 37 + index);
}

// An index outside entries gives false, as does an entry whose container_id is negative.
bool keyframe_editor::is_window_visible(int index) const {
  if (index < 0 || index >= static_cast<int>(entries.size())) return false;
  const int id = entries[static_cast<std::size_t>(index)]->container_id;
  oglui::oglui_interface* ui = services_ui();
  if (id < 0 || ui == nullptr) return false;
  // Its own flag only: a window under a hidden parent still counts.
  const oglui::item* widget = ui->get_item(id, oglui::type_widget);
  return widget != nullptr && widget->is_visible();
}

bool show_interface::is_timeline_in_front() const { return is_front_widget(ui_id_base + 50); }
bool show_interface::is_screen_mixer_in_front() const { return is_front_widget(ui_id_base + 51300001); }
bool layer_interface::is_in_front() const { return is_front_widget(ui_id_base + 4); }
bool fx_graph_interface::is_in_front() const { return is_front_widget(get_editor_window_id()); }
bool time_code_interface::is_in_front() const { return is_front_widget(ui_id_base + 70); }
bool rendering_interface::is_in_front() const { return is_front_widget(ui_id_base + rendering_window_offset); }

bool media_file_interface::is_in_front() const {
  oglui::oglui_interface* ui = services_ui();
  // The window pointer is compared directly, so with no window built this is true only when there
  // is no top container either.
  return ui == nullptr || window == ui->get_top_container();
}

bool keyframe_editor::is_window_in_front(int index) const {
  if (index < 0 || index >= static_cast<int>(entries.size())) return false;
  const int id = entries[static_cast<std::size_t>(index)]->container_id;
  oglui::oglui_interface* ui = services_ui();
  // A missing widget is ruled out first, because is_front_widget would answer true for it when
  // there is no top container.
  if (id < 0 || ui == nullptr || ui->get_item(id, oglui::type_widget) == nullptr) return false;
  return is_front_widget(id);
}

bool preview_window_manager::is_window_in_front(int index) const {
  return is_front_widget(ui_id_base + index + 37);
}

// Hides the child widgets and leaves the panel's own visible flag alone; children of other types
// are untouched.
void layer_interface::hide_panel_widgets() {
  oglui::oglui_interface* ui = services_ui();
  auto* panel = ui != nullptr ? dynamic_cast<oglui::container*>(ui->get_item(ui_id_base + 4, oglui::type_widget))
                              : nullptr;
  // Returning before suspend_updates keeps the suspend and resume calls paired.
  if (panel == nullptr) return;
  panel->suspend_updates();
  for (oglui::item* child : panel->get_items())
    if (child != nullptr && child->get_type() == oglui::type_widget) child->set_visible(false);
  panel->resume_updates(true);
}

bool show_interface::is_media_in_use(const std::string& name) {
  std::lock_guard lock(used_media_names_mutex);
  // The set holds a name once for each time it was collected, so any count above zero means in
  // use.
  return used_media_names.count(name) != 0;
}

graph::graph_interface::color_table fx_graph_interface::get_data_type_colors() const {
  // Entries are keyed by type name, not by number, so a lookup must use the names these two
  // functions return.
  return {{graph::get_data_type_name(1000002000), {0.8, 0.8, 0.0, 1.0}},
          {graph::get_data_type_name(1000003000), {0.8, 0.0, 0.8, 1.0}},
          {graph::get_data_type_name(1000004000), {1.0, 0.5, 0.25, 1.0}},
          {graph::get_data_type_name(1000005000), {0.0, 0.8, 0.0, 1.0}},
          {graph::get_data_type_name(1000008000), {0.0, 1.0, 0.27, 1.0}},
          {graph::get_data_type_name(1000009000), {1.0, 1.0, 1.0, 1.0}},
          {physics::particle::get_particle_data_type_name(2), {0.6, 0.0, 0.0, 1.0}},
          {physics::particle::get_particle_data_type_name(1), {0.0, 0.8, 0.8, 1.0}},
          {physics::particle::get_particle_data_type_name(3), {0.2, 0.2, 0.8, 1.0}}};
}

}  // namespace oxel::show

namespace oxel::show {
namespace {

void show_widget(int id, bool visible) {
  oglui::oglui_interface* ui = services_ui();
  if (ui == nullptr) return;
  if (oglui::item* window = ui->get_item(id, oglui::type_widget)) window->set_visible(visible);
}

}  // namespace

void show_interface::show_timeline_panel(bool visible) const { show_widget(ui_id_base + 50, visible); }
void show_interface::show_screen_mixer(bool visible) const {
  show_widget(ui_id_base + 51300001, visible);
  // Built hidden with the timeline, behind the windows made after it.
  oglui::oglui_interface* ui = services_ui();
  // Only showing changes the window order; hiding leaves it as it is.
  if (visible && ui != nullptr)
    if (oglui::container* mixer = ui->get_container(ui_id_base + 51300001, oglui::type_widget))
      ui->set_foreground_container(mixer);
}
void layer_interface::show_panel(bool visible) const { show_widget(ui_id_base + 4, visible); }
void fx_graph_interface::show_panel(bool visible) const { show_widget(get_editor_window_id(), visible); }
void rendering_interface::show_panel(bool visible) const { show_widget(ui_id_base + rendering_window_offset, visible); }
void time_code_interface::show_panel(bool visible) const { show_widget(ui_id_base + 70, visible); }

void media_file_interface::show_panel(bool visible) {
  // The toolkit takes its windows with it when it goes, so the stored pointer is not used once
  // services_ui gives null.
  if (window == nullptr || services_ui() == nullptr) return;
  window->set_visible(visible);
  // The callback runs after the window is made visible, and hiding does not trigger it.
  if (visible) call_update_callback(1);
}

bool show_interface::is_screen_mixer_displayed() const {
  oglui::oglui_interface* ui = services_ui();
  const oglui::item* mixer = ui != nullptr ? ui->get_item(ui_id_base + 51300001, oglui::type_widget) : nullptr;
  return mixer != nullptr && mixer->is_displayed();
}

// The flag is held in three places; setting it here keeps them equal.
void show_interface::set_time_code_enabled(bool enabled) {
  time_code_enabled = enabled;
  get_time_line().time_code_enabled = enabled;
  get_time_code_interface().time_code_enabled = enabled;
}

void show_interface::refresh_panel_filter() {
  time_line& timeline = get_time_line();
  // The screen filter is updated even when there is no search table; only the search and its
  // window depend on the table.
  timeline.update_screen_filter();
  if (timeline.search_table == nullptr) return;
  timeline.search_containers();
  timeline.update_search_window();
}

}  // namespace oxel::show

#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module.h"

namespace oxel::show {

void fx_graph_interface::update(const timing::time& now) {
  // Runs before the displayed test, so the list is fitted for a hidden window too.
  fit_graph_list();
  oglui::oglui_interface* ui = services_ui();
  const oglui::item* window = ui != nullptr ? ui->get_item(get_editor_window_id(), oglui::type_widget) : nullptr;
  const bool displayed = window != nullptr && window->is_displayed();
  auto* graphs = singleton<graph::graph_manager>::get_instance();
  // With 7 registered and 9 now shown, the user is released on 7 and the id becomes -1; further
  // down, 9 is registered in the same call.
  if (registered_graph_id != -1 && (!displayed || !editor_enabled || shown_graph_id != registered_graph_id)) {
    graph::graph* registered = graphs->find_graph_by_id(registered_graph_id);
    // The graph may no longer be found, in which case there is nothing to release, but the token
    // and id are still cleared.
    if (registered != nullptr && viewer_token) registered->release_user(viewer_token);
    viewer_token.reset();
    registered_graph_id = -1;
  }
  if (!displayed) {
    // Forgetting the framed graph makes the next opening frame it again, even if it is the same
    // one.
    framed_graph_id = -1;
    return;
  }
  // Opened, or showing another graph: its modules in the view when they fit.
  if (framed_graph_id != shown_graph_id) {
    // Remembering the id limits the framing to a change of graph; without it each update would
    // reset the view.
    framed_graph_id = shown_graph_id;
    show_whole_graph();
  }
  // A disabled editor is treated like a graph that was not found: nothing is evaluated or
  // registered.
  graph::graph* shown = editor_enabled ? graphs->find_graph_by_id(shown_graph_id) : nullptr;
  if (shown == nullptr) return;
  shown->update(true, 0.0f);
  last_evaluation_time = now;
  registered_graph_id = shown->get_id();
  // The token lasts across updates, so the graph gains one user and not one for each call.
  if (!viewer_token) viewer_token = shown->add_user();
  if (preview_enabled) update_preview();
  update_parameter_editors();
}

graph::graph* fx_graph_interface::get_current_graph() const {
  // This is the manager's selection, held apart from shown_graph_id, which update works from.
  return singleton<graph::graph_manager>::get_instance()->get_selected_graph();
}

graph::graph* fx_graph_interface::get_graph_by_id(int graph_id) const {
  return singleton<graph::graph_manager>::get_instance()->find_graph_by_id(graph_id);
}

void fx_graph_interface::show_3d_preview(oglui::container* area, int width, int height) {
  if (area == nullptr) return;
  const int id = ui_id_base + preview_window_offset;
  // A view from an earlier call is reused and only resized; otherwise the area is emptied before a
  // new one is added.
  auto* view = dynamic_cast<oglui::view_control_widget*>(area->find_item(id, oglui::type_view_control));
  if (view == nullptr) {
    area->delete_all_items(false);
    view = new oglui::view_control_widget("Preview", id);
    view->set_background_color(oglui::color4(0.2, 0.2, 0.2, 1.0));
    view->set_draw_grid(true);
    view->set_draw_axes(true);
    // The callback captures this, so the interface must outlive the view.
    view->set_draw_callback([this](int, int, float) { draw_preview_view(); });
    area->add_item(view);
  }
  view->set_size(width, height);
}

void fx_graph_interface::draw_preview_view() {
  // The module is looked up at each draw, so a change of previewed module shows without rebuilding
  // the view. Nothing is drawn when there is none or it is not a blob renderer.
  const graph::graph_module* module = get_previewed_module();
  if (module != nullptr && module->is_type(graph::graph_module::blob_renderer_type)) module->draw_slot_blobs(nullptr);
}

}  // namespace oxel::show
