#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace oxel::media {

class media_library;

// What the media manager window remembers of its looks: window size, the
// list or grid mode, which panels show, the sort order and the order of the
// user playlists. Saved inside "<media_view>".
struct media_view_preferences {
  std::string search_text;  // not saved
  std::int32_t sort_property = 2;  // Extension
  bool sort_ascending = true;
  std::vector<std::string> user_playlist_order;
  std::int32_t width = 1000;
  std::int32_t height = 800;
  bool hide_original_format = false;
  bool regroup_by_base_name = false;
  std::int32_t view_mode = 0;  // 0 detail list, 1 thumbnail grid
  bool preview_visible = true;
  bool task_view_visible = true;
  bool show_completed_tasks = false;

  void write(std::ostream& out) const;
  // An absent record (another token next) leaves the stream and the fields.
  bool read(std::istream& in);
};

// The playlist panel saves no field; its record is empty.
struct media_view_playlist {
  void write(std::ostream& out) const;
  bool read(std::istream& in);
};

// The detail list: which property columns show for the user playlists (one
// set for all) and for each system playlist, and the column widths.
struct media_view_detail {
  media_view_detail();

  // Columns a system playlist shows before it is given its own set.
  static std::set<std::int32_t> default_system_columns();

  std::map<std::int32_t, std::uint32_t> column_widths;  // by property type id
  std::set<std::int32_t> user_visible;
  std::map<std::string, std::set<std::int32_t>> system_visible;
  bool dirty = false;

  void write(std::ostream& out) const;
  bool read(std::istream& in);
  // Shows or hides column `type` for playlist `name`: a system playlist of
  // the library gets its own set (from the default set first), a user
  // playlist changes the set all user playlists share; any other name
  // changes nothing. The list is marked dirty in every case.
  void set_property_visible(const media_library& library, const std::string& name, std::int32_t type, bool visible);
  void set_column_width(std::int32_t type, std::uint32_t width);
};

struct media_view_thumbnail {
  std::int32_t thumb_size = 128;
  void write(std::ostream& out) const;
  bool read(std::istream& in);
};

// The sizes the window's panels take for a window size (positions stay).
struct media_panel_sizes {
  std::int32_t toolbar_width = 0;
  std::int32_t column_height = 0;  // playlist panel, detail list, thumbnail grid
  std::int32_t list_width = 0;     // detail list and thumbnail grid
  std::int32_t task_view_height = 0;  // only when the task overview shows
  std::int32_t status_bar_width = 0;
};

// The view part of the media manager window: preferences and the sub-view
// records, in the order playlist panel, detail list, thumbnail grid.
class media_view {
 public:
  media_view_preferences preferences;
  media_view_playlist playlist;
  media_view_detail detail;
  media_view_thumbnail thumbnail;

  // "<media_view>" with "<preferences>" and "<sub_views>".
  void write(std::ostream& out) const;
  // Reads the record and applies it: every sub-view is refreshed and the
  // panels' visibility follows the view mode and the two visibility flags.
  // Absent: nothing changes and the stream stays. True when read.
  bool read(std::istream& in);

  // Which panels show after the last refresh.
  bool is_detail_shown() const { return detail_shown_; }
  bool is_thumbnail_shown() const { return thumbnail_shown_; }
  bool is_preview_shown() const { return preview_shown_; }
  bool is_task_view_shown() const { return task_view_shown_; }
  void refresh();

  // Panel sizes for a window of width x height given the toolbar's height,
  // the playlist panel's width and the preview's height; the size becomes
  // the preferences' size.
  media_panel_sizes layout_panels(std::int32_t width, std::int32_t height, std::int32_t toolbar_height,
                                  std::int32_t playlist_width, std::int32_t preview_height);

 private:
  bool detail_shown_ = true;
  bool thumbnail_shown_ = false;
  bool preview_shown_ = true;
  bool task_view_shown_ = true;
};

}  // namespace oxel::media
