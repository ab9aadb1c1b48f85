#include "oxel/media/media_task_manager.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "oxel/log_stream.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/notification_center.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"

namespace oxel::media {

// Holds the manager's mutex for one operation. The outermost one, once it has
// let the mutex go, sends the notifications and the forwarded tasks that the
// operation and those nested in it collected, in their order.
class media_task_manager::pending_notes {
 public:
  explicit pending_notes(media_task_manager& manager) : manager_(manager), lock_(manager.mutex_) {
    ++manager_.depth_;
  }
  ~pending_notes() {
    if (--manager_.depth_ > 0) return;
    std::vector<note> notes;
    notes.swap(manager_.notes_);
    std::vector<std::pair<std::shared_ptr<media_task>, bool>> forwards;
    forwards.swap(manager_.deferred_posts_);
    lock_.unlock();
    for (const note& n : notes)
      send_notification(&manager_.notifier_, std::make_shared<media_task_notification>(n.kind, n.task));
    // A manager working alone (without a media system) has no other servers.
    for (const auto& forward : forwards)
      if (media_system* system = manager_.get_owner()) system->get_network_manager().post_task(*forward.first);
  }
  pending_notes(const pending_notes&) = delete;
  pending_notes& operator=(const pending_notes&) = delete;

 private:
  media_task_manager& manager_;
  std::unique_lock<std::recursive_mutex> lock_;
};

namespace {

bool has_id(const std::shared_ptr<media_task>& task, const std::string& id) { return task->get_id() == id; }

// The ids of a control task in text order, each once.
std::set<std::string> ids_of(const media_task& task) {
  const std::vector<std::string> ids = static_cast<const media_task_task_ids_base&>(task).get_task_ids();
  return {ids.begin(), ids.end()};
}

std::string media_name_of_import(const media_task& task) {
  return static_cast<const media_task_import&>(task).get_media_name();
}

}  // namespace

media_task_manager::media_task_manager() = default;

media_task_manager::~media_task_manager() { release(); }

void media_task_manager::initialize() {
  media_system* system = get_media_system();
  {
    pending_notes scope(*this);
    if (executors_.empty()) {
      for (int i = 0; i < 3; ++i) executors_.push_back(std::make_unique<media_import_task_executor>());
      for (int i = 0; i < 3; ++i) executors_.push_back(std::make_unique<media_convert_task_executor>());
      executors_.push_back(std::make_unique<media_apk_task_executor>());
      executors_.push_back(std::make_unique<media_refresh_task_executor>());
      executors_.push_back(std::make_unique<media_library_task_executor>());
      executors_.push_back(std::make_unique<media_preferences_task_executor>());
    }
    for (auto& executor : executors_) {
      executor->set_media_system(system);
      executor->open_links();
    }
  }
  timer_.set_callback([this] { run_periodic_step(); });
  if (timer_enabled_ && !timer_.is_running()) timer_.start_timer();
}

void media_task_manager::set_executors(std::vector<std::unique_ptr<media_task_executor>> executors) {
  pending_notes scope(*this);
  executors_ = std::move(executors);
}

void media_task_manager::release() {
  if (timer_.is_running()) timer_.stop_timer();
  std::lock_guard lock(mutex_);
  paused_ = false;
  pending_.clear();
  for (const auto& task : running_) task->set_state(4);
  auto& dispatcher = threading::main_thread_dispatcher::get_instance();
  for (int poll = 0; poll < stop_polls; ++poll) {
    bool running = false;
    for (const auto& executor : executors_) {
      const int state = executor->get_state();
      running = running || state == media_task_executor::state_running || state == media_task_executor::state_paused;
    }
    if (!running) break;
    // A task may wait for the main thread (a lock notification carried
    // there): run what it waits for, or it could not finish.
    if (dispatcher.get_owner() == threading::get_current_thread_id()) dispatcher.execute();
    std::this_thread::sleep_for(std::chrono::milliseconds(stop_poll_ms_));
  }
}

void media_task_manager::notify(int kind, const std::shared_ptr<media_task>& task) { notes_.push_back({kind, task}); }

void media_task_manager::post_task(const std::shared_ptr<media_task>& task, bool forward) {
  if (!task) return;
  pending_notes scope(*this);
  // The other servers run the task too; it is sent once the mutex is free.
  if (forward) deferred_posts_.emplace_back(task, true);
  const int type = task->get_type();
  if (type == media_task_refresh_library::type) {
    for (const auto& running : running_)
      if (running->get_type() == media_task_refresh_library::type) return;
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](const auto& t) { return t->get_type() == media_task_refresh_library::type; }),
                   pending_.end());
  }
  if (task->get_category() == 8) {
    run_control_task(*task);
    return;
  }
  if (type == media_task_import::type) {
    const std::string name = media_name_of_import(*task);
    for (const auto* list : {&pending_, &running_})
      for (const auto& other : *list)
        if (other->get_type() == media_task_import::type && media_name_of_import(*other) == name) return;
  }
  if (task->get_category() < 0) {
    log_error.begin_message("media") << "media_task_manager : a task of type " << type
                                     << " has no executor and is dropped" << log_end;
    return;
  }
  task->set_state(0);
  pending_.push_back(task);
  notify(media_task_notification::code_posted, task);
}

