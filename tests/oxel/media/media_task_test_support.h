/*
 * Gives the task tests a listener that logs notification codes beside task ids, and an executor
 * whose run can be stopped midway. A test calls hold() before the run, wait_started() to learn
 * that execute() is under way, and release() to let it return the scripted result.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/media/media_task.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/notification_listener.h"

namespace oxel::media::task_test {

// Records the codes of the task manager's notifications (on the sender's thread).
class code_recorder : public notification_listener {
 public:
  code_recorder() : notification_listener(media_task_manager::notifier_name) {}
  ~code_recorder() override { unsubscribe(); }
  void on_notification_object(const notifier*, const std::shared_ptr<notification_object>& payload) override {
    std::lock_guard lock(mutex_);
    const auto& note = static_cast<const media_task_notification&>(*payload);
    codes_.push_back(note.get_code());
    // The id only: holding the task would keep it in the finished list.
    ids_.push_back(note.get_task() ? note.get_task()->get_id() : std::string());
  }
  std::vector<int> codes() {
    std::lock_guard lock(mutex_);
    return codes_;
  }
  // The codes sent about one task, in sending order.
  std::vector<int> codes_of(const std::string& id) {
    // Entry i of ids_ belongs to entry i of codes_, as both are appended under one lock: ids {a,
    // b, a} with codes {1, 2, 3} give {1, 3} for a.
    std::lock_guard lock(mutex_);
    std::vector<int> out;
    for (std::size_t i = 0; i < codes_.size(); ++i)
      if (ids_[i] == id) out.push_back(codes_[i]);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<int> codes_;
  std::vector<std::string> ids_;
};

// An executor of a chosen category whose runs end as the test says.
class scripted_executor : public media_task_executor {
 public:
  explicit scripted_executor(std::int32_t category, int result = 0) : category_(category), result_(result) {}
  ~scripted_executor() override {
    // Release comes first, or the wait below would never end for a held run; the wait keeps mutex_
    // and changed_ alive until execute() has left them.
    release();
    wait_until_finished();
  }
  std::int32_t get_category() const override { return category_; }
  int execute(const std::shared_ptr<media_task>& task) override {
    set_progress(40.0);
    std::unique_lock lock(mutex_);
    started_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_ || (!hold_ && true); });
    // Read after the wait, so a state set while the run was held is the one recorded.
    seen_state_ = task->get_state();
    return result_;
  }
  void hold() { hold_ = true; }
  void release() {
    std::lock_guard lock(mutex_);
    // Never reset: later runs pass straight through, even after another hold().
    released_ = true;
    changed_.notify_all();
  }
  void wait_started() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return started_; });
  }
  int seen_state() const { return seen_state_; }

 private:
  std::int32_t category_;
  int result_;
  std::atomic<bool> hold_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool released_ = false;
  // Stays -1 until a run gets past its wait.
  std::atomic<int> seen_state_{-1};
};

}  // namespace oxel::media::task_test
