#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/media_sub_view.h"

namespace oxel::oglui {
class combo;
class contextual_menu;
class list;
class slider;
class table_widget;
}

namespace oxel::media {

class media_library;

// The playlists panel: the system and the user playlists with "Create
// Playlist" and the user playlists' menu; the library's current playlist is
// the selected row. Every action on a playlist is a task the controller
// posts; the lists follow once the task is done. Its record is empty.
class media_view_playlist : public media_sub_view {
 public:
  static constexpr int system_playlists_offset = 15;
  static constexpr int user_playlists_offset = 16;
  static constexpr int create_playlist_offset = 17;
  static constexpr int delete_playlist_offset = 20;
  static constexpr int rename_playlist_offset = 21;
  static constexpr int duplicate_playlist_offset = 22;

  using media_sub_view::media_sub_view;

  oglui::widget* build(int base_id) override;
  void forget_widgets() override;
  // While displayed: one row per playlist in display order, each row's
  // string id its name, the current playlist's row selected.
  void update() override;
  // A finished playlist task raises the dirty flag.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;
  void write(std::ostream& out) const override;
  bool read(std::istream& in) override;

  // "Rename playlist": the user list's current row goes into editing.
  void start_rename();

  oglui::list* get_system_list() const { return system_list_; }
  oglui::list* get_user_list() const { return user_list_; }

 private:
  std::shared_ptr<oglui::contextual_menu> menu_;
  oglui::list* system_list_ = nullptr;
  oglui::list* user_list_ = nullptr;
};

// The index list of a reorder task for the user playlists' row `from`
// dragged to position `to`: the old row indices in their new order, up to the
// higher of the two.
std::vector<std::int32_t> make_reorder_indices(int from, int to);

// The detail view: a table (base + 23) with a row per media item of the
// current playlist and a column per media property, with its header menu of
// column toggles (base + 31). It keeps which columns show for the user
// playlists (one set for all) and for each system playlist, and the column
// widths; the table is made again from them at each build.
class media_view_detail : public media_sub_view {
 public:
  static constexpr int table_offset = 23;
  static constexpr int delete_media_offset = 25;
  static constexpr int column_toggle_offset = 31;
  static constexpr int column_count = 16;

  explicit media_view_detail(media_view& view);

  // Columns a system playlist shows before it is given its own set.
  static std::set<std::int32_t> default_system_columns();

  // Column position -> media property type.
  std::array<std::int32_t, column_count> column_order;
  std::map<std::int32_t, std::uint32_t> column_widths;  // by property type id
  // The width a column of that type is shown at: the kept one, but never
  // narrower than its title.
  int shown_column_width(std::int32_t type) const;
  std::set<std::int32_t> user_visible;
  std::map<std::string, std::set<std::int32_t>> system_visible;

  void write(std::ostream& out) const override;
  bool read(std::istream& in) override;
  // The columns and widths of another view's record.
  void copy_record(const media_view_detail& other);

  // Shows or hides column `type` for playlist `name`: a system playlist of
  // the library gets its own set (from the default set first), a user
  // playlist changes the set all user playlists share; any other name
  // changes nothing. The view is marked dirty in every case.
  void set_property_visible(const media_library& library, const std::string& name, std::int32_t type, bool visible);
  void set_column_width(std::int32_t type, std::uint32_t width);
  // The columns shown for a playlist (Name always among them).
  std::set<std::int32_t> get_visible_columns(const media_library& library, const std::string& playlist) const;

  oglui::widget* build(int base_id) override;
  void forget_widgets() override;
  // While displayed: the rows of the current playlist's media (grouped by
  // base name when asked), the selected ones selected, then the library's
  // selection shrunk to the media shown.
  void update() override;
  // The end of a refresh or of a task that changes media or playlists, and
  // the end of a media synchronisation, raise the dirty flag.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;
  void on_text(const std::string& text) override;

  oglui::table_widget* get_table() const { return table_; }
  const std::shared_ptr<oglui::contextual_menu>& get_header_menu() const { return header_menu_; }

 private:
  oglui::table_widget* table_ = nullptr;
  std::shared_ptr<oglui::contextual_menu> header_menu_;
};

// The thumbnail view: sort controls ("Sort" base + 32, "Direction" + 33,
// "Thumb Size : " + 34) above a list of thumbnails (base + 24).
class media_view_thumbnail : public media_sub_view {
 public:
  static constexpr int list_offset = 24;
  static constexpr int sort_offset = 32;
  static constexpr int direction_offset = 33;
  static constexpr int size_offset = 34;

  using media_sub_view::media_sub_view;

  std::int32_t thumb_size = 128;
  void write(std::ostream& out) const override;
  bool read(std::istream& in) override;

  oglui::widget* build(int base_id) override;
  void forget_widgets() override;
  // While displayed: one item per media of the list (never grouped) with its
  // thumbnail, the selection, the sort controls and the size slider.
  void update() override;
  void on_notification(const std::shared_ptr<notification_object>& payload) override;
  // The size of the thumbnails; the list's items follow.
  void set_thumb_size(std::int32_t size);

  oglui::list* get_list() const { return list_; }

 private:
  oglui::list* list_ = nullptr;
  oglui::combo* sort_ = nullptr;
  oglui::combo* direction_ = nullptr;
  oglui::slider* size_ = nullptr;
};

// Registers the list's keys for the item: Delete asks to delete the selected
// media (base + 25), F5 refreshes the library (base + 4).
void register_media_list_shortcuts(int item_id, int base_id);

// True for a notification after which the lists read the library again: the
// progress of a refresh, or the end of a refresh or of a task that changes
// media or playlists.
bool changes_media_lists(const notification_object& payload);

}  // namespace oxel::media
