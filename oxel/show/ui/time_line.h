#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "oxel/show/show_player.h"
#include "oxel/show/ui/screen_mixer.h"
#include "oxel/show/ui/show_controller_module.h"
#include "oxel/show/ui/show_undo.h"
#include "oxel/timing/time.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel::oglui {
struct event;
class container;
class item;
class list;
class contextual_menu;
class menu_bar;
class pan_zoom_slider;
class slider_ltc;
class time_bar_widget;
class time_regions_widget;
class timeline_widget;
class table_widget;
class tab_widget;
class combo;
class list;
class layer_clip_item;
}  // namespace oxel::oglui

namespace oxel::show {

class keyframe_editor;
class sequence;

// Items of the info panel under the clip area, as offsets from the timeline's id base.
namespace info_panel_item {
constexpr int info_panel = 1250;
constexpr int splitter_line = 1251;
constexpr int sub_panel_row = 1252;
constexpr int no_info_panel = 1253;
constexpr int composition_panel = 1254;
constexpr int composition_pan_zoom = 1255;
constexpr int composition_time_bar = 1256;
constexpr int composition_canvas_area = 1257;
constexpr int composition_canvas = 1258;
constexpr int composition_layer_list_item = 1259;
constexpr int composition_free_run_row = 1263;
constexpr int composition_time_slider = 1264;
constexpr int composition_pause_toggle = 1265;
constexpr int composition_free_run_toggle = 1266;
constexpr int wave_view_item = 1267;
constexpr int wave_channel_combo = 1268;
constexpr int lock_source_toggle = 1269;
constexpr int wave_panel = 1270;
constexpr int keyframe_panel = 1271;
}  // namespace info_panel_item
class layer;
class layer_container;
struct clip_span;

// A clip's block on a Timeline row takes its times from the clip's span
// (frames: its start, its own end, or its start for a clip that runs on,
// and the cut), so that it ends where playback stops playing the clip.
void place_clip_block(oglui::layer_clip_item& block, const clip_span& span);
// The block's tooltip: the clip's name, In, Out and length as the Clip
// Editor gives them.
std::string clip_block_tooltip(const layer_container& clip, const clip_span& span);

// The audio wave under the timeline, read through its own player.
struct wave_viewer {
  wave_viewer() : player(make_player(1)) {}
  // Reads the overview of an own-format sound (base path, the ".aci" and
  // ".acd" files beside it); the samples of `channel` (the first for -1)
  // and their extremes. False, and nothing kept, when it cannot be read.
  bool load(const std::string& base_path);
  // Draws into (x, y, w, h) the wave of the selected clip's sound (loaded
  // when the clip's media changed): grey outside the clip's part of the
  // sound, black inside, a dark green grid of 19 by 7 lines, the samples as
  // a line between their extremes, a red centre line and a red line at the
  // master clock's place in the sound. Without a sound: grid and centre line.
  void draw(int x, int y, int w, int h, float alpha);

