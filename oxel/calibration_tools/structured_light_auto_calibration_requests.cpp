// The editor's requests to the auto-calibration engine: cameras to
// calibrate from what they see, the records of a structured-light run, and
// the listeners told which primitives a run calibrated.
#include <map>
#include <mutex>
#include <utility>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"

namespace oxel::calibration {

// The listeners live in a record the engine and every handle share, so
// that a handle outliving the engine still finds its lock.
struct structured_light_auto_calibration::listener_record {
  std::mutex mutex;
  std::uint64_t next_key = 1;
  std::map<std::uint64_t, completion_callback> callbacks;
};

structured_light_auto_calibration::completion_handle::~completion_handle() {
  if (!record_) return;
  const std::lock_guard<std::mutex> lock(record_->mutex);
  record_->callbacks.erase(key_);
}

std::unique_ptr<structured_light_auto_calibration::completion_handle>
structured_light_auto_calibration::add_completion_listener(completion_callback callback) {
  if (!listeners_) listeners_ = std::make_shared<listener_record>();
  const std::lock_guard<std::mutex> lock(listeners_->mutex);
  const std::uint64_t key = listeners_->next_key++;
  listeners_->callbacks.emplace(key, std::move(callback));
  return std::unique_ptr<completion_handle>(new completion_handle(listeners_, key));
}

std::size_t structured_light_auto_calibration::get_completion_listener_count() const {
  if (!listeners_) return 0;
  const std::lock_guard<std::mutex> lock(listeners_->mutex);
  return listeners_->callbacks.size();
}

void structured_light_auto_calibration::notify_completion(const std::vector<std::int32_t>& primitive_ids) {
  if (!listeners_) return;
  std::vector<completion_callback> callbacks;
  {
    const std::lock_guard<std::mutex> lock(listeners_->mutex);
    for (const auto& [key, callback] : listeners_->callbacks) callbacks.push_back(callback);
  }
  for (const completion_callback& callback : callbacks) callback(primitive_ids);
}

std::vector<std::vector<std::int32_t>> structured_light_auto_calibration::get_camera_requests() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return camera_requests_;
}

int structured_light_auto_calibration::get_start_count() const {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  return starts_;
}

}  // namespace oxel::calibration
