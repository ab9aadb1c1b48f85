/*
 * Turns the notifications of the task manager and the network manager into per-panel refresh
 * flags. Each panel owns two queued listeners; dispatching them leads to take_notification or
 * take_text, which decide by the panel's kind whether the event matters.
 * media_view_panels::refresh dispatches for every panel first and only then runs the callbacks of
 * the flagged ones.
 */
#include "oxel/media/media_view_panels.h"

#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"
#include "oxel/queued_notification_listener.h"

namespace oxel::media {

class media_panel::listener : public queued_notification_listener {
 public:
  listener(const std::string& sender, media_panel& panel) : queued_notification_listener(sender), panel_(panel) {}
  // Unsubscribes while the overrides below still exist; once the base destructor runs, virtual
  // calls no longer reach them.
  ~listener() override { unsubscribe(); }
  void process_notification_object(const notifier*, const std::shared_ptr<notification_object>& payload) override {
    panel_.take_notification(payload);
  }
  void process_notification(const notifier*, const std::string& text) override { panel_.take_text(text); }

 private:
  media_panel& panel_;
};

// Both listeners keep a reference to this panel, so it must stay at one address for as long as
// they live.
media_panel::media_panel(media_panel_kind kind)
    : kind_(kind),
      tasks_(std::make_unique<listener>(media_task_manager::notifier_name, *this)),
      network_(std::make_unique<listener>(media_network_manager::notifier_name, *this)) {}

// Defaulted here, where listener is a complete type, as the unique_ptr members need to delete it.
media_panel::~media_panel() = default;

// Tasks go first, so a conversion that finishes in this round is already in finished_conversions
// when network progress is matched against it.
void media_panel::dispatch_queued_events() {
  tasks_->dispatch_queued_events();
  network_->dispatch_queued_events();
}

namespace {

bool is_one_of(int type, std::initializer_list<int> types) {
  for (int t : types)
    if (t == type) return true;
  return false;
}

}  // namespace

void media_panel::take_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload) return;
  const std::string type_name = payload->get_type_name();
  if (type_name == media_network_progress_notification::type_name) {
    if (kind_ != media_panel_kind::task_overview) return;
    const std::string& id = static_cast<const media_network_progress_notification&>(*payload).get_task_id();
    // Progress counts only for a conversion this panel has already recorded as finished; other ids
    // change nothing.
    for (const auto& task : finished_conversions)
      if (task->get_id() == id) refresh_needed = true;
    return;
  }
  // The type name is checked before the cast, since static_cast does not verify the payload's real
  // type.
  if (type_name != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  const std::shared_ptr<media_task>& task = note.get_task();
  if (!task) return;
  const int code = note.get_code();
  const bool finished = note.is_finished();
  const bool done = code == media_task_notification::code_done;
  const int type = task->get_type();
  switch (kind_) {
    case media_panel_kind::status_bar:
      if (code == 0 || code == 4 || finished) refresh_needed = true;
      break;
    case media_panel_kind::thumbnail_grid:
      // Category 5 refreshes on code 4 and on done, while the listed types refresh on done alone.
      // A done task of type 9 outside category 5 leaves the grid as it is.
      if ((code == 4 && task->get_category() == 5) ||
          (done && (task->get_category() == 5 || is_one_of(type, {0, 1, 6, 7, 8, 10, 12, 14, 15, 17}))))
        refresh_needed = true;
      break;
    case media_panel_kind::playlist:
      if (done && type >= 6 && type <= 13) refresh_needed = true;
      break;
    case media_panel_kind::preview:
      if (code == 0 || code == 3 || code == 4 || code == 8) refresh_needed = true;
      break;
    case media_panel_kind::settings:
      if (done && type == 24) refresh_needed = true;
      break;
    case media_panel_kind::task_overview:
      if (!is_one_of(type, {0, 1, 4})) break;
      // Finished tasks of type 0 and 1 are kept for the panel; type 4 only asks for a refresh.
      if (finished && type == 0) finished_imports.push_back(task);
      if (finished && type == 1) finished_conversions.push_back(task);
      refresh_needed = true;
      break;
    case media_panel_kind::toolbar:
      if (type != 4) break;
      // The toolbar flags are set directly, without refresh_needed. A code that is neither 0 nor
      // finished leaves both buttons as they were.
      if (code == 0) {
        refresh_button_visible = false;
        cancel_refresh_button_visible = true;
        refresh_task_id = task->get_id();
      } else if (finished) {
        refresh_button_visible = true;
        cancel_refresh_button_visible = false;
      }
      break;
    default:
      break;
  }
}

void media_panel::take_text(const std::string& text) {
  if (kind_ == media_panel_kind::status_bar && text == media_network_manager::sync_completed) refresh_needed = true;
}

media_view_panels::media_view_panels() {
  // Relies on the kinds being numbered without gaps from 0 with conflict last; each panel's
  // position then equals its kind's value.
  for (int kind = 0; kind <= static_cast<int>(media_panel_kind::conflict); ++kind)
    panels_.push_back(std::make_unique<media_panel>(static_cast<media_panel_kind>(kind)));
}

// With apply false the events are still taken in, so flags build up while callbacks and visibility
// wait for a later call.
void media_view_panels::refresh(bool apply, const media_view_preferences& preferences) {
  for (const auto& panel : panels_) panel->dispatch_queued_events();
  if (!apply) return;
  for (const auto& panel : panels_) {
    if (!panel->refresh_needed) continue;
    // Cleared before the callback, so a request raised during on_refresh survives until the next
    // refresh.
    panel->refresh_needed = false;
    if (panel->on_refresh) panel->on_refresh();
  }
  get(media_panel_kind::detail_list).visible = preferences.view_mode == 0;
  get(media_panel_kind::thumbnail_grid).visible = preferences.view_mode == 1;
  get(media_panel_kind::preview).visible = preferences.preview_visible;
  get(media_panel_kind::task_overview).visible = preferences.task_view_visible;
}

}  // namespace oxel::media
