#include "oxel/media/media_view_tasks.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/table_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/media/media_view.h"

namespace oxel::media {
namespace {

oglui::widget* row_box() {
  auto* box = new oglui::widget("", oglui::invalid_id, true, false, true);
  box->set_layout_mode(1);
  return box;
}

oglui::button* icon_button(const std::string& label, int id, int style, const std::string& tooltip) {
  auto* b = new oglui::button(label, id);
  b->set_style(style);
  b->set_size(32, 32);
  b->set_tooltip(tooltip);
  b->set_string_id("Task List");
  return b;
}

bool is_overview_kind(int type) {
  return type == media_task_import::type || type == media_task_convert::type || type == media_task_refresh_library::type;
}

}  // namespace

oglui::widget* media_view_tasks::build(int base_id) {
  base_id_ = base_id;
  root_ = new oglui::widget("Tasks Overview", oglui::invalid_id, visible_, true, true);
  root_->set_layout_mode(1);
  root_->set_colors({0.1, 0.1, 0.1, 1.0}, {0.1, 0.1, 0.1, 1.0});
  auto* list = new oglui::widget("Task List", oglui::invalid_id, true, true, true);
  list->set_layout_mode(1);
  table_ = new oglui::table_widget("Task List", base_id + task_table_offset);
  table_->set_string_id("Task List");
  table_->set_mode(2);
  table_->set_default_row_height(20);
  table_->set_header_height(20);
  table_->set_size(506, 160);
  table_->set_column_count(3);
  const char* titles[] = {"#", "Media Name", "Status"};
  const int widths[] = {26, 300, 160};
  for (int column = 0; column < 3; ++column) {
    table_->set_column_header(column, titles[column]);
    table_->set_column_width(column, widths[column]);
  }
  list->add_item(table_);
  oglui::widget* controls = row_box();
  controls->set_min_size(486, controls->get_min_size()[1]);
  oglui::widget* bar = row_box();
  bar->add_item(icon_button("Pause All", base_id + pause_all_offset, 28, "Pause All Tasks"));
  bar->add_item(icon_button("Resume All", base_id + resume_all_offset, 25, "Resume All Tasks"));
  bar->add_item(icon_button("Cancel All", base_id + cancel_all_offset, 70, "Cancel All Tasks"));
  auto* clear = new oglui::button("Clear", base_id + clear_offset);
  clear->set_tooltip("Clear Tasks Completed");
  clear->set_string_id("Task List");
  clear->set_size(clear->get_size()[0], 24);
  bar->add_item(clear);
  controls->add_item(bar);
  bool show_completed = false;
  if (media_system* system = view_.get_media_system()) show_completed = system->get_view().preferences.show_tasks_completed;
  auto* completed = new oglui::toggle("Show Completed", base_id + show_completed_offset, show_completed);
  completed->set_string_id("Task List");
  controls->add_item(completed);
  list->add_item(controls);
  root_->add_item(list);
  return root_;
}

void media_view_tasks::forget_widgets() {
  media_sub_view::forget_widgets();
  table_ = nullptr;
}

void media_view_tasks::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload) return;
  const std::string type_name = payload->get_type_name();
  if (type_name == media_network_progress_notification::type_name) {
    const std::string& id = static_cast<const media_network_progress_notification&>(*payload).get_task_id();
    for (const auto& task : get_finished_conversions())
      if (task->get_id() == id) dirty = true;
    return;
  }
  if (type_name != media_task_notification::type_name) return;
  const auto& note = static_cast<const media_task_notification&>(*payload);
  const std::shared_ptr<media_task>& task = note.get_task();
  if (!task || !is_overview_kind(task->get_type())) return;
  if (note.is_finished() && task->get_type() != media_task_refresh_library::type) add_task(ended_list, task);
  dirty = true;
}

void media_view_tasks::add_task(int list, std::shared_ptr<media_task> task) {
  if (!task || list < 0 || list > 2) return;
  std::lock_guard lock(lists_mutex_);
  task_lists_[static_cast<std::size_t>(list)].push_back(std::move(task));
  dirty = true;
}

std::vector<std::shared_ptr<media_task>> media_view_tasks::get_tasks(int list) const {
  if (list < 0 || list > 2) return {};
  std::lock_guard lock(lists_mutex_);
  return task_lists_[static_cast<std::size_t>(list)];
}

