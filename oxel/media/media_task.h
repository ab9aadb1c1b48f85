#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace oxel::media {

// A piece of media work run by the media library's task queue: a unique id,
// the tasks to run after it, and the show-refresh flag of tasks that change
// media the show uses. Subclasses name themselves.
class media_task {
 public:
  media_task() : id_(next_id()) {}
  virtual ~media_task() = default;
  media_task(const media_task&) = delete;
  media_task& operator=(const media_task&) = delete;

  virtual std::string get_name() const = 0;
  // The kind of work: 0 import, 1 convert, ... 16 select media.
  virtual int get_type() const { return -1; }
  std::uint64_t get_id() const { return id_; }

  void add_follow_up(std::shared_ptr<media_task> task) {
    std::lock_guard lock(mutex_);
    follow_ups_.push_back(std::move(task));
  }
  std::vector<std::shared_ptr<media_task>> get_follow_ups() const {
    std::lock_guard lock(mutex_);
    return follow_ups_;
  }
  bool get_show_refresh_flag() const {
    std::lock_guard lock(mutex_);
    return show_refresh_ != 0;
  }
  void set_show_refresh_flag(bool on) {
    std::lock_guard lock(mutex_);
    show_refresh_ = on ? 1 : 0;
  }

 private:
  static std::uint64_t next_id() {
    static std::atomic<std::uint64_t> counter{1};
    return counter++;
  }

  mutable std::recursive_mutex mutex_;
  std::vector<std::shared_ptr<media_task>> follow_ups_;
  std::uint64_t id_;
  std::uint8_t show_refresh_ = 0;
};

}  // namespace oxel::media
