#pragma once
// The conversion helper program: started by the media tasks' client with
// "-p <port>", it listens on 127.0.0.1:<port>, answers media-information
// requests and converts media files into uncompressed VCI clips.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace media_task_manager {

// One line on standard error, prefixed with the program's name.
void log_line(const std::string& text);

// Sends one message (type, value, payload) with the id of the request it answers.
using reply_function = std::function<void(std::int32_t type, const std::string& value, const std::string& payload)>;

// What the media-information request answers: the "<media>" record of the
// measured kinds and, when a picture could be made, the 256 x 256 RGB
// thumbnail (top row first). False when the file could not be read at all.
struct media_facts {
  std::string record;
  std::vector<std::uint8_t> thumbnail;
};
bool probe_media(const std::string& path, media_facts& out);

// The controls a running conversion obeys, set by the link's thread.
class conversion_control {
 public:
  void abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    changed_.notify_all();
  }
  void pause(bool on) {
    std::lock_guard lock(mutex_);
    paused_ = on;
    changed_.notify_all();
  }
  bool is_aborted() const {
    std::lock_guard lock(mutex_);
    return aborted_;
  }
  // Blocks while paused; true when the conversion should go on.
  bool wait_while_paused() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !paused_ || aborted_; });
    return !aborted_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool aborted_ = false;
  bool paused_ = false;
};

// Converts as the request's value and payload say. Sends progress (type 3)
// at least once a second and always ends with type 4.
void convert_media(const std::string& value, const std::string& payload, conversion_control& control,
                   const reply_function& reply);

}  // namespace media_task_manager
