// The "Cue Editor" widget: its frame, item ids, menus, shortcuts, view modes and layout.
#include <algorithm>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/menu_bar.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/panels/cue_editor_items.h"
#include "oxel/timing/time.h"
#include "platform/window/virtual_keys.h"

namespace oxel {

namespace {

using cue_editor::anonymous;
using cue_editor::row_height;
using cue_editor::stretched_style;
constexpr int add_button_style = 60;
constexpr const char* shortcut_group = "Cue Editor";
// The inside of the lists' column at its least: the cue box's width, with
// the playlist list 5 pixels narrower and its rows 25, the cue rows 45 (the
// "Execute Cue" buttons, the spacing and the scroll bar beside them).
constexpr int least_column_inside = 165;
// At the least width these give a playlist list of 165 - 5 = 160 with rows of 165 - 25 = 140, and
// cue rows of 165 - 45 = 120. The build functions below pass the same figures as literals, so both
// places must change together.
constexpr int playlist_list_room = 5;
constexpr int playlist_row_room = 25;
constexpr int beside_cue_rows = 45;
// The editor's margin, its titled areas', and both around the column's inside.
constexpr int editor_margin = 4;
constexpr int area_margin = 6;
// Both margins count twice, once for each side: 2 * 4 + 2 * 6 = 20, so a list view 400 wide leaves
// 380 for the column's inside.
constexpr int list_view_room = 2 * editor_margin + 2 * area_margin;

// The title decides the margin as well as the caption: an untitled box has none, so boxes nested
// purely for layout add no padding around their items.
oglui::widget* box(const std::string& title, int id = anonymous, int layout = oglui::layout_mode::stacked) {
  auto* b = new oglui::widget(title, id, true, !title.empty(), true);
  b->set_margin(title.empty() ? 0 : area_margin);
  b->set_spacing(2);
  b->set_layout_mode(layout);
  return b;
}

oglui::label* header_label(const std::string& text, int width) {
  auto* l = new oglui::label(text, anonymous);
  l->set_style(stretched_style);
  l->set_size(width, row_height);
  return l;
}

// An empty label of fixed size acts as the gap, because a row places its items one after another
// and has to be given something to place.
oglui::item* spacer(int width, int height) {
  auto* l = new oglui::label("", anonymous);
  l->set_size(width, height);
  return l;
}

// The playlist, cue and event lists all come from here, so a change to editing, dragging or the
// delete shortcut reaches the three of them.
oglui::list* make_list(int id, int row_width) {
  auto* l = new oglui::list("", id, true, false, true);
  l->set_editable(true);
  l->set_items_draggable(true);
  l->set_allow_internal_drops(true);
  l->set_items_size(row_width, row_height);
  l->set_key_shortcuts({oglui::global_shortcut_delete});
  return l;
}

oglui::button* add_button(int id, const std::string& tooltip) {
  auto* b = new oglui::button("", id);
  b->set_style(add_button_style);
  if (!tooltip.empty()) b->set_tooltip(tooltip);
  return b;
}

}  // namespace

bool cue_interface::has_editor() const { return get_editor_widget() != nullptr; }

// The stored pointer is only compared with what the toolkit has registered under the editor's id,
// not followed, so it may be stale here. Another container under that id also gives null. Code
// that touches the editor should ask here each time instead of keeping the result.
oglui::widget* cue_interface::get_editor_widget() const {
  if (editor_ == nullptr || editor_->widget == nullptr || !singleton<oglui::oglui_interface>::exists())
    return nullptr;
  // The toolkit owns the widget: it is ours only while it is still registered.
  oglui::container* registered =
      singleton<oglui::oglui_interface>::get_instance()->get_container(base_id + offset::widget, oglui::type_widget);
  return registered == editor_->widget ? editor_->widget : nullptr;
}

// The lookup needs editor_ to recognise the widget, so the reset must come last. It happens even
// when the toolkit has already dropped the widget.
void cue_interface::forget_editor() {
  if (oglui::widget* w = get_editor_widget()) singleton<oglui::oglui_interface>::get_instance()->remove_container(w, true);
  editor_.reset();
}

void cue_interface::build_ui(int id_base) {
  // This has to run before base_id changes, since the old widget is looked up under the old
  // base_id; otherwise it would stay registered beside the new one.
  forget_editor();
  base_id = id_base;
  // The area builders store their menus in this record, so it must exist before they are called.
  editor_ = std::make_unique<editor_items>();
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  auto* w = new oglui::widget("Cue Editor", base_id + offset::widget, true, true, false);
  w->set_layout_mode(oglui::layout_mode::row);
  w->set_margin(editor_margin);
  w->set_spacing(4);
  w->set_close_button(true);
  w->set_resizable(true);
  w->set_fit_button(true);
  // This size is provisional: apply_view_mode, called below, replaces the width with the view's
  // own and raises the height if it is under the minimum.
  w->set_size(800, 500);

  // Both toggles start off; apply_view_mode turns on the one that matches view_mode.
  auto view = new oglui::contextual_menu("View", anonymous);
  view->add_toggle(oglui::menu_toggle("View Full", base_id + offset::view_full, false));
  view->add_toggle(oglui::menu_toggle("View List", base_id + offset::view_list, false));
  auto bar = std::make_shared<oglui::menu_bar>("", anonymous);
  bar->insert_menu(view);
  w->set_menu_bar(bar);

  oglui::widget* left = box("", base_id + offset::left_column);
  build_playlist_area(*left);
  build_cue_area(*left);
  w->add_item(left);
  oglui::widget* right = box("", base_id + offset::right_column);
  build_edit_area(*right);
  build_progress_area(*right);
  w->add_item(right);

  // get_editor_widget succeeds only once the pointer is stored and the widget is registered. Both
  // steps must therefore precede apply_view_mode, which would otherwise return without doing
  // anything.
  editor_->widget = w;
  ui->add_container(w);
  apply_view_mode();

  const bit_field<std::uint32_t> first_press(2u);
  namespace vk = platform::window::vk;
  // A target is an offset that gets base_id added on registration, like the ids of the items.
  // Adding a cue has two rows so that Ctrl works with the plus key and with the equals key.
  const struct {
    const char* action;
    int key;
    bool ctrl;
    int target;
  } shortcuts[] = {{"Toggle View", 'V', false, offset::toggle_view},
                   {"Add New Cue", vk::add, true, offset::add_cue},
                   {"Add New Cue", vk::equals, true, offset::add_cue},
                   {"Search Cues", 'F', true, offset::search_cues}};
  for (const auto& s : shortcuts)
    ui->add_key_shortcut(base_id + offset::widget, oglui::key_shortcut(s.action, shortcut_group, s.key, s.ctrl, false,
                                                                       false, base_id + s.target, first_press, false));
}

void cue_interface::build_playlist_area(oglui::widget& column) {
  oglui::widget* area = box("Cue playlist", base_id + offset::playlist_area);
  area->set_min_size(170, 0);
  const std::vector<media_playlist> system = get_system_cue_lists();
  // The toggles take consecutive ids, so the third system list gets system_playlist + 2 and its
  // index can be had back by subtraction. The offsets after system_playlist must stay free for as
  // many lists as there are.
  for (std::size_t i = 0; i < system.size(); ++i)
    area->add_item(new oglui::toggle(system[i].name, base_id + offset::system_playlist + static_cast<int>(i), false));
  area->add_item(new oglui::line(120, row_height, 1.0f, false, anonymous));
  oglui::widget* buttons = box("", anonymous, oglui::layout_mode::row);
  buttons->add_item(add_button(base_id + offset::create_playlist, "Create new playlist"));
  area->add_item(buttons);
  oglui::list* lists = make_list(base_id + offset::playlist_list, 140);
  lists->set_size(160, 80);
  // The cue list is named by its id alone, as build_cue_area has not made it yet at this point.
  lists->set_drop_ids({base_id + offset::cue_list});
  lists->set_accept_drops(true);
  // The reference kept in editor_ holds the menu alive as long as the editor record and lets other
  // methods reach it after the build.
  editor_->playlist_menu = std::make_shared<oglui::contextual_menu>("", anonymous);
  editor_->playlist_menu->add_button(oglui::menu_button("Duplicate playlist", base_id + offset::duplicate_playlist));
  editor_->playlist_menu->add_button(oglui::menu_button("Delete playlist", base_id + offset::delete_playlist));
  editor_->playlist_menu->add_button(oglui::menu_button("Rename playlist", base_id + offset::rename_playlist));
  lists->set_item_contextual_menu(editor_->playlist_menu);
  area->add_item(lists);
  column.add_item(area);
}

void cue_interface::build_cue_area(oglui::widget& column) {
  oglui::widget* area = box("Cues", base_id + offset::cue_area);
  oglui::widget* search_row = box("", anonymous, oglui::layout_mode::row);
  // The field starts with the current search text, so rebuilding the editor still shows what is
  // being searched for.
  auto* search = new oglui::label(search_text, base_id + offset::search_field);
  search->set_editable(true);
  search->set_text_mode(oglui::label::search);
  search->set_style(stretched_style);
  search->set_colors(oglui::color4(0.2, 0.2, 0.2, 1.0), oglui::color4(0.9, 0.9, 0.9, 1.0));
  search->set_size(120, row_height);
  search_row->add_item(search);
  auto* magnifier = new oglui::label("", anonymous);
  magnifier->set_style(68);
  search_row->add_item(magnifier);
  area->add_item(search_row);
  area->add_item(add_button(base_id + offset::add_cue, ""));
  // The cue list and the column beside it share one scrolled box, so a cue's row and its button
  // move together.
  oglui::widget* cue_box = box("", base_id + offset::cue_box, oglui::layout_mode::row);
  cue_box->set_size(165, 140);
  cue_box->set_scroll_bars(false, true);
  oglui::list* list = make_list(base_id + offset::cue_list, 120);
  editor_->cue_menu = std::make_shared<oglui::contextual_menu>("", anonymous);
  editor_->cue_menu->add_button(oglui::menu_button("Duplicate", base_id + offset::duplicate_cue));
  editor_->cue_menu->add_button(oglui::menu_button("Remove From Playlist", base_id + offset::remove_from_playlist));
  editor_->cue_menu->add_button(oglui::menu_button("Delete", base_id + offset::delete_cue));
  editor_->cue_menu->add_button(oglui::menu_button("Rename", base_id + offset::rename_cue));
  list->set_item_contextual_menu(editor_->cue_menu);
  cue_box->add_item(list);
  cue_box->add_item(box("", base_id + offset::execute_column));
  area->add_item(cue_box);
  column.add_item(area);
}

void cue_interface::build_edit_area(oglui::widget& column) {
  oglui::widget* area = box("Edit cues", base_id + offset::edit_area);
  oglui::widget* tools = box("", anonymous, oglui::layout_mode::row);
  // The toggle takes its state from the recorder, so an editor built during a recording shows it
  // as on.
  tools->add_item(new oglui::toggle("Record", base_id + offset::record_toggle, is_recording()));
  tools->add_item(spacer(26, row_height));
  tools->add_item(new oglui::button("Apply Offset", base_id + offset::apply_offset));
  // The slider counts frames, so its five-minute limit is converted through timing::time: 300000
  // milliseconds are 300 seconds, which at 25 frames per second would be 7500 frames.
  timing::time five_minutes;
  five_minutes.from_milliseconds(300000.0);
  auto* offset_slider = new oglui::slider_ltc("offset", base_id + offset::offset_slider,
                                              static_cast<double>(offset_frames), 0.0,
                                              static_cast<double>(five_minutes.to_frames()));
  offset_slider->set_size(120, row_height);
  tools->add_item(offset_slider);
  tools->add_item(new oglui::label("Cue ID :", anonymous));
  auto* id_slider = new oglui::slider("", base_id + offset::cue_id_slider, 0.0, 0.0, 10000.0);
  id_slider->set_precision(0);
  id_slider->set_style(stretched_style);
  id_slider->set_size(80, row_height);
  tools->add_item(id_slider);
  area->add_item(tools);

  // The header and the body below are separate rows that line up only because both use the same
  // widths in the same order: the name at 140, a gap of 20, then five columns of column_width.
  // Change one and the other must follow.
  constexpr int name_width = 140;
  constexpr int column_width = cue_editor::control_width;
  oglui::widget* header = box("", anonymous, oglui::layout_mode::row);
  header->add_item(header_label("Name", name_width));
  header->add_item(spacer(20, row_height));
  // Unlike the other titles this one is a button with its own id, so it can be pressed; the style
  // and size keep it in line with the labels.
  auto* delay = new oglui::button("Delay", base_id + offset::delay_header);
  delay->set_style(stretched_style);
  delay->set_size(column_width, row_height);
  header->add_item(delay);
  for (const char* title : {"Timing", "Value", "Ease in", "Ease out"}) header->add_item(header_label(title, column_width));
  area->add_item(header);

  oglui::widget* body = box("", base_id + offset::edit_body, oglui::layout_mode::row);
  body->set_scroll_bars(false, true);
  oglui::list* events = make_list(base_id + offset::event_list, name_width);
  events->set_selection_mode(2);
  editor_->event_menu = std::make_shared<oglui::contextual_menu>("", anonymous);
  editor_->event_menu->add_button(oglui::menu_button("Duplicate event", base_id + offset::duplicate_event));
  editor_->event_menu->add_button(oglui::menu_button("Rename event", base_id + offset::rename_event));
  editor_->event_menu->add_button(oglui::menu_button("Delete event", base_id + offset::delete_event));
  events->set_item_contextual_menu(editor_->event_menu);
  body->add_item(events);
  body->add_item(spacer(20, row_height));
  // The ids follow the order of the header's titles. The minimum width keeps a column in place
  // while it is empty, so that the ones to its right do not slide under the wrong title.
  for (const int id : {offset::delay_column, offset::timing_column, offset::value_column, offset::ease_in_column,
                       offset::ease_out_column}) {
    oglui::widget* c = box("", base_id + id);
    c->set_min_size(column_width, 0);
    body->add_item(c);
  }
  area->add_item(body);
  column.add_item(area);
}

void cue_interface::build_progress_area(oglui::widget& column) {
  oglui::widget* area = box("Progress view", base_id + offset::progress_area);
  auto* clear = new oglui::button("Clear", base_id + offset::clear_progress);
  clear->set_size(120, row_height);
  area->add_item(clear);
  // The three columns share one scrolled body, as in the edit area, so the entries of a row stay
  // level while scrolling.
  oglui::widget* body = box("", base_id + offset::progress_body, oglui::layout_mode::row);
  body->set_scroll_bars(false, true);
  body->add_item(box("", base_id + offset::progress_name_column));
  body->add_item(spacer(20, row_height));
  body->add_item(box("", base_id + offset::progress_status_column));
  body->add_item(box("", base_id + offset::progress_value_column));
  area->add_item(body);
  column.add_item(area);
}

// Brings the whole editor in line with view_mode: menu toggles, contents, visible columns and
// size, in that order, then measures the result and widens the editor if needed. Without a
// registered editor it does nothing.
void cue_interface::apply_view_mode() {
  oglui::widget* w = get_editor_widget();
  if (w == nullptr) return;
  if (const auto bar = w->get_menu_bar()) {
    // The cast gives null when the item is missing or is no toggle, and the step is then skipped.
    if (auto* full = dynamic_cast<oglui::menu_toggle*>(bar->find_item(base_id + offset::view_full, 0)))
      full->set_value(view_mode == 0);
    if (auto* list = dynamic_cast<oglui::menu_toggle*>(bar->find_item(base_id + offset::view_list, 0)))
      list->set_value(view_mode == 1);
  }
  update_system_playlists();
  update_playlist_view();
  oglui::widget* right = find_editor_item<oglui::widget>(offset::right_column, oglui::type_widget);
  const int width = view_mode == 1 ? list_view_width : full_view_width;
  // Visibility is settled before the layout, because the measuring below counts only the columns
  // that show.
  if (right != nullptr) right->set_visible(view_mode != 1);
  w->set_min_size(width, minimum_height);
  // A height above the minimum survives a change of view, while the width is always replaced by
  // the view's own.
  w->set_size(width, std::max(w->get_height(), minimum_height));
  update_cue_list_view();
  // The edit area is refreshed only while its column is shown; switching back to the full view
  // passes here again and catches up.
  if (view_mode != 1) update_edit_view();
  layout_ui();
  // The view's width is at least what its columns take with the skin's
  // sizes, so that no row is cut.
  w->update_layout();
  // Takes the furthest right edge among the visible columns and adds the margin. A column at x 190
  // that is 640 wide, with a margin of 4, needs 834, so an editor 800 wide grows to 834. The sizes
  // inside depend on the editor's width, hence the second layout_ui.
  int needed = 0;
  for (const oglui::item* column : w->get_items())
    if (column->is_visible()) needed = std::max(needed, column->get_position().x() + column->get_width());
  needed += w->get_margin();
  if (needed > w->get_width()) {
    w->set_min_size(needed, minimum_height);
    w->set_size(needed, w->get_height());
    layout_ui();
  }
}

// Each size is worked out afresh from the editor's current size, not from the items' previous
// ones, so repeated calls do not add up. Items that cannot be found are skipped.
void cue_interface::layout_ui() {
  oglui::widget* w = get_editor_widget();
  if (w == nullptr) return;
  // The height above the smallest editor goes two thirds to the cue list and
  // the event rows, a third to the playlists and the Progress view.
  const int extra = std::max(w->get_height() - minimum_height, 0);
  // The lists' column keeps its width beside the edit area; alone (the list
  // view) it takes the editor's width, and its lists, their rows and the
  // search field with it.
  const int column_inside = view_mode == 1 ? std::max(w->get_width() - list_view_room, least_column_inside)
                                           : least_column_inside;
  // In the list view an editor 400 wide has 380 inside, which gives a playlist list of 375 with
  // rows of 355, and cue rows of 335. In the full view the inside stays 165 however wide the
  // editor is.
  if (auto* lists = find_editor_item<oglui::list>(offset::playlist_list, oglui::type_list)) {
    lists->set_items_size(column_inside - playlist_row_room, row_height);
    // With 90 pixels to spare this list gets 80 + 30 = 110 and the cue box 100 + 60 = 160. The
    // divisions drop fractions: 100 to spare gives 33 and 66, leaving one pixel unused.
    lists->set_size(column_inside - playlist_list_room, 80 + extra / 3);
  }
  if (auto* cue_box = find_editor_item<oglui::widget>(offset::cue_box, oglui::type_widget))
    cue_box->set_size(column_inside, 100 + extra * 2 / 3);
  if (auto* rows = find_editor_item<oglui::list>(offset::cue_list, oglui::type_list))
    rows->set_items_size(column_inside - beside_cue_rows, row_height);
  if (auto* search = find_editor_item<oglui::label>(offset::search_field, oglui::type_label))
    search->set_size(column_inside - beside_cue_rows, row_height);
  // The 200 set aside covers the lists' column and the space around it. An editor 1000 wide gives
  // bodies of 800; at 800 or less they stay at 600.
  const int body_width = std::max(w->get_width() - 200, 600);
  if (auto* edit_body = find_editor_item<oglui::widget>(offset::edit_body, oglui::type_widget))
    edit_body->set_size(body_width, 120 + extra * 2 / 3);
  if (auto* progress_body = find_editor_item<oglui::widget>(offset::progress_body, oglui::type_widget))
    progress_body->set_size(body_width, 60 + extra / 3);
  // A width laid out in the list view does not overwrite the one remembered for the full view.
  if (view_mode == 0) last_full_widget_width = w->get_width();
}

}  // namespace oxel
