#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "oxel/media/media.h"
#include "oxel/media/media_system_module.h"
#include "oxel/media/media_view_bars.h"
#include "oxel/media/media_view_dialogs.h"
#include "oxel/media/media_view_lists.h"
#include "oxel/media/media_view_preview.h"
#include "oxel/media/media_view_system_preferences.h"
#include "oxel/media/media_view_tasks.h"

namespace oxel::oglui {
class contextual_menu;
class widget;
}

namespace oxel::media {

class media_task_notification;

// The order of a media list: the property sorted by and the direction.
struct media_sorting_preferences {
  std::int32_t property_type = media_property_extension;
  bool ascending = true;
};

// What the media manager window remembers of its looks: window size, the
// detail or thumbnail mode, which panels show, the sort order and the order
// of the user playlists. Saved inside "<media_view>".
struct media_view_preferences {
  std::string search_text;  // not saved
  media_sorting_preferences sorting_preferences;
  std::vector<std::string> user_playlists_prefered_order;
  // The order of the system playlists: kept in memory, never saved.
  std::vector<std::string> system_playlists_prefered_order;
  std::int32_t width = 1000;
  std::int32_t height = 800;
  bool hide_original_format = false;
  bool regroup_medias_by_base_name = false;
  std::int32_t view_mode = 0;  // 0 detail, 1 thumbnail
  bool preview_view_visible = true;
  bool task_view_visible = true;
  bool show_tasks_completed = false;

  void write(std::ostream& out) const;
  // An absent record (another token next) leaves the stream and the fields.
  bool read(std::istream& in);
};

// The media manager window, the media system's view part: a toolbar, the
// playlists column, the media list as a detail table or as thumbnails, a
// status line, the preview and the tasks overview in a side column, the
// floating settings panel and the question queue. Its widgets are numbered
// from the base id the application gives build (its window base + 51100000);
// the media controller's command table handles their events. The window
// never changes the library itself: it posts media tasks and redraws when
// the task manager's notifications, handed over at its update, report them.
// Main thread only.
class media_view : public media_system_module {
 public:
  using media_system_module::update;

  // The window body's resize event.
  static constexpr int body_offset = 0;
  // The media list's context menu and its own entries (Convert and Delete
  // share the toolbar's and the Delete key's ids).
  static constexpr int force_refresh_offset = 27;
  static constexpr int remove_from_playlist_offset = 28;
  static constexpr int show_in_folder_offset = 29;
  static constexpr int sync_selected_offset = 30;
  static constexpr int media_menu_offset = 35;

  media_view();
  ~media_view() override;

  media_view_preferences preferences;
  // The nine panels, in the order the update walks them.
  media_view_toolbar toolbar{*this};
  media_view_status_bar status_bar{*this};
  media_view_playlist playlist{*this};
  media_view_detail detail{*this};
  media_view_thumbnail thumbnail{*this};
  media_view_preview preview{*this};
  media_view_tasks tasks{*this};
  media_view_system_preferences settings{*this};
  media_view_dialogs dialogs{*this};

  // "<media_view>" with "<preferences>" and "<sub_views>" (the playlists,
  // detail and thumbnail records).
  void write(std::ostream& out) const;
  // Reads the record and applies it: the panels' visibility follows the view
  // mode and the two visibility flags and every panel is marked dirty.
  // Absent: nothing changes and the stream stays. True when read.
  bool read(std::istream& in);
  // The preferences and panel records of another view.
  void copy_records(const media_view& other);

  // Builds the window's content for base id `base_id` and returns its root
  // (the window body A, id `base_id`, with the side column), for the
  // application's "File Manager" window to own.
  oglui::widget* build(int base_id);
  // The window holding the widgets is gone.
  void forget_widgets();
  // Hands the queued notifications of the view and of each panel over; with
  // `full` (the window is displayed) every dirty panel is refreshed, then the
  // panels' visibility follows the preferences.
  void update(bool full);
  // Sizes the panels for a window body of width x height and keeps that size
  // in the preferences; the panels then keep to the room of their window.
  void layout_panels(int width, int height);
  // Lays the body and the side column out for the room of the window that
  // holds them (media_view_layout.cpp): while the window has a size of its
  // own (the interface fitted it to a smaller screen, or it was sized) and
  // that room is smaller than the panels' sizes, the media list's body
  // narrows first, down to its toolbar, then the preview and the tasks
  // overview, down to their narrowest; heights likewise. With room enough,
  // the sizes the body and the preferences ask for come back. Run by the full
  // update; lays out only when the result changes.
  void fit_to_window();
  // The write-back of a changed preference: the preferences are replaced, the
  // toolbar, the status bar and both lists are marked dirty and the panels
  // laid out again for the stored size.
  void set_preferences(const media_view_preferences& changed);

  // Replaces `out` with the media of the playlist (system or user; empty
  // for an unknown name), without those hidden as originals when
  // hide_original_format is set and those whose name lacks a word of
  // `search`, sorted by the sorting preferences (media without the property
  // last either way). False when no playlist has the name.
  bool get_playlist_medias(const std::string& playlist_name, std::vector<media>& out,
                           const std::string& search) const;

  // The library's system playlists in display order: those of the saved
  // system order first, in that order, then the others by name.
  std::vector<std::string> get_system_playlist_names() const;
  // The user playlists the same way; the result becomes the saved order, so
  // deleted playlists leave it and new ones join its end.
  std::vector<std::string> get_user_playlist_names();
  // Keeps the saved user order in step with a finished playlist task:
  // created names join its end, deleted ones leave, renamed ones are
  // replaced, a reorder moves the entries.
  void on_task_notification(const media_task_notification& note);

  // The media list's context menu, made on first use and shared by both lists.
  std::shared_ptr<oglui::contextual_menu> get_media_menu();
  // The tasks overview's row menu (base + 42: Retry, Remove, Move On Top,
  // Cancel), made on first use.
  std::shared_ptr<oglui::contextual_menu> get_task_menu();

  int get_base_id() const { return base_id_; }
  oglui::widget* get_root() const { return body_; }
  std::vector<media_sub_view*> get_sub_views();

 private:
  class listener;
  void apply_visibility();
  // The sizes the panels are laid out with (see fit_to_window).
  struct panel_layout {
    oglui::vector2i body;
    oglui::vector2i panels;  // the size the body's panels are laid out for
    int side_width = 0;
    int side_room = 0;  // the side column's height in the window; 0: no bound
    int preview_height = 0;
    bool operator==(const panel_layout&) const = default;
  };
  panel_layout fitted_layout() const;
  void place_panels(panel_layout layout);

  std::unique_ptr<listener> listener_;
  int base_id_ = -999999999;
  oglui::widget* body_ = nullptr;
  // The content the window holds: the body and the side column beside it.
  oglui::widget* content_ = nullptr;
  // The body's size as the build or its grip left it, and the layout last placed.
  oglui::vector2i asked_body_;
  panel_layout placed_;
  bool layout_stale_ = true;
  std::shared_ptr<oglui::contextual_menu> media_menu_;
  std::shared_ptr<oglui::contextual_menu> task_menu_;
};

}  // namespace oxel::media
