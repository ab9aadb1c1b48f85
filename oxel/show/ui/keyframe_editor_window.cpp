// The keyframe editor's windows: their widgets, key shortcuts and menus.
#include <memory>
#include <string>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/pan_zoom_slider.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/time_bar_widget.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/keyframe_editor_internal.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {

namespace {

// Given to items that nothing looks up by id. A widget that the refresh or layout code has to find
// needs a real id offset instead.
constexpr int anonymous = oglui::invalid_id;
constexpr int curve_area_width = 565;
constexpr int curve_area_height = 400;
constexpr int curve_area_border = 4;
constexpr int pan_zoom_height = 10;
constexpr int time_bar_height = 30;

// Layout box used to group widgets: titled boxes get a margin of 10, plain ones none so that
// nesting adds no gaps. The caller hands the returned pointer on to a parent through add_item.
oglui::widget* box(const std::string& name, bool titled, int id = anonymous) {
  auto* b = new oglui::widget(name, id, true, titled, true);
  b->set_margin(titled ? 10 : 0);
  return b;
}

// One key binding. The offset is added to the editor's id base to form the event id, and it is the
// same offset a button or menu entry uses for that command, so all routes raise one id. Several
// rows may share an offset, as the two for Add Keyframe do.
struct shortcut_row {
  const char* text;
  int key;
  bool ctrl, alt, shift;
  int offset;
  std::uint32_t mask;
};

// The editor's key bindings, registered on each window.
constexpr shortcut_row shortcut_rows[] = {
    {"Add Keyframe", 107, true, false, false, 541005, 2},
    {"Add Keyframe", 187, true, false, false, 541005, 2},
    {"Snap View to Selected Keyframes", 70, false, false, false, 551004, 2},
    {"Select All Keyframes from All Parameters", 65, true, false, true, 551011, 2},
    {"Select All Keyframes from Current Parameter", 65, true, false, false, 551012, 2},
    {"Delete Keyframe", 46, false, false, false, 541006, 2},
    {"Select Previous Keyframe from Current Parameter", 34, false, false, false, 541007, 2},
    {"Select Next Keyframe from Current Parameter", 33, false, false, false, 541008, 2},
    {"Snap Time to Previous Keyframe from Current Parameter", 34, false, false, true, 541018, 2},
    {"Snap Time to Next Keyframe from Current Parameter", 33, false, false, true, 541019, 2},
    {"Select Previous Keyframe from All Parameters", 34, true, false, false, 541020, 2},
    {"Select Next Keyframe from All Paramaters", 33, true, false, false, 541021, 2},
    {"Snap Time To Previous Keyframe from All Parameters", 34, true, false, true, 541022, 2},
    {"Snap Time to Next Keyframe from All Parameters", 33, true, false, true, 541023, 2},
    {"Decrease Keyframe Time (small step)", 37, false, false, false, 541024, 6},
    {"Increase Keyframe Time (small step)", 39, false, false, false, 541025, 6},
    {"Increase Keyframe Value (small step)", 38, false, false, false, 541027, 6},
    {"Decrease Keyframe Value (small step)", 40, false, false, false, 541026, 6},
    {"Decrease Keyframe Time (large step)", 37, false, false, true, 541028, 6},
    {"Increase Keyframe Time (large step)", 39, false, false, true, 541029, 6},
    {"Increase Keyframe Value (large step)", 38, false, false, true, 541031, 6},
    {"Decrease Keyframe Value (large step)", 40, false, false, true, 541030, 6},
    {"Go to Default Keyframe", 36, false, false, false, 541032, 2},
    {"Go to Last Keyframe", 35, false, false, false, 541033, 2},
    {"Snap Time to Default Keyframe", 36, false, false, true, 541034, 2},
    {"Snap Time to Last Keyframe", 35, false, false, true, 541035, 2},
    {"Select Next Parameter", 34, false, true, false, 541037, 2},
    {"Select Previous Parameter", 33, false, true, false, 541036, 2},
    {"Toggle Parameter Visibility", 72, false, false, false, 541039, 2},
    {"Reset View", 86, true, false, false, 551003, 2},
    {"Enable Solo Mode for Current Parameter", 83, false, false, false, 541038, 2},
};
// Changing the number of bindings has to be confirmed here, so a row cannot be dropped or added
// unnoticed.
static_assert(std::size(shortcut_rows) == 31);

// The parameter menu's labelled rows: label and first parameter (pairs for
// position and size), in menu order.
struct parameter_menu_row {
  // The offset is that of the submenu's Enable entry; Reset follows at +1 and Delete at +2. This
  // is the grouping by three that menu_parameters undoes.
  const char* label;
  int first_offset;
};
// The offsets are not continuous: left lies 27 after angle, nine table rows further on, because
// the eight parameters between them have no submenu here. Closing the gap would make entries act
// on other parameters.
constexpr parameter_menu_row parameter_menu_rows[] = {
    {"position", 541040}, {"size", 541043},   {"blend mode", 541046}, {"alpha", 541049},  {"angle", 541052},
    {"left", 541079},     {"right", 541082},  {"bottom", 541085},     {"top", 541088},    {"soft edge", 541091},
    {"pan x", 541094},    {"pan y", 541097},  {"resize", 541100},     {"center x", 541103}, {"center y", 541106},
};

}  // namespace

