#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/container_state.h"
#include "oxel/gl/texture.h"
#include "oxel/media/thumbnail_textures.h"
#include "oxel/show/ui/show_controller_module.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel::oglui {
class container;
class contextual_menu;
struct event;
class label;
class list;
class widget;
}

namespace oxel::media::fx {
class light_fx;
}

namespace oxel::graph {
class graph;
}

namespace oxel::show {

class preview_window_manager;
class layer;
class layer_container;
class sequence;
class sub_sequence;

// The "Blend Func" entries: the names of blend modes 1 to 25.
const std::vector<std::string>& get_blend_function_names();

// The clip editor panel (module type 2, undo owner "Clip_Editor"): the
// "Clip Editor" window (base + 4) with the shared clip properties page, the
// embedded preview and the page area of the clip kinds, refreshed from the
// selection every frame, and the router of its items' events.
// Other names of the same members: nudge_clip_position is
// `on_move_container_event`, set_real_parameter is
// `on_container_parameter_event`, set_integer_parameter and
// set_bool_parameter are `on_container_parameter_index_event` and
// `on_container_parameter_toggle_event`, the router oglui_callback is
// `on_oglui_event`, last_edited_item is `multiple_selection_item_id`, the
// editing mode is `relative_edit`, the clip lock is `duration_lock`,
// reset_geometry is `on_container_reset_geometry_event`.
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
  // What a selection item text names. The pointers are the show's (valid
  // within one event); the list holds at most one clip for a non-empty text.
  struct selection_item {
    sequence* seq = nullptr;
    sub_sequence* sub = nullptr;
    std::vector<std::shared_ptr<layer_container>> containers;
    int module_id = -1;
    std::int64_t key_id = -1;
    int parameter_id = -1;
  };
  // An empty text: the current sequence (followed into a composition), its
  // sub-sequence on its current screen and its selected clips. Otherwise the
  // tags read up to the first value that is no number (unknown tokens are
  // skipped, a repeated tag keeps its last value): the sequence of that id
  // (no composition followed), the sub-sequence of that id in any sequence,
  // and the clip of that id when it lies in that sequence.
  selection_item decode_selection_item(const std::string& text) const;
  // Before an edit of the clips an item names: their state as one undo step
  // labelled with the event's name; a network replay records nothing.
  void record_clip_edit(const selection_item& item, const oglui::event& e);