void media_task_manager::run_control_task(const media_task& task) {
  switch (task.get_type()) {
    case media_task_move_task_on_top::type:
      for (const std::string& id : ids_of(task)) move_task_on_top(id);
      break;
    case media_task_cancel_task::type:
      for (const std::string& id : ids_of(task)) cancel_task(id);
      break;
    case media_task_force_error_on_task::type:
      for (const std::string& id : ids_of(task)) force_error_on_task(id);
      break;
    case media_task_pause_task::type:
      pause_category(static_cast<const media_task_category_base&>(task).get_target_category());
      break;
    case media_task_resume_task::type:
      resume_category(static_cast<const media_task_category_base&>(task).get_target_category());
      break;
    default:
      break;
  }
}

void media_task_manager::finish(const std::shared_ptr<media_task>& task, int state, int kind) {
  const auto at = std::find(running_.begin(), running_.end(), task);
  if (at != running_.end()) running_.erase(at);
  task->set_state(state);
  finished_.push_back(task);
  notify(kind, task);
}

void media_task_manager::on_task_done(const std::shared_ptr<media_task>& task) {
  pending_notes scope(*this);
  finish(task, 3, media_task_notification::code_done);
  for (const auto& next : task->get_follow_ups()) post_task(next, false);
}

void media_task_manager::on_task_cancelled(const std::shared_ptr<media_task>& task) {
  pending_notes scope(*this);
  finish(task, 4, media_task_notification::code_cancelled);
}

void media_task_manager::on_task_failed(const std::shared_ptr<media_task>& task) {
  pending_notes scope(*this);
  log_error.begin_message("media.task") << task->get_error_message() << log_end;
  finish(task, 5, media_task_notification::code_failed);
  // The other servers learn of the failure; here the task is found nowhere.
  post_task(std::make_shared<media_task_force_error_on_task>(task->get_id()), true);
}

void media_task_manager::set_task_progress(const std::shared_ptr<media_task>& task, double progress) {
  pending_notes scope(*this);
  task->set_progress(progress);
  notify(media_task_notification::code_progress, task);
}

void media_task_manager::end_task(const std::string& id, int state, int kind) {
  pending_notes scope(*this);
  const auto waiting = std::find_if(pending_.begin(), pending_.end(), [&id](const auto& t) { return has_id(t, id); });
  if (waiting != pending_.end()) {
    std::shared_ptr<media_task> task = *waiting;
    pending_.erase(waiting);
    task->set_state(state);
    finished_.push_back(task);
    notify(kind, task);
  }
  for (const auto& task : running_)
    if (has_id(task, id)) task->set_state(state);
}

void media_task_manager::cancel_task(const std::string& id) { end_task(id, 4, media_task_notification::code_cancelled); }

void media_task_manager::force_error_on_task(const std::string& id) {
  end_task(id, 5, media_task_notification::code_failed);
}

void media_task_manager::move_task_on_top(const std::string& id) {
  pending_notes scope(*this);
  const auto found = std::find_if(pending_.begin(), pending_.end(), [&id](const auto& t) { return has_id(t, id); });
  if (found == pending_.end()) return;
  std::rotate(pending_.begin(), found, found + 1);
  notify(media_task_notification::code_moved_on_top, pending_.front());
}