// Can be called again. The order matters: the id base is set first because the menus and windows
// derive their ids from it, the old windows go before the new one is made, and the menus exist
// before create_window attaches them to its widgets.
void keyframe_editor::build_oglui_interface(int id_base) {
  ui_id_base = id_base;
  oglui::oglui_interface* ui = keyframe_ui();
  if (ui != nullptr)
    for (const auto& e : entries) {
      if (e == nullptr || e->container_id < 0) continue;
      for (oglui::container* top : ui->get_top_containers())
        if (top->get_id() == e->container_id) {
          ui->remove_container(top, true);
          // The list of top containers has just changed, so the loop must not go on over it.
          break;
        }
      // Cleared even when no top container matched, for instance for a window nested in a panel,
      // so find_view_window no longer looks for it.
      e->container_id = -1;
    }
  // A view whose window is gone takes the next window built for -1, so a
  // second build reuses the views instead of adding one each time.
  for (keyframe_editor_view& view : views) view.window_id = -1;
  list_menu = std::make_shared<oglui::contextual_menu>("", anonymous);
  list_menu->add_button(oglui::menu_button("Solo", id_base + 541038));
  list_menu->add_separator();
  // These three ids begin right after 541108, the Delete entry of center y, so they do not collide
  // with the parameter submenus.
  list_menu->add_button(oglui::menu_button("Disable", id_base + 541109));
  list_menu->add_button(oglui::menu_button("Reset", id_base + 541110));
  list_menu->add_button(oglui::menu_button("Delete", id_base + 541111));
  build_parameters_menu();
  create_window(nullptr, -1);
  // The toggles were created unticked, so they are set from the selected clip here and not left
  // until the next refresh.
  update_parameters_menu();
}

// Builds the menu anew with the current id base. Widgets hold the menu they were given, so a
// window made earlier does not pick up the replacement by itself.
void keyframe_editor::build_parameters_menu() {
  parameter_menu = std::make_shared<oglui::contextual_menu>("", anonymous);
  for (const parameter_menu_row& row : parameter_menu_rows) {
    auto* sub = new oglui::contextual_menu(row.label, anonymous);
    // Starts at false as a placeholder; update_parameters_menu puts in the real state.
    sub->add_toggle(oglui::menu_toggle("Enable", ui_id_base + row.first_offset, false));
    sub->add_separator();
    sub->add_button(oglui::menu_button("Reset", ui_id_base + row.first_offset + 1));
    sub->add_separator();
    sub->add_button(oglui::menu_button("Delete", ui_id_base + row.first_offset + 2));
    parameter_menu->insert_item(sub);
  }
}

