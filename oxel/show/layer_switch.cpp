#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

#include "oxel/assert.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/show_data.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

namespace {

std::atomic<media::media_library*> current_library{nullptr};

// One missing-file warning per 20 seconds, none in the first 20 seconds.
void report_missing_media(const std::string& name) {
  static std::mutex mutex;
  static std::int64_t stamp = -1;
  std::lock_guard lock(mutex);
  const std::int64_t now = timing::get_system_time_ms_64();
  if (stamp < 0) stamp = now;
  if (now - stamp <= 20000) return;
  stamp = now;
  singleton<log_manager>::get_instance()->add_message(
      "Could not find media file : " + name + "\n(Note: This issue may have been triggered several times.)", WARNING,
      "");
}

}  // namespace

void layer::set_media_library(media::media_library* library) { current_library.store(library); }
media::media_library* layer::get_media_library() { return current_library.load(); }

void layer::seek_composition(std::int64_t position_ms) {
  clock_start_ms = timing::get_system_time_ms_64() - position_ms;
  if (clock_paused) clock_paused_ms = position_ms;
}

void layer::update_container_fade(const std::shared_ptr<layer_container>& clip) const {
  if (!OXEL_ASSERT(static_cast<bool>(clip), "(bool)lc")) return;
  clip->fade_level = 1.0;
  const auto in = static_cast<std::int64_t>(clip->state.fi * 1000.0);
  const auto out = static_cast<std::int64_t>(clip->state.fo * 1000.0);
  if (in == 0 && out == 0) return;
  const std::int64_t t = render_time.get_milliseconds();
  const std::int64_t s = clip->start.get_milliseconds();
  const std::int64_t e = clip->duration.is_zero() ? 0 : s + clip->duration.get_milliseconds();
  // The fade-in wins where the two overlap; a clip without length has no fade-out.
  if (s <= t && t < s + in)
    clip->fade_level = static_cast<double>(t - s) / static_cast<double>(in);
  else if (e > 0 && e - out < t && t <= e)
    clip->fade_level = 1.0 - static_cast<double>(t - e + out) / static_cast<double>(out);
}

void layer::leave_current_container() {
  release_outputs();
  const auto clip = get_current_container();
  if (!clip || clip->state.mm == clip_kind_media) {
    if (player) player->close();
    opened_container_id = -1;
  } else {
    release_clip_resources(*clip);
  }
  current_container_index = -1;
}

void layer::update_current_container(const timing::time& t, bool force) {
  if (!force && !refresh_pending && t.get_usec() == render_time.get_usec() &&
      t.get_subframe_percent() == render_time.get_subframe_percent())
    return;
  refresh_pending = false;
  render_time = t;
  time_not_set = false;

  if (containers.empty()) {
    if (current_container_id >= 0) {
      leave_current_container();
      current_container_id = -1;
    }
    return;
  }
  if (containers.size() == 1 && containers.front()->state.mm == clip_kind_master) {
    previous_container_id = current_container_id;
    current_container_id = containers.front()->id;
    current_container_kind = containers.front()->state.mm;
    return;
  }

  const std::size_t count = containers.size();
  std::size_t i = 0;
  if (current_container_index >= 0 && static_cast<std::size_t>(current_container_index) < count &&
      containers[static_cast<std::size_t>(current_container_index)]->start < t)
    i = static_cast<std::size_t>(current_container_index);
  const timing::time max_time = data != nullptr ? data->max_show_time : timing::time(0.0);

  std::size_t preload_from = count;
  bool found = false;
  for (; i < count; ++i) {
    const auto& clip = containers[i];
    // A clip that runs on plays to the show's end; the next clip's start
    // ends any clip before it.
    const clip_span span = get_clip_span(i, max_time);
    if (t < span.start) break;
    if (t < span.end) {
      previous_container_id = current_container_id;
      current_container_index = static_cast<int>(i);
      if (clip->id != current_container_id) {
        release_outputs();
        seek_composition(0);
        current_container_id = clip->id;
        current_container_kind = clip->state.mm;
        clock_paused = false;
        if (const auto previous = find_container(previous_container_id)) {
          if (previous->state.mm == clip_kind_media) {
            if (clip->state.mm != clip_kind_media || clip->state.mn2.empty()) close_players();
          } else {
            release_clip_resources(*previous);
          }
        }
        // A Cue clip fires its cue once, as it becomes current.
        if (clip->state.mm == clip_kind_cue) singleton<cue_interface>::get_instance()->start_cue(clip->state.ci, true);
      }
      clip->apply_keyframed_values(render_time);
      update_container_fade(clip);
      found = true;
      preload_from = i;
      break;
    }
  }
  if (!found) {
    if (current_container_id >= 0) {
      leave_current_container();
      current_container_id = -1;
    }
    preload_from = i;
  }
  // The clip at `preload_from` or the one after it: the first that asks for
  // pre-opening and still lies ahead. The clip playing now is passed over,
  // so that the next one opens ahead of its start too.
  for (std::size_t k = preload_from; k < count && k < preload_from + 2; ++k)
    if (containers[k]->state.pt >= 0.001 && t < containers[k]->start) {
      preload(k, t);
      break;
    }
}