  // An exposed colour-correction parameter changed (0), was added (1) or
  // removed (2); any other kind is reported and changes nothing.
  void on_color_exposable_parameter_callback(const auto_parameter* parameter, int kind);
  // The parameter's values into the clip's unanimated components.
  void apply_exposable_parameter(const auto_parameter& parameter, layer_container& clip);
  // Kind 0: into the selected clips of the current sequence.
  void update_exposable_parameter(const auto_parameter& parameter);
  // Kind 1: every clip of every sequence that lacks it gets one default
  // keyframe per component (none for a selection), then the values.
  void on_color_exposable_parameter_added(const auto_parameter& parameter);
  // Kind 2: every clip's components of the parameter stop animating; the
  // keyframes stay.
  void on_color_exposable_parameter_removed(const auto_parameter& parameter);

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
  // After a show is read, a colour setting changed or a refresh report: the
  // shared page and the page area again, while the window exists.
  void refresh_selected_clips();
  // The clip editor again when the show asks (bit 2, show_oglui.cpp): its
  // shared and selection pages while its window (base + 4) exists, then in
  // every case the audio configuration.
  void update_oglui();
  int get_panel_rebuild_count() const { return panel_rebuilds_; }
  // Builds the "Clip Editor" window from `id_base`: its empty-selection
  // label, the "Clip Properties" container, the two parameter menus and the
  // shared page; inside `parent` with the key shortcuts, or as a top-level
  // window without any. Built again, it replaces the window.
  void build_oglui_interface(int id_base, oglui::container* parent);
  // The clip editor's window (base + 4) exists and is displayed.
  bool is_oglui_displayed() const;
  // The page refreshes (clip_properties_refresh.cpp); each counts its runs.
  // The shared page from the selected clips at the show time, animated
  // parameters disabled with the animation menu.
  void update_shared_properties_w();
  // The Color box: one panel per colour correction, rebuilt when their count changes.
  void update_color_correction_properties_w();
  // The Curves box's editor (clip_color_curves.cpp): the first selected
  // clip's tone curves, given again only when they or the clip changed, so
  // that a drag in progress keeps its point.
  void update_color_curves_w();
  // What the page area shows: the page of the single clip's kind, the
  // multiple selection page, or "No Clip Selected".
  void update_selection_properties_w();
  // Shows the page of the selection's kind in the page area (built on first use).
  void build_selection_properties_w();
  // Hides every page of the page area, with one layout pass at the end.
  void hide_selection_pages();
  // The shared page and the page area from the selection, while the window
  // is displayed (the show's per-frame step "layer_interface().update()").
  void update();
  // The "Audio Config" window (audio_config_window.cpp), a top-level window
  // built hidden on first use: the selected Media clip's file channels per
  // output channel of the playback device. Hidden for any other selection.
  void update_audio_config_w();
  // The "Audio Config" button: the window at the pointer, shown, refreshed.
  void show_audio_config_w();
  oglui::container* get_audio_config_window() const;
  oglui::container* build_audio_config_w();
  // Auto assign and its map, one output channel's media channel, the device
  // index (no undo steps), and "OK" or closing: the window is deleted.
  void on_audio_auto_assign_event(const oglui::event& e);
  void on_audio_channel_event(const oglui::event& e);
  void on_audio_device_event(const oglui::event& e);
  void on_audio_config_close_event(const oglui::event& e);
  int audio_config_builds = 0;
  int shared_properties_refreshes = 0;
  int selection_properties_refreshes = 0;
  int audio_config_refreshes = 0;
  timing::time current_time;

