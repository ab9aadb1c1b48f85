#include "oxel/vision/blob_extraction_async.h"

#include <chrono>
#include <thread>
#include <utility>

namespace oxel::vision {

blob_extraction_async::blob_extraction_async() : threading::thread("blob_extraction_async") {}

blob_extraction_async::~blob_extraction_async() {
  stop();
  wait_until_finished();
}

void blob_extraction_async::set_settings(const blob_extractor& settings) {
  std::lock_guard lock(mutex_);
  settings_.copy_settings(settings);
}

std::vector<blob> blob_extraction_async::submit(const picture<1>& picture) {
  if (!running_.load()) {
    // A worker stopped before has ended (stop waits for it); its handle goes now.
    wait_until_finished();
    {
      std::lock_guard lock(mutex_);
      toggle_ = 0;
    }
    finished_.store(false);
    running_.store(true);
    start(nullptr);
  }
  std::lock_guard lock(mutex_);
  std::vector<blob> result = latest_;
  buffers_[1 - toggle_] = picture;
  return result;
}

void blob_extraction_async::stop() {
  running_.store(false);
  // The base reports a worker that never started as finished too.
  while (!finished_.load() && !is_finished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void blob_extraction_async::run(void* /*argument*/) {
  blob_extractor extractor;
  while (running_.load()) {
    int reading = 0;
    {
      std::lock_guard lock(mutex_);
      extractor.copy_settings(settings_);
      reading = toggle_;
    }
    // The owner writes only the other buffer until the toggle flips below.
    std::vector<blob> result = extractor.extract(buffers_[reading]);
    {
      std::lock_guard lock(mutex_);
      toggle_ = 1 - toggle_;
      latest_ = std::move(result);
    }
    ++extractions_;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  finished_.store(true);
}

}  // namespace oxel::vision