std::vector<std::shared_ptr<media_task>> media_view_tasks::get_all_tasks() const {
  std::lock_guard lock(lists_mutex_);
  std::vector<std::shared_ptr<media_task>> all;
  for (const auto& list : task_lists_) all.insert(all.end(), list.begin(), list.end());
  return all;
}

std::vector<std::shared_ptr<media_task>> media_view_tasks::get_finished_imports() const {
  std::vector<std::shared_ptr<media_task>> imports = get_tasks(ended_list);
  imports.erase(std::remove_if(imports.begin(), imports.end(),
                               [](const auto& t) { return t->get_type() != media_task_import::type; }),
                imports.end());
  return imports;
}

std::vector<std::shared_ptr<media_task>> media_view_tasks::get_finished_conversions() const {
  std::vector<std::shared_ptr<media_task>> conversions = get_tasks(ended_list);
  conversions.erase(std::remove_if(conversions.begin(), conversions.end(),
                                   [](const auto& t) { return t->get_type() != media_task_convert::type; }),
                    conversions.end());
  return conversions;
}

void media_view_tasks::prune_ended(bool keep_finished, bool selected_only) {
  media_system* system = keep_finished ? get_media_system() : nullptr;
  if (keep_finished && !system) return;
  std::lock_guard lock(lists_mutex_);
  auto& ended = task_lists_[ended_list];
  ended.erase(std::remove_if(ended.begin(), ended.end(),
                             [&](const std::shared_ptr<media_task>& task) {
                               if (selected_only && selected_task_ids_.count(task->get_id()) == 0) return false;
                               // A done task stays while the media system keeps its record.
                               return !(keep_finished && task->get_state() == 3 &&
                                        system->get_task_record(task->get_id()) >= 0);
                             }),
              ended.end());
  dirty = true;
}

void media_view_tasks::prune_tasks(bool keep_finished) { prune_ended(keep_finished, false); }

void media_view_tasks::set_selected_task_ids(std::set<std::string> ids) {
  std::lock_guard lock(lists_mutex_);
  selected_task_ids_ = std::move(ids);
}

std::set<std::string> media_view_tasks::get_selected_task_ids() const {
  std::lock_guard lock(lists_mutex_);
  return selected_task_ids_;
}

void media_view_tasks::prune_tasks_by_ids(bool keep_finished) { prune_ended(keep_finished, true); }

void media_view_tasks::prune_pending_tasks_by_ids() {
  std::lock_guard lock(lists_mutex_);
  auto& pending = task_lists_[pending_list];
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const std::shared_ptr<media_task>& task) {
                                 return selected_task_ids_.count(task->get_id()) != 0;
                               }),
                pending.end());
  dirty = true;
}

template <class T>
void media_view_tasks::post_category_tasks(bool forward) {
  media_system* system = get_media_system();
  if (!system) return;
  for (std::uint32_t category = 0; category < 4; ++category) {
    auto task = std::make_shared<T>();
    task->set_target_category(category);
    system->get_task_manager().post_task(task, forward);
  }
}

void media_view_tasks::pause_all_queues() {
  post_category_tasks<media_task_pause_task>(false);
  std::lock_guard lock(lists_mutex_);
  queues_paused_ = true;
}

bool media_view_tasks::are_queues_paused() const {
  std::lock_guard lock(lists_mutex_);
  return queues_paused_;
}

void media_view_tasks::pause_all_tasks(const std::string& page_title) {
  if (page_title != "Task List") return;
  post_category_tasks<media_task_pause_task>(true);
}

void media_view_tasks::resume_all_tasks() {
  post_category_tasks<media_task_resume_task>(true);
  std::lock_guard lock(lists_mutex_);
  queues_paused_ = false;
}

void media_view_tasks::forget_task_record(const std::string& task_id) {
  if (media_system* system = get_media_system()) system->erase_task_record(task_id);
}

std::string media_view_tasks::get_task_kind_name(int kind) {
  switch (kind) {
    case 0: return "Import Media";
    case 1: return "Convert Media";
    case 2: return "Install APK";
    case 3: return "Load 3d model";
    case 4: return "Refresh Library";
    case 5: return "Refresh Media";
    case 6: return "Select Playlist";
    case 7: return "Create Playlist";
    case 8: return "Delete Playlist";
    case 9: return "Rename Playlist";
    case 10: return "Duplicate Playlist";
    case 13: return "Reorder Playlist";
    case 14: return "Add Media to Playlist";
    case 15: return "Remove Media from Playlist";
    case 16: return "Select Media";
    case 17: return "Delete Media";
    default: return {};
  }
}

}  // namespace oxel::media