  // The window (clip_editor_window.cpp).
  // The shared clip properties page with the preview and the page area; only
  // with the window and a current sequence.
  void build_shared_properties_w();
  // The Clip Editor as a new project's (a reset): the shared page as it is
  // built, in its place beside the preview, titled "Clip Properties", then
  // refreshed from the selection. A deselect keeps the page as it was, greyed.
  void show_as_a_new_project();
  oglui::container* get_clip_editor_window() const { return clip_editor_w_; }
  oglui::container* get_clip_properties() const { return clip_properties_w_; }
  oglui::container* get_shared_page() const { return shared_page_w_; }
  oglui::container* get_page_area() const { return page_area_w_; }
  oglui::container* get_preview_container() const { return preview_container_w_; }
  oglui::label* get_empty_selection_label() const { return empty_label_w_; }
  // The page of a clip kind (-2: the multiple selection page); null until built.
  oglui::container* get_kind_page(int kind) const;
  // The page of a kind (-2: multiple selection) in the page area, made empty
  // on first use; its items come with the kind's page builder.
  oglui::container* build_kind_page(int kind);
  // The multiple selection page (multiple_selection_page.cpp): "Absolute"
  // (base + 238), "Relative" (base + 239) and the grid (base + 240), built
  // once while the window exists; its refresh shows the edit mode and, per
  // selected clip, a cell titled with the clip's name holding an anonymous
  // copy of the item last edited at that clip's own value.
  void build_multiple_selection_properties_w();
  void update_multiple_selection_properties_w();
  // A page's own refresh; the kinds' refreshers come with their pages, until
  // then the refreshes are counted and the last kind kept.
  void update_kind_page(int kind);
  int page_refresh_count = 0;
  int last_refreshed_kind = -1;
  // The FX Graph page (fx_graph_page.cpp): the clip's graph, a layer per
  // texture source of the graph (its rows rebuilt, and the clip's source map
  // pruned to the graph's sources, when their count changes), the numeric
  // sources' values and keyframing, and scaling, snap and free run. Built
  // once while the window exists; the refresh does nothing before.
  void build_fx_graph_properties_w();
  void update_fx_graph_properties_w();
  void update_fx_graph_texture_sources(oglui::container& rows, sequence& seq, int sub_id,
                                       const std::shared_ptr<layer_container>& clip, const graph::graph& g);
  void update_fx_graph_numeric_sources(oglui::container& holder, sequence& seq, int sub_id, layer_container& clip,
                                       const graph::graph& g);
  // "Snap To Source" of the FX Graph page is enabled only while a graph
  // source names a layer; without one it is switched off, the clip's
  // parameter 7 too.
  void follow_graph_sources_with_snap(layer_container& clip);
  // The layers below the clip's layer that can feed it, with their texts:
  // a root layer's name behind "(" root name ") " for a clip outside the root.
  static std::vector<std::pair<std::string, int>> get_source_candidates(const sequence& seq,
                                                                        const std::shared_ptr<layer_container>& clip);
  // Clip parameter of component `component` of graph module `module_id`.
  static std::int64_t graph_parameter_id(int module_id, int component);
  // One undo step of the item's first clip under `label`; nothing for a network replay.
  void record_labelled_edit(const selection_item& item, const oglui::event& e, const char* label);
  // " Build Fx Graph " (item 25006) asks whether to convert the selected FX
  // Stack clip; its answer (25007) builds a graph from the clip's stack and,
  // on "Yes", replays the clip's settings as FX Graph clip events
  // (fx_graph_conversion.cpp). True when the item is one of the two.
  bool on_fx_graph_conversion_event(oglui::event& e);
  // Forgets the window and its pages (the show removed the window holding it).
  void forget_window();
  // The shared page with its boxes, its time sliders reaching `frames`, put
  // at `index` among the items of "Clip Properties".
  void build_shared_page(int index, double frames);
  // The window exists: it was just built, or it is inside a registered window.
  bool has_window() const;
  // Handed by the refresh to parameter items: not animated, animated.
  std::shared_ptr<oglui::contextual_menu> animate_menu;
  std::shared_ptr<oglui::contextual_menu> animation_menu;
  bool duration_lock = false;
  bool percent_scaling = true;
  int anchor_index = 4;
  bool relative_edit = false;
  // The items the "Playlists" combo and the playlist, shadow and filter texts
  // set: the Cue page's chosen cue list id (-1: all cues) and search text,
  // the Shadow page's search text.
  int current_playlist_index = -1;
  std::string playlist_text;
  std::string shadow_text;
  std::string playlist_filter_text;

