#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/gl/framebuffer.h"
#include "oxel/gl/texture.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/show_player.h"
#include "oxel/timing/time.h"

namespace oxel::media {
class media_library;
}

namespace oxel::show {

class show_data;

// The work list of a layer's clip preloader: the clip it prepares in the
// background, on its own copy.
struct preload_container {
  static constexpr const char* thread_name = "preload_container";
  std::recursive_mutex mutex;
  bool busy = false;
  layer_container container;
  std::int64_t value = 0;
  std::string text;
};

// One timeline row: its clips by start, the players that play them, and
// the stopwatch of clips that run on their own.
class layer {
 public:
  layer(const std::string& name, show_data* data);
  explicit layer(show_data* data);
  virtual ~layer();
  layer(const layer&) = delete;
  layer& operator=(const layer&) = delete;

  // Appends a copy of the clip and keeps the clips ordered by start.
  void add_container(const layer_container& clip);
  // Orders the clips by start time.
  void sort_containers();
  // A new clip of `kind` at `start` on this row, with a new clip id; returns it.
  std::shared_ptr<layer_container> create_container(int layer_id, const timing::time& start, int kind);
  // The clip with that id, or empty.
  std::shared_ptr<layer_container> find_container(int container_id) const;

  // Stops playback: the layer's players stop where they are.
  void stop();
  // Closes each of the layer's players (the preloader's included) whose open
  // file a media task holds (`library.is_media_locked` of the file's full
  // path or of its file name); answers how many it closed.
  int close_media_in(const media::media_library& library);

  // Layer stopwatch (milliseconds of the 64-bit system clock).
  void pause_clock();
  void resume_clock();
  std::int64_t get_composition_position() const;

  // The frame the layer's player shows, -1 when no file is open.
  std::int64_t get_media_frame(bool raw) const;
  // That frame in milliseconds of the file; -1 without an open file or a rate.
  std::int64_t get_media_position_ms(bool raw) const;
  // The media frame the current clip should show at `render_time`; 0 unless
  // the current clip is a Media clip with an open player.
  double get_current_media_frame() const;
  // The current clip (by `current_container_id`), or empty.
  std::shared_ptr<layer_container> get_current_container() const;

  std::vector<std::shared_ptr<layer_container>> containers;
  std::string name;
  int id = -1;
  int current_container_id = -1;
  int previous_container_id = -1;
  int current_container_index = -1;
  bool lock = false;
  bool visible = true;
  bool offline_render = false;  // `or`
  bool rendering = false;
  double aux_real_0 = 0.0;
  std::unique_ptr<show_player> player;
  double aux_real_1 = 0.0;
  double aux_real_2 = 0.0;
  double aux_real_3 = 0.0;
  gl::texture_rectangle output_texture;
  gl::texture_rectangle preview_texture;
  gl::texture_rectangle fade_a;
  gl::texture_rectangle fade_b;
  double play_speed = 0.0;
  double alpha = 1.0;
  double render_factor = 1.0;
  int free_run_seek_container_id = -1;
  std::int64_t free_run_seek_frame = 0;
  // Interval stamps in milliseconds of the 64-bit system clock.
  std::int64_t crossfade_start_ms = 0;
  std::int64_t playlist_step_ms = 0;
  std::unique_ptr<show_player> previous_player;
  std::shared_ptr<layer_container> previous_container;
  std::unique_ptr<show_player> preload_player;
  bool cross_faded = false;
  std::int64_t clock_start_ms = 0;
  double aux_real_5 = 0.0;
  std::int64_t clock_paused_ms = 0;
  preload_container preloader;
  timing::time render_time;
  double render_stamp_ms = 0.0;
  bool output_valid = false;
  bool refresh_pending = true;
  bool layer_flag = true;
  bool clock_paused = false;
  show_data* data = nullptr;
  gl::framebuffer framebuffer{0};
};

}  // namespace oxel::show
