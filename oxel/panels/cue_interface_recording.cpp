#include <algorithm>
#include <ctime>

#include "oxel/log_stream.h"
#include "oxel/panels/cue_interface.h"

namespace oxel {

namespace {

constexpr const char* log_channel = "cue";
constexpr const char* new_cue_name = "new cue";
constexpr double usec_per_second = 1e6;

// Event kinds the recorder takes: presses, value and selection changes, auto values.
bool is_recorded_kind(int kind) {
  return kind == oglui::event_type::button_pressed || kind == oglui::event_type::value_changed ||
         kind == oglui::event_type::selection_changed || kind == oglui::event_type::auto_value;
}

// Items whose recorded value glides from the item's value over the execution time.
bool glides(int item_type) {
  return item_type == oglui::type_slider || item_type == oglui::type_slider_ltc ||
         item_type == oglui::type_slider_2d;
}

// Pointer states of the toolkit that a later pointer event on the same item replaces.
bool replaces(int new_state, int old_state) {
  constexpr int button_pressed = 0, mouse_down = 1, mouse_move = 3;
  const bool old_replaceable = old_state == button_pressed || old_state == mouse_move;
  return (new_state == mouse_move || new_state == mouse_down) && old_replaceable;
}

}  // namespace

cue& cue_interface::new_cue(cue& out) {
  std::vector<std::string> taken;
  std::int32_t highest = -1;
  for (const cue& c : cues) {
    if (c.name.find(new_cue_name) != std::string::npos) taken.push_back(c.name);
    highest = std::max(highest, c.id);
  }
  cue made;
  made.id = highest + 1;
  made.creation_time = static_cast<std::int64_t>(std::time(nullptr));
  made.name = new_cue_name;
  if (!taken.empty()) {
    for (int n = 2;; ++n) {
      made.name = std::string(new_cue_name) + " (" + std::to_string(n) + ")";
      if (std::find(taken.begin(), taken.end(), made.name) == taken.end()) break;
    }
  }
  cues.push_back(made);
  selected_cue_id = made.id;
  if (media_playlist* current = playlists.get_playlist(playlists.get_current_playlist()))
    current->items.push_back({made.name, true});
  out = made;
  return out;
}

void cue_interface::start_recording(const cue& c) {
  recording.snapshot = c;
  recording.recording = true;
  recording.event_count = static_cast<std::int32_t>(c.event_list.size());
}

bool cue_interface::is_execute_cue_button(std::int32_t item_id) const {
  return item_id >= base_id + execute_cue_offset && item_id <= base_id + execute_cue_last_offset;
}

bool cue_interface::leads_to(std::int32_t target_id, std::int32_t recording_id,
                             std::vector<std::int32_t>& visited) const {
  const cue* target = find_cue(target_id);
  if (target == nullptr || find_cue(recording_id) == nullptr) return false;
  if (target_id == recording_id) return true;
  // Cues that start each other in a circle of their own would be followed for ever.
  if (std::find(visited.begin(), visited.end(), target_id) != visited.end()) return false;
  visited.push_back(target_id);
  for (const cue_event_info& step : target->event_list) {
    if (!is_execute_cue_button(step.event.id)) continue;
    if (leads_to(step.event.id - base_id - execute_cue_offset, recording_id, visited)) return true;
  }
  return false;
}

bool cue_interface::check_cue_loop(std::int32_t target_id, std::int32_t recording_id) const {
  std::vector<std::int32_t> visited;
  return leads_to(target_id, recording_id, visited);
}

int cue_interface::record_event(const oglui::event& e) {
  cue* target = find_cue(selected_cue_id);
  if (target == nullptr) return -1;
  if (is_execute_cue_button(e.id) && check_cue_loop(e.id - base_id - execute_cue_offset, target->id)) {
    if (!e.network_event)
      log_warning.begin_message(log_channel) << loop_warning_title << " : " << loop_warning << log_end;
    return -1;
  }

  auto& steps = target->event_list;
  const auto earlier = std::find_if(steps.begin(), steps.end(), [&](const cue_event_info& step) {
    return step.event.id == e.id && replaces(e.mouse_state, step.event.mouse_state);
  });
  if (earlier != steps.end()) steps.erase(earlier);

  cue_event_info step;
  step.event = e;
  step.event.external_trigger = false;
  step.name = e.event_name;
  step.execution_delay = timing::time();
  step.execution_time = timing::time(glides(e.type) ? 2.0 * usec_per_second : 0.0);
  steps.push_back(std::move(step));
  return 0;
}

bool cue_interface::is_recordable(const oglui::event& e) const {
  const bool kind = is_recorded_kind(e.event_type) ||
                    (e.type == oglui::type_label && e.event_type == oglui::event_type::rename);
  if (!kind || e.id < 0) return false;
  const bool outside_editor = e.id < base_id || e.id > base_id + own_id_count - 1;
  if (!outside_editor && !is_execute_cue_button(e.id)) return false;
  return !e.external_trigger && !e.cue_trigger;
}

void cue_interface::filter_record_event(const oglui::event& e) {
  if (e.id == base_id + record_toggle_offset) {
    if (e.b_value) {
      cue* target = find_cue(selected_cue_id);
      if (target == nullptr) {
        cue made;
        new_cue(made);
        target = find_cue(selected_cue_id);
      }
      if (target != nullptr) start_recording(*target);
    } else {
      recording.recording = false;
      recording.event_count = static_cast<std::int32_t>(recording.snapshot.event_list.size());
    }
    return;
  }
  if (recording.recording && is_recordable(e)) record_event(e);
}

}  // namespace oxel
