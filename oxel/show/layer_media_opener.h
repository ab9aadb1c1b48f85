#pragma once

#include <mutex>
#include <string>

#include "oxel/show/layer_container.h"
#include "oxel/threading/thread.h"

namespace oxel::show {

class show_player;

// A layer's worker that opens the media of the layer's next clip on the
// layer's spare player before the clip starts, so that the switch at the
// clip's start finds the file open. The layer hands it a copy of the clip,
// the player and the file's path; the worker opens the file under its mutex
// and clears its busy flag. The player is not touched by anyone else between
// the start and the clearing of the busy flag.
class layer_media_opener : public threading::thread {
 public:
  static constexpr const char* thread_name = "preload_container";

  layer_media_opener();
  // Waits for an open under way, then lets go of the clip and the path.
  ~layer_media_opener() override;

  // Main thread. True when the clip held is `clip` (same id, same name).
  bool holds(const layer_container& clip);
  // Waits until idle, keeps what it needs of `clip` (its id, name and
  // frame-accurate setting), the (not owned) `player` and the `path`, sets
  // the busy flag and starts the worker.
  void open(const layer_container& clip, show_player* player, const std::string& path);
  // Waits until idle; true when the clip held is `clip`. Either way nothing
  // is held afterwards (clip id -1 and no path).
  bool take_if_holding(const layer_container& clip);
  // Blocks until the busy flag is clear (polled every 10 ms under the mutex);
  // since the worker holds the mutex for the whole open, this also waits for
  // an open under way.
  void wait_until_idle();
  // The lock a caller takes to touch the spare player while it is idle.
  std::recursive_mutex& get_mutex() { return mutex_; }
  // What the worker holds (tests and the status display).
  std::string get_path();
  int get_clip_id();

 protected:
  void on_start() override {}
  // The worker: with a player set, opens the path on it (from frame 0,
  // frame-accurate as the clip asks), then clears the busy flag.
  void run(void* argument) override;

 private:
  std::recursive_mutex mutex_;
  bool busy_ = false;
  // The clip held: what the worker and the questions above read of it.
  struct held_clip {
    int id = -1;
    std::string name;
    bool frame_accurate = true;
  };
  held_clip clip_;
  show_player* player_ = nullptr;
  std::string path_;
};

}  // namespace oxel::show
