// The playlists panel of the media manager window.
#include <algorithm>
#include <utility>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/line.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"

namespace oxel::media {

// Builds the panel from top to bottom: system list, separator, row with the create button, user
// list. Widget ids are base_id plus an offset. The drop ids of the user list are made from the
// same base_id with the offsets of the detail table and the thumbnail list, so drops from those
// panels match only when they were built with the same base id.
oglui::widget* media_view_playlist::build(int base_id) {
  base_id_ = base_id;
  root_ = new oglui::widget("Playlist", oglui::invalid_id, visible_, true, true);
  root_->set_min_size(180, 300);
  system_list_ = new oglui::list("System Playlists", base_id + system_playlists_offset, true, false, true);
  system_list_->set_items_size(180, 24);
  root_->add_item(system_list_);
  auto* separator = new oglui::line(180, 24, 1.0f, false, oglui::invalid_id);
  separator->set_style(2);
  root_->add_item(separator);
  auto* buttons = new oglui::widget("", oglui::invalid_id, true, false, true);
  buttons->set_layout_mode(1);
  auto* create = new oglui::button("Create Playlist", base_id + create_playlist_offset);
  create->set_tooltip("Create Playlist");
  create->set_style(60);
  create->set_size(32, 32);
  buttons->add_item(create);
  root_->add_item(buttons);
  auto* user = new oglui::list("User Playlists", base_id + user_playlists_offset, true, false, true);
  user->set_items_size(180, 24);
  user->set_editable(true);
  user->set_items_draggable(true);
  user->set_allow_internal_drops(true);
  user->set_accept_drops(true);
  user->set_drop_ids({base_id + media_view_detail::table_offset, base_id + media_view_thumbnail::list_offset});
  // The menu is made on the first build and handed to each later user list, so its entries carry
  // ids made from that first base_id.
  if (!menu_) {
    menu_ = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
    const std::pair<const char*, int> entries[] = {{"Duplicate playlist", duplicate_playlist_offset},
                                                   {"Rename playlist", rename_playlist_offset},
                                                   {"Delete playlist", delete_playlist_offset}};
    for (const auto& [label, offset] : entries) {
      oglui::menu_button entry(label, base_id + offset);
      entry.set_size(180, 24);
      menu_->add_button(entry);
    }
  }
  user->set_item_contextual_menu(menu_);
  root_->add_item(user);
  user_list_ = user;
  return root_;
}

// Drops the pointers without deleting the widgets; update() and start_rename() test them and skip
// a list that is gone.
void media_view_playlist::forget_widgets() {
  media_sub_view::forget_widgets();
  system_list_ = nullptr;
  user_list_ = nullptr;
}

namespace {

// Rows follow the names: extra rows go from the end, missing ones are made
// (user rows with the delete icon); the row of the current playlist is
// selected, none otherwise.
void fill_playlist_rows(oglui::list& rows, const std::vector<std::string>& names, const std::string& current,
                        bool deletable) {
  while (rows.get_row_count() > static_cast<int>(names.size())) rows.remove_item_at(rows.get_row_count() - 1);
  // update() passes the same current name to both lists, so clearing first leaves the list that
  // lacks this name with no selection.
  rows.select_item(-1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int index = static_cast<int>(i);
    oglui::list_item* row = rows.get_list_item(index);
    // Rows already there are reused: with 2 rows and 4 names, rows 0 and 1 get new text and rows 2
    // and 3 are made. The icon is set only on creation, which is enough because update() passes
    // the same `deletable` for a given list.
    if (!row) {
      row = new oglui::list_item("", -1);
      if (deletable) row->set_icon(true, 23);
      rows.add_item(row);
    }
    row->set_label(names[i]);
    // Menu entries and the row's own events name the playlist by it.
    row->set_string_id(names[i]);
    if (names[i] == current) rows.select_item(index);
  }
}

}  // namespace

void media_view_playlist::update() {
  if (!is_displayed()) return;
  media_system* system = get_media_system();
  if (!system) return;
  const std::string current = system->get_media_library().get_current_playlist();
  if (system_list_) fill_playlist_rows(*system_list_, view_.get_system_playlist_names(), current, false);
  if (user_list_) fill_playlist_rows(*user_list_, view_.get_user_playlist_names(), current, true);
}

void media_view_playlist::start_rename() {
  if (user_list_) user_list_->edit_selected_item();
}

// Gives the row order after row `from` is dropped into the gap before row `to`, carrying it there
// by neighbour swaps. Upwards, 3 to 1 gives 0, 3, 1, 2. Downwards, 1 to 4 gives 0, 2, 3, 1: the
// row ends at to - 1 because the rows behind it close up. Rows past the farther of the two places
// are not listed.
std::vector<std::int32_t> make_reorder_indices(int from, int to) {
  std::vector<std::int32_t> order;
  if (from > to) {
    for (int i = 0; i <= from; ++i) order.push_back(i);
    for (std::size_t i = static_cast<std::size_t>(from); static_cast<int>(i) > to && i > 0; --i)
      std::swap(order[i], order[i - 1]);
  } else {
    for (int i = 0; i < to; ++i) order.push_back(i);
    for (int i = std::max(from, 0); i < to - 1; ++i)
      std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i) + 1]);
  }
  return order;
}

// The type name has to be checked before the static_cast, which checks nothing itself. Only a
// finished task of types 6 to 13, both included, raises the flag.
void media_view_playlist::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  const std::shared_ptr<media_task>& task = note.get_task();
  if (task && note.get_code() == media_task_notification::code_done && task->get_type() >= 6 &&
      task->get_type() <= 13)
    dirty = true;
}

}  // namespace oxel::media