// Builds one editor window, standing alone or nested in a parent, and returns null when there is
// no sequence or no toolkit. A view is looked up by window id first, then a view without a window
// is reused, and a new one is added last, so pan, zoom and grid settings survive a rebuild.
oglui::container* keyframe_editor::create_window(oglui::container* parent, int window_id) {
  int index = -1;
  for (std::size_t i = 0; i < views.size() && index < 0; ++i)
    if (views[i].window_id == window_id) index = static_cast<int>(i);
  // A panel built again after the windows were reset takes back a view
  // whose window is gone, instead of adding one at each build.
  for (std::size_t i = 0; i < views.size() && index < 0 && window_id >= 0; ++i)
    if (views[i].window_id == -1) index = static_cast<int>(i);
  if (index < 0) {
    views.emplace_back();
    index = static_cast<int>(views.size()) - 1;
  }
  while (entries.size() < views.size()) entries.push_back(std::make_unique<entry>());
  // By now entries is at least as long as views, and entry i describes the window of view i. That
  // pairing is why the list is grown before the early return below.
  show_data* data = get_show_data();
  const sequence* s = data != nullptr ? data->sequence_iface.get_current_sequence(true) : nullptr;
  oglui::oglui_interface* ui = keyframe_ui();
  if (s == nullptr || ui == nullptr) return nullptr;
  // The reference is taken after the possible emplace_back, since growing the vector would leave
  // an earlier one dangling.
  keyframe_editor_view& view = views[static_cast<std::size_t>(index)];
  const int b = ui_id_base;
  const int own_id = b + window_offset + index;
  // A nested view is known by the id its caller passed, a free one by its own window's id. The
  // widget itself gets own_id in both cases, and that is what the entry stores for
  // find_view_window.
  view.window_id = parent != nullptr ? window_id : own_id;
  const double sequence_frames = static_cast<double>(s->duration.to_frames());

  // Whether there is a parent decides the flags: a nested window goes without the title it has
  // when it stands alone.
  auto* window = new oglui::widget("Keyframe Editor", own_id, parent != nullptr, parent == nullptr, parent != nullptr,
                                   oglui::vector2i(400, 100));
  window->set_margin(4);
  window->set_spacing(4);
  window->set_layout_mode(oglui::layout_mode::row);
  window->set_copy_paste_enabled(true);

  oglui::widget* left = box("", false);
  left->set_spacing(4);
  oglui::widget* time_row = box("", false);
  time_row->set_margin(10);
  auto* time_slider = new oglui::slider_ltc("Keyframe editor time", b + 541002, 0.0, 0.0, sequence_frames);
  time_slider->set_size(160, time_slider->get_height());
  time_row->add_item(time_slider);
  time_row->add_item(new oglui::toggle("Sync with timeline", b + 541003, view.sync_with_timeline));
  left->add_item(time_row);

  oglui::widget* options = box("View options", true);
  options->set_min_size(180, 0);
  auto* grid = new oglui::slider("Grid subdivisions", b + 541004, view.grid_subdivisions, 0.0, 20.0);
  grid->set_size(160, grid->get_height());
  options->add_item(grid);
  options->add_item(new oglui::button("Reset View", b + 551003));
  left->add_item(options);

  oglui::widget* visibility = box("Parameters visibility", true);
  visibility->set_min_size(180, 0);
  oglui::widget* header = box("", false);
  header->set_layout_mode(oglui::layout_mode::row);
  auto* caption = new oglui::label("Parameters", anonymous);
  caption->set_width(120);
  caption->set_contextual_menu(parameter_menu);
  header->add_item(caption);
  auto* show_all = new oglui::toggle("", b + 541009, true);
  // Same style and colors as the eye rows made in update_parameter_lists, so the header toggle
  // looks like the column beneath it.
  show_all->set_style(40);
  show_all->set_colors(oglui::color4(1, 1, 1, 1), oglui::color4(1, 1, 1, 1));
  header->add_item(show_all);
  visibility->add_item(header);
  oglui::widget* lists = box("", false);
  lists->set_layout_mode(oglui::layout_mode::row);
  auto* parameters = new oglui::list("", b + parameter_list_offset, true, false, true);
  // Both lists use rows 16 high in a height of 160, ten rows each, which keeps every eye level
  // with its name. Change the two together.
  parameters->set_items_size(120, 16);
  parameters->set_size(120, 160);
  parameters->set_item_contextual_menu(list_menu);
  lists->add_item(parameters);
  auto* eyes = new oglui::list("", b + visibility_list_offset, true, false, true);
  eyes->set_items_size(16, 16);
  eyes->set_size(16, 160);
  // Several eyes are selected at once, one for each visible parameter, as update_parameter_lists
  // adds and removes rows one by one.
  eyes->set_selection_mode(2);
  lists->add_item(eyes);
  visibility->add_item(lists);
  left->add_item(visibility);

  // The box needs a real id because update_edit_panel finds it to rename it and to enable or
  // disable its children.
  oglui::widget* edit = box("Edit parameter", true, b + edit_box_offset);
  oglui::widget* buttons = box("", false);
  buttons->set_layout_mode(oglui::layout_mode::row);
  const struct {
    const char* text;
    int offset, style;
  } edit_buttons[] = {{"Add keyframe", 541005, 60},
                      {"Delete keyframe", 541006, 64},
                      {"Go to previous keyframe", 541007, 30},
                      {"Go to next keyframe", 541008, 31}};
  for (const auto& eb : edit_buttons) {
    auto* button = new oglui::button(eb.text, b + eb.offset);
    button->set_style(eb.style);
    buttons->add_item(button);
  }
  edit->add_item(buttons);
  oglui::widget* time_edit = box("", false);
  time_edit->set_layout_mode(oglui::layout_mode::row);
  auto* key_time = new oglui::slider_ltc("Time", b + edit_time_offset, 0.0, 0.0, sequence_frames);
  // data is not null here, since a sequence was obtained through it above. The limits are a
  // starting point; update_edit_panel sets them again for the selected keyframe.
  if (const auto clip = data->sequence_iface.get_selected_container(true)) {
    key_time->set_min_value(static_cast<double>(clip->start.to_frames()));
    key_time->set_max_value(static_cast<double>((clip->start + clip->duration).to_frames()));
  }
  key_time->set_style(15);
  key_time->set_size(120, key_time->get_height());
  time_edit->add_item(key_time);
  auto* set = new oglui::button("Set", b + edit_set_offset);
  set->set_style(15);
  set->set_size(30, key_time->get_height());
  time_edit->add_item(set);
  edit->add_item(time_edit);
  // The range 0 to 1 holds until a keyframe is selected, when the parameter's own displayed limits
  // replace it.
  auto* value = new oglui::slider("Value", b + edit_value_offset, 0.0, 0.0, 1.0);
  value->set_style(15);
  value->set_size(160, value->get_height());
  edit->add_item(value);
  edit->add_item(new oglui::button("Reset Ease", b + reset_ease_offset));
  left->add_item(edit);
  window->add_item(left);

  auto* curves = new oglui::widget("", b + 541011, true, false, true);
  curves->set_margin(curve_area_border);
  curves->set_size(curve_area_width, curve_area_height);
  curves->set_min_size(320, 240);
  // The border is taken off on both sides: 565 - 2 * 4 = 557, shared by the slider, the time bar
  // and the graph so that they line up.
  const int usable = curve_area_width - 2 * curve_area_border;
  auto* pan_zoom = new oglui::pan_zoom_slider(b + 541012, view.pan_zoom_in_x, view.pan_zoom_out_x, 0.0, 1.0);
  pan_zoom->set_size(usable, pan_zoom_height);
  curves->add_item(pan_zoom);
  oglui::widget* bar_holder = box("", false);
  bar_holder->set_size(usable, time_bar_height);
  auto* bar = new oglui::time_bar_widget(b + time_bar_offset);
  // Positioned absolutely so that apply_view_layout can shift the bar inside its fixed-size holder
  // as the view is panned or zoomed. The graph below is set up in the same way.
  bar->set_position_policy(oglui::position_policy::absolute);
  bar->set_max_time_frame(s->duration);
  bar->set_reference_time(timing::time(2, 2, 2, 0));
  bar->set_size(usable, time_bar_height);
  bar_holder->add_item(bar);
  curves->add_item(bar_holder);
  // What remains under the slider and the time bar: 400 - 8 - 10 - 30 - 8 = 344. The last 8 is
  // additional room, not part of the border.
  const int graph_height = curve_area_height - 2 * curve_area_border - pan_zoom_height - time_bar_height - 8;
  oglui::widget* graph_holder = box("", false);
  graph_holder->set_size(usable, graph_height);
  auto* graph = new oglui::keyframe_editor_widget("", b + graph_offset);
  graph->set_position_policy(oglui::position_policy::absolute);
  graph->set_size(usable, graph_height);
  graph->grid_subdivisions = view.grid_subdivisions;
  graph->span = s->duration;
  graph_holder->add_item(graph);
  curves->add_item(graph_holder);
  window->add_item(curves);

  // The view's own contextual menu, given to the graph.
  auto menu = std::make_shared<oglui::contextual_menu>("", anonymous);
  // New and Delete raise the same ids as the edit buttons and the shortcuts, so one handler can
  // serve them all.
  menu->add_button(oglui::menu_button("New", b + 541005));
  menu->add_button(oglui::menu_button("Delete", b + 541006));
  menu->add_separator();
  auto* interpolation = new oglui::contextual_menu("Interpolation", anonymous);
  interpolation->add_button(oglui::menu_button("Linear", b + 541015));
  interpolation->add_button(oglui::menu_button("Smooth", b + 541016));
  interpolation->add_button(oglui::menu_button("Break", b + 541017));
  menu->insert_item(interpolation);
  menu->add_separator();
  menu->add_button(oglui::menu_button("Disable Animation", b + 551008));
  menu->add_button(oglui::menu_button("Delete Animation", b + 551009));
  menu->add_button(oglui::menu_button("Reset Animation", b + 551010));
  graph->set_menu(menu);

  // Bindings are registered under the view's window id, which therefore has to be assigned before
  // this point.
  for (const shortcut_row& r : shortcut_rows)
    ui->add_key_shortcut(view.window_id, oglui::key_shortcut(r.text, "Keyframe Editor", r.key, r.ctrl, r.alt, r.shift,
                                                             b + r.offset, bit_field<std::uint32_t>(r.mask), false));
  // Widgets in different windows share the same numeric ids, so the string id carries the view's
  // index to tell them apart. It must come after the whole tree is built, because a recursive call
  // reaches only the items already added.
  window->set_string_id_recursive(std::to_string(index), true, true);
  // A container holding the view under the view's window id also carries the
  // bindings, whose events take its string id: it names the view too.
  if (parent != nullptr && parent->get_id() == window_id) parent->set_string_id(std::to_string(index));

  entry& e = *entries[static_cast<std::size_t>(index)];
  e.id = view.window_id;
  // For a nested view this differs from e.id: one is the id the caller knows, the other that of
  // the widget made here.
  e.container_id = own_id;
  e.ruler_id = b + time_bar_offset;
  e.menu = menu;
  // The panel is created once and kept when the window is rebuilt; its fixed measurements are
  // written again each time.
  if (!view.panel) view.panel = std::make_shared<keyframe_editor_panel>();
  view.panel->width = curve_area_width;
  view.panel->height = curve_area_height;
  view.panel->border = curve_area_border;
  // The graph begins below the slider and the time bar, at 10 + 30 = 40.
  view.panel->lower_view_y = pan_zoom_height + time_bar_height;
  view.panel->sync_toggle = view.sync_with_timeline;
  if (parent != nullptr) parent->add_item(window);
  else ui->add_container(window);
  // Has to come last: it finds the window through the entry's container id and the toolkit, so
  // both the entry and the place in the toolkit must be set.
  apply_view_layout(index);
  return window;
}