  // Event routing (clip_editor_events.cpp). True when the clip editor
  // claimed the event; the window commands (sections, menus, preview modes,
  // moves, show / hide) act and leave the event to the later panels.
  // The routing tables name several handlers by the edit they make; here
  // they keep the names of the handlers themselves: set_auto_cross_mix,
  // set_auto_fade_in, set_auto_fade_out, set_preload_time, set_slide_show
  // (on_container_*_event), set_clip_in_point, set_clip_out_point,
  // set_clip_duration, set_clip_position, set_clip_size, set_clip_kind
  // (on_container_in_point_event ... on_container_kind_event), set_anchor
  // (on_anchor_event), set_scaling_unit (on_scaling_mode_event),
  // set_cc_v2_value (on_container_color_component_event), reset_section
  // (reset_parameter_group), on_animation_menu_event
  // (on_container_animation_event), on_auto_parameter_event
  // (on_container_color_correction_parameter_event),
  // select_previous_list_item and select_next_list_item (select_*_media),
  // set_media_in_point, set_media_out_point, set_media_duration
  // (on_media_*_event), set_original_length
  // (on_media_file_set_original_length_event), set_clip_media and
  // set_clip_playlist (on_container_media_file_event,
  // on_container_playlist_event), update_playlist_items
  // (update_media_file_list_w), open_audio_config (show_audio_config_w),
  // close_audio_config, set_auto_assign_channels, set_audio_device,
  // set_output_channel (on_audio_*_event), on_source_device_selected
  // (on_input_device_event), on_source_cue_selected
  // (on_container_source_cue_event), on_shadow_selected
  // (select_recorded_stream), set_proxy_source and set_draw_only_in_composer
  // (on_proxy_*_event); the layer's free-running clock is held, released and
  // set by pause_clock, resume_clock and seek_composition.
  bool oglui_callback(oglui::event& e);
  bool on_property_event(oglui::event& e);
  bool on_shared_property_event(oglui::event& e);
  // Minimises the right-column sections other than `offset`.
  void fold_other_sections(int offset);
  // Kind 1 to the timeline (bit 1).
  void request_time_line_update();
  // Parameter writes of the shared page.
  void set_real_parameter(oglui::event& e, std::int64_t parameter_id, double value);
  void set_integer_parameter(oglui::event& e, std::int64_t parameter_id, int value);
  void set_bool_parameter(oglui::event& e, std::int64_t parameter_id, bool value);
  void get_parameter_value_into_event(oglui::event& e, std::int64_t parameter_id) const;
  // Value queries of the shared page's and the kind pages' items for the
  // first clip of the event's selection item (show_value_queries.cpp): true
  // when the item is theirs, the value written when the clip exists. Values
  // are the stored ones; points are the page's percent of the stored values.
  bool get_shared_property_value(oglui::event& e);
  // The kind pages' items, asked in this order: the media page's volume,
  // speed, items 207 and 208 and media in and out offsets; the Composer
  // page's own width and height; the Screen page's resolution of the
  // selection's screen.
  bool get_page_value(oglui::event& e);
  bool get_media_page_value(oglui::event& e);
  bool get_composer_resolution_value(oglui::event& e);
  bool get_screen_resolution_value(oglui::event& e);
  // The answers' writers: a parameter's stored value (0 when the clip lacks
  // it) as a real or truncated to an integer; the position (parameters 0, 1)
  // or size (2, 3) as shown, (stored + offset) x scale, into a and b data; a
  // clip time in whole frames; one real of the clip's state.
  static void get_parameter_value(oglui::event& e, const layer_container& clip, std::int64_t parameter_id);
  static void get_parameter_index_value(oglui::event& e, const layer_container& clip, std::int64_t parameter_id);
  static void get_position_value(oglui::event& e, layer_container& clip);
  static void get_size_value(oglui::event& e, layer_container& clip);
  static void get_container_time_value(oglui::event& e, const timing::time& t);
  static void get_container_field_value(oglui::event& e, double field);
  // Moves parameters 0 and 1 of the item's clips by (a data, b data) screen pixels.
  void nudge_clip_position(oglui::event& e);
  // The shared page's clip edits (clip_property_edits.cpp). Continuous
  // items record the selection once, on the event that starts a drag or a
  // typed entry, or, in absolute mode over several clips, once when the edit
  // makes differing values equal; a network replay records nothing.
  bool is_relative(const selection_item& item) const;
  void record_continuous_edit(const selection_item& item, const oglui::event& e, bool values_differ);
  // The five transition times, in seconds, never below 0.
  void on_container_transition_time_event(const oglui::event& e, double container_state::*field);
  void on_container_auto_cross_mix_event(const oglui::event& e);
  void on_container_auto_fade_in_event(const oglui::event& e);
  void on_container_auto_fade_out_event(const oglui::event& e);
  void on_container_preload_time_event(const oglui::event& e);
  void on_container_slide_show_event(const oglui::event& e);
  // The in point, out point and duration in whole frames, bounded by the
  // sequence; `duration_lock` moves the clip instead of its other end. No
  // clip is left shorter than nothing.
  void on_container_in_point_event(const oglui::event& e);
  void on_container_out_point_event(const oglui::event& e);
  void on_container_duration_event(const oglui::event& e);
  // The 2D sliders' point (percent, or pixels of the clip's screen) as the
  // stored anchor point: position moves the clips, size keeps the anchored edge.
  void on_container_position_event(const oglui::event& e);
  void on_container_size_event(const oglui::event& e);
  // The entered point in stored units of `parameter_id`; false without its state.
  bool entered_point_to_stored(const selection_item& item, std::int64_t parameter_id, double& x, double& y);
  void on_anchor_event(const oglui::event& e);
  void on_scaling_mode_event(const oglui::event& e);
  // The first clip's kind, with its kind's colour; one undo step with the mappings.
  void on_container_kind_event(const oglui::event& e);
  // Components 0 to 2 of the first clip's colour, no undo step.
  void on_container_color_component_event(const oglui::event& e);
  // Each clip's colour correction back to neutral, no undo step.
  void on_container_reset_color_correction_event(const oglui::event& e);
  // The Curves box's editor: its four curves into the colour correction of
  // each of the item's clips (their lookup pictures rebuilt); one undo step
  // per gesture, taken at its press. Unreadable curves change nothing.
  void on_container_color_curves_event(const oglui::event& e);
  // The Composition page's jump to the linked sequence's region and its
  // "In" / "Out" capture of the time the clip plays (composer_events.cpp).
  void go_to_composition_region(const selection_item& item);
  void capture_composition_point(const selection_item& item, bool out_point);
  // "Animate", "Disable animation", "Delete animation" and "Reset animation"
  // of the menu opened on the item the event's integer names, for the single
  // selected clip; no undo step.
  void on_container_animation_event(oglui::event& e);
  // A colour-correction item (its key id the clip parameter): the value as it
  // comes into the item's clips, else the selected clips.
  void on_container_color_correction_parameter_event(const oglui::event& e);
  // The Geometry "Reset" (and key P), while the window exists: one undo step,
  // then the item's clips centred (0.5, 0.5) at full size (1, 1).
  void reset_geometry(oglui::event& e);
  // The Media page (media_page.cpp): the file's facts, in and out points,
  // play modes, play position, speed, volume, options and the playlist's
  // media list. The builder makes the page once and refreshes it; the
  // refresh and the list fill do nothing until it exists. The list is filled
  // again only when the library's item count, the clip's media or its
  // playlist changed, or on a playlist or search event.
  void build_media_properties_w();
  void update_media_properties_w();
  void update_media_file_list_w();
  int media_file_list_fills = 0;
  // The thumbnails the page and its list show.
  media::thumbnail_textures media_thumbnails;
  // The Media page's edits (media_clip_edits.cpp). The time sliders record
  // one undo step at the start of a drag (the event's boolean); a locked
  // point keeps its value but the step is still recorded.
  void on_media_in_point_event(const oglui::event& e);
  void on_media_out_point_event(const oglui::event& e);
  void on_media_duration_event(const oglui::event& e);
  void on_media_file_set_original_length_event(const oglui::event& e);
  // The Media page's file list and playlist combo: the first clip's media
  // (an audio file makes a silent clip audible) and its playlist, each after
  // one undo step.
  void on_container_media_file_event(const oglui::event& e);
  void on_container_playlist_event(const oglui::event& e);
  // The Input Device page (input_device_page.cpp): "Set Original Size" and
  // the list of capture devices, numbered in id order, the clip's marked.
  // The list's rows are made again only when the device count changes.
  void build_input_device_properties_w();
  void update_input_device_properties_w();
  // The clip's capture device (the chosen row's id) and media name (its
  // text), after one undo step.
  void on_input_device_event(const oglui::event& e);
  // The FX Stack page (fx_stack_page.cpp) of FX Stack and Volumetric FX
  // clips: the factory's effect list with a search field, the stacked
  // effects with their delete icons and eye toggles, the two source combos,
  // scaling, snap and free run, and the selected effect's own parameter
  // widgets (ids base + 531000 + parameter id). The builder makes the page
  // once; the refresh rebuilds the stacked lists and the source combos only
  // when their counts or ids differ, and the parameter widgets only when
  // another effect is shown.
  void build_fx_properties_w();
  void update_fx_properties_w();
  // The FX Stack page's edits (fx_stack_edits.cpp), each recorded first
  // ("modify_containers_action", effect parameters "modify_fx_action") but
  // for network replays. Other names: filter_fx_list is
  // `on_fx_list_filter_event`, on_fx_list_selection is
  // `on_fx_list_toggle_event`, on_stacked_fx_event is
  // `on_stacked_fx_remove_event`, on_stacked_fx_selection is
  // `on_stacked_fx_select_event`, on_stacked_fx_moved is
  // `on_stacked_fx_move_event`, on_stacked_fx_item is
  // `on_stacked_fx_active_event`, on_fx_source_2_selected is
  // `on_fx_stack_source_2_event`, on_fx_source_1_selected is
  // `on_source_layer_event`.
  // The FX List again, keeping the factory's names that hold the text.
  void on_fx_list_filter_event(const oglui::event& e);
  // Each name of the event's text ("|" between names) leaves the stack when
  // it is in it (its keyframes and mappings with it), else joins it.
  void on_fx_list_toggle_event(const oglui::event& e);
  // The stacked entry at `row` (-1: the selected one) goes, with its
  // keyframes and mappings; the undo step carries the mappings.
  void on_stacked_fx_remove_event(const oglui::event& e, int row);
  void on_stacked_fx_select_event(const oglui::event& e);
  // The dragged row (the event's integer) to the drop row (a data + c data).
  void on_stacked_fx_move_event(const oglui::event& e);
  void on_stacked_fx_active_event(const oglui::event& e);
  void on_fx_stack_source_2_event(const oglui::event& e);
  // The first source layer (item 137 of the FX Stack and Virtual Projector
  // pages), then the "Snap To Source" toggle follows it.
  void on_source_layer_event(const oglui::event& e);
  // An effect parameter widget's event reaches the stacked effect the
  // item's selection names; the clip's default keyframes take the changed
  // values. A value query (event type 31) only reads.
  void on_fx_parameter_event(oglui::event& e);
  // The Proxy and Virtual Projector pages (proxy_projector_pages.cpp), built
  // once while the window exists. Both offer the clip's source candidates
  // after "No source", refilled only when the candidates' ids change; the
  // projector page lists the scene's virtual cameras (rebuilt when their
  // count changes, relabelled otherwise) 100 pixels shorter than the page
  // area, with scaling, shadows and shading.
  void build_proxy_properties_w();
  void update_proxy_properties_w();
  void build_virtual_projector_properties_w();
  void update_virtual_projector_properties_w();
  // The Composition page (composition_composer_pages.cpp), built once while
  // the window exists: the show's compositions, the linked one's regions and
  // the show's time codes (entries renamed in place while their ids stay),
  // the in and out points, play modes, absolute and internal play time,
  // resolution, free run and speed. The Composer page starts empty; its
  // refresh hands the composer the candidate layers (the layers after each
  // part's first, root first, before the clip's own), and the composer
  // builds or updates its rows.
  void build_composition_properties_w();
  void update_composition_properties_w();
  void build_composer_properties_w();
  void update_composer_properties_w();
  // The Screen page (screen_page.cpp) of a Screen clip: the settings of the
  // sub-sequence holding it and of its screen, built once while the window
  // exists. Its edits (`on_screen_properties_event`, reached through
  // on_sub_sequence_property_event) record "modify_screen_properties" first
  // (sliders once, at the start of a drag) but for network replays.
  void build_screen_properties_w();
  void update_screen_properties_w();
  void on_screen_properties_event(const oglui::event& e);
  // The Proxy page's edits, each one undo step but for network replays: the
  // source layer (`fs1`, and the clip's media name the entry's text) and
  // "draw only in composer" (`pd`).
  void on_proxy_source_event(const oglui::event& e);
  void on_proxy_draw_only_in_composer_event(const oglui::event& e);
  // The Cue and Shadow Session pages (cue_shadow_pages.cpp), built once
  // while the window exists. The Cue page lists the chosen cue list's cues
  // ("Cue " id " : " name) that hold every search word, the Shadow page the
  // sessions whose label and title hold them (a row's custom id is the
  // session's place among all sessions); the clip's own is selected. A list
  // is rebuilt when its row count or search text changed, relabelled in
  // place otherwise. Each turn to a Cue clip shows all cues again.
  void build_cue_properties_w();
  void update_cue_properties_w();
  void build_shadow_properties_w();
  void update_shadow_properties_w();
  // The chosen row, after one undo step but for network replays: the Cue
  // clip's cue (`ci`, the row's custom id), the Shadow Session clip's
  // session (`s_id`); the clip's media name becomes the row's text.
  void on_container_source_cue_event(const oglui::event& e);
  void select_recorded_stream(const oglui::event& e);
  // The FX Stack page's "Snap To Source" (base + 139): enabled while the
  // first source names a layer, unchecked and disabled for -1.
  void update_snap_to_source_toggle(int first_source);
  // The FX Graph page's "Snap To Source": enabled while a graph source names
  // a layer, unchecked and disabled otherwise.
  void update_snap_to_source_item(const graph_link& link);
  // The clip kind the shared page's "Clip Type" combo shows; 12 without it.
  int shown_clip_kind() const;
  // The handlers of the kind pages and the later shared items; each returns
  // whether it took the event.
  bool on_media_event(oglui::event& e);
  bool on_fx_stack_event(oglui::event& e);
  bool on_fx_graph_event(oglui::event& e);
  bool on_original_size_event(oglui::event& e);
  bool on_virtual_projector_event(oglui::event& e);
  bool on_proxy_event(oglui::event& e);
  bool on_composer_event(oglui::event& e);
  bool on_composition_event(oglui::event& e);
  bool on_playlist_selection_event(oglui::event& e);
  bool on_shadow_selection_event(oglui::event& e);
  bool on_generator_event(oglui::event& e);
  bool on_alpha_transfer_event(oglui::event& e);
  // Empties the "I/O Mapping" sub-menu (item 259) of the menu holding
  // "Animate" and lets the mapping manager fill it: "Clear Mappings" (260)
  // and one "Create in" entry per source (261).
  void fill_io_mapping_menu();
  // Every selected Media clip sized to its file's own resolution.
  void on_all_media_file_set_original_size_event(oglui::event& e);
  // An Input Device clip sized to its device's picture; without a picture a warning.
  void on_media_file_set_original_size_event(oglui::event& e);
  // The Screen page's items (the generator rows route here).
  void on_sub_sequence_property_event(oglui::event& e);

