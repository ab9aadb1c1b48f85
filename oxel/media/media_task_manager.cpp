#include "oxel/media/media_task_manager.h"

#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "oxel/log_stream.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/notification_center.h"

namespace oxel::media {

media_task_manager::media_task_manager() = default;

media_task_manager::~media_task_manager() { stop(); }

void media_task_manager::initialize(media_system* system, bool run_timer) {
  {
    std::lock_guard lock(mutex_);
    if (executors_.empty()) {
      for (int i = 0; i < 3; ++i) executors_.push_back(std::make_unique<media_import_task_executor>());
      for (int i = 0; i < 3; ++i) executors_.push_back(std::make_unique<media_convert_task_executor>());
      executors_.push_back(std::make_unique<media_apk_task_executor>());
      executors_.push_back(std::make_unique<media_refresh_task_executor>());
      executors_.push_back(std::make_unique<media_library_task_executor>());
      executors_.push_back(std::make_unique<media_preferences_task_executor>());
    }
    for (auto& executor : executors_) executor->set_media_system(system);
  }
  timer_.set_callback([this] { tick(); });
  if (run_timer) timer_.start_timer();
}

void media_task_manager::set_executors(std::vector<std::unique_ptr<media_task_executor>> executors) {
  std::lock_guard lock(mutex_);
  executors_ = std::move(executors);
}

void media_task_manager::stop() {
  if (timer_.is_running()) timer_.stop_timer();
  std::lock_guard lock(mutex_);
  paused_ = false;
  paused_categories_.clear();
  pending_.clear();
  for (const auto& task : running_) task->set_state(4);
  auto& dispatcher = threading::main_thread_dispatcher::get_instance();
  for (int poll = 0; poll < stop_polls; ++poll) {
    bool running = false;
    for (const auto& executor : executors_) running = running || executor->get_state() == media_task_executor::state_running;
    if (!running) break;
    // A task may wait for the main thread (a lock notification carried
    // there): run what it waits for, or it could not finish.
    if (dispatcher.get_owner() == threading::get_current_thread_id()) dispatcher.execute();
    std::this_thread::sleep_for(std::chrono::milliseconds(stop_poll_ms_));
  }
}

void media_task_manager::send(std::vector<note>& notes) {
  for (note& n : notes) send_notification(&notifier_, std::make_shared<media_task_notification>(n.code, n.task));
  notes.clear();
}

void media_task_manager::post_task(const std::shared_ptr<media_task>& task) {
  if (!task) return;
  switch (task->get_type()) {
    case media_task_move_task_on_top::type:
      for (const std::string& id : static_cast<media_task_task_ids_base&>(*task).get_task_ids()) move_task_on_top(id);
      return;
    case media_task_cancel_task::type:
      for (const std::string& id : static_cast<media_task_task_ids_base&>(*task).get_task_ids()) cancel_task(id);
      return;
    case media_task_force_error_on_task::type:
      for (const std::string& id : static_cast<media_task_task_ids_base&>(*task).get_task_ids())
        force_error_on_task(id);
      return;
    case media_task_pause_task::type:
      pause_category(static_cast<media_task_category_base&>(*task).get_target_category());
      return;
    case media_task_resume_task::type:
      resume_category(static_cast<media_task_category_base&>(*task).get_target_category());
      return;
    default: break;
  }
  if (task->get_category() < 0) {
    log_error.begin_message("media") << "media_task_manager : a task of type " << task->get_type()
                                     << " has no executor and is dropped" << log_end;
    return;
  }
  std::vector<note> notes;
  {
    std::lock_guard lock(mutex_);
    task->set_state(0);
    pending_.push_back(task);
    notes.push_back({media_task_notification::code_posted, task});
  }
  send(notes);
}

void media_task_manager::end_waiting_task(const std::string& id, int state, int code, std::vector<note>& notes) {
  std::lock_guard lock(mutex_);
  const auto waiting = std::find_if(pending_.begin(), pending_.end(), [&id](const auto& t) { return t->get_id() == id; });
  if (waiting != pending_.end()) {
    std::shared_ptr<media_task> task = *waiting;
    pending_.erase(waiting);
    task->set_state(state);
    finished_.push_back(task);
    notes.push_back({code, task});
    return;
  }
  for (const auto& task : running_)
    if (task->get_id() == id) {
      task->set_state(state);
      return;
    }
}

void media_task_manager::cancel_task(const std::string& id) {
  std::vector<note> notes;
  end_waiting_task(id, 4, code_cancelled, notes);
  send(notes);
}

void media_task_manager::force_error_on_task(const std::string& id) {
  std::vector<note> notes;
  end_waiting_task(id, 5, code_failed, notes);
  send(notes);
}

void media_task_manager::move_task_on_top(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(pending_.begin(), pending_.end(), [&id](const auto& t) { return t->get_id() == id; });
  if (found != pending_.end()) std::rotate(pending_.begin(), found, found + 1);
}

void media_task_manager::pause_category(std::uint32_t category) {
  std::lock_guard lock(mutex_);
  paused_categories_.insert(category);
  for (const auto& task : running_)
    if (static_cast<std::uint32_t>(task->get_category()) == category && task->get_state() == 1) task->set_state(2);
}

void media_task_manager::resume_category(std::uint32_t category) {
  std::lock_guard lock(mutex_);
  paused_categories_.erase(category);
  for (const auto& task : running_)
    if (static_cast<std::uint32_t>(task->get_category()) == category && task->get_state() == 2) task->set_state(1);
}

void media_task_manager::pause_all() {
  for (std::uint32_t category = 0; category < 3; ++category) {
    auto task = std::make_shared<media_task_pause_task>();
    task->set_target_category(category);
    post_task(task);
  }
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void media_task_manager::resume_all() {
  for (std::uint32_t category = 0; category < 3; ++category) {
    auto task = std::make_shared<media_task_resume_task>();
    task->set_target_category(category);
    post_task(task);
  }
  std::lock_guard lock(mutex_);
  paused_ = false;
}

bool media_task_manager::is_paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void media_task_manager::tick() {
  std::vector<note> notes;
  std::vector<std::shared_ptr<media_task>> follow_ups;
  {
    std::lock_guard lock(mutex_);
    for (auto& executor : executors_) {
      const int state = executor->get_state();
      if (state == media_task_executor::state_running) {
        const std::shared_ptr<media_task> task = executor->get_task();
        const double progress = executor->get_progress();
        if (task && task->get_progress() != progress) {
          task->set_progress(progress);
          notes.push_back({media_task_notification::code_progress, task});
        }
        continue;
      }
      if (state < media_task_executor::state_done) continue;
      executor->wait_until_finished();
      const std::shared_ptr<media_task> task = executor->take_task();
      executor->set_state(media_task_executor::state_idle);
      if (!task) continue;
      task->set_progress(executor->get_progress());
      // A task failed on request stays failed even when its executor saw a cancel.
      const int task_state = state == media_task_executor::state_cancelled && task->get_state() == 5 ? 5 : state;
      task->set_state(task_state);
      running_.erase(std::remove(running_.begin(), running_.end(), task), running_.end());
      finished_.push_back(task);
      const int code = task_state == 3 ? media_task_notification::code_done
                       : task_state == 4 ? code_cancelled
                                         : code_failed;
      notes.push_back({code, task});
      if (task_state == 3)
        for (const auto& next : task->get_follow_ups()) follow_ups.push_back(next);
    }
    for (auto& executor : executors_) {
      if (executor->get_state() != media_task_executor::state_idle) continue;
      const std::int32_t category = executor->get_category();
      if (paused_categories_.count(static_cast<std::uint32_t>(category))) continue;
      const auto next = std::find_if(pending_.begin(), pending_.end(),
                                     [category](const auto& t) { return t->get_category() == category; });
      if (next == pending_.end()) continue;
      std::shared_ptr<media_task> task = *next;
      pending_.erase(next);
      task->set_state(1);
      running_.push_back(task);
      executor->start_task(task);
    }
    // Finished tasks nobody else holds any more leave the list.
    for (auto it = finished_.begin(); it != finished_.end();) {
      if (it->use_count() > 1) {
        ++it;
        continue;
      }
      std::shared_ptr<media_task> task = *it;
      it = finished_.erase(it);
      notes.push_back({code_released, task});
      if (finished_.empty()) notes.push_back({code_list_empty, task});
    }
  }
  send(notes);
  for (const auto& next : follow_ups) post_task(next);
}

std::size_t media_task_manager::get_executor_count() const {
  std::lock_guard lock(mutex_);
  return executors_.size();
}

media_task_executor* media_task_manager::get_executor(std::size_t index) const {
  std::lock_guard lock(mutex_);
  return index < executors_.size() ? executors_[index].get() : nullptr;
}

std::vector<std::shared_ptr<media_task>> media_task_manager::get_pending_tasks() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

std::vector<std::shared_ptr<media_task>> media_task_manager::get_running_tasks() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::vector<std::shared_ptr<media_task>> media_task_manager::get_finished_tasks() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

}  // namespace oxel::media
