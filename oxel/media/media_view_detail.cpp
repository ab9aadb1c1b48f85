// The detail view of the media manager window: one table row per media item.
#include <algorithm>
#include <cstddef>
#include <map>

#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::media {
namespace {

// Shows the current playlist as a table and rebuilds its contents whole on each update. The media
// come filtered and sorted from the view, are optionally gathered into groups by base name, and
// are written row by row, with a header row above each group of two or more. The library's
// selection is read at the start and written back at the end, reduced to what is listed.
// Notifications only raise the dirty flag, and the choice of columns is kept here, apart from the
// widgets.
constexpr int header_row_height = 24;
constexpr int grouped_thumbnail_offset = 32;
constexpr int net_shown_style = 69;
constexpr int net_missing_style = 70;

// The group of a media name: without its extension, cut before its first '.'.
std::string group_key(const std::string& name) {
  // "clip.take1.mov" becomes "clip.take1" and then "clip", so it shares a group with "clip.wav". A
  // name without a further '.' keeps its whole stem, and one that begins with '.' gives an empty
  // key.
  const std::string stem = string_utils::remove_extension(name);
  return stem.substr(0, stem.find('.'));
}

// The items point into the vector given to make_groups, which must stay alive and unchanged while
// the groups are used. An empty key marks the ungrouped list or names that begin with '.', and
// neither gets a header row.
struct media_group {
  std::string key;
  std::vector<const media*> items;
  bool has_header() const { return items.size() >= 2 && !key.empty(); }
};

// Groups follow the order in which their first member appears, and members keep the list's order,
// so the sorting survives. For a.mov, b.mov, a.wav the result is group a with two items, then
// group b with one. Without grouping there is one group with an empty key, even for an empty list.
std::vector<media_group> make_groups(const std::vector<media>& items, bool by_base_name) {
  std::vector<media_group> groups;
  if (!by_base_name) {
    groups.push_back({});
    for (const media& item : items) groups.front().items.push_back(&item);
    return groups;
  }
  // Maps a key to a position in groups, not to an address, because push_back may move the groups.
  std::map<std::string, std::size_t> index;
  for (const media& item : items) {
    const std::string key = group_key(item.get_name());
    const auto found = index.find(key);
    if (found == index.end()) {
      index.emplace(key, groups.size());
      groups.push_back({key, {&item}});
    } else {
      groups[found->second].items.push_back(&item);
    }
  }
  return groups;
}

// One line per station, this one first: its name, then "OK" when it holds the media.
std::string net_tooltip(const media_system& system, const media_network_manager& network, const std::string& name) {
  const std::set<std::string> holders = network.get_media_holders(name);
  std::vector<std::string> stations{network.get_local_name()};
  for (const std::string& server : network.get_remote_names()) stations.push_back(server);
  std::string text;
  for (std::size_t i = 0; i < stations.size(); ++i) {
    if (i > 0) text += "\n";
    // The holders are looked up by the untranslated station name; the translation is for display
    // only.
    text += system.translate_server_text(stations[i]) + ": " + (holders.count(stations[i]) ? "OK" : "Missing");
  }
  return text;
}

}  // namespace

void register_media_list_shortcuts(int item_id, int base_id) {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface& ui = *singleton<oglui::oglui_interface>::get_instance();
  const bit_field<std::uint32_t> first_press(2u);
  const oglui::key_shortcut keys[] = {
      {"Delete Media", "File Manager", 46, base_id + media_view_detail::delete_media_offset, first_press, false},
      {"Refresh", "File Manager", 116, base_id + media_view_toolbar::refresh_offset, first_press, false}};
  for (const oglui::key_shortcut& key : keys) {
    // Removing the key first keeps a window built again with the same ids from holding the
    // shortcut twice.
    ui.remove_key_shortcut(item_id, key);
    ui.add_key_shortcut(item_id, key);
  }
}