  std::unique_ptr<show_player> player;
  double sample_rate = 44100.0;
  double scale = 1.0;
  int channel = -1;
  show_data* data = nullptr;
  // The sound shown: its media name, its samples (one per overview point),
  // their extremes and its length in seconds.
  std::string loaded_media;
  std::vector<float> samples;
  double minimum = 0.0;
  double maximum = 1.0;
  double seconds = 0.0;
};

// The timeline panel (module type 1, undo owner "Timeline").
// Names: request_time is the panel base's `call_update_callback_time` and
// request_speed its `call_update_callback_speed`; the timeline editor's
// builder is `build_editor_window`.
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
  // After clips were added: their ids (nothing is looked up); with
  // `with_selection` also the clips selected now, which its undo selects again.
  std::unique_ptr<undo_action> push_add_containers_action(int sequence_id, const std::vector<int>& container_ids,
                                                          const std::string& label, bool with_mappings = false,
                                                          bool with_selection = false);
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
                                                                const std::string& label,
                                                                const current_layer_list& current_before = {});
  // After the selected clips were split at `at` with the pieces on new
  // layers: each cut clip as it was before the split (the caller's copies),
  // the new layers and clips, and the mapping state.
  std::unique_ptr<undo_action> push_split_duplicate_containers_action(
      int sequence_id, const timing::time& at, const std::vector<std::shared_ptr<layer_container>>& copies,
      const std::vector<int>& added_layer_ids, const std::vector<int>& added_container_ids, const std::string& label,
      const current_layer_list& current_before = {});

  // Layer and sequence edits (time_line_layer_undo.cpp).
  // After a layer was added: where it is and its text (and the current
  // layers before, which its undo brings back).
  // With `selected_before`, the undo also brings back that clip selection.
  std::unique_ptr<undo_action> push_add_layer_action(int sub_sequence_id, int layer_index, const layer& row,
                                                     const std::string& label,
                                                     const current_layer_list& current_before = {},
                                                     const std::vector<int>* selected_before = nullptr);
  // Before a layer is removed: where it is, its text and the mapping state.
  std::unique_ptr<undo_action> push_delete_layer_action(int sub_sequence_id, int layer_index, const layer& row,
                                                        const std::string& label);
  // Before layers are changed: the text of each named layer of the sequence.
  std::unique_ptr<undo_action> push_modify_layers_action(int sequence_id, const std::vector<int>& layer_ids,
                                                         const std::string& label, bool with_mappings);
  std::unique_ptr<undo_action> push_modify_layers_action(int sequence_id, int layer_id, const std::string& label);
  // Before a sequence is changed: its whole text.
  std::unique_ptr<undo_action> push_modify_sequence_action(int sequence_id, const std::string& label,
                                                           bool with_mappings);
  // Before the list of sequences is changed: every sequence's text.
  std::unique_ptr<undo_action> push_modify_sequences_action(const std::string& label, bool with_mappings);
  // Before screens of sequences are changed: each named sub-sequence's text,
  // found again by its sequence and screen.
  std::unique_ptr<undo_action> push_modify_sub_sequences_action(const std::vector<int>& sub_sequence_ids,
                                                                const std::string& label, bool with_mappings);
  std::unique_ptr<undo_action> push_modify_sub_sequences_action(int sub_sequence_id, const std::string& label);
  // "Delete Layer" on the current layer of the current sequence's current
  // screen: recorded, then removed. The first layer is never removed, so
  // nothing is recorded for it. Answers whether a layer was removed.
  bool delete_current_layer();

  // The handlers of the layer and sequence actions; each does nothing when
  // the payload's root is not the action's name.
  void apply_add_layer_action(const undo_action& action);
  void redo_add_layer_action(const undo_action& action);
  void apply_delete_layer_action(const undo_action& action);
  void redo_delete_layer_action(const undo_action& action);
  void apply_modify_layers_action(const undo_action& action);
  void apply_modify_sequence_action(const undo_action& action);
  void apply_modify_sequences_action(const undo_action& action);
  void apply_modify_sub_sequences_action(const undo_action& action);
  // Inverses rebuilt from the current state of what the payload names.
  std::unique_ptr<undo_action> make_inverse_modify_layers_action(const undo_action& action);
  std::unique_ptr<undo_action> make_inverse_modify_sequence_action(const undo_action& action);
  std::unique_ptr<undo_action> make_inverse_modify_sequences_action(const undo_action& action);
  std::unique_ptr<undo_action> make_inverse_modify_sub_sequences_action(const undo_action& action);

  // The handlers of the chain for compositions, the layer header and the
  // layers (time_line_layer_events.cpp) and for the clip commands
  // (time_line_clip_commands.cpp). Each claims its items; an event with the
  // network flag opens nothing and records nothing but applies its values.
  bool compositions_callback(oglui::event& e);
  bool all_layers_callback(oglui::event& e);
  bool layers_callback(oglui::event& e);
  bool containers_callback(oglui::event& e);
  // "Create Playlist with Clips" (base + 1233, time_line_playlist.cpp): a
  // "Create Playlist" media task named after the current sequence (made
  // unique with " (2)", " (3)", ... while the library has the name) holding
  // the media names of its selected Media clips, once each.
  void create_playlist_with_clips();
  // The events of the two clip areas, the timeline's and the composition
  // view's (time_line_clip_area.cpp): drag ended (2) and drag over (4,
  // auto-scroll), the Delete key (6, asks first), rename (7), pan (8), zoom
  // (9), dropped files (10), selection (13), moved clips (14), trimmed edges
  // (15), delete (16) and a click on a master row (19).
  bool on_clip_area_event(oglui::event& e, bool composition_view);
  // The moved clips of a clip area: the selection goes `frames` later (rows
  // from `grabbed_layer_id` to `target_layer_id`), copied with `copy`.
  void on_containers_moved(sequence& s, double frames, int grabbed_layer_id, int target_layer_id, bool copy,
                           bool local, bool adjust_sources = false);
  // One drag of the selected clips (d_value frames, a_data/b_data the rows
  // from and to, c_data above 0.5 copies, s_data the source request). With
  // "adjust_sources=ask_user" a move that would break another clip's source
  // first asks (Ask User; a network copy is dropped), moves unadjusted
  // (Never), or adjusts (Automatic, or nothing breaks).
  void move_selected_containers(oglui::event& e, sequence& s);
  // 0 Ask User, 1 Automatic, 2 Never.
  static constexpr int source_adjustment_ask_user = 0;
  static constexpr int source_adjustment_automatic = 1;
  static constexpr int source_adjustment_never = 2;
  int source_adjustment_mode = source_adjustment_ask_user;
  // "Automatic Source Adjustment": its Yes and No buttons send these copies
  // of the move. Through this hook when set, else the toolkit's box.
  std::function<void(const std::string& message, const oglui::event& yes, const oglui::event& no)>
      ask_source_adjustment;
  // The auto-scroll speeds of a drag over the clip area (fractions of the
  // view per frame), applied by `update` until the drag ends.
  double auto_scroll_x = 0.0;
  double auto_scroll_y = 0.0;
  // "Merge into Composition": the selected clips (but master clips) of `s`
  // go into a new composition, from the earliest start T0 on, keeping their
  // distances in rows (the topmost on row 1); a Composition clip playing it
  // from T0 to the latest end takes their place on the first clip's layer.
  // Null, and nothing changed, without clips or with 99 sequences.
  sequence* merge_selection_into_composition(sequence& s);
  // The events of the two layer lists (types 0, 5, 6, 7, 13, 14 and 16).
  bool on_layer_list_event(oglui::event& e, sequence& s);
  // The layer header, the layer rows, the clip items and the clip editor.
  void refresh_layer_views();
  // "Are you sure you want to delete '" name "' from this project ?":
  // accepting sends the delete event (type 16, value 1, the layer id) to
  // the list `list_id`. Through `ask_confirmation` when set, else the toolkit's box.
  void ask_layer_deletion(const layer& row, int list_id);
  std::function<void(const std::string& message, const oglui::event& on_accept)> ask_confirmation;
  // Deleting a layer of the current sequence: with `ask` only the
  // confirmation box opens; without, "Delete Layer" is recorded (when
  // `record`) and the layer leaves with its clips. The first layer of a
  // screen is neither removed nor recorded. Answers whether it was removed.
  bool delete_layer(const layer& row, bool ask, bool record = true);
  // A new layer "layer " + id after the current layer of the current
  // screen (at the end without one), or at the end; the clip selection is
  // cleared and "Insert Layer" / "Append Layer" recorded after the change
  // (when `record`). Null without a current sequence or screen.
  layer* insert_layer(bool record = true);
  layer* append_layer(bool record = true);
  layer* add_timeline_layer(bool insert, bool record);
  // The layer header's columns: bit 1 lock, hide and offline rendering,
  // bit 2 alpha; and whether its menu offers "Hide This".
  std::uint32_t layer_header_flags = 0xffffffffu;
  bool header_hide_this_enabled = false;
  // Where the clip area's contextual menu opened: its layer and frame.
  int context_menu_layer_id = -1;
  std::int64_t context_menu_frame = 0;
  // The panel's Push / Agglutinate choice: mode (1 Push, 2 Agglutine), ref
  // and offset in frames, and whether regions move too.
  struct push_values {
    int mode = 1;
    std::int64_t ref_frames = 0;
    std::int64_t offset_frames = 0;
    bool move_regions = false;
  };
  // The panel's values; false when the panel or one of its four widgets is missing.
  bool read_push_panel(push_values& out) const;
  // Gives keyboard focus to the active clip area, when the toolkit runs.
  void focus_clip_area();

  int get_module_type() const override { return module_type; }
  // Also hands the pointer to the wave view and the toolbar holder.
  void set_show_data(show_data* data) override;

  // Stores the play speed and shows it on the toolbar, when it exists,
  // without events: Play or Pause checked, the speed and the cross-fade time.
  void set_play_speed(double speed);
  double get_play_speed() const { return play_speed; }

  // The view (time_line_view.cpp).
  // Follows the show's time: region, time bar, zoom slider, auto-scroll,
  // play head, rows of screens on their own clock, time-code text; at the
  // sequence's end loops (auto loop) or pauses through the timeline's items.
  void set_current_time(const timing::time& t);
  // The visible part of the show as fractions 0..1, kept inside [0, 1] with
  // its width; an empty or reversed range is reported and stored clamped.
  void set_view_range(double min, double max);
  void set_composition_view_range(double min, double max);
  // As a new project's Timeline (a reset): the whole show in view, in the
  // rows and in the composition's rows, their zoom sliders' windows too, and
  // no screen filter.
  void show_as_a_new_project();
  // Lays out the clip area, the time bar, the region row and the rows from
  // the window's size and the visible range.
  void update_widget_sizes();
  void layout_time_widgets(int width);
  // Moves the view by `fraction` of its width (the zoom slider's window),
  // applies it as the view range and lays the widgets out again.
  void scroll_view(double fraction);
  // Moves the view so that the play head (the zoom slider's cursor) stands
  // at `fraction` of its width, never past the show's start or end; the
  // region steps and picks use 0.2.
  void recenter_view(double fraction);
  // The region commands of the timeline's items (time_line_regions.cpp), on
  // the current sequence's master screen: true when the event's item is one
  // of them. Frame amounts and values come in the event's real value, the
  // dragged edge of a resize (1 in point, 0 out point) in its integer value,
  // a region picked by selection in its integer value (the region id).
  bool on_region_event(const oglui::event& e);
  // The "Regions Editing" box (base + 1002) of the transport column: emptied,
  // then "display" and "move", "In" and "In time", "Out" and "Out time",
  // "new", delete, "previous region" and "next region", and the region list
  // (base + 1039). Nothing without a current sequence. Its items post to
  // `on_region_event` (also the region menu's entries: 1117 "Copy Region
  // and Clips", 1118 "Paste Clips", 1031 new, 1032 delete).
  void build_regions_panel(oglui::container& box);
  // The region list, the two toggles and the in and out sliders from the
  // master screen's regions; the list is rebuilt only when the count changed.
  void update_region_list_w();
  oglui::container* regions_panel_w = nullptr;
  // Moves the current region of the master screen to start at `target`
  // frames (or the nearest free place) and shifts the selected clips that
  // started inside it by the same amount; with `record_undo` the sequence is
  // recorded first as "Move Region".
  void move_region_with_clips(std::int64_t target, bool record_undo);
  // The selected clips (but master clips) of the current sequence (the
  // composition's in the composition view), and with `with_region` the
  // current region of the master screen, as a "timeline containers" record
  // on the clipboard, which also puts its text on the desktop's clipboard
  // (time_line_clipboard.cpp).
  void copy_containers(bool with_region);
  // Adds the clips of a "timeline containers" record at `at`, keeping their
  // distances in time and their layers, with new ids, selected; the record's
  // region too unless `skip_region`. A pasted clip takes the I/O mappings of
  // the clip it copies, and the pasted clips that took a copied clip's layer
  // as a source take that copy's new layer. Returns the number of clips
  // added.
  int paste_containers(const timing::time& at, bool skip_region);

  // The editor's key bindings (group "Timeline") and its menu bar (time_line_menus.cpp).
  // Each binding posts the event of its target id, as if that item or menu
  // entry were clicked, with the modifier keys on the event. Global ones act
  // whatever has the focus; panel ones while the focus is in the editor's
  // parent (the editor without one); the arrows only inside the editor.
  // Registering again replaces equal bindings. Nothing without the editor.
  void register_key_shortcuts();
  // "File", "Edit" and "View" on the editor's bar; entries show the key text
  // of their id, so the keys are registered first. Nothing without the editor.
  void build_menu_bar();
  std::shared_ptr<oglui::menu_bar> menu_bar;
  // The "Sources Adjustment" toggles (base + 1121, 1122, 1123): the mode
  // they name becomes `source_adjustment_mode` and only its toggle is on;
  // the "Edit" menu (base + 1120) opening sets the toggles from the mode.
  bool sources_adjustment_callback(const oglui::event& e);
  // The right-click menus of the editor (time_line_menus.cpp): made again at
  // each build, after the keys so that entries show their key text; the
  // rows' refresh hands them to the items that open them. Entries of the
  // empty-layer and region menus carry the string id "ctx_menu": a clip they
  // add goes where the menu opened. Nothing without the editor.
  void build_context_menus();
  std::shared_ptr<oglui::contextual_menu> sequence_menu;      // the sequence tabs
  std::shared_ptr<oglui::contextual_menu> layer_header_menu;  // base + 1093, the layer column header
  std::shared_ptr<oglui::contextual_menu> clip_menu;          // clip blocks
  std::shared_ptr<oglui::contextual_menu> add_clip_menu;      // base + 1107, a layer row outside its clips
  std::shared_ptr<oglui::contextual_menu> region_menu;        // base + 1116, region blocks

  // The floating "Timeline Search" and "Push / Agglutinate" windows, made on
  // first use, then shown in front (time_line_windows.cpp).
  void open_search_window();
  // The "Push / Agglutinate" window, made (with a current sequence) on
  // first use in the middle of the surface; each opening sets its
  // reference time to the current frame and raises it.
  void open_push_window();
  // Fills the window: mode, reference and offset times (0 .. duration),
  // "Move Regions" (on) and the two apply buttons.
  void build_push_agglutinate_panel(oglui::container& box);

  // The sequence list and its buttons (sequence_list_events.cpp): 1 when
  // the event's item is one of them (the update callback was called with
  // 1), 0 otherwise.
  int on_sequence_event(const oglui::event& e);
  // Shows one row per sequence, the current one selected; `locked` rows
  // keep the selection from being changed by the operator.
  void refresh_sequence_list(bool locked);
  // The current sequence's properties window (item 1225 carrying the
  // sequence's id): shown again when it exists, else built at the pointer.
  void show_sequence_properties();
  // Switches off the I/O mappings of every clip of the current sequence.
  void switch_current_mappings_off();
  // Builds the timeline window (registered with the toolkit) and its items;
  // then `rebuild_rows` fills it from the current sequence.
  void build_window(int width, int height);
  // Builds the "Timeline Editor" (base + 1000) inside `parent` from the id
  // base `id_base` (show_oglui.cpp) with the same items as `build_window`,
  // 1160 x 400; without a parent it is a registered window.
  void build_editor_window(int id_base, oglui::container* parent);
  static constexpr int editor_window_offset = 1000;
  static constexpr int editor_min_width = 1160;
  // The centre area's smallest and first size.
  static constexpr int center_area_min_width = 1160;
  static constexpr int center_area_min_height = 240;
  static constexpr int center_area_width = 1230;
  static constexpr int center_area_height = 340;
  // The items of the timeline window, once it exists.
  void build_window_items();
  // Deletes the timeline window (taken out of its parent, or unregistered).
  void destroy_window();
  // One row per layer of the current sequence (all screens in order), one
  // block per clip, one block per region of the master screen; the layer
  // list beside them follows.
  void rebuild_rows();

  // The editor's own parts (time_line_editor.cpp). The transport column:
  // "Current Time", "Time strobe", the transport row (strobe backward,
  // previous frame, previous key, play, pause, next key, next frame, strobe
  // forward), "Free Run", the "Universal Cross Fade" and "Time Code" boxes.
  // The layer header: "Layers" and the "Append Layer" button.
  void build_transport_panel(oglui::container& panel);
  void build_layer_header();
  // The time-code choice (base + 1228): one entry per input of the show, in
  // id order, the stored input selected; when it is gone, the first entry
  // (or none) and its id (or -1) become the stored one.
  void update_time_code_combo();
  // Inside the centre area: where the layer names start, where the clip rows
  // start (after the names and their columns), and the width the rows show.
  int area_left() const;
  int track_left() const;
  int track_width() const;
  // The transport column's width and that of its sliders and toggles.
  int transport_column_width = 220;
  static constexpr int transport_item_width = 200;
  // The layer names (base + 1052), one row per row of the clip area, named by
  // the sub-sequence and layer ids; the current layer's row selected. A
  // screen's row shows its expand icon, every other row its delete icon.
  void update_layer_list_w();
  // Beside the layer names, per row (named like them): "Lock Layer" and
  // "Hide Layer" (column bit 1) and the alpha slider "A" (bit 2) of its layer.
  void update_layer_columns_w();
  // The width those columns take for `layer_header_flags`.
  int layer_columns_width() const;
  oglui::container* layer_columns_w = nullptr;
  // The columns the layer header and the rows' columns were last built for.
  std::uint32_t built_header_flags = 0;
  std::uint32_t built_columns_flags = 0;
  // Each layer row's style and tooltip from its layer's state (first match:
  // screen without scene object, screen row, alpha 0, hidden, no or an Empty
  // or Cue current clip, clip alpha 0, a valid last picture, else broken).
  void update_layer_status_w();
  // One tab per sequence (base + 1900), titles and composition icons
  // following the sequences, the current one selected.
  void update_sequences_w();
  // The time-code sliders' maxima and the clip area's duration: the current
  // sequence's duration in frames.
  void update_duration_w();
  // `apply_screen_filter` of `search_filter` on the current sequence.
  void update_screen_filter();
  // The filter field (base + 50863200), while the editor exists.
  oglui::item* screen_filter_w = nullptr;
  // The editor window (base + 1000) exists and is displayed.
  bool is_window_displayed() const;
  // Whether the clip rows and the layer names stand for the current
  // sequence's layers, in order (false without them).
  bool layer_rows_follow_the_show() const;
  // The clip blocks take their clips' times again, in place (the blocks
  // are built again when a row holds other clips than its layer); nothing
  // while a move or a trim of blocks is under way.
  void refresh_clip_block_times();
  oglui::list* layer_list_w = nullptr;
  oglui::container* layer_header_w = nullptr;
  oglui::tab_widget* sequences_tab_w = nullptr;
  // The timeline proper (base + 1054: rulers, regions, layer names and
  // columns, clip rows, wave panel), shown in the current sequence's tab page
  // (in the editor itself while there is no page), and the hidden second
  // area beside it.
  oglui::container* center_area_w = nullptr;
  oglui::container* secondary_area_w = nullptr;
  // Puts both areas into the current tab page (or the editor) when they are
  // elsewhere.
  void place_center_area();
  // The number of sequences the tabs were last built for.
  int sequences_tab_count = -1;

  void set_keyframe_editor(keyframe_editor* editor) { keyframe_editor_ = editor; }
  keyframe_editor* get_keyframe_editor() const { return keyframe_editor_; }
  // Rebuilds of the clip items that were asked for.
  int get_clip_items_rebuild_count() const { return clip_items_rebuilds_; }
  // Every clip item again from the current sequence (the rows when the
  // clip area exists).
  void update_clip_items();
  // The items of the listed clips only, when that sequence is the current
  // one (following a composition): label, place, fades and tooltip.
  void update_clip_items_of(int sequence_id, const std::vector<int>& container_ids);
  // Asks the show to refresh the clip editor (the media file panel) at its
  // next panel refresh.
  void request_layer_interface_update();
  void request_media_file_interface_update();
  // The toolbar's values again from the timeline: transport state, speed and
  // cross fade. Marked by `toolbar_refresh_requested`, which it clears.
  void update_toolbar_oglui();
  bool toolbar_refresh_requested = false;
  int get_toolbar_refresh_count() const { return toolbar_refreshes_; }

  // Events (time_line_controls.cpp). Nothing is claimed while the timeline
  // has no show data or no window. Otherwise, inside the profiler section
  // "time_line::oglui_callback()", the event is offered to the links of
  // `get_event_link_names` in turn until one claims it: transport, sequence
  // list, compositions, time regions, all layers, one layer, clips,
  // composition layer header, pan-zoom and editing area, sources
  // adjustment, find panel, screen mixer. A link whose handling this
  // version does not have yet claims nothing.
  // The "A" slider of a layer row (base + 1100) as a value query: the alpha
  // of the layer the string id names (sub-sequence id, layer id) into the
  // real value; an empty or unknown name answers with the value untouched.
  // False for any other item (show_value_queries.cpp).
  static constexpr int layer_alpha_query_offset = 1100;
  bool get_layer_alpha_value(oglui::event& e) const;
  bool oglui_callback(oglui::event& e);
  static const std::vector<std::string>& get_event_link_names();
  // Told the name of each link as the event is offered to it.
  std::function<void(const std::string&)> event_link_hook;
  // The "Timeline Editor" toolbar and a sequence's " - Properties" window:
  // transport, time reports, time code, cross fade, duration and loop.
  bool handle_toolbar_event(oglui::event& e);
  // The time code of `frames` (hh:mm:ss:ff) on the button base + 1018 when
  // it exists (event base + 1019).
  void show_time_code(double frames);
  // The clip panel below the timeline: splitter, composition controls and
  // the rows of the composition's layers. False without the panel.
  bool handle_clip_panel_event(const oglui::event& e);
  // "Timeline Pan Zoom" and the timeline window's resize.
  bool handle_view_event(const oglui::event& e);
  // Moves the show to the next / previous key of the current sequence after
  // / before `t`: a clip start, or (`key_mode` clear) the end of the clip
  // holding `t`; `selected_only`: keys of selected clips. With
  // `with_keyframes` the nearer keyframe time wins (or the keyframe when no
  // key is found). While playing against the jump (backwards for next,
  // forwards for previous) a key within 30 x |speed| frames is passed once.
  // The view keeps the key at a fifth of its width.
  void go_to_next_key(const timing::time& t, bool with_keyframes, bool selected_only);
  void go_to_previous_key(const timing::time& t, bool with_keyframes, bool selected_only);
  void go_to_key(const timing::time& t, bool with_keyframes, bool selected_only, bool forward);
  // The "Duration" field of a sequence's properties (the event's string id
  // is the sequence id): a time above 1 s and not above the show's longest
  // sequence time; clips that now end after it stay, with a warning.
  void change_duration(const oglui::event& e);
  // The splitter between the timeline and the clip panel: a double click
  // collapses the panel; a drag by `dy` pixels collapses it below 32 pixels
  // and never leaves the timeline area under 120.
  void collapse_clip_panel();
  void drag_clip_panel_splitter(int dy);

  // The per-frame refresh (time_line_clip_panel.cpp): toolbar values,
  // pending scrolling, clip panel values and the composition part.
  void update();
  // The time-code chase, once per frame (time_line_ltc.cpp): while the show
  // follows time code (`time_code_enabled`) and "Enable" (`ltc_running`) is
  // on, the code of input `tc_id` moves the show when it drifts further than
  // the show's time-code offset; jumps of more than 30 frames, repeats and
  // missing codes are not chased. With "Auto Play" ("Auto Stop") the Play
  // (Pause) item is pressed on the fifth advancing (frozen) code in a row.
  void update_ltc();
  // The last code and the time of the last re-sync line are shared by every
  // timeline of the process; tests start from a clean state.
  static void reset_ltc_chase();
  // Consecutive frames whose code advanced by 1 to 3 frames, and whose code stood still.
  int ltc_running_count = 0;
  int ltc_still_count = 0;
  // What the composition part of the clip panel shows for the single
  // selected Composition clip, computed by `update` and shown by the panel's
  // items when they exist. Marker places are fractions of the composition
  // timeline's width.
  struct composition_display {
    bool active = false;
    bool markers_visible = false;
    double in_marker = 0.0;
    double out_marker = 0.0;
    double time_marker = 0.0;
    std::int64_t in_frame = 0;
    std::int64_t out_frame = 0;
    timing::time time;
    double slider_max = 0.0;
    double slider_value = 0.0;
    bool slider_enabled = false;
    bool paused = false;
    bool pause_enabled = false;
    bool free_run_toggle = false;
  };
  composition_display composition;

  // Rebuilds of the composition part (time_line_composition.cpp) for the
  // single selected Composition clip, on a selection or layer change: the
  // control rows, the layer names and the small timeline of the linked
  // sequence's layers (header layers left out).
  void update_composition_layer_rows();
  void update_composition_layer_list();
  void update_composition_timeline();
  oglui::container* composition_layer_rows = nullptr;
  oglui::list* composition_layer_list = nullptr;
  oglui::timeline_widget* composition_timeline = nullptr;
  // The clip panel's width and margin, and the width of its layer names.
  int clip_panel_width = 800;
  int clip_panel_margin = 4;
  int composition_layer_list_width = 130;

  // Clip search (time_line_search.cpp) of the "Timeline Search" window over
  // the current sequence, by `search_text`, kind and screen; the ids
  // ordered by start.
  void search_containers();
  // Fills the "Timeline Search" window (time_line_windows.cpp): the "Find"
  // group (text 51200002, screen 51200003 and kind 51200004 filters) and the
  // "Results" group ("Go to Previous" 51200006, "Go to Next" 51200005, the
  // result table 51200007).
  void build_find_panel(oglui::container& box);
  // The window's events (time_line_search.cpp): a filter searches again
  // and keeps only the selected clips found; "Go to Next" / "Go to Previous"
  // select the hit after / before the single selected clip (wrapping, none
  // selected: the first / the last) and move the show to it; a pick in the
  // table selects its rows' clips, a double click also goes to its start.
  bool find_callback(oglui::event& e);
  std::string search_text;
  // Fills the screen combo and the result table (at least 10 rows).
  void update_search_window();
  int search_kind_filter = -1;
  int search_sub_sequence_filter = -1;
  std::vector<int> search_results;
  oglui::combo* search_screen_combo = nullptr;
  oglui::table_widget* search_table = nullptr;

  // The info panel below the clip area (time_line_info_panel.cpp): the
  // splitter over a row of sub-panels, wave, keyframes (with a keyframe
  // editor: its view inside), no-info and composition, of which the
  // refresh shows one. `ruler_width` is the clip area's width. Nothing
  // without the centre area.
  void build_info_panel(int ruler_width);
  // The sub-panel (an info_panel_item offset) that fits the current
  // sequence's single selected clip: the composition's for a Composition
  // clip whose sequence exists, the wave for a Media clip, the keyframes
  // for any other clip when the panel has them, else no-info.
  int choose_info_panel() const;
  // Shows that sub-panel alone; for a composition, bit 0 rebuilds its layer
  // rows, bit 1 its layer names, bit 2 its clips (all of them when another
  // clip is shown than before).
  void update_info_panel(unsigned bits);
  // The panel's height: the splitter alone while collapsed.
  int info_panel_height() const;
  // Places the sub-panels' parts for the panel's width and the view range.
  void layout_info_panel();
  oglui::item* info_splitter_w = nullptr;
  oglui::container* info_wave_panel_w = nullptr;
  oglui::container* info_keyframe_panel_w = nullptr;
  oglui::container* info_no_info_panel_w = nullptr;
  oglui::container* info_composition_panel_w = nullptr;
  oglui::container* info_composition_ruler_w = nullptr;
  oglui::item* info_composition_pan_zoom_w = nullptr;
  oglui::item* info_composition_time_bar_w = nullptr;
  oglui::container* info_composition_canvas_w = nullptr;
  oglui::container* info_composition_overlay_w = nullptr;
  // The composition's play head, in mark and out mark.
  oglui::item* info_composition_lines_w[3] = {nullptr, nullptr, nullptr};
  // The sub-panel shown (its id) and the clip it was shown for.
  int info_shown_panel = -1;
  int info_shown_clip = -1;

  // The clip panel below the timeline: the info panel (base + 1250) and its
  // row of sub-panels (base + 1252).
  oglui::container* clip_panel = nullptr;
  oglui::container* clip_panel_content = nullptr;
  bool clip_panel_collapsed = false;
  // The splitter line and 120 pixels of sub-panel.
  int clip_panel_height = 132;
  // The splitter line's height: a collapsed panel is this high.
  int clip_panel_splitter_height = 12;
  // The height shared by the timeline area and the clip panel when there is
  // no timeline window to measure.
  int clip_panel_area_height = 600;
  int wave_channel = 0;
  bool lock_source = false;
  // Bit 1: lock and hide toggles on composition layer rows; bit 2: alpha slider.
  int layer_row_options = 3;
  // Pending scrolling applied by `update`: a fraction of the visible range
  // and pixels.
  double pending_scroll_x = 0.0;
  int pending_scroll_y = 0;
  // Opens the information box with a message (default: the toolkit's box).
  std::function<void(const std::string&)> show_information;

  // The timeline's window and the items the clock moves, while the window exists.
  int ui_id_base = 0;
  oglui::container* window = nullptr;
  oglui::container* time_code_container = nullptr;
  oglui::slider_ltc* time_code_slider = nullptr;
  oglui::time_bar_widget* time_bar = nullptr;
  oglui::pan_zoom_slider* zoom_slider = nullptr;
  oglui::item* play_head = nullptr;
  // The clip area's view (base + 1028): it holds the clip area and clips it,
  // so a zoomed-in clip area shows only beside the layer names.
  oglui::container* clip_canvas_area_w = nullptr;
  oglui::timeline_widget* timeline_widget = nullptr;
  oglui::time_regions_widget* region_row = nullptr;
  oglui::container* push_window = nullptr;
  oglui::container* search_window = nullptr;
  // The panel under the rows: the audio wave of the selected clip.
  oglui::item* wave_view = nullptr;
  // The least height of that panel; the rows give way when less is left.
  int lower_panel_height = 120;
  // The sequence list while it exists, and whether its rows show the lock.
  oglui::list* sequence_list = nullptr;
  bool sequence_list_locked = false;
  double composition_time_pos_min = 0.0;
  double composition_time_pos_max = 1.0;
  // Width of the layer names left of the rows, and the window's border.
  int layer_list_width = 140;
  int border = 4;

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
  // Keys of the key jumps: clip starts only (set), or starts and the end of
  // the clip holding the time (clear).
  bool key_mode = false;
  int value_a = 15;
  int value_b = -1;
  int value_c = -1;
  int value_d = 1000;
  bool show_current_region = false;
  bool move_region_group = false;
  bool ltc_running = false;
  // The timeline follows the time-code input only while this is set.
  bool time_code_enabled = false;
  bool tc_auto = false;
  bool tc_auto_stop = false;
  int tc_id = -1;
  double real_a = 0.0;
  int value_e = 1;
  wave_viewer wave;
  // The "Screen Mixer" window, built with the editor (base + 51300000).
  screen_mixer mixer;
  show_data* toolbar_data = nullptr;
  // The size of the timeline window while it exists.
  std::optional<std::pair<int, int>> window_size;
  // Set when the whole timeline must be drawn again.
  bool full_refresh = false;
  // Blocks of the timeline's record that this version does not know, as they
  // were read; written back before the record's closing tag.
  std::string kept_record_text;

 private:
  keyframe_editor* keyframe_editor_ = nullptr;
  int clip_items_rebuilds_ = 0;
  int toolbar_refreshes_ = 0;
};

}  // namespace oxel::show
