// Making, copying and deleting cues, and recording the operator's events into them.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "platform/window/virtual_keys.h"

namespace oxel {

namespace {

// Factor from seconds to the microseconds that the recorder hands to timing::time.
constexpr double usec_per_second = 1e6;

// Event kinds the recorder takes: presses, value and selection changes, auto values.
bool is_recorded_kind(int kind) {
  return kind == oglui::event_type::button_pressed || kind == oglui::event_type::value_changed ||
         kind == oglui::event_type::selection_changed || kind == oglui::event_type::auto_value;
}

// Items whose recorded value glides from the item's value over the execution time.
bool glides_to_value(int item_type) {
  return item_type == oglui::type_slider || item_type == oglui::type_slider_ltc ||
         item_type == oglui::type_slider_2d;
}

// Pointer states of the toolkit that a later pointer event on the same item replaces.
bool replaces(int new_state, int old_state) {
  // A drag sends state 1, then a run of 3s. The 1 stays, because it is not a replaceable old
  // state, and each 3 takes the place of the 3 before it, so the steps end as one press and the
  // last position.
  constexpr int button_pressed = 0, mouse_down = 1, mouse_move = 3;
  const bool old_replaceable = old_state == button_pressed || old_state == mouse_move;
  return (new_state == mouse_move || new_state == mouse_down) && old_replaceable;
}

// The names already given, looked up once per number tried.
bool contains(const std::unordered_set<std::string>& names, const std::string& name) {
  return names.count(name) != 0;
}

std::int64_t calendar_now() { return timing::get_calendar_time().seconds; }

}  // namespace

// Appends the cue, selects it and hands the caller a copy in out, so later changes to that copy do
// not reach the list. Without cues highest_id() is -1, so the first id is 0. Names run "new cue",
// "new cue (2)", "new cue (3)", reusing the lowest free number.
cue& cue_interface::new_cue(cue& out) {
  cue made;
  made.id = cues.highest_id() + 1;
  made.creation_time = calendar_now();
  made.name = cue_list::new_cue_name;
  if (cues.any_name_holds_new_cue())
    made.name = std::string(cue_list::new_cue_name) + " (" + std::to_string(cues.first_free_new_cue_number()) + ")";
  cues.push_back(made);
  selected_cue_id = made.id;
  if (media_playlist* current = current_playlist()) current->items.push_back({made.name, true});
  // "All" lists every cue also while a user playlist is current.
  if (playlists.get_current_playlist() < media_playlist_interface::first_built_in_number) update_system_playlists();
  out = made;
  return out;
}

// The copy takes over the events and settings of the selected cue; only id, creation time and name
// are new. Copying "intro" repeatedly gives "copy of intro", "copy (2) of intro", "copy (3) of
// intro".
void cue_interface::copy_cue() {
  const cue* source = find_cue(selected_cue_id);
  if (source == nullptr) return;
  std::unordered_set<std::string> taken;
  // Every name tried below holds both "copy" and the source's name, so names lacking either cannot
  // collide and are left out of the set.
  for (const cue& c : cues.items())
    if (c.name.find("copy") != std::string::npos && c.name.find(source->name) != std::string::npos)
      taken.insert(c.name);
  cue made = *source;
  made.id = cues.highest_id() + 1;
  made.creation_time = calendar_now();
  made.name = "copy of " + source->name;
  for (int n = 2; contains(taken, made.name); ++n) made.name = "copy (" + std::to_string(n) + ") of " + source->name;
  // Appending may move the cues, so source must not be read from here on. The name has been moved
  // out of made as well, which is why the next lines take it from cues.back().
  cues.push_back(std::move(made));
  selected_cue_id = cues.back().id;
  if (media_playlist* current = current_playlist()) current->items.push_back({cues.back().name, true});
  if (playlists.get_current_playlist() < media_playlist_interface::first_built_in_number) update_system_playlists();
}

void cue_interface::delete_cue(std::int32_t id) {
  const std::vector<cue>& all = cues.items();
  const auto found = std::find_if(all.begin(), all.end(), [id](const cue& c) { return c.id == id; });
  if (found == all.end()) return;
  // Copied, because erasing shifts or destroys the string that found refers to. Playlist entries
  // are matched by this name, not by id.
  const std::string name = found->name;
  const auto drop_entries = [&name](media_playlist& list) {
    std::erase_if(list.items, [&name](const media_playlist_item_param& entry) { return entry.name == name; });
  };
  for (media_playlist& list : playlists.get_user_playlists()) drop_entries(list);
  // Built-in playlists have consecutive numbers; the first number without a playlist ends the
  // loop.
  for (int number = media_playlist_interface::first_built_in_number;; ++number) {
    media_playlist* list = playlists.get_playlist(number);
    if (list == nullptr) break;
    drop_entries(*list);
  }
  cues.erase(found);
  // Runs after the erase, so the selection is settled against the list without the deleted cue.
  reselect_cue();
}

// The snapshot is a copy of the cue as it stands now; record_event() adds its steps to the cue in
// the list, not to the snapshot.
void cue_interface::start_recording(const cue& c) {
  recording.snapshot = c;
  recording.recording = true;
  recording.event_count = static_cast<std::int32_t>(c.event_list.size());
}

// Both ends of the range count. The distance from base_id + offset::execute_cue is the id of the
// cue the button starts, so a distance of 3 means cue 3.
bool cue_interface::is_execute_cue_button(std::int32_t item_id) const {
  return item_id >= base_id + offset::execute_cue && item_id <= base_id + offset::execute_cue_last;
}

// Depth-first search along the steps that press execute buttons; true if it arrives at
// recording_id. Recording into cue 5 while pressing the button of cue 2, which itself presses 5,
// goes from 2 to 5 and returns true. An unknown cue ends its path with false.
bool cue_interface::leads_to(std::int32_t target_id, std::int32_t recording_id,
                             std::vector<std::int32_t>& visited) const {
  const cue* target = find_cue(target_id);
  if (target == nullptr || find_cue(recording_id) == nullptr) return false;
  if (target_id == recording_id) return true;
  // Cues that start each other in a circle of their own would be followed for ever.
  if (std::find(visited.begin(), visited.end(), target_id) != visited.end()) return false;
  // Shared by all branches and never shortened, so a cue reached by two paths has its steps
  // followed once.
  visited.push_back(target_id);
  for (const cue_event_info& step : target->event_list) {
    if (!is_execute_cue_button(step.event.id)) continue;
    if (leads_to(step.event.id - base_id - offset::execute_cue, recording_id, visited)) return true;
  }
  return false;
}

bool cue_interface::check_cue_loop(std::int32_t target_id, std::int32_t recording_id) const {
  std::vector<std::int32_t> visited;
  return leads_to(target_id, recording_id, visited);
}

// The box is built at (0, 0) first, because its size is needed to centre it: 400 wide on a screen
// of 1920 gives x = 960 - 200 = 760.
void cue_interface::show_loop_warning() const {
  auto* ui = singleton<oglui::oglui_interface>::get_instance();
  auto* box = new oglui::message_box(loop_warning_title, loop_warning, oglui::invalid_id, oglui::vector2i(0, 0), true,
                                     oglui::message_box_button("OK", 0, oglui::event(), platform::window::vk::enter));
  const oglui::vector2i size = box->get_size();
  box->set_position(ui->get_screen_width() / 2 - size.x() / 2, ui->get_screen_height() / 2 - size.y() / 2);
  ui->push_modal_container(box, false);
}

// Returns 0 once the step is stored, -1 when no cue is selected or the step would make the cue
// start itself, directly or through others. The loop test must come before the append, since
// leads_to() relies on the steps already stored.
int cue_interface::record_event(const oglui::event& e) {
  cue* target = find_cue(selected_cue_id);
  if (target == nullptr) return -1;
  if (is_execute_cue_button(e.id) && check_cue_loop(e.id - base_id - offset::execute_cue, target->id)) {
    // An event from the network is refused without the dialog.
    if (!e.network_event) show_loop_warning();
    return -1;
  }

  auto& steps = target->event_list;
  const auto earlier = std::find_if(steps.begin(), steps.end(), [&](const cue_event_info& step) {
    return step.event.id == e.id && replaces(e.mouse_state, step.event.mouse_state);
  });
  // The replacing step goes to the end of the list rather than into the old one's place, so the
  // steps stay in the order of their latest change.
  if (earlier != steps.end()) steps.erase(earlier);

  cue_event_info step;
  step.event = e;
  step.event.external_trigger = false;
  step.name = e.event_name;
  step.execution_delay = timing::time();
  // Slider types get 2.0 * 1e6, two seconds; other items take their value at once.
  step.execution_time = timing::time(glides_to_value(e.type) ? 2.0 * usec_per_second : 0.0);
  steps.push_back(std::move(step));
  update_edit_view();
  return 0;
}

// Negative ids are refused. Of the editor's own ids, base_id up to base_id + own_id_count - 1,
// just the execute buttons pass, so that a cue can start another cue while editing actions stay
// out of the recording.
bool cue_interface::is_recordable(const oglui::event& e) const {
  const bool kind = is_recorded_kind(e.event_type) ||
                    (e.type == oglui::type_label && e.event_type == oglui::event_type::rename);
  if (!kind || e.id < 0) return false;
  const bool outside_editor = e.id < base_id || e.id > base_id + offset::own_id_count - 1;
  if (!outside_editor && !is_execute_cue_button(e.id)) return false;
  // Only the operator's own changes: not a mapping's, not a cue's, and not
  // those the program raises itself (the show looping at its end).
  const bool by_program = singleton<oglui::oglui_interface>::exists() &&
                          singleton<oglui::oglui_interface>::get_instance()->is_dispatching_program_event();
  return !e.external_trigger && !e.cue_trigger && !by_program;
}

// The toggle is handled first and returns, so switching the recorder never becomes a step itself.
void cue_interface::filter_record_event(const oglui::event& e) {
  if (e.id == base_id + offset::record_toggle) {
    if (e.b_value) {
      // Recording needs a target. new_cue() selects the cue it makes, so the lookup after this
      // block finds it.
      if (find_cue(selected_cue_id) == nullptr) {
        cue made;
        new_cue(made);
      }
      if (const cue* target = find_cue(selected_cue_id)) start_recording(*target);
    } else {
      recording.recording = false;
      recording.event_count = static_cast<std::int32_t>(recording.snapshot.event_list.size());
    }
    return;
  }
  if (recording.recording && is_recordable(e)) record_event(e);
}

}  // namespace oxel
