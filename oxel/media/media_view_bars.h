#pragma once

#include <array>
#include <string>

#include "oxel/media/media_sub_view.h"

namespace oxel::oglui {
class button;
class check_box;
class label;
class line;
class toggle;
}

namespace oxel::media {

// The toolbar of the media manager window: Import, Convert, Refresh and
// Cancel Refresh, the view switches, Hide Originals and Group, Task View and
// Preview View, Settings and the search box. Cancel Refresh takes the place
// of Refresh while a library refresh runs and carries that task's id.
class media_view_toolbar : public media_sub_view {
 public:
  static constexpr int import_offset = 1;
  static constexpr int convert_offset = 3;
  static constexpr int refresh_offset = 4;
  static constexpr int cancel_refresh_offset = 5;
  static constexpr int detail_view_offset = 6;
  static constexpr int thumbnail_view_offset = 7;
  static constexpr int search_offset = 8;
  static constexpr int settings_offset = 9;
  static constexpr int hide_originals_offset = 10;
  static constexpr int group_offset = 11;
  static constexpr int task_view_offset = 12;
  static constexpr int preview_view_offset = 13;

  using media_sub_view::media_sub_view;

  oglui::widget* build(int base_id) override;
  void forget_widgets() override;
  // While displayed: the view controls from the view preferences, and
  // Refresh or Cancel Refresh as a library refresh runs or not.
  void update() override;
  // A posted library refresh shows Cancel Refresh with its id; its end shows
  // Refresh again.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;

  bool refresh_button_visible = true;
  bool cancel_refresh_button_visible = false;
  std::string refresh_task_id;

 private:
  oglui::button* refresh_ = nullptr;
  oglui::button* cancel_refresh_ = nullptr;
  // Detail View, Thumbnail View, Task View, Preview View.
  std::array<oglui::toggle*, 4> toggles_{};
  // Hide Originals, Group.
  std::array<oglui::check_box*, 2> check_boxes_{};
};

// What the status bar shows: the playlist line, the import, conversion and
// library refresh progress (each shown only while there is one) and the
// error button (shown once there are errors).
struct media_status {
  std::array<std::string, 4> fields;
  std::array<bool, 4> shown{true, false, false, false};
  std::string errors_text;
  bool errors_shown = false;
};

// The status bar of the media manager window: four text fields with a line
// before each of the last three, then a line and "Show Error(s)" (base + 14).
class media_view_status_bar : public media_sub_view {
 public:
  static constexpr int show_errors_offset = 14;

  using media_sub_view::media_sub_view;

  // Each text field opens this wide; the shown fields give way when the bar is narrower.
  static constexpr int field_width = 280;
  static constexpr int field_height = 24;

  oglui::widget* build(int base_id) override;
  void forget_widgets() override;
  // The bar's width; the shown fields share what the separators and the
  // errors button leave of it, each at most `field_width`.
  void set_size(int width, int height) override;
  // While displayed: the texts of make_status, the fields fitted to the bar.
  void update() override;
  // Posted, progress and finished tasks raise the dirty flag, and so does
  // the end of a media synchronisation.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;
  void on_text(const std::string& text) override;

  // The texts from the library, the task manager's queued and running tasks,
  // the import transfer rate and the log's "global.media" errors.
  media_status make_status() const;

 private:
  // Sizes the shown fields to the bar's width.
  void fit_fields();

  std::array<oglui::label*, 4> fields_{};
  std::array<oglui::line*, 4> lines_{};
  oglui::button* errors_ = nullptr;
};

}  // namespace oxel::media
