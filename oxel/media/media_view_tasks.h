#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/media_sub_view.h"

namespace oxel::oglui {
class table_widget;
}

namespace oxel::media {

class media_task;

// The tasks overview of the media manager window: a widget "Tasks Overview"
// with the table "Task List" (base + 39) and its buttons, and the tasks the
// window keeps showing: finished imports and conversions stay in its ended
// list, which holds them in the task manager's finished list too, until the
// operator lets them go. The rows of the table come with the overview's own
// update; until then it shows its lanes' frame only.
class media_view_tasks : public media_sub_view {
 public:
  static constexpr int task_table_offset = 39;
  static constexpr int pause_all_offset = 49;
  static constexpr int resume_all_offset = 50;
  static constexpr int cancel_all_offset = 51;
  static constexpr int clear_offset = 52;
  static constexpr int show_completed_offset = 53;
  // The three task lists: the tasks shown as ended, the pending ones and
  // the running ones.
  static constexpr int ended_list = 0;
  static constexpr int pending_list = 1;
  static constexpr int running_list = 2;

  using media_sub_view::media_sub_view;

  oglui::widget* build(int base_id) override;
  void forget_widgets() override;
  // A finished import or conversion joins the ended list; a task the
  // overview shows (import, conversion, library refresh) or the network
  // progress of a listed conversion raises the dirty flag.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;

  // Appends to one list (0 to 2); a null task or another list is ignored.
  void add_task(int list, std::shared_ptr<media_task> task);
  std::vector<std::shared_ptr<media_task>> get_tasks(int list) const;
  // The three lists in order.
  std::vector<std::shared_ptr<media_task>> get_all_tasks() const;
  // The imports (conversions) of the ended list, oldest first.
  std::vector<std::shared_ptr<media_task>> get_finished_imports() const;
  std::vector<std::shared_ptr<media_task>> get_finished_conversions() const;
  // Empties the ended list; with `keep_finished` a done task (state 3) whose
  // id still has a record in the media system stays.
  void prune_tasks(bool keep_finished);
  // The ids selected in the task table.
  void set_selected_task_ids(std::set<std::string> ids);
  std::set<std::string> get_selected_task_ids() const;
  // Takes the selected tasks out of the ended (pending) list; a done task
  // with a record stays in the ended list under `keep_finished`.
  void prune_tasks_by_ids(bool keep_finished);
  void prune_pending_tasks_by_ids();

  // Posts pause tasks for the categories 0 to 3 in that order, then marks the
  // queues paused.
  void pause_all_queues();
  bool are_queues_paused() const;
  // "Pause All" (base + 49) on the page titled "Task List": posts pause tasks
  // for categories 0 to 3 (the import lanes and the conversions), forwarded;
  // the paused flag is left alone (the application's pause sets it). Any
  // other page: nothing.
  void pause_all_tasks(const std::string& page_title);
  // "Resume All" (base + 50): posts resume tasks for categories 0 to 3,
  // forwarded, and clears the paused flag.
  void resume_all_tasks();

  // Erases the task's record in the media system.
  void forget_task_record(const std::string& task_id);
  // The label of a task kind ("Import Media" for 0); empty for the control
  // kinds and unknown codes.
  static std::string get_task_kind_name(int kind);

  oglui::table_widget* get_table() const { return table_; }

 private:
  template <class T>
  void post_category_tasks(bool forward);
  // Takes tasks out of the ended list (with `selected_only` the selected ones).
  void prune_ended(bool keep_finished, bool selected_only);

  mutable std::mutex lists_mutex_;
  std::array<std::vector<std::shared_ptr<media_task>>, 3> task_lists_;
  std::set<std::string> selected_task_ids_;
  bool queues_paused_ = false;
  oglui::table_widget* table_ = nullptr;
};

}  // namespace oxel::media
