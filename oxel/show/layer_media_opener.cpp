/*
 * Runs one media open at a time on a worker thread and keeps the request until it is claimed by
 * clip id and name. open() stores the request and raises the busy flag, run() works it off, and
 * take_if_holding() compares and drops it. Both methods that replace the request first wait for
 * the flag to clear.
 */
#include "oxel/show/layer_media_opener.h"

#include <chrono>
#include <thread>

#include "oxel/show/show_player.h"

namespace oxel::show {

layer_media_opener::layer_media_opener() : threading::thread(thread_name) {}

layer_media_opener::~layer_media_opener() {
  wait_until_idle();
  // The thread procedure may still be on its way out after clearing the flag.
  join();
  std::lock_guard lock(mutex_);
  clip_ = held_clip();
  path_.clear();
  player_ = nullptr;
}

void layer_media_opener::run(void*) {
  std::lock_guard lock(mutex_);
  if (player_ != nullptr) player_->open(path_, 0, clip_.frame_accurate);
  busy_ = false;
}

void layer_media_opener::wait_until_idle() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!busy_) return;
    }
    // Sleeps with the mutex released, as the worker needs it to open the file and clear the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool layer_media_opener::holds(const layer_container& clip) {
  std::lock_guard lock(mutex_);
  return clip_.id == clip.id && clip_.name == clip.name;
}

void layer_media_opener::open(const layer_container& clip, show_player* player, const std::string& path) {
  wait_until_idle();
  {
    std::lock_guard lock(mutex_);
    clip_ = held_clip{clip.id, clip.name, clip.values.frame_accurate};
    player_ = player;
    path_ = path;
    // Set before the worker starts, so that a wait right after open() cannot slip past it.
    busy_ = true;
  }
  start(nullptr);
}

bool layer_media_opener::take_if_holding(const layer_container& clip) {
  wait_until_idle();
  std::lock_guard lock(mutex_);
  const bool held = clip_.id == clip.id && clip_.name == clip.name;
  clip_ = held_clip();
  path_.clear();
  return held;
}

std::string layer_media_opener::get_path() {
  std::lock_guard lock(mutex_);
  return path_;
}

int layer_media_opener::get_clip_id() {
  std::lock_guard lock(mutex_);
  return clip_.id;
}

}  // namespace oxel::show