void layer::preload(std::size_t index, const timing::time& t) {
  const auto& clip = containers[index];
  if (preloader.holds(*clip)) return;
  double from_ms = clip->start.get_usec() * 1e-3 - clip->state.pt * 1000.0;
  if (from_ms < 1.0) from_ms = 0.0;
  if (!(from_ms <= t.get_usec() * 1e-3 && t < clip->start)) return;
  preloader.wait_until_idle();
  if (preload_player && preload_player->is_open()) preload_player->close();
  media::media_library* library = get_media_library();
  if (library == nullptr || clip->state.mn2.empty() || library->is_media_locked(clip->state.mn2)) return;
  const media::media item = library->get_media(clip->state.mn2);
  if (item.empty() || item.get_media_type() == -1) return;
  preloader.open(*clip, preload_player.get(), media::get_media_path(item));
}

bool layer::open_current_media() {
  const auto clip = get_current_container();
  bool opened = false;
  if (!clip) return false;
  if (clip->state.cd > 0.0) {
    std::swap(player, previous_player);
    previous_container = find_container(previous_container_id);
    crossfade_start_ms = timing::get_system_time_ms_64();
    last_drawn_position = -1.0;
  }
  if (current_container_index >= 0 && static_cast<std::size_t>(current_container_index) < containers.size()) {
    const auto& wanted = containers[static_cast<std::size_t>(current_container_index)];
    const bool held = preloader.take_if_holding(*wanted);
    if (held && preload_player && preload_player->is_open()) {
      std::swap(player, preload_player);
      if (preload_player->is_open()) preload_player->close();
      opened = true;
    } else if (preload_player && preload_player->is_open()) {
      preload_player->close();
    }
  }
  if (!opened) {
    media::media_library* library = get_media_library();
    if (!clip->state.mn2.empty() && library != nullptr) {
      const media::media item = library->get_media(clip->state.mn2);
      if (item.empty() || item.get_media_type() == -1) {
        report_missing_media(clip->state.mn2);
      } else if (!library->is_media_locked(clip->state.mn2)) {
        opened = player->open(media::get_media_path(item), 0, clip->values.frame_accurate);
      }
    }
  }
  if (opened) {
    player->set_play_speed(0.0);
    sync_media_player(data != nullptr ? data->master_clock.get_running_speed() : 0.0);
    update_audio_play_speed();
    if (clip->state.ad > 0.0) playlist_step_ms = timing::get_system_time_ms_64();
    if (free_run_seek_container_id == clip->id) player->seek(free_run_seek_frame, true);
    opened_container_id = clip->id;
  } else {
    player->close();
    opened_container_id = -1;
  }
  last_drawn_position = -1.0;
  free_run_seek_frame = 0;
  free_run_seek_container_id = -1;
  return opened;
}

void layer::activate_current_container() {
  const auto clip = get_current_container();
  if (!clip) {
    free_run_seek_container_id = -1;
    free_run_seek_frame = 0;
    return;
  }
  // A `play mov` change (the clip's changed flag) restarts the clip; a new
  // kind or media name (its state's) loads it afresh.
  const bool restart = clip->changed || clip->state.changed;
  const bool play_changed = clip->changed;
  clip->changed = false;
  clip->state.changed = false;
  const bool media = clip->state.mm == clip_kind_media;
  if (play_changed && clip->id == previous_container_id) {
    release_outputs();
    seek_composition(0);
    if (!media) close_players();
  }
  if (media && (opened_container_id != clip->id || restart || !player || !player->is_open())) open_current_media();
  // A stack acquires its GL resources as its clip becomes current (a no-op
  // once it holds them): a volumetric stack is drawn by the scene, which asks
  // the registry of set-up effects for it, never by its layer.
  const bool stack = clip->state.mm == clip_kind_fx_stack || clip->state.mm == clip_kind_volumetric_fx;
  if (stack && clip->state.fxs) clip->state.fxs->init_gl_resources();
  // A graph clip registers as a user of its graph; stopping the layer releases it.
  if (clip->state.mm == clip_kind_fx_graph) clip->state.fxts.acquire_user_token();
  // The pending start frame was for this activation only.
  free_run_seek_container_id = -1;
  free_run_seek_frame = 0;
}

}  // namespace oxel::show