// Tells whether a payload calls for a new list. Category 5 tasks do so while they progress and
// when they are done, so the list grows during a refresh; other tasks only when done and of one of
// the types listed below. Posted tasks never do, as nothing has changed yet.
bool changes_media_lists(const notification_object& payload) {
  if (payload.get_type_name() != media_task_notification::type_name) return false;
  const auto& note = static_cast<const media_task_notification&>(payload);
  const std::shared_ptr<media_task>& task = note.get_task();
  if (!task) return false;
  const bool refresh = task->get_category() == 5;
  if (note.get_code() == media_task_notification::code_progress) return refresh;
  if (note.get_code() != media_task_notification::code_done) return false;
  static const std::set<int> editing = {0, 1, 6, 7, 8, 10, 12, 14, 15, 17};
  return refresh || editing.count(task->get_type()) != 0;
}

std::set<std::int32_t> media_view_detail::get_visible_columns(const media_library& library,
                                                              const std::string& playlist) const {
  // User playlists share this one set, and so does a name the library does not know. A system
  // playlist has its own set, or the default one until set_property_visible first changes it;
  // looking it up stores nothing.
  std::set<std::int32_t> columns = user_visible;
  if (library.has_system_playlist(playlist)) {
    const auto found = system_visible.find(playlist);
    columns = found == system_visible.end() ? default_system_columns() : found->second;
  }
  // The name column is put back whatever the set says, so the table always has it among its shown
  // columns.
  columns.insert(media_property_name);
  return columns;
}

oglui::widget* media_view_detail::build(int base_id) {
  base_id_ = base_id;
  root_ = new oglui::widget("", oglui::invalid_id, visible_, false, true);
  root_->set_margin(0);
  root_->set_spacing(0);
  root_->set_layout_alignment(1, 0);
  table_ = new oglui::table_widget("", base_id + table_offset);
  register_media_list_shortcuts(base_id + table_offset, base_id);
  table_->set_header_height(40);
  table_->set_default_row_height(32);
  table_->set_mode(2);
  table_->set_columns_resizable(true);
  table_->set_header_buttons_on_hover(true);
  table_->set_column_count(column_count);
  header_menu_ = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
  for (int column = 0; column < column_count; ++column) {
    const std::int32_t type = column_order[static_cast<std::size_t>(column)];
    const std::string title = get_property_title(type);
    table_->set_column_header(column, title);
    table_->set_column_width(column, shown_column_width(type));
    if (type == media_property_name || type == media_property_directory) table_->set_column_alignment(column, 1);
    if (type == media_property_size) table_->set_column_alignment(column, 2);
    oglui::menu_toggle toggle(title, base_id + column_toggle_offset, true);
    // All the toggles share one id, so the title stored as string id is what tells them apart;
    // update turns it back into the property type. Titles therefore have to be unique.
    toggle.set_string_id(title);
    toggle.set_size(180, 24);
    header_menu_->add_toggle(toggle);
  }
  table_->set_header_contextual_menu(header_menu_);
  table_->set_contextual_menu(view_.get_media_menu());
  root_->add_item(table_);
  return root_;
}

int media_view_detail::shown_column_width(std::int32_t type) const {
  // Never narrower than its title in the toolkit's face, whatever width was kept.
  const oglui::label measure(get_property_title(type), oglui::invalid_id);
  // With a title 60 wide the least width is 70: a kept width of 50 gives 70, one of 120 stays 120.
  const int title = measure.get_size()[0] + 10;
  const auto width = column_widths.find(type);
  return width != column_widths.end() ? std::max(static_cast<int>(width->second), title) : title;
}

void media_view_detail::forget_widgets() {
  media_sub_view::forget_widgets();
  table_ = nullptr;
}

