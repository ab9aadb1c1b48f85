#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace oxel {
class notification_object;
}

namespace oxel::media {

class media_task;
struct media_view_preferences;

// The panels of the media manager window, in the order the view lists them.
enum class media_panel_kind {
  toolbar,
  status_bar,
  playlist,
  detail_list,
  thumbnail_grid,
  preview,
  task_overview,
  settings,
  conflict,
};

// One panel of the media view as the task notifications see it: a listener
// of the task manager and of the network manager whose arrivals are queued
// and handed over on the main thread, a refresh flag set by the notifications
// that concern the panel, a refresh operation and a visibility. The task
// overview keeps the imports and conversions that finished; the toolbar swaps
// its Refresh and Cancel Refresh buttons while a library refresh runs.
class media_panel {
 public:
  explicit media_panel(media_panel_kind kind);
  ~media_panel();
  media_panel(const media_panel&) = delete;
  media_panel& operator=(const media_panel&) = delete;

  media_panel_kind get_kind() const { return kind_; }
  // Hands over the queued notifications to the handlers below.
  void dispatch_queued_events();
  // The panel's answer to one notification object or text.
  void take_notification(const std::shared_ptr<notification_object>& payload);
  void take_text(const std::string& text);

  bool refresh_needed = false;
  bool visible = true;
  // The panel's redraw; called by the view's refresh for a flagged panel.
  std::function<void()> on_refresh;

  std::vector<std::shared_ptr<media_task>> finished_imports;
  std::vector<std::shared_ptr<media_task>> finished_conversions;
  bool refresh_button_visible = true;
  bool cancel_refresh_button_visible = false;
  std::string refresh_task_id;

 private:
  class listener;

  media_panel_kind kind_;
  std::unique_ptr<listener> tasks_;
  std::unique_ptr<listener> network_;
};

// The media view's panels with their listeners. The view's records and
// preferences (media_view) stay a plain value; this object lives with the
// window on the main thread.
class media_view_panels {
 public:
  media_view_panels();
  media_panel& get(media_panel_kind kind) { return *panels_[static_cast<std::size_t>(kind)]; }
  const std::vector<std::unique_ptr<media_panel>>& get_panels() const { return panels_; }

  // Hands the queued notifications to every panel in order. With `apply`,
  // each flagged panel in order has its flag cleared and is redrawn; then the
  // detail list shows exactly in view mode 0, the thumbnail grid in mode 1,
  // the preview and the task overview as their visibility flags say (the
  // others keep their visibility).
  void refresh(bool apply, const media_view_preferences& preferences);

 private:
  std::vector<std::unique_ptr<media_panel>> panels_;
};

}  // namespace oxel::media
