#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "oxel/picture/picture.h"
#include "oxel/threading/thread.h"
#include "oxel/vision/blob_extractor.h"
#include "oxel/vision/blob.h"

namespace oxel::vision {

// Extracts blobs on a worker thread ("blob_extraction_async") from the latest
// picture it was handed, over and over, so that its owner never waits for an
// extraction: the owner hands a picture over and takes the last finished list
// in one call. Pictures go through two buffers, one written by the owner and
// one read by the worker, swapped after each extraction.
class blob_extraction_async : public threading::thread {
 public:
  blob_extraction_async();
  // Stops the worker and waits for it.
  ~blob_extraction_async() override;

  // Starts the worker when it is not running; then returns a copy of the
  // latest result and copies `picture` into the buffer the worker reads next.
  std::vector<blob> submit(const picture<1>& picture);
  // Clears the running flag and polls every 10 ms until the worker has ended;
  // returns at once when none runs.
  void stop();
  bool is_running() const { return running_.load(); }
  // Extractions finished since construction.
  long long get_extraction_count() const { return extractions_.load(); }

  // The options of the next extractions; the owner may change them between frames.
  void set_settings(const blob_extractor& settings);

 protected:
  void on_start() override {}
  void run(void* argument) override;

 private:
  std::mutex mutex_;
  std::atomic<bool> running_{false};
  std::atomic<bool> finished_{true};
  std::atomic<long long> extractions_{0};
  // Guarded by the mutex.
  blob_extractor settings_;
  picture<1> buffers_[2];
  // The buffer the worker reads; written by the worker under the mutex.
  int toggle_ = 0;
  std::vector<blob> latest_;
};

}  // namespace oxel::vision