void media_task_manager::set_category_state(std::uint32_t category, int from, int to) {
  pending_notes scope(*this);
  for (const auto& executor : executors_)
    if (static_cast<std::uint32_t>(executor->get_category()) == category) executor->change_state(from, to);
}

void media_task_manager::pause_category(std::uint32_t category) {
  set_category_state(category, media_task_executor::state_running, media_task_executor::state_paused);
}

void media_task_manager::resume_category(std::uint32_t category) {
  set_category_state(category, media_task_executor::state_paused, media_task_executor::state_running);
}

void media_task_manager::pause_all() {
  for (std::uint32_t category = 0; category < 3; ++category) {
    auto task = std::make_shared<media_task_pause_task>();
    task->set_target_category(category);
    post_task(task, false);
  }
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void media_task_manager::resume_all() {
  for (std::uint32_t category = 0; category < 3; ++category) {
    auto task = std::make_shared<media_task_resume_task>();
    task->set_target_category(category);
    post_task(task, false);
  }
  std::lock_guard lock(mutex_);
  paused_ = false;
}

bool media_task_manager::is_paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void media_task_manager::run_scheduling_step(media_task_executor& executor) {
  pending_notes scope(*this);
  switch (executor.get_state()) {
    case media_task_executor::state_idle: {
      const std::int32_t category = executor.get_category();
      const auto next =
          std::find_if(pending_.begin(), pending_.end(), [category](const auto& t) { return t->get_category() == category; });
      if (next == pending_.end()) return;
      std::shared_ptr<media_task> task = *next;
      if (!executor.start_task(task)) return;
      pending_.erase(std::find(pending_.begin(), pending_.end(), task));
      task->set_state(1);
      running_.push_back(task);
      notify(media_task_notification::code_started, task);
      return;
    }
    case media_task_executor::state_running: {
      const std::shared_ptr<media_task> task = executor.get_task();
      if (!task) return;
      if (task->get_state() == 2) {
        task->set_state(1);
        notify(media_task_notification::code_resumed, task);
      }
      const double progress = executor.get_progress();
      if (progress != task->get_progress()) set_task_progress(task, progress);
      return;
    }
    case media_task_executor::state_paused: {
      const std::shared_ptr<media_task> task = executor.get_task();
      if (task && task->get_state() == 1) {
        task->set_state(2);
        notify(media_task_notification::code_paused, task);
      }
      return;
    }
    case media_task_executor::state_done:
    case media_task_executor::state_cancelled:
    case media_task_executor::state_error: {
      const int state = executor.get_state();
      executor.wait_until_finished();
      const std::shared_ptr<media_task> task = executor.take_task();
      const double progress = executor.get_progress();
      executor.set_state(media_task_executor::state_idle);
      if (!task) return;
      task->set_progress(progress);
      if (state == media_task_executor::state_done)
        on_task_done(task);
      else if (state == media_task_executor::state_cancelled)
        on_task_cancelled(task);
      else
        on_task_failed(task);
      return;
    }
    default:
      return;
  }
}

void media_task_manager::run_periodic_step() {
  pending_notes scope(*this);
  for (auto& executor : executors_) run_scheduling_step(*executor);
  // Finished tasks that nothing else holds any more leave the list.
  for (auto it = finished_.begin(); it != finished_.end();) {
    if (it->use_count() > 1) {
      ++it;
      continue;
    }
    std::shared_ptr<media_task> task = *it;
    const bool last = finished_.size() == 1;
    it = finished_.erase(it);
    notify(media_task_notification::code_released, task);
    if (last) notify(media_task_notification::code_list_empty, task);
  }
}

std::shared_ptr<media_task> media_task_manager::find_task(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const auto* list : {&pending_, &running_, &finished_})
    for (const auto& task : *list)
      if (has_id(task, id)) return task;
  return nullptr;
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

std::vector<std::shared_ptr<media_task>> media_task_manager::get_all_tasks() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<media_task>> all = pending_;
  all.insert(all.end(), running_.begin(), running_.end());
  all.insert(all.end(), finished_.begin(), finished_.end());
  return all;
}

}  // namespace oxel::media