// Carries a view's pan, zoom and grid settings over to its widgets. The layout is computed into
// the view's panel first, and the slider, time bar and graph then take their numbers from there.
// Call it after changing those settings, as refit_view does; an index out of range is ignored.
void keyframe_editor::apply_view_layout(int index) {
  if (index < 0 || index >= static_cast<int>(views.size())) return;
  const keyframe_editor_view& view = views[static_cast<std::size_t>(index)];
  // Runs before the window is looked up, so the panel is up to date even when there is no window
  // to apply it to.
  layout_keyframe_editor_panel(view);
  oglui::container* window = find_view_window(index);
  const keyframe_editor_panel* panel = view.panel.get();
  if (window == nullptr || panel == nullptr) return;
  if (auto* pan_zoom = dynamic_cast<oglui::pan_zoom_slider*>(window->find_item(ui_id_base + 541012, oglui::type_any)))
    pan_zoom->set_range(panel->slider_low, panel->slider_high);
  if (oglui::item* bar = window->find_item(ui_id_base + time_bar_offset, oglui::type_any)) {
    bar->set_size(panel->time_bar_width, panel->time_bar_height);
    // The time bar follows horizontal panning only, so its y stays 0, while the graph below moves
    // on both axes.
    bar->set_position(panel->time_bar_x, 0);
  }
  if (auto* graph = dynamic_cast<oglui::keyframe_editor_widget*>(window->find_item(ui_id_base + graph_offset,
                                                                                   oglui::type_any))) {
    graph->set_size(panel->curve_width, panel->curve_height);
    graph->set_position(panel->curve_x, panel->curve_y);
    graph->grid_subdivisions = panel->shown_grid_subdivisions;
  }
}

// Looks the window up by id on each call instead of keeping a pointer, so a removed window gives
// null and not a dangling address. Null also stands for an index out of range, an entry with no
// window (-1), a toolkit that is not running and an item that is not a container; callers have to
// expect it.
oglui::container* keyframe_editor::find_view_window(int index) const {
  if (index < 0 || index >= static_cast<int>(entries.size())) return nullptr;
  const int id = entries[static_cast<std::size_t>(index)]->container_id;
  oglui::oglui_interface* ui = keyframe_ui();
  if (id < 0 || ui == nullptr) return nullptr;
  return dynamic_cast<oglui::container*>(ui->get_item(id, oglui::type_widget));
}

}  // namespace oxel::show
