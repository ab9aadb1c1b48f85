// The mapping manager's panel: the presets column, the editor's learning row
// and filter bar, its menus and shortcuts, and the events of the editor's
// header. The tables are built in mapping_table.cpp.
#include <algorithm>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "platform/window/virtual_keys.h"

namespace oxel::mapping {

namespace {

// Given to items that no lookup or event case needs to address. Anything found again by id, or
// handled in on_oglui_event, gets the base id plus a panel offset instead.
constexpr int anonymous_item = oglui::invalid_id;
constexpr const char* shortcut_group = "I/O Mapping";

oglui::widget* panel_box(int id, int margin, int spacing, int layout) {
  auto* w = new oglui::widget("", id, true, false, true);
  w->set_margin(margin);
  w->set_spacing(spacing);
  w->set_layout_mode(layout);
  return w;
}

oglui::line* vertical_rule() {
  auto* l = new oglui::line(2, 16, 2.0f, true, anonymous_item);
  l->set_size(2, 16);
  return l;
}

}  // namespace

// Builds the whole panel anew inside the holder. The holder's id becomes base_id_ and must be
// stored before the two build calls below, because they and all later lookups form their ids from
// it. A null holder leaves everything as it was.
void mapping_manager::build_oglui(oglui::container* holder) {
  if (holder == nullptr) return;
  base_id_ = holder->get_id();
  const int base = base_id_;
  // The menus are held in shared pointers and made once, so a rebuilt panel attaches the same
  // menus again instead of filling them a second time.
  if (!preset_menu_) {
    preset_menu_ = std::make_shared<oglui::contextual_menu>("", anonymous_item);
    preset_menu_->add_button(oglui::menu_button("Export preset", base + panel_export_preset));
  }
  // Rows of the preset list get this fuller menu, while the global preset's toggle gets the one
  // above, which can only export.
  if (!preset_item_menu_) {
    preset_item_menu_ = std::make_shared<oglui::contextual_menu>("", anonymous_item);
    preset_item_menu_->add_button(oglui::menu_button("Export preset", base + panel_export_preset));
    preset_item_menu_->add_button(oglui::menu_button("Duplicate preset", base + panel_duplicate_preset));
    preset_item_menu_->add_button(oglui::menu_button("Overwrite global preset", base + panel_overwrite_global));
    preset_item_menu_->add_button(oglui::menu_button("Delete preset", base + panel_delete_preset));
    preset_item_menu_->add_button(oglui::menu_button("Rename preset", base + panel_rename_preset));
  }
  if (!mapping_item_menu_) {
    mapping_item_menu_ = std::make_shared<oglui::contextual_menu>("", anonymous_item);
    mapping_item_menu_->add_button(oglui::menu_button("Delete mapping", base + panel_delete_mapping));
    mapping_item_menu_->add_button(oglui::menu_button("Rename mapping", base + panel_rename_mapping));
  }
  holder->delete_all_items(false);
  holder->set_spacing(10);
  holder->set_margin(10);
  holder->set_layout_mode(oglui::layout_mode::row);
  oglui::widget* column = panel_box(base + panel_presets_column, 2, 2, oglui::layout_mode::stacked);
  // A new box holds no items, which is what makes build_mapping_editor take its full build branch.
  // Its id is the one refresh_mapping_editor later looks up.
  oglui::widget* editor = panel_box(base + editor_offset, 2, 5, oglui::layout_mode::stacked);
  editor->set_layout_alignment(1, 0);
  build_preset_list(column);
  build_mapping_editor(editor);
  holder->add_item(column);
  holder->add_item(editor);
  // Without a toolkit the widgets are still built and only the shortcuts are left out.
  if (oglui::oglui_interface* ui = oglui::toolkit()) {
    namespace vk = platform::window::vk;
    const bit_field<std::uint32_t> first_press(2u);
    // Targets are panel offsets, and the loop adds the base to them. Two keys share
    // panel_new_preset, the id the "new" button also carries, so key and button lead to the same
    // handling.
    const struct {
      const char* action;
      int key;
      int target;
    } shortcuts[] = {{"Create a New Mapping Preset", vk::equals, panel_new_preset},
                     {"Create a New Mapping Preset", vk::add, panel_new_preset},
                     {"Search Mappings", 'F', panel_search_shortcut}};
    for (const auto& s : shortcuts) {
      const oglui::key_shortcut binding(s.action, shortcut_group, s.key, true, false, false, base + s.target,
                                        first_press, false);
      // A rebuilt panel keeps one binding of each.
      ui->remove_key_shortcut(base, binding);
      ui->add_key_shortcut(base, binding);
    }
  }
}

// Empties the column and builds it again from global_preset_, presets_ and current_preset_id_. The
// list's height is left as it comes; fit_preset_list matches it to the tables later.
void mapping_manager::build_preset_list(oglui::container* column) {
  if (column == nullptr) return;
  const int base = base_id_;
  column->delete_all_items(false);
  // An id that finds no preset counts as the global one. With presets 3 and 5 and a current id of
  // 7, this toggle is on and no row is selected below.
  auto* global = new oglui::toggle(global_preset_.name, base + panel_global_toggle,
                                   current_preset_id_ == global_preset_.id || find_preset(current_preset_id_) == nullptr);
  global->set_size(120, 16);
  global->set_contextual_menu(preset_menu_);
  column->add_item(global);
  column->add_item(new oglui::line(120, 16, 1.0f, false, anonymous_item));
  oglui::widget* buttons = panel_box(anonymous_item, 0, 0, oglui::layout_mode::row);
  auto* add = new oglui::button("new", base + panel_new_preset);
  add->set_style(60);
  auto* import = new oglui::button("import", base + panel_import_preset);
  import->set_style(63);
  buttons->add_item(add);
  buttons->add_item(import);
  column->add_item(buttons);
  auto* presets = new oglui::list("", base + panel_preset_list, true, false, true);
  presets->set_item_contextual_menu(preset_item_menu_);
  presets->set_editable(true);
  presets->set_items_draggable(true);
  presets->set_allow_internal_drops(true);
  presets->set_items_size(120, 16);
  presets->set_size(140, presets->get_height());
  presets->set_key_shortcuts({oglui::global_shortcut_delete});
  // Rows follow the order of presets_ and all carry -1, so the position is the only link: row i
  // stands for presets_[i]. The selection below and the relabelling in update_oglui depend on it.
  for (const mapping_preset& preset : presets_) presets->add_item(new oglui::list_item(preset.name, -1));
  // Zero is the global preset's id and never selects a row. With ids 3, 5, 8 and a current id of
  // 5, row 1 is selected.
  for (std::size_t i = 0; i < presets_.size(); ++i)
    if (current_preset_id_ > 0 && presets_[i].id == current_preset_id_) presets->select_item(static_cast<int>(i));
  column->add_item(presets);
}

// Works in two ways. An empty editor gets its learning row, filter bar and tables box; a filled
// one keeps them and has only the tables' content replaced. The search field or combo whose event
// asked for a refresh therefore survives it.
void mapping_manager::build_mapping_editor(oglui::container* editor) {
  if (editor == nullptr) return;
  const int base = base_id_;
  // The search goes through the editor and not the toolkit, since build_oglui calls this before
  // the editor has been added to the holder. On the first build it finds nothing and the box is
  // made below.
  auto* tables = oglui::find_typed_item<oglui::widget>(editor, base + panel_tables, oglui::type_widget);
  // Read before the tables are emptied and put back after they are filled, so a refresh doesn't
  // throw the user back to the top.
  double scroll = 0.0;
  if (tables != nullptr) scroll = tables->get_vertical_scroll_bar().get_value();
  if (editor->get_item_count() > 0) {
    if (oglui::item* bar = editor->find_item(base + panel_filter_bar, oglui::type_widget)) bar->set_enabled(!learning_);
  } else {
    tables = panel_box(base + panel_tables, 2, 2, oglui::layout_mode::stacked);
    tables->set_layout_alignment(1, 1);
    oglui::widget* learning_row = panel_box(anonymous_item, 0, 8, oglui::layout_mode::row);
    auto* learning = new oglui::toggle("Control Learning", base + panel_learning, learning_);
    auto* sync = new oglui::button("Sync External Devices", base + panel_sync);
    sync->update_layout();
    // The button grows by 10 beyond its laid-out width, and the toggle then takes the button's
    // height so that both fill the row evenly. Hence the sync button is sized first.
    sync->set_size(sync->get_width() + 10, sync->get_height());
    learning->set_size(learning->get_width(), sync->get_height());
    learning_row->add_item(learning);
    learning_row->add_item(sync);
    editor->add_item(learning_row);
    editor->add_item(new oglui::line(1004, 8, 1.0f, false, anonymous_item));

    oglui::widget* bar = panel_box(base + panel_filter_bar, 0, 7, oglui::layout_mode::row);
    bar->set_enabled(!learning_);
    oglui::widget* search_group = panel_box(anonymous_item, 0, 0, oglui::layout_mode::row);
    auto* search = new oglui::label(search_filter_, base + panel_search);
    search->set_editable(true);
    search->set_text_mode(oglui::label::single_line);
    search->set_style(15);
    search->set_colors(oglui::color4(1.0, 1.0, 1.0, 1.0), oglui::color4(1.0, 1.0, 1.0, 1.0));
    search->set_text_colors(oglui::color4(0.0, 0.0, 0.0, 1.0));
    auto* magnifier = new oglui::label("", anonymous_item);
    magnifier->set_style(68);
    // Field and magnifier share a width of 170, with at least 16 left for the field: a magnifier
    // 24 wide leaves 146, one 160 wide would leave 10 and gives 16.
    search->set_size(std::max(170 - magnifier->get_width(), 16), magnifier->get_height());
    search_group->add_item(search);
    search_group->add_item(magnifier);
    bar->add_item(search_group);
    bar->add_item(vertical_rule());
    bar->add_item(new oglui::label("Type Filter : ", anonymous_item));
    auto* types = new oglui::combo("", base + panel_type_filter);
    types->add_item(oglui::combo_item("All", 0));
    // Ids are the object's index plus one, because 0 belongs to "All": the first object gets 1,
    // the third gets 3.
    for (std::size_t i = 0; i < objects_.size(); ++i)
      types->add_item(oglui::combo_item(objects_[i]->get_name(), static_cast<int>(i) + 1));
    // The filter is remembered by name, not by index, so it still selects the right entry if the
    // objects come in another order. A name that no entry has shows "All".
    if (type_filter_.empty() || type_filter_ == "All" || !types->select_by_name(type_filter_))
      types->set_selected_index(0);
    bar->add_item(types);
    bar->add_item(vertical_rule());
    bar->add_item(new oglui::label("Scope Filter : ", anonymous_item));
    auto* scopes = new oglui::combo("", base + panel_scope_filter);
    const char* scope_names[] = {"All", "Sequence", "Sub Sequence", "Clip"};
    // Id and position are the same, from 0 for "All" to 3 for "Clip". scope_filter_ holds this
    // number between builds, so a changed order would change what a stored filter means.
    for (int i = 0; i < 4; ++i) scopes->add_item(oglui::combo_item(scope_names[i], i));
    if (!scopes->set_selected_by_id(scope_filter_)) scopes->set_selected_index(0);
    bar->add_item(scopes);
    bar->add_item(vertical_rule());
    bar->add_item(new oglui::toggle("Active Only", base + panel_active_only, active_only_ != 0));
    bar->add_item(vertical_rule());
    bar->set_size(1004, bar->get_height());
    bar->add_item(new oglui::button("Reset Filters", base + panel_reset_filters));
    editor->add_item(bar);
    // Minimum and maximum width are both 1004, so only the height can be changed, down to 150.
    tables->set_min_size(1004, 150);
    tables->set_max_size(1004, tables->get_max_size().y());
    editor->add_item(tables);
  }
  if (tables == nullptr) return;
  // Updates stay off while the rows are replaced; the single update_layout at the end then lays
  // out the finished content.
  tables->suspend_updates();
  tables->delete_all_items(false);
  build_mapping_table(tables, &global_preset_);
  // The global table always comes first. The second is skipped when the current id finds the
  // global preset itself, which would otherwise be listed twice, or finds nothing.
  if (const mapping_preset* current = find_preset(current_preset_id_); current != nullptr && current != &global_preset_)
    build_mapping_table(tables, current);
  tables->resume_updates(false);
  // Restores the size last recorded by fit_preset_list or read from the project. It comes before
  // the scroll value, which refers to the box at its final size.
  tables->set_size(mapping_widget_size_.first, mapping_widget_size_.second);
  tables->set_vertical_scroll(scroll);
  tables->update_layout();
  // Counts the refills of the tables; the early returns above leave it unchanged.
  ++panel_revision_;
}

void mapping_manager::refresh_mapping_editor() {
  oglui::oglui_interface* ui = oglui::toolkit();
  if (ui == nullptr) return;
  build_mapping_editor(oglui::as_container(ui->get_item(base_id_ + editor_offset, oglui::type_widget)));
}

// Brings the existing widgets into line with the state without rebuilding the panel. The list is
// fitted last, because the refresh before it sets the height of the tables that the fit reads.
void mapping_manager::update_oglui() {
  const monitoring::profiler_scope section("mapping_manager::update_oglui()");
  oglui::oglui_interface* ui = oglui::toolkit();
  if (ui == nullptr) return;
  if (auto* presets = dynamic_cast<oglui::list*>(ui->get_item(base_id_ + panel_preset_list, oglui::type_list))) {
    // Rows are made again only when their number differs. If one preset was deleted and another
    // added since the last update, the count agrees and the relabelling below is what corrects the
    // names.
    if (presets->get_row_count() != static_cast<int>(presets_.size())) {
      presets->clear();
      for (const mapping_preset& preset : presets_) presets->add_item(new oglui::list_item(preset.name, -1));
    }
    for (std::size_t i = 0; i < presets_.size(); ++i)
      if (oglui::list_item* row = presets->get_list_item(static_cast<int>(i))) row->set_label(presets_[i].name);
    // Stays -1 when the global preset is current or the id matches no row, the cases in which the
    // toggle below is switched on instead.
    int selected = -1;
    for (std::size_t i = 0; i < presets_.size(); ++i)
      if (current_preset_id_ > 0 && presets_[i].id == current_preset_id_) selected = static_cast<int>(i);
    presets->select_item(selected);
  }
  if (auto* global = dynamic_cast<oglui::toggle*>(ui->get_item(base_id_ + panel_global_toggle, oglui::type_toggle)))
    global->set_value(find_preset(current_preset_id_) == &global_preset_ || find_preset(current_preset_id_) == nullptr);
  refresh_mapping_editor();
  fit_preset_list();
}

// Takes the tables' present size as the one to keep, then fits the list to it: tables 400 high
// give a list of 388. Without the stored size, the next build_mapping_editor would set the tables
// back to their former size.
void mapping_manager::fit_preset_list() {
  oglui::oglui_interface* ui = oglui::toolkit();
  if (ui == nullptr) return;
  oglui::item* presets = ui->get_item(base_id_ + panel_preset_list, oglui::type_list);
  oglui::item* tables = ui->get_item(base_id_ + panel_tables, oglui::type_widget);
  if (presets == nullptr || tables == nullptr) return;
  mapping_widget_size_ = {tables->get_width(), tables->get_height()};
  presets->set_size(presets->get_width(), tables->get_height() - 12);
}

void mapping_manager::show_panel() {
  oglui::oglui_interface* ui = oglui::toolkit();
  if (ui == nullptr) return;
  if (oglui::container* panel = ui->get_container(base_id_, oglui::type_any)) ui->set_foreground_container(panel);
}

// Like the two setters after it, this only raises refresh_requested_ and rebuilds nothing itself.
// Setting the same id again returns early, so repeated calls cost no refresh.
void mapping_manager::set_scope_sequence_id(std::int32_t id) {
  if (id == scope_sequence_id_) return;
  scope_sequence_id_ = id;
  refresh_requested_ = true;
}

void mapping_manager::set_scope_sub_sequence_id(std::int32_t id) {
  if (id == scope_sub_sequence_id_) return;
  scope_sub_sequence_id_ = id;
  refresh_requested_ = true;
}

void mapping_manager::set_scope_container_id(std::int32_t id) {
  if (id == scope_container_id_) return;
  scope_container_id_ = id;
  refresh_requested_ = true;
}

// Handles the events of the editor's header and passes the other offsets to on_preset_event, then
// to on_mapping_event if the first declines. With a base of 5000, ids below 5000 or above 5000 +
// panel_last belong to others and return false.
bool mapping_manager::on_oglui_event(oglui::event& e) {
  const int n = e.id - base_id_;
  if (n < 0 || n > panel_last) return false;
  oglui::oglui_interface* ui = oglui::toolkit();
  const auto set_toggle = [&](int offset, bool value) {
    if (ui != nullptr)
      if (auto* t = dynamic_cast<oglui::toggle*>(ui->get_item(base_id_ + offset, oglui::type_toggle))) t->set_value(value);
  };
  switch (n) {
    case panel_learning:
      // Learning is switched only by local events. A network event changes nothing here, and the
      // toggle is set back to the actual state below.
      if (!e.network_event) {
        set_learning(e.b_value);
        // The filter bar follows: off while learning, and the tables show every mapping.
        refresh_mapping_editor();
      }
      set_toggle(panel_learning, learning_);
      return true;
    case panel_sync:
      // Only a request is noted, so the devices are not synchronised inside the event handler.
      sync_requested_ = true;
      return true;
    case panel_tables:
      if (e.event_type == oglui::event_type::resize) fit_preset_list();
      return true;
    case panel_scope_filter:
      scope_filter_ = e.i_value;
      refresh_mapping_editor();
      return true;
    case panel_type_filter:
      type_filter_ = e.s_value;
      refresh_mapping_editor();
      return true;
    case panel_search:
      search_filter_ = string_utils::to_lower(e.s_value);
      refresh_mapping_editor();
      return true;
    case panel_active_only:
      active_only_ = e.b_value ? 1 : 0;
      refresh_mapping_editor();
      return true;
    case panel_reset_filters:
      // The filters are cleared first and the widgets then set to match, one by one, because a
      // refresh of a filled editor doesn't touch the values shown in the bar.
      scope_filter_ = 0;
      type_filter_ = "All";
      search_filter_.clear();
      active_only_ = 0;
      if (ui != nullptr) {
        if (auto* scopes = dynamic_cast<oglui::combo*>(ui->get_item(base_id_ + panel_scope_filter, oglui::type_combo)))
          scopes->set_selected_by_id(0);
        if (auto* types = dynamic_cast<oglui::combo*>(ui->get_item(base_id_ + panel_type_filter, oglui::type_combo)))
          types->select_by_name("All");
        if (auto* search = dynamic_cast<oglui::label*>(ui->get_item(base_id_ + panel_search, oglui::type_label)))
          search->apply_text("");
      }
      set_toggle(panel_active_only, false);
      refresh_mapping_editor();
      return true;
    case panel_search_shortcut:
      // A network event is consumed without moving the keyboard focus on this machine.
      if (!e.network_event && ui != nullptr)
        if (auto* search = dynamic_cast<oglui::label*>(ui->get_item(base_id_ + panel_search, oglui::type_label))) {
          ui->set_focus_item(search);
          search->set_edit_mode(true);
        }
      return true;
    default:
      break;
  }
  return on_preset_event(e) || on_mapping_event(e);
}

}  // namespace oxel::mapping
