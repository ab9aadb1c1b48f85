/*
 * Keeps one row of clips ordered by start frame and the players that show the current clip. Adding
 * or moving a clip preserves that order, on which the binary searches depend, while clips sharing
 * a frame keep their relative order. The current clip is remembered by id, with its index as a
 * mere hint, and the time methods look it up on each call. From it they derive either a
 * composition time or a file frame, which is then folded into the clip's range. Stopping and
 * refreshing release what the clip's kind holds, and the destructor first waits for the preloader.
 */
#include "oxel/show/layer.h"

#include <algorithm>

#include "oxel/graph/graph_manager.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/media_library.h"
#include "oxel/singleton.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

layer::layer(const std::string& layer_name, show_data* show)
    : name(layer_name),
      player(make_player(1)),
      previous_player(make_player(1)),
      preload_player(make_player(1)),
      render_stamp_ms(timing::get_precise_time_ms_double()),
      data(show) {}

layer::layer(show_data* show) : layer("no name", show) {}

// Closes the layer's players whose file the library reports as locked and returns how many it
// closed.
int layer::close_media_in(const media::media_library& library) {
  int closed = 0;
  const auto release = [&](show_player* p) {
    if (p == nullptr || !p->is_open()) return;
    const std::string path = p->get_file_name(true);
    const auto slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // The library is asked for the full path and for the bare file name: "a/b.mov" is also tried
    // as "b.mov". Both slash styles count as separators.
    if (library.is_media_locked(path) || library.is_media_locked(file)) {
      p->close();
      ++closed;
    }
  };
  if (const auto clip = get_current_container();
      clip && clip->state.mm == clip_kind_media && !clip->state.mn2.empty() &&
      library.is_media_locked(clip->state.mn2)) {
    // The clip lets go of its media: it is opened again once the task is done.
    clip->changed = true;
    // Closed on account of the clip's own media, whichever file it has open. The later release()
    // skips a player that is no longer open, so it is not counted twice.
    if (previous_player && previous_player->is_open()) {
      previous_player->close();
      ++closed;
    }
  }
  {
    // The preloader works on its own player under its own lock.
    std::lock_guard lock(preloader.get_mutex());
    release(preload_player.get());
  }
  release(player.get());
  release(previous_player.get());
  // With no file open in the main player, no clip may still be recorded as the opened one.
  if (player && !player->is_open()) opened_container_id = -1;
  return closed;
}

layer::~layer() {
  // The preloader may still be opening a file in its player.
  preloader.wait_until_idle();
  // The thread has to be finished before the players are closed below, as it works on
  // preload_player.
  preloader.join();
  stop();
  if (player) player->close();
  if (previous_player) previous_player->close();
  if (preload_player) preload_player->close();
}

namespace {

// Rows are ordered by start frame: clips starting within one frame keep their order.
std::int64_t start_frame(const std::shared_ptr<layer_container>& clip) { return clip->start.to_frames(); }

bool ordered_by_start(const std::vector<std::shared_ptr<layer_container>>& clips) {
  return std::is_sorted(clips.begin(), clips.end(),
                        [](const auto& a, const auto& b) { return start_frame(a) < start_frame(b); });
}

}  // namespace

// Stores a copy of `clip` and returns the stored one; later changes to the argument do not reach
// the row.
std::shared_ptr<layer_container> layer::add_container(const layer_container& clip) {
  auto stored = std::make_shared<layer_container>(clip);
  // The binary search below is valid only on an ordered row, so an unordered one is sorted as a
  // whole instead.
  if (!ordered_by_start(containers)) {
    containers.push_back(stored);
    sort_containers();
    return stored;
  }
  // Where the stable sort would put a clip appended to an ordered row:
  // after every clip starting in its frame or before.
  const auto at = std::upper_bound(containers.begin(), containers.end(), start_frame(stored),
                                   [](std::int64_t frame, const auto& other) { return frame < start_frame(other); });
  // In a row starting at frames 0, 10, 10 and 20, a new clip at frame 10 goes to index 3, behind
  // both clips of its frame.
  containers.insert(at, stored);
  return stored;
}

