#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oxel/show/show_player.h"
#include "oxel/show/ui/show_controller_module.h"
#include "oxel/timing/time.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel::show {

class keyframe_editor;

// The audio wave under the timeline, read through its own player.
struct wave_viewer {
  wave_viewer() : player(make_player(1)) {}
  std::unique_ptr<show_player> player;
  double sample_rate = 44100.0;
  double scale = 1.0;
  int channel = -1;
  show_data* data = nullptr;
};

// The timeline panel (module type 1, undo owner "Timeline").
class time_line : public undoable_object, public show_controller_module {
 public:
  static constexpr int module_type = 1;

  time_line() = default;
  std::string get_name() const override { return "Timeline"; }
  // Undo of the timeline's edits (time_line_undo.cpp): the inverse of an
  // action is built from the current state before the action is applied.
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;
  void apply_redo(const undo_action& action) override;

  // The builders return the action to push, or null when undo is off. Each
  // records the state that undoing must bring back: before an edit that
  // changes or removes clips, after one that creates them.
  // After clips were added: their ids (nothing is looked up).
  std::unique_ptr<undo_action> push_add_containers_action(int sequence_id, const std::vector<int>& container_ids,
                                                          const std::string& label, bool with_mappings = false);
  // Before clips are deleted: each found clip's layer and text, and the mapping state.
  std::unique_ptr<undo_action> push_delete_containers_action(int sequence_id, const std::vector<int>& container_ids,
                                                             const std::string& label);
  // Before clips are changed: each found clip's text.
  std::unique_ptr<undo_action> push_modify_containers_action(int sequence_id, const std::vector<int>& container_ids,
                                                             const std::string& label);
  // After the selected clips were duplicated onto new layers: the clips that
  // were selected, the new layers and the new clips, and the mapping state.
  std::unique_ptr<undo_action> push_duplicate_containers_action(int sequence_id,
                                                                const std::vector<int>& selected_container_ids,
                                                                const std::vector<int>& added_layer_ids,
                                                                const std::vector<int>& added_container_ids,
                                                                const std::string& label);
  int get_module_type() const override { return module_type; }
  // Also hands the pointer to the wave view and the toolbar holder.
  void set_show_data(show_data* data) override;

  // Stores the play speed and shows it on the toolbar, when it exists,
  // without events: Play or Pause checked, the speed and the cross-fade time.
  void set_play_speed(double speed);
  double get_play_speed() const { return play_speed; }

  void set_keyframe_editor(keyframe_editor* editor) { keyframe_editor_ = editor; }
  keyframe_editor* get_keyframe_editor() const { return keyframe_editor_; }
  // Rebuilds of the clip items that were asked for.
  int get_clip_items_rebuild_count() const { return clip_items_rebuilds_; }
  void update_clip_items() { ++clip_items_rebuilds_; }

  std::string name;
  std::string search_filter;
  int selected_id = -1;
  timing::time time_current;
  timing::time time_offset;
  timing::time time_a;
  timing::time time_b;
  double time_pos_min = 0.0;
  double time_pos_max = 1.0;
  double view_min = 0.0;
  double view_max = 1.0;
  double play_speed = 0.0;
  // Base of the toolkit ids of the timeline's items (the show's).
  int ui_id_base = 0;
  int value_a = 15;
  int value_b = -1;
  int value_c = -1;
  int value_d = 1000;
  bool show_current_region = false;
  bool move_region_group = false;
  bool ltc_running = false;
  bool tc_auto = false;
  bool tc_auto_stop = false;
  int tc_id = -1;
  double real_a = 0.0;
  int value_e = 1;
  wave_viewer wave;
  show_data* toolbar_data = nullptr;
  // The text of the timeline's record as it was read, written back as it stands.
  std::string kept_record_text;

 private:
  keyframe_editor* keyframe_editor_ = nullptr;
  int clip_items_rebuilds_ = 0;
};

}  // namespace oxel::show