void media_view_detail::update() {
  if (!is_displayed()) return;
  media_system* system = get_media_system();
  if (!system) return;
  media_library& library = system->get_media_library();
  const std::string playlist = library.get_current_playlist();
  std::vector<media> items;
  view_.get_playlist_medias(playlist, items, view_.preferences.search_text);
  const std::set<std::string> selected = library.get_selected_medias();
  const std::set<std::int32_t> shown = get_visible_columns(library, playlist);
  int name_column = -1;
  for (int column = 0; column < column_count; ++column) {
    const std::int32_t type = column_order[static_cast<std::size_t>(column)];
    table_->set_column_visible(column, shown.count(type) != 0);
    // Columns without a kept width are left alone and keep the width build gave them.
    if (column_widths.count(type) != 0) table_->set_column_width(column, shown_column_width(type));
    if (type == media_property_name) name_column = column;
  }
  const std::vector<media_group> groups = make_groups(items, view_.preferences.regroup_medias_by_base_name);
  // One row per media plus one per group header: five media with one headed group need six rows.
  // The loop below fills exactly this many, so both must use the same has_header test.
  int rows = static_cast<int>(items.size());
  for (const media_group& group : groups) rows += group.has_header() ? 1 : 0;
  table_->set_row_count(rows);
  // The rows are about to hold other media, so the old selected cells would point at the wrong
  // ones.
  table_->clear_selection();
  std::set<std::string> kept;
  std::vector<oglui::cell_index> selected_cells;
  int row = 0;
  for (const media_group& group : groups) {
    if (group.has_header()) {
      // Rows are reused between updates, so a header may land on a row that held a media's
      // thumbnail and texts.
      table_->clear_row(row);
      table_->set_row_header(row, group.key);
      table_->set_row_height(row, header_row_height);
      table_->set_cell_text(name_column, row, group.key);
      table_->set_cell_icon_offset(name_column, row, 0);
      ++row;
    }
    for (const media* item : group.items) {
      const std::string name = item->get_name();
      table_->clear_row(row);
      table_->set_row_header(row, name);
      // Replaces the height of 24 that a group header may have left on this row.
      table_->set_row_height(row, -1);
      for (int column = 0; column < column_count; ++column) {
        const std::int32_t type = column_order[static_cast<std::size_t>(column)];
        if (type == media_property_name) {
          table_->set_cell_text(column, row, name);
          table_->set_cell_texture(column, row, library.get_thumbnail_texture(name));
          table_->set_cell_icon_offset(column, row, group.has_header() ? grouped_thumbnail_offset : 0);
        } else if (type == media_property_net) {
          const bool held = item->get_property_value<bool>(media_property_net);
          table_->set_cell_text(column, row, "");
          table_->set_cell_style(column, row, held ? net_shown_style : net_missing_style);
          table_->set_cell_tooltip(column, row, net_tooltip(*system, *get_media_network_manager(), name));
        } else {
          table_->set_cell_text(column, row, get_media_property_text(*item, type));
        }
      }
      if (selected.count(name) != 0) {
        // The row comes first here, while the set_cell calls take the column first.
        selected_cells.emplace_back(row, 0);
        kept.insert(name);
      }
      ++row;
    }
  }
  // Selected only now, when every row has its final content.
  table_->select_cells(selected_cells);
  table_->rebuild();
  for (oglui::item* entry : header_menu_->get_items_widget()->get_items()) {
    auto* toggle = dynamic_cast<oglui::menu_toggle*>(entry);
    if (!toggle) continue;
    const std::int32_t type = get_property_type_from_title(toggle->get_string_id());
    toggle->set_value(shown.count(type) != 0);
    // The name toggle is greyed out because get_visible_columns shows that column in any case.
    toggle->set_enabled(type != media_property_name);
  }
  // Media that are no longer listed leave the library's selection, so a command on the selection
  // cannot reach a row the user does not see. With A, B and C selected and B hidden by the search,
  // A and C remain.
  library.select_medias(kept);
}

void media_view_detail::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (payload && changes_media_lists(*payload)) dirty = true;
}

void media_view_detail::on_text(const std::string& text) {
  if (text == media_network_manager::sync_completed) dirty = true;
}

void media_view_detail::set_property_visible(const media_library& library, const std::string& name,
                                             std::int32_t type, bool visible) {
  dirty = true;
  std::set<std::int32_t>* target = nullptr;
  if (library.has_system_playlist(name)) {
    auto found = system_visible.find(name);
    // The first change to a system playlist copies the defaults into a set of its own, so the
    // other system playlists keep theirs.
    if (found == system_visible.end()) found = system_visible.emplace(name, default_system_columns()).first;
    target = &found->second;
  } else if (library.has_user_playlist(name)) {
    // A change made on one user playlist shows in all of them, since they share this set.
    target = &user_visible;
  } else {
    return;
  }
  if (visible)
    target->insert(type);
  else
    target->erase(type);
}

}  // namespace oxel::media