void layer::sort_containers() {
  if (ordered_by_start(containers)) return;
  std::stable_sort(containers.begin(), containers.end(),
                   [](const auto& a, const auto& b) { return start_frame(a) < start_frame(b); });
}

// Call this after `moved` has its new start, passing the frame it had before. Only that clip may
// have changed since the row was last in order.
void layer::resort_moved_container(const layer_container* moved, std::int64_t old_frame) {
  // Found by its old frame, at which the row was ordered.
  const auto old_key = [&](const std::shared_ptr<layer_container>& clip) {
    // The moved clip is seen at its old frame, so the row still looks ordered to the search
    // although its start has already changed.
    return clip.get() == moved ? old_frame : start_frame(clip);
  };
  auto found = std::partition_point(containers.begin(), containers.end(),
                                    [&](const auto& clip) { return old_key(clip) < old_frame; });
  while (found != containers.end() && found->get() != moved && old_key(*found) == old_frame) ++found;
  if (found == containers.end() || found->get() != moved) {
    sort_containers();  // the row was not ordered after all
    return;
  }
  const auto p = static_cast<std::size_t>(found - containers.begin());
  // The other clips, still ordered, by their index without the moved one.
  const std::size_t others = containers.size() - 1;
  // Index i counts the clips without the moved one, so from position p on it maps to i + 1.
  const auto other_frame = [&](std::size_t i) { return start_frame(containers[i < p ? i : i + 1]); };
  const std::int64_t frame = moved->start.to_frames();
  const auto first_where = [&](auto&& beyond) {
    std::size_t lo = 0, hi = others;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (beyond(other_frame(mid))) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  // `lower` and `upper` enclose the slots among clips of the new frame; they are equal when no
  // other clip starts there.
  const std::size_t lower = first_where([frame](std::int64_t f) { return f >= frame; });
  const std::size_t upper = first_where([frame](std::int64_t f) { return f > frame; });
  // The stable sort keeps it behind the clips of its frame that were before
  // it and ahead of those that were after it.
  const std::size_t q = std::clamp(p, lower, upper);
  const auto begin = containers.begin();
  const auto at = [&](std::size_t i) { return begin + static_cast<std::ptrdiff_t>(i); };
  // Only the clips between the old and new places shift by one, and the rest of the row is
  // untouched. Going from 1 to 3 rotates indices 1 to 3.
  if (q < p) std::rotate(at(q), at(p), at(p + 1));
  else if (q > p) std::rotate(at(p), at(p + 1), at(q + 1));
}

void layer::clear_container_selection() {
  for (auto& clip : containers) clip->selected = false;
}

std::shared_ptr<layer_container> layer::create_container(int /*layer_id*/, const timing::time& at, int kind) {
  auto clip = std::make_shared<layer_container>();
  clip->start = at;
  clip->state.set_kind(kind);
  clip->rebuild_kind_parameters();
  // The generator is given a way to ask for the show's largest clip id; a layer without a show
  // answers 0.
  clip->set_id(take_generated_id(next_generate_container_id, "next_generate_container_id",
                                 [this] { return data ? data->get_largest_container_id() : 0; }));
  containers.push_back(clip);
  sort_containers();
  return clip;
}

std::shared_ptr<layer_container> layer::find_container(int container_id) const {
  // The current clip is looked for every frame: its index is tried first.
  if (current_container_index >= 0 && static_cast<std::size_t>(current_container_index) < containers.size()) {
    const auto& hinted = containers[static_cast<std::size_t>(current_container_index)];
    // The id is checked as well, so an index left stale by sorting or inserting only costs the
    // full scan below.
    if (hinted->id == container_id) return hinted;
  }
  for (const auto& clip : containers)
    if (clip->id == container_id) return clip;
  return nullptr;
}

// `index` must be valid. The following clip is passed along, or null for the last one, so the row
// has to be in order.
clip_span layer::get_clip_span(std::size_t index, const timing::time& layer_end) const {
  const layer_container* next = index + 1 < containers.size() ? containers[index + 1].get() : nullptr;
  return show::get_clip_span(*containers[index], next, layer_end);
}

std::shared_ptr<layer_container> layer::get_current_container() const {
  return current_container_id < 0 ? nullptr : find_container(current_container_id);
}

// Without a current clip the players are closed, just as for a media clip; other kinds release
// their own resources instead. The clip's id is kept and only the index hint is dropped.
void layer::stop() {
  release_outputs();
  const auto clip = find_container(current_container_id);
  if (!clip || clip->state.mm == clip_kind_media) close_players();
  else release_clip_resources(*clip);
  current_container_index = -1;
}

void layer::release_clip_resources(layer_container& clip) {
  const int kind = clip.state.mm;
  if ((kind == clip_kind_fx_stack || kind == clip_kind_volumetric_fx) && clip.state.fxs)
    clip.state.fxs->release_gl_resources();
  if (kind == clip_kind_fx_graph && clip.state.fxts.user_token) {
    singleton<graph::graph_manager>::get_instance()->release_user_token(clip.state.fxts.fxtid,
                                                                      clip.state.fxts.user_token);
    // Dropping the token makes a repeated call do nothing, so it is handed back to the manager
    // once.
    clip.state.fxts.user_token.reset();
  }
}

void layer::refresh() {
  const auto clip = get_current_container();
  // Acts only when the clip's kind no longer matches the one recorded for it; otherwise calling it
  // costs just the look-up.
  if (!clip || clip->state.mm == current_container_kind) return;
  release_outputs();
  close_players();
  release_clip_resources(*clip);
  current_container_id = -1;
  current_container_index = -1;
  current_container_kind = -1;
  refresh_pending = true;
}

void layer::pause_clock() {
  if (player) player->pause();
  // Only the first pause stores the position; pausing again must not move it.
  if (!clock_paused) clock_paused_ms = timing::get_system_time_ms_64() - clock_start_ms;
  clock_paused = true;
}

void layer::resume_clock() {
  if (player) player->play();
  const std::int64_t paused_at = clock_paused_ms;
  clock_paused = false;
  clock_paused_ms = 0;
  // The start is shifted so that the position continues where it stopped: started at 1000 and
  // paused at 4000 gives 3000, and resuming at 9000 sets the start to 6000.
  clock_start_ms = timing::get_system_time_ms_64() - paused_at;
}

std::int64_t layer::get_composition_position() const {
  return clock_paused ? clock_paused_ms : timing::get_system_time_ms_64() - clock_start_ms;
}

bool layer::get_composition_time(timing::time& out, const timing::time& show_time,
                                 const timing::time& duration) const {
  // Callers get zero in `out` even when the result is false.
  out = timing::time(0.0);
  const auto clip = get_current_container();
  if (!clip || clip->state.mm != clip_kind_composition) return false;
  const auto default_of = [&clip](std::int64_t parameter) {
    const auto found = clip->default_keyframes.find(parameter);
    return found != clip->default_keyframes.end() ? found->second.default_keyframe.d_value : 0.0;
  };
  std::int64_t length = (clip->state.oe - clip->state.os).get_milliseconds();
  // Without a positive span between `os` and `oe` the given duration is used. If that is not
  // positive either, the elapsed time is neither looped nor limited.
  if (length <= 0) length = duration.get_milliseconds();
  // The clip's own free run: the show's global one lets media run freely but
  // leaves a composition on the show time.
  std::int64_t elapsed =
      clip->values.free_run ? get_composition_position() : (show_time - clip->start).get_milliseconds();
  const double speed = default_of(15);
  // Only the magnitude scales the time; the sign is applied below by mirroring the place within
  // the length.
  elapsed = static_cast<std::int64_t>(static_cast<double>(elapsed) * std::abs(speed));
  const int mode = static_cast<int>(clip->values.play_mode);
  if (length > 0) {
    // The pass and the place in it in whole milliseconds: the fraction of a
    // pass times its length, without the rounding of a division.
    const std::int64_t pass = elapsed / length;
    std::int64_t within = elapsed - pass * length;
    // With a length of 4000 and 9000 elapsed, two passes are complete and `within` is 1000;
    // backwards this becomes 3000.
    if (speed < 0.0) within = length - within;
    const bool odd = pass % 2 != 0;
    if (mode == 0 || (mode == 2 && !odd)) {
      elapsed = within;
    } else if (mode == 2) {
      // Mode 2 runs each odd pass in reverse: 5000 elapsed of 4000 is pass 1 with 1000 within,
      // giving 3000.
      elapsed = length - within;
    } else if (mode == 1) {
      if (speed >= 0.0) {
        // Mode 1 plays once and then holds: forwards at the full length, backwards at 0.
        elapsed = std::min(elapsed, length);
      } else {
        elapsed = length - elapsed;
        if (elapsed <= 0) elapsed = 0;
      }
    }
  }
  timing::time played;
  played.from_milliseconds(static_cast<double>(elapsed));
  out = played + clip->state.os;
  return true;
}

std::int64_t layer::get_media_frame(bool raw) const {
  if (!player || !player->is_open()) return -1;
  return player->get_current_frame(raw);
}

std::int64_t layer::get_media_position_ms(bool raw) const {
  if (!player || !player->is_open()) return -1;
  const double rate = player->get_frame_rate();
  // Written as a negation so that a NaN rate is refused along with zero and negative ones, before
  // the division.
  if (!(rate > 0.0)) return -1;
  return static_cast<std::int64_t>(static_cast<double>(player->get_current_frame(raw)) / rate * 1000.0);
}

void layer::seek_media(std::int64_t frame) {
  if (player && player->is_open()) player->seek(frame, false);
}

double layer::get_current_media_frame() const {
  const auto clip = get_current_container();
  if (!clip || clip->state.mm != clip_kind_media || !player || !player->is_open()) return 0.0;
  const timing::time r = render_time - clip->start;
  const double frames = static_cast<double>(r.to_frames()) + static_cast<double>(r.get_subframe_percent()) * 0.01;
  const double speed = clip->values.speed;
  // The last factor turns show frames into file frames. With a show rate of 50000 milli and a file
  // rate of 25 it is 0.5, so 10 frames at speed 1 give 5.0.
  double result = frames * speed *
                  (1000.0 / static_cast<double>(timing::get_frame_rate_milli()) * player->get_frame_rate());
  // Backward play starts one frame before zero: the same 10 frames at speed -1 give -6.0.
  if (speed < 0.0) result -= 1.0;
  return result;
}

media_range layer::get_media_range() const {
  const auto clip = get_current_container();
  if (!clip || clip->state.mm != clip_kind_media || !player || !player->is_open()) return {};
  const double per_show_frame =
      1000.0 / static_cast<double>(timing::get_frame_rate_milli()) * player->get_frame_rate();
  // Whole show frames into file frames, truncated, as the player's points are set.
  const auto file_frames = [per_show_frame](const timing::time& t) {
    // With a factor of 0.5, show frame 7 becomes file frame 3.
    return static_cast<std::int64_t>(static_cast<double>(t.to_frames()) * per_show_frame);
  };
  return clip_media_range(file_frames(clip->state.os), file_frames(clip->state.oe), player->get_frame_count());
}

bool layer::get_folded_media_frame(folded_frame& out) const {
  const media_range range = get_media_range();
  // An empty range cannot be folded into, so `out` stays as it was. A positive length also implies
  // an open player and a current media clip.
  if (range.length <= 0) return false;
  const auto clip = get_current_container();
  // Truncated: backwards the first frame of play is -1 (the range's last).
  out = fold_media_frame(static_cast<std::int64_t>(get_current_media_frame()), range, clip->values.play_mode);
  return true;
}

}  // namespace oxel::show
