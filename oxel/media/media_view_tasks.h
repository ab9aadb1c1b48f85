#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/media/media_sub_view.h"

namespace oxel::oglui {
class table_widget;
}

namespace oxel::media {

class media_task;
class media_task_manager;

// The tasks overview of the media manager window: the table "Task List"
// (base + 39) with three import lanes, three conversion lanes and below them
// every other import or conversion, one row per media item, and the buttons
// that pause, resume, cancel and clear them. It changes the queue only by
// posting control tasks; finished imports and conversions, learnt from the
// task manager's notifications, stay listed (and held in the manager's
// finished list) until Clear, Remove or Retry lets them go. Main thread only.
class media_view_tasks : public media_sub_view {
 public:
  static constexpr int task_table_offset = 39;
  static constexpr int task_menu_offset = 42;
  static constexpr int retry_offset = 43;
  static constexpr int remove_offset = 44;
  static constexpr int move_on_top_offset = 45;
  static constexpr int cancel_offset = 46;
  static constexpr int pause_all_offset = 49;
  static constexpr int resume_all_offset = 50;
  static constexpr int cancel_all_offset = 51;
  static constexpr int clear_offset = 52;
  static constexpr int show_completed_offset = 53;
  // The string id of the table, its cells and its buttons.
  static constexpr const char* task_list_id = "Task List";

  using media_sub_view::media_sub_view;

  oglui::widget* build(int base_id) override;
  void forget_widgets() override;
  // The table's width as built, and the narrowest a window with less room
  // lays it out.
  static constexpr int opening_table_width = 506;
  static constexpr int narrowest_table_width = 352;

  // The table's height follows. A width that leaves the table less than its
  // opening width narrows it (never below narrowest_table_width) and its
  // "Media Name" column by as much, so that "Status" stays in view; the
  // table's own width otherwise.
  void set_size(int width, int height) override;
  // The panel's width around a table of the opening (the narrowest) width;
  // 0 before it is built.
  int get_opening_width() const { return table_ ? opening_table_width + get_frames() : 0; }
  int get_narrowest_width() const { return table_ ? narrowest_table_width + get_frames() : 0; }
  // The table's height; 0 before it is built.
  int get_table_height() const;
  // A notification about an import, a conversion or a library refresh raises
  // the dirty flag, and a finished import or conversion joins its finished
  // list; so does the network progress of a listed conversion.
  void on_notification(const std::shared_ptr<notification_object>& payload) override;
  // While displayed: the table rebuilt from the manager's running list and
  // pending queue and the finished lists; the selection stays on the rows
  // whose task ids stay.
  void update() override;

  std::vector<std::shared_ptr<media_task>> get_finished_imports() const { return finished_imports_; }
  std::vector<std::shared_ptr<media_task>> get_finished_conversions() const { return finished_conversions_; }

  // The ids in the selected rows' headers whose task the manager knows as an
  // import (a conversion).
  std::set<std::string> get_selected_import_task_ids() const;
  std::set<std::string> get_selected_conversion_task_ids() const;
  std::vector<std::shared_ptr<media_task>> get_selected_import_tasks() const;
  std::vector<std::shared_ptr<media_task>> get_selected_conversion_tasks() const;
  // Take the selected (all) finished tasks out of the panel; with
  // `keep_transferring` a Done conversion still sent to other servers stays.
  void remove_selected_imports();
  void remove_selected_conversions(bool keep_transferring);
  void clear_completed_conversions(bool keep_transferring);

  // The commands. `caller` is the string id of the item the menu was opened
  // on or of the button: only "Task List" acts on the table's selection.
  void show_menu_entries(const std::string& caller);
  void retry(const std::string& caller);
  void remove(const std::string& caller);
  void move_on_top(const std::string& caller);
  void cancel(const std::string& caller);
  // Four pause (resume) tasks for the categories 0 to 3: the import lanes and
  // the conversions.
  void pause_all(const std::string& caller);
  void resume_all(const std::string& caller);
  // One cancel task with the ids of every import and conversion the manager
  // holds.
  void cancel_all(const std::string& caller);
  void clear(const std::string& caller);
  void set_show_completed(bool show);

  // The label of a task kind ("Import Media" for 0); empty for the control
  // kinds and unknown codes.
  static std::string get_task_kind_name(int kind);

  oglui::table_widget* get_table() const { return table_; }

 private:
  // The margins of the panel and of the box around the table, both sides.
  int get_frames() const;
  media_task_manager* get_task_manager() const;
  std::set<std::string> get_selected_task_ids(int type) const;
  std::vector<std::shared_ptr<media_task>> get_selected_tasks(int type) const;
  void post(std::shared_ptr<media_task> task) const;
  double get_transfer_progress(const media_task& task) const;

  std::vector<std::shared_ptr<media_task>> finished_imports_;
  std::vector<std::shared_ptr<media_task>> finished_conversions_;
  oglui::table_widget* table_ = nullptr;
  oglui::widget* controls_ = nullptr;
};

}  // namespace oxel::media
