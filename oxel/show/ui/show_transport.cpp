// Starting, stopping and moving the show's clocks, and the pause cues.
#include <vector>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/free_run_sync.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"

namespace oxel::show {

namespace {

// The synchronisation of a follower belongs to the master this long after
// the last datagram.
constexpr std::int64_t guarded_time_window_ms = 5000;

// True when the cue presses the item `item_id` without delay.
bool cue_presses_now(std::int32_t cue_id, int item_id) {
  const cue* found = singleton<cue_interface>::get_instance()->find_cue(cue_id);
  if (found == nullptr) return false;
  // One matching event is enough, and a delay counts as none when to_frames gives 0.
  for (const cue_event_info& e : found->event_list)
    if (e.event.id == item_id && e.execution_delay.to_frames() == 0) return true;
  return false;
}

template <typename T>
T* find_item(int id) {
  return dynamic_cast<T*>(singleton<oglui::oglui_interface>::get_instance()->get_item(id, 0));
}

}  // namespace

// Sets the timeline's own speed and its toolbar but not the master clock, which callers set
// themselves. Any nonzero speed shows as playing: -0.5 switches play on and pause off.
void time_line::set_play_speed(double speed) {
  play_speed = speed;
  // The toolbar's items, where the timeline's panel has been built.
  if (auto* play = find_item<oglui::toggle>(ui_id_base + show_interface::timeline_play_offset))
    play->set_value(speed != 0.0);
  if (auto* pause = find_item<oglui::toggle>(ui_id_base + show_interface::timeline_pause_offset))
    pause->set_value(speed == 0.0);
  if (auto* value = find_item<oglui::slider>(ui_id_base + show_interface::timeline_play_speed_offset))
    value->set_value(speed, true);
  if (auto* fade = find_item<oglui::slider>(ui_id_base + show_interface::timeline_cross_fade_offset))
    if (get_show_data() != nullptr) fade->set_value(get_show_data()->sequence_iface.cft, true);
}

// Reaches the layers of the current sequence only. Their media players are synced to the clock's
// running speed, so the clock must be changed before this call, as stop_at_start and
// pre_check_pause_cue do.
void layer_interface::set_layers_play_speed(double speed) {
  if (get_show_data() == nullptr) return;
  sequence* current = get_show_data()->sequence_iface.get_current_sequence();
  if (current == nullptr) return;
  for (layer* row : current->get_layers()) {
    row->play_speed = speed;
    row->sync_media_player(get_show_data()->master_clock.get_running_speed());
  }
}

void show_interface::on_time_set() {
  propagate_current_time();
  const timing::time now = get_time_line().time_current;
  // After a jump backwards the pause mark would lie ahead of the time, and pre_check_pause_cue
  // would pass over a cue clip now under the clock. With the mark at 8000 ms and a jump to 3000
  // ms, the mark drops below 3000, so a clip starting at 3000 can pause the show again.
  if (now.get_milliseconds() < last_pause_check_time.get_milliseconds()) last_pause_check_time = now - 1000.0;
}

void show_interface::propagate_current_time() {
  const timing::time t = show_data_.master_clock.get_current_time();
  get_time_line().set_current_time(t);
  keyframe_editor& editor = get_keyframe_editor();
  for (int i = 0; i < static_cast<int>(editor.views.size()); ++i)
    if (const keyframe_editor_view& view = editor.views[static_cast<std::size_t>(i)];
        view.sync_with_timeline && view.panel != nullptr)
      editor.set_entry_time(t, i);
  get_layer_interface().current_time = t;
  timing::time& evaluated = get_fx_tree_interface().last_evaluation_time;
  if (t < evaluated) evaluated = t - 1000.0;
}

void show_interface::set_time(const timing::time& t, std::int64_t stamp_ms, bool guarded) {
  time_engine& clock = show_data_.master_clock;
  // Only a guarded request to a follower is turned away. At 5000 ms after the last sync it is
  // still dropped, at 5001 ms it goes through.
  if (guarded && !clock.is_master() && clock.get_time_since_last_sync() <= guarded_time_window_ms) return;
  if (t.get_milliseconds() < last_pause_check_time.get_milliseconds()) last_pause_check_time = t - 1000.0;
  clock.set_time(t, stamp_ms);
  on_time_set();
}

void show_interface::stop_at_start() {
  // The clock is reset first because the layers' media players read its running speed. The pause
  // marks are cleared before on_time_set, which compares the new time with one of them.
  show_data_.master_clock.reset_transport();
  get_time_line().set_play_speed(0.0);
  get_layer_interface().set_layers_play_speed(0.0);
  last_pause_check_time = timing::time();
  sub_sequence_pause_check_times.clear();
  on_time_set();
}

void show_interface::set_frame_rate(int frame_rate) {
  time_engine& clock = show_data_.master_clock;
  // The time is taken before the rates change and put back once the clock and the timing functions
  // both use the new rate, so the show keeps its position.
  const timing::time now = clock.get_current_time();
  clock.set_frame_rate(frame_rate);
  timing::set_frame_rate_milli(frame_rate);
  clock.set_time_now(now);
  get_sequence_interface().set_frame_rate(frame_rate);
}

void show_interface::pre_check_pause_cue() {
  time_engine& clock = show_data_.master_clock;
  const timing::time t = clock.get_current_time();
  timing::time pause_time;
  bool found = false;
  sequence* current = get_sequence_interface().get_current_sequence();
  if (current != nullptr) {
    // The loops walk copies of the lists, so a change to the lists on the way cannot invalidate
    // them; the objects pointed to must still live.
    const std::vector<sub_sequence*> parts = current->sub_sequences;
    for (sub_sequence* part : parts) {
      const std::vector<layer*> rows = part->layers;
      const bool own_clock = part->ite;
      timing::time& own_checked = own_clock ? sub_sequence_pause_check_times[part->id] : last_pause_check_time;
      for (layer* row : rows) {
        if (!row->visible || row->holds_single_kind14_container()) continue;
        const timing::time clip_time = own_clock ? part->get_time_engine().get_current_time() : t;
        const auto clip = row->find_container_at(clip_time, show_data_.max_show_time);
        if (!clip || clip->state.mm != clip_kind_cue) continue;
        if (!own_clock) {
          // A clip counts when it starts after the last check. With that check at 960 ms and the
          // clock now at 1000, a clip starting at 980 pauses the show at 980. The master is
          // stopped after the loops, so the other rows are still judged at t.
          if (last_pause_check_time < clip->start &&
              cue_presses_now(clip->state.ci, ui_id_base + timeline_pause_offset)) {
            pause_time = clip->start;
            found = true;
          }
        } else if (own_checked < clip->start &&
                   cue_presses_now(clip->state.ci, ui_id_base + sub_sequence_pause_offset)) {
          // Only this sub-sequence stops, and at once; its next rows read its clock again and see
          // the moved time.
          part->get_time_engine().set_play_speed(0.0);
          part->set_time(clip->start);
        }
      }
      if (own_clock) own_checked = part->get_time_engine().get_current_time();
    }
  }
  if (found) {
    clock.set_play_speed(0.0);
    get_time_line().set_play_speed(0.0);
    get_layer_interface().set_layers_play_speed(0.0);
    clock.set_time_now(pause_time);
    on_time_set();
  }
  // The mark takes t, the time before the pause moved the clock back. In the example above it
  // becomes 1000, so the same clip does not stop the show again when it resumes from 980.
  last_pause_check_time = t;
}

// The prefix picks the free function; the bare name would find this member, which takes no
// argument.
void show_interface::send_free_run_sync() { show::send_free_run_sync(show_data_); }

void show_interface::receive_free_run_sync() { show::receive_free_run_sync(show_data_); }

}  // namespace oxel::show
