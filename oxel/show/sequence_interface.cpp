/*
 * Owns the show's sequences as raw pointers and renders one of them per frame. The current
 * sequence is stored as an id and looked up in the list when needed, so an id that matches no
 * entry simply means there is no current sequence. Adding a sequence appends it and moves that id,
 * and clearing the list deletes the objects and resets the id to -1. A frame passes through a
 * fixed order in render(): transition start, layer update, composition clips, screens, running
 * fade, composition sub-sequences.
 */
#include "oxel/show/sequence_interface.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "oxel/duration_log.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"

namespace oxel::show {

sequence_interface::sequence_interface(show_data* show, time_code_list* codes)
    : data(show), time_codes(codes) {
  // The scene pointer is still null here, so this first sequence gets its scene later through
  // set_scene_graph.
  add_sequence();
}

sequence_interface::~sequence_interface() {
  duration_log report("~sequence_interface()");
  remove_all_sequences();
}

sequence* sequence_interface::add_sequence(bool is_compo) {
  if (static_cast<int>(sequences.size()) >= max_sequences) return nullptr;
  const int new_id = take_generated_id(next_generate_sequence_id, "next_generate_sequence_id", [this] {
    int largest = 0;
    for (const sequence* s : sequences) largest = std::max(largest, s->id);
    return largest;
  });
  auto* created = new sequence("Sequence " + std::to_string(new_id), new_id, data, scene_graph, is_compo);
  sequences.push_back(created);
  // Moves the id without stopping the sequence that was current; a caller that needs the stop has
  // to go through set_current_sequence.
  current_sequence_id = new_id;
  return created;
}

sequence* sequence_interface::add_composition() {
  const int previous_id = current_sequence_id;
  sequence* created = add_sequence(true);
  if (created == nullptr) return nullptr;
  created->name = "Composition " + std::to_string(std::abs(created->id));
  // add_sequence has already moved the id to the new composition. Putting the old id back lets
  // set_current_sequence see the previous sequence as current and stop it; without this it would
  // keep running.
  current_sequence_id = previous_id;
  set_current_sequence(created->id);
  return created;
}

// Pointers handed out earlier by the lookups dangle after this call.
void sequence_interface::remove_all_sequences() {
  for (sequence* s : sequences) delete s;
  sequences.clear();
  // What the file held goes with the sequences read from it.
  kept_sequences.clear();
  kept_fields.clear();
  counters_with_stand_ins = {};
  current_sequence_id = -1;
}

sequence* sequence_interface::get_current_sequence() const { return find_sequence(current_sequence_id); }

show_file_dialog sequence_interface::make_sequence_dialog(int result_id, int mode) {
  show_file_dialog dialog;
  const bool import = mode == dialog_mode_import;
  dialog.result_id = result_id;
  dialog.filters = {{"sequence (*.seq)", {"*.seq"}}, {"All Files", {"*.*"}}};
  dialog.start_folder = config_start_folder();
  dialog.mode = import ? dialog_mode_import : dialog_mode_export;
  dialog.title = import ? "Import sequence" : "Export sequence";
  dialog.button = import ? "Import" : "Export";
  return dialog;
}

void sequence_interface::export_current_sequence_dialog(int result_id) {
  if (get_current_sequence(false) == nullptr) return;
  run_show_file_dialog(make_sequence_dialog(result_id, dialog_mode_export));
}

void sequence_interface::import_sequences_dialog(int result_id) {
  run_show_file_dialog(make_sequence_dialog(result_id, dialog_mode_import));
}


sequence* sequence_interface::find_sequence(int sequence_id) const {
  for (sequence* s : sequences)
    if (s->id == sequence_id) return s;
  return nullptr;
}

}  // namespace oxel::show

namespace oxel::show {

int sequence_interface::release_locked_media(const media::media_library& library) {
  sequence* current = get_current_sequence();
  if (current == nullptr) return 0;
  // Starting the list with the current sequence means a clip that plays it cannot add it a second
  // time. Composition clips inside the played sequences are not followed.
  std::vector<sequence*> targets{current};
  for (const sub_sequence* part : current->sub_sequences)
    for (const layer* row : part->layers)
      for (const auto& clip : row->containers) {
        if (clip->state.mm != clip_kind_composition) continue;
        sequence* played = find_sequence(clip->state.comst.id);
        if (played != nullptr && std::find(targets.begin(), targets.end(), played) == targets.end())
          targets.push_back(played);
      }
  int closed = 0;
  for (sequence* s : targets)
    for (sub_sequence* part : s->sub_sequences)
      for (layer* row : part->layers) closed += row->close_media_in(library);
  return closed;
}

}  // namespace oxel::show

namespace oxel::show {

void sequence_interface::render(const timing::time& t) {
  if (!first_clear_done) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    first_clear_done = true;
  }
  // The countdown flag: set again by a countdown effect rendered this frame.
  if (data != nullptr) data->master_clock.aux_flag = false;
  sequence* current = get_current_sequence();
  if (current == nullptr) return;
  screens_changed = current->update_screens();
  const timing::time cross_fade(cft * 1e6);
  // Jumps are measured in frames against the last rendered one: from frame 1000, frame 1120 still
  // plays on, while 1121 or 879 counts as a jump.
  const std::int64_t frame = t.to_frames();
  // A clock that was never started stands at 0 whatever its speed.
  const double speed = data != nullptr ? data->master_clock.get_running_speed() : 0.0;
  // A jump of the show time keeps the previous picture playing in the
  // transition proxy while it fades out.
  if ((force_cross_fade || std::llabs(frame - last_render_frame) > 120) && cft > 0.0 && cfe) {
    timing::time from;
    from.from_frames(last_render_frame);
    // Has to come before update_layers, while the layers still hold the clips of the previous
    // picture.
    transition_proxy.start(from, cross_fade, speed, current);
    // Cleared only once a fade really starts, so a forced fade stays pending while `cft` or `cfe`
    // rules it out.
    force_cross_fade = false;
  }
  current->update_layers(t, false, false);
  render_composition_clips(*current, t);
  current->render(t, speed);
  if (transition_proxy.is_transition_running()) {
    std::vector<sub_sequence*> shown;
    for (sub_sequence* part : current->sub_sequences)
      if (part->visible && part->enabled && !part->ite) shown.push_back(part);
    transition_proxy.render(shown);
  }
  current->render_composition_sub_sequences(cfe ? cross_fade : timing::time(0.0), time_codes);
  // Not reached without a current sequence, so the next jump is measured from the last frame that
  // had one.
  last_render_frame = frame;
}

}  // namespace oxel::show