 private:
  // A list of the FX Stack page by its offset; null without the page.
  oglui::list* fx_stack_list(int offset) const;
  // Kind 6 naming the sequence and the clips of the event's selection item,
  // with no module bits: the timeline redraws those clips' items.
  void report_clip_items(const oglui::event& e);

  // The effect whose parameter widgets "FX parameters" holds (compared by
  // identity; an effect deleted since counts as none) and the stack input
  // count the source combos were last built for.
  std::weak_ptr<media::fx::light_fx> fx_panel_effect_;
  int fx_source_input_count_ = 0;
  // The stacked list's "Delete" menu, made on the first build.
  std::shared_ptr<oglui::contextual_menu> stacked_fx_menu_;
  // The search texts the Cue and Shadow pages last listed for.
  std::string cue_search_seen_;
  std::string shadow_search_seen_;
  // What the Media page's list was last filled for.
  std::string media_list_media_;
  std::string media_list_playlist_;
  std::size_t media_list_count_ = 0;
  oglui::container* parent_container_ = nullptr;
  oglui::container* clip_editor_w_ = nullptr;
  oglui::label* empty_label_w_ = nullptr;
  oglui::container* clip_properties_w_ = nullptr;
  oglui::container* shared_page_w_ = nullptr;
  oglui::container* preview_container_w_ = nullptr;
  oglui::container* page_area_w_ = nullptr;
  std::map<int, oglui::container*> kind_pages_;
  // The refresh's memory of what the page area showed.
  int last_kind_ = 0;
  bool multiple_shown_ = false;
  // Set by a build until the next per-frame update: the window's parent may
  // not be registered yet.
  bool fresh_build_ = false;
  // The container id the embedded preview was built for.
  int preview_owner_id_ = -1;
  // The correction whose curves the Curves box's editor was last given or
  // sent, and those curves.
  const color_correction* curves_shown_for_ = nullptr;
  std::array<color_curves::curve, color_curves::count> curves_shown_;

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
