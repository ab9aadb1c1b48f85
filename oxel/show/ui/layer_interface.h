#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/panels/color_correction_interface.h"
#include "oxel/gl/texture.h"
#include "oxel/show/ui/show_controller_module.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel::oglui {
class container;
struct event;
class widget;
}

namespace oxel::show {

class preview_window_manager;
class layer;
class layer_container;

// The clip editor panel (module type 2, undo owner "Clip_Editor").
class layer_interface : public undoable_object, public show_controller_module {
 public:
  static constexpr int module_type = 2;

  // Subscribes to the colour-correction system's exposable-parameter events.
  layer_interface();
  ~layer_interface() override;

  std::string get_name() const override { return "Clip_Editor"; }
  // Undo of the clip editor's edits (layer_interface_undo.cpp).
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;
  // Before clips are changed in the clip editor: the multiple selection item
  // and each found clip's text, with the mapping state when asked.
  std::unique_ptr<undo_action> push_modify_containers_action(int sequence_id, int multiple_selection_item_id,
                                                             const std::vector<int>& container_ids,
                                                             const std::string& label, bool with_mappings);
  // Before an effect of a clip's effect stack is changed: the clip's text.
  std::unique_ptr<undo_action> push_modify_fx_action(int sequence_id, int container_id, int fx_base_id);
  // Before a screen setting changes: the render resolution of the
  // sub-sequence's screen, its post-processing flag and its linked screen,
  // taken from the sub-sequence the id names. The label is the action name.
  std::unique_ptr<undo_action> push_modify_screen_properties(int sub_sequence_id);
  // The handlers and inverse builders of the clip editor's actions.
  void apply_modify_containers_action(const undo_action& action);
  void apply_modify_fx_action(const undo_action& action);
  void apply_modify_screen_properties(const undo_action& action);
  std::unique_ptr<undo_action> make_inverse_modify_containers_action(const undo_action& action);
  std::unique_ptr<undo_action> make_inverse_modify_fx_action(const undo_action& action);
  std::unique_ptr<undo_action> make_inverse_modify_screen_properties(const undo_action& action);
  int ui_id_base = 0;
  // Previous and next media of the clip the event's selection item names
  // (its first clip, a Media clip), within the clip's playlist as the media
  // view sorts and filters it (wrapping at the ends); the event's text is
  // the media otherwise. One undo step, then the media changes on every
  // screen of the sequence (editor_panel_operations.cpp).
  void select_previous_media(const oglui::event& e);
  void select_next_media(const oglui::event& e);
  // The media names of a playlist, filtered by the search text and sorted
  // as the media view shows them; the media system's by default.
  std::function<std::vector<std::string>(const std::string& playlist, const std::string& search)> playlist_medias;
  std::string media_search_text;
  // Whether the editor's window (item 4) is the toolkit's front window.
  bool is_in_front() const;
  // Shows or hides the editor's window (item 4).
  void show_panel(bool visible) const;
  // Hides every widget of the editor's window, with one layout at the end.
  void hide_panel_widgets();
  // The multiple-selection item the editor shows; undo brings it back.
  int multiple_selection_item_id = -999999999;
  int get_module_type() const override { return module_type; }

  // The text by which panels and undo steps name a clip, or a module,
  // keyframe or parameter of it: "</sid> S </ssid> B </cid> C " always, then
  // "</modid> M ", "</keyid> K " and "</paramid> P" for those that are not -1.
  static std::string encode_selection_item(int sequence_id, int sub_sequence_id, int container_id, int module_id,
                                           std::int64_t parameter_id, std::int64_t key_id);

  // An exposed colour-correction parameter changed (0), was added (1) or
  // removed (2); any other kind is reported and changes nothing.
  void on_color_exposable_parameter_callback(const color_exposable_parameter* parameter, int kind);
  // Kind 1: every clip that lacks it gets the parameter's default keyframe.
  void on_color_exposable_parameter_added(const color_exposable_parameter& parameter);
  // Kind 2: every clip's keyframes of the parameter are switched off.
  void on_color_exposable_parameter_removed(const color_exposable_parameter& parameter);

  // Every layer of the current sequence plays at `speed`; its media player
  // follows the master clock's speed.
  void set_layers_play_speed(double speed);
  // The Reset buttons (items 234 transitions, 235 rotation, 236 cropping,
  // 237 colour): one undo step for the clips the event's selection item
  // names, then each clip's group back to its defaults; animated parameters
  // keep their keyframes (show_editor_utilities.cpp).
  void reset_parameter_group(const oglui::event& e);
  // The clip parameters behind a property item of the panel (its id minus
  // the panel's id base), in order: both of a 2D slider, x first; none for
  // other items (effect parameter items are mapped by the editor itself).
  // `get_parameter_item_offset` is its inverse.
  static std::vector<std::int64_t> get_item_parameter_ids(int item_offset);
  // The single selected clip of the current sequence (followed into a
  // selected composition); empty without show data or current sequence.
  std::shared_ptr<layer_container> get_selected_container() const;
  // The current layer of that sequence; null likewise.
  layer* get_current_layer() const;

  void set_preview_window_manager(preview_window_manager* manager) { preview_windows_ = manager; }
  preview_window_manager* get_preview_window_manager() const { return preview_windows_; }
  // Times the selected clips were asked to refresh.
  int get_selected_clips_refresh_count() const { return selected_clips_refreshes_; }
  void refresh_selected_clips() { ++selected_clips_refreshes_; }
  // The clip editor again when the show asks (bit 2, show_oglui.cpp): its
  // shared and selection pages while its window (base + 4) exists, then in
  // every case the audio configuration.
  void update_oglui();
  int get_panel_rebuild_count() const { return panel_rebuilds_; }
  // Builds the clip editor inside `parent` from `id_base`; its window comes
  // with the panel, until then only the base is kept.
  void build_oglui_interface(int id_base, oglui::container* parent);
  // The clip editor's window (base + 4) exists and is displayed.
  bool is_oglui_displayed() const;
  // The pages' refreshes; they come with the pages, until then they are counted.
  void update_shared_properties_w() { ++shared_properties_refreshes; }
  void update_selection_properties_w() { ++selection_properties_refreshes; }
  void update_audio_config_w() { ++audio_config_refreshes; }
  int shared_properties_refreshes = 0;
  int selection_properties_refreshes = 0;
  int audio_config_refreshes = 0;
  timing::time current_time;

 private:
  int item_id_ = -999999999;
  std::string texts_[5];
  int value_a_ = -1;
  int value_b_ = 4;
  int value_c_ = 1;
  std::shared_ptr<oglui::widget> widgets_[3];
  gl::texture_rectangle texture_;
  int texture_shared_ = 0;
  preview_window_manager* preview_windows_ = nullptr;
  int selected_clips_refreshes_ = 0;
  int panel_rebuilds_ = 0;
  int color_callback_handle_ = 0;
};

}  // namespace oxel::show
