#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oxel/audio/ltc_decoder.h"
#include "oxel/callback_list.h"
#include "oxel/date_time.h"
#include "oxel/gl/render_target.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/keyframe_points.h"
#include "oxel/graph/ui/graph_interface.h"
#include "oxel/show/ui/render_job.h"
#include "oxel/show/show_file_dialog.h"
#include "oxel/show/ui/show_controller_module.h"
#include "oxel/timing/time.h"
#include "oxel/undo_action.h"
#include "oxel/undoable_object.h"

namespace oxel::graph {
class graph;
struct graph_user_token;
}

namespace oxel::media {
class media_system;
}

namespace oxel::oglui {
class container;
class keyframe_editor_widget;
class contextual_menu;
class widget_gl;
struct event;
class item;
struct mouse_event;
}

namespace oxel::show {

class layer_container;
class sequence;
class sub_sequence;
class sequence_interface;
struct container_keyframe;
struct time_code_parameters;

// The toolkit's file dialog for a show dialog request; the show installs it
// as the runner of its dialogs.
void run_toolkit_file_dialog(const show_file_dialog& dialog);

// The time-code panel (module type 4).
class time_code_interface : public show_controller_module {
 public:
  static constexpr int module_type = 4;
  int get_module_type() const override { return module_type; }

  int item_id = -999999999;
  gl::texture_rectangle texture;
  // Draws the display texture; made at the first draw and kept, so a shown
  // preview costs no framebuffer of its own each frame.
  std::unique_ptr<gl::framebuffer> display_framebuffer;
  int value_a = 0;
  int value_b = -1;
  std::map<int, int> rows;

  // Deletes every decoder (each joins its thread).
  void clear_decoders() { decoders.clear(); }
  // A new default input in the show's list, with its decoder, selected. A
  // decoder already kept under its id is reported and kept, and so is the
  // selection.
  time_code_parameters* add_time_code_parameters();
  // A show keeps at least one input: a list left empty (by a load, or by a
  // new show that was never loaded) gets a default one, so that what the
  // show writes reads back to the same show.
  void keep_a_time_code_input();
  // Removes the input of that id from the show's list and destroys its
  // decoder; each that is missing is reported.
  void remove_time_code_parameters(int time_code_id);
  // The panel's events (time_code_events.cpp), ids as offsets from
  // `item_id`: add (87), the input list (88: delete 0, select 13, rename 7),
  // the view toggle (93) and the settings of the input whose id the event's
  // string id holds. Nothing is claimed before the panel is built.
  bool oglui_callback(oglui::event& e);
  static constexpr int window_offset = 70;
  static constexpr int linear_offset = 72;
  static constexpr int midi_offset = 73;
  static constexpr int device_offset = 75;
  static constexpr int os_clock_offset = 76;
  static constexpr int midi_device_offset = 80;
  static constexpr int channel_offset = 83;
  static constexpr int samples_offset = 84;
  static constexpr int enable_offset = 86;
  static constexpr int add_offset = 87;
  static constexpr int list_offset = 88;
  static constexpr int fps_offset = 89;
  static constexpr int offset_add_offset = 90;
  static constexpr int offset_subtract_offset = 91;
  static constexpr int offset_text_offset = 92;
  static constexpr int toggle_view_offset = 93;
  // The window shows only the display (the parameters hidden); "Toggle View"
  // switches.
  bool compact_view = false;
  // How often the list's in-place rename of the selected row was started.
  int rename_starts = 0;
  int ui_id_base = 0;
  bool time_code_enabled = false;
  bool is_in_front() const;
  // Builds the panel's window from `id_base` (show_oglui.cpp); the window
  // comes with the panel, until then only the base is kept.
  void build_oglui(int id_base);
  // The window (base + 70) exists and is displayed.
  bool is_oglui_displayed() const;
  // Shows or hides the panel's window (item 70).
  void show_panel(bool visible) const;
  // Refreshes the window from the selected input (time_code_window.cpp;
  // nothing while it is hidden): its settings, which parameter box shows
  // (linear for mode 0, MIDI for mode 1, none for the clock), the audio
  // devices and their channels, the rows of the input list (the selected
  // input follows the list's selection), and every item's string id set to
  // the selected input's id.
  void update_oglui();
  // Unregisters and deletes the window, when there is one.
  void remove_window();
  // The "Time Code" window (base + 70), owned by the toolkit; null before it
  // is built.
  oglui::item* window = nullptr;
  // Per frame (time_code_render.cpp): switches each input's decoder with
  // `ltc_running` and the input's enable flag, reads each enabled input's
  // code (audio decoder, MIDI time code or the local clock), then draws the
  // selected input's code into the 330 x 64 display texture while the
  // display widget (id base + 70) is displayed.
  void render_ltc();
  // The display's text and colour for the selected input.
  std::string get_display_text() const;
  std::array<double, 4> get_display_color() const;

  // One decoder per input id.
  std::map<int, std::unique_ptr<ltc_decoder>> decoders;
  bool ltc_running = false;
  // The local time the system-clock inputs read; tests replace it.
  std::function<date_time()> local_clock = &date_time::get_local_time;
  static constexpr int display_width = 330;
  static constexpr int display_height = 64;
  int selected_id = -1;
  int panel_refreshes = 0;
};

// The media file list (module type 3).
class media_file_interface : public show_controller_module {
 public:
  static constexpr int module_type = 3;
  int get_module_type() const override { return module_type; }
  // Whether the panel's window is the front top-level container; no window
  // counts as in front only when there is no top-level container either.
  bool is_in_front() const;
  // Shows or hides the panel's window; showing also sends the panel's
  // update event 1. Nothing without a window.
  void show_panel(bool visible);
  // Builds the "File Manager" window (show_oglui.cpp): the media manager
  // registers its commands for base + 51100000; a window built before is
  // unregistered and deleted, and the new one (base + 3000) takes its place,
  // size and shown state; a first one is hidden, at (700, 0),
  // with an 18-pixel title bar and scroll bars, stacked, children aligned left
  // and top, and holds the media manager's file manager panel for
  // base + 51100000 (the media view's widgets); it is registered with the
  // toolkit. Without a media system the window is built empty.
  void build_oglui_interface(int id_base);
  // Unregisters and deletes the window, when there is one.
  void remove_window();
  // The window exists and is displayed.
  bool is_oglui_displayed() const;
  static constexpr int window_offset = 3000;
  static constexpr int media_manager_base_offset = 51100000;

  // The panel's window, owned by the toolkit (null before it is built).
  oglui::item* window = nullptr;

 private:
  // The media system whose view filled the window.
  media::media_system* built_for_ = nullptr;
};

// The offline rendering settings and panel (module type 0): renders a
// stretch of the show frame by frame into a file (see render_job).
class rendering_interface : public show_controller_module, public render_job {
 public:
  static constexpr int module_type = 0;
  // Item ids of the panel, as offsets from `ui_id_base`.
  static constexpr int rendering_window_offset = 1800;
  static constexpr int status_label_offset = 1847;
  static constexpr int export_dialog_offset = 1854;
  rendering_interface();
  int get_module_type() const override { return module_type; }
  // Also keeps a pointer to the show's sequences.
  void set_show_data(show_data* data) override;
  sequence_interface* get_sequence_interface() const { return sequences_; }

  // Status texts of the panel's status label, by index.
  static constexpr int status_ready = 0;
  static constexpr int status_recording = 1;
  static constexpr int status_saving = 2;
  static constexpr int status_cancelled = 3;
  static constexpr int status_error = 4;
  static const char* get_status_text(int index);
  // Writes the frame of the running job at show time t: 0 failed, 1 frame
  // written, 2 the stretch is finished. The render job's own by default.
  using frame_writer = std::function<int(const timing::time& t)>;
  // Starts a job on the render settings: makes the render's sequence current,
  // puts the show at time in, paused, and opens the job; any failure ends
  // with "An error occurred ".
  void start_rendering();
  // Ends the running job (the caller sets the status): the file is dropped,
  // the show pauses.
  void stop_rendering();
  // One step of the running job, once per frame while `rendering_active`:
  // the frame at the master clock's time is written and the show moves on by
  // exactly one frame; a finished stretch ends the job with "Ready ", a
  // failure (or no frame writer) with "An error occurred ".
  void render_step();
  // Per-frame refresh: an error or cancel status shown for more than three
  // seconds returns to "Ready ".
  void update();
  // The panel's widgets again from the settings, when the show asks (bit 0).
  void update_oglui();
  int panel_refreshes = 0;
  bool is_rendering_active() const { return rendering_active; }
  bool is_in_front() const;
  // Builds the dialog from `id_base` (show_oglui.cpp); the dialog comes with
  // the panel, until then only the base is kept.
  void build_oglui(int id_base);
  // The window (base + 1800) exists and is displayed.
  bool is_oglui_displayed() const;
  // Shows or hides the panel's window (item 1800).
  void show_panel(bool visible) const;
  void set_content_folder(const std::string& path) { content_folder = path; }
  void set_program_folder(const std::string& path) { program_folder = path; }
  // Sets the status index and its time; the status label (when there is
  // one) shows the index's text followed by `text`.
  void set_status(int index, const std::string& text = {});

  // The Export button: opens the save dialog for the output format (after
  // leaving full screen when the configuration asks for the old dialog).
  void on_export_button(const oglui::event& e);
  // The toolkit's save dialog for format 2 (MP4) or 1 (VCI), starting in the
  // working directory; the answer comes as the event `ui_id_base` + 1854.
  void open_export_file_dialog(int format);
  show_file_dialog make_export_file_dialog(int format) const;
  // The dialog's answer: a confirmed path becomes the output file
  // (`set_file_name` with the current format).
  void on_export_file_chosen(const oglui::event& e);
  // The output file from a chosen or typed name: for MP4 the name is cut at
  // its last ".mp4" and ".mp4" appended (an empty name gives
  // "default_render.mp4" when there is no file name yet, and keeps it
  // otherwise); for VCI the same with ".vci" (an empty name always gives
  // "default_render.vci"); other formats take the name as it stands.
  void set_file_name(const std::string& name, int format);
  // The file-name label (base + 1821) shows the last path component of the
  // file name, its tooltip the whole name.
  void update_file_name_label();
  // The output file keeps the extension of the format: a name without it
  // loses the extension of its last path component and gets the format's.
  void apply_format_extension();
  // The dialog's widgets from the settings (rendering_window.cpp); missing
  // ones are skipped.
  void refresh_widgets();
  // The "Sequences" choice lists the show's sequences, "Sub Sequences" the
  // chosen sequence's (enabled in mode 0 only).
  void update_sequence_choices();
  // The panel's events (rendering_events.cpp); while a render runs only the
  // record button (base + 1825) is taken.
  bool oglui_callback(oglui::event& e);
  static constexpr int width_offset = 1810;
  static constexpr int height_offset = 1811;
  static constexpr int in_offset = 1812;
  static constexpr int out_offset = 1813;
  static constexpr int mp4_offset = 1814;
  static constexpr int vci_offset = 1815;
  static constexpr int frame_rate_offset = 1816;
  static constexpr int msaa_offset = 1817;
  static constexpr int browse_offset = 1820;
  static constexpr int file_name_offset = 1821;
  static constexpr int sequences_offset = 1822;
  static constexpr int sub_sequences_offset = 1823;
  static constexpr int record_offset = 1825;
  static constexpr int in_button_offset = 1828;
  static constexpr int out_button_offset = 1829;
  static constexpr int output_mode_offset = 1851;
  // The status line's whole text, also without the label.
  std::string status_text = "Ready ";

  frame_writer write_frame;
  int ui_id_base = 0;

  std::string content_folder;
  std::string program_folder;
  gl::texture_rectangle texture;
  int status_index = 0;
  // Milliseconds of the 64-bit system clock.
  std::int64_t status_time_ms = 0;
  std::int64_t previous_status_time_ms = 0;
  int previous_status_index = 0;

 private:
  sequence_interface* sequences_ = nullptr;
};

// The widgets of one keyframe editor panel, while the panel exists: their
// geometry as the layout sets it.
struct keyframe_editor_panel {
  int width = 0;
  int height = 0;
  int border = 0;
  // Vertical position of the lower view window.
  int lower_view_y = 0;
  bool sync_toggle = true;
  // Set by the layout.
  int slider_width = 0;
  int slider_height = 0;
  double slider_low = 0.0;
  double slider_high = 1.0;
  int upper_view_width = 0;
  int lower_view_width = 0;
  int lower_view_height = 0;
  int time_bar_width = 0;
  int time_bar_height = 0;
  int time_bar_x = 0;
  int curve_width = 0;
  int curve_height = 0;
  int curve_x = 0;
  int curve_y = 0;
  int shown_grid_subdivisions = 0;
};

// The stored view of one keyframe editor panel.
struct keyframe_editor_view {
  bool sync_with_timeline = true;
  double pan_zoom_in_x = 0.0;
  double pan_zoom_out_x = 1.0;
  double pan_zoom_in_y = 0.0;
  double pan_zoom_out_y = 1.0;
  int grid_subdivisions = 10;
  // The show time the view is at.
  timing::time current_time;
  // The panel code's key of the panel.
  int key = -1;
  // The toolkit id of the view's window; -1 before it has one.
  int window_id = -1;
  // Null until the panel exists.
  std::shared_ptr<keyframe_editor_panel> panel;
  // Blocks of the record this version does not know, as they were read.
  std::string kept_text;
};

// Lays the panel out for the view's stored ranges, so the visible part of
// each view window shows exactly those ranges. A range whose ends are equal,
// or a vertical range below a tenth, is first widened about its middle to
// that minimum (it would otherwise divide by zero); the stored view keeps
// its values. Nothing without a panel.
void layout_keyframe_editor_panel(const keyframe_editor_view& view);

// One keyframe as the keyframe editor draws it (the toolkit's record).
using curve_point = oglui::keyframe_point;

using curve_view_geometry = oglui::keyframe_view_geometry;
// The part of the widget being looked at, in its pixels.
struct curve_view_rect {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
};

using curve_pick = oglui::keyframe_pick;

// The keyframe editor windows (module type 5, undo owner "Keyframe_Editor").
// Names: copy_keyframes_to_clipboard is `copy_keyframes`,
// paste_keyframes_from_clipboard is `paste_keyframes`, build_timeline_panel
// is `create_window`, push_save_layer_container_action is
// `push_kf_editor_save_layer_container`, key_data is `views` (with the window
// record of each in `entries` at the same index).
class keyframe_editor : public undoable_object, public show_controller_module {
 public:
  static constexpr int module_type = 5;
  using curves = std::map<std::int64_t, std::vector<curve_point>>;
  // The curves of the current sub-sequence's selected clip: one per
  // animated parameter whose curve is shown (only `solo_parameter` unless
  // it is -1), a point per keyframe.
  curves build_curves() const;
  // The graph's share of the per-frame refresh: the sequence's duration as
  // its time span; with a selected clip, the clip's frames, the displayed
  // value range of parameter `current` (0 to 1 without one), the curves of
  // `build_curves` and `current` as the highlighted parameter; without one,
  // no curves. Nothing without a current sequence.
  void refresh_graph(oglui::keyframe_editor_widget& graph, std::int64_t current) const;
  // On curves placed in pixels: the key or selected handle end nearest the
  // pointer (x, y) closer than about 7 pixels (squared distance below 50);
  // handles are tried before their key, earlier candidates win ties. False
  // when nothing is that close.
  static bool pick_curve_point(const curves& placed, int x, int y, curve_pick& out);
  // The curve widget's placing of the points in its pixels
  // (`oglui::place_keyframe_points`).
  static void place_points(curves& all, const curve_view_geometry& view);
  // "Reset View": the clip's frames (with a margin) across the full height.
  static curve_view_rect reset_view(const curve_view_geometry& view);
  // "Snap View to Selected Keyframes": the box of the selected placed points
  // with a margin (the whole widget when none is selected).
  static curve_view_rect snap_view_to_selected(const curves& all, const curve_view_geometry& view);
  // The view as fractions of the widget (a, b, c, d) as its "Zoom Event"
  // carries them: not below 0, ordered, not above 1.
  static std::array<double, 4> get_view_fractions(const curve_view_rect& rect, const curve_view_geometry& view);
  // The parameter the editor shows alone; -1 for none (all shown).
  std::int64_t solo_parameter = -1;
  // The next (or previous) keyframe of the selected clip from view `view`'s
  // time (or the clip's selected keyframe of its current parameter) becomes
  // the only selected keyframe; `search` looks in the current parameter
  // only (else every shown track), `move` puts the view at its time
  // (editor_panel_operations.cpp).
  void select_next_keyframe(int view, bool search, bool move);
  void select_previous_keyframe(int view, bool search, bool move);
  struct entry {
    int id = -1;
    gl::texture_rectangle texture;
    std::shared_ptr<void> content;
    // The time the entry is at and whether it follows it.
    timing::time time;
    bool enabled = true;
    // The entry's panel (a widget; -1 before it is built) and, in it, its
    // time ruler (a time bar widget).
    int container_id = -1;
    int ruler_id = -1;
    // Where the playhead bar stands across the sequence (0 to 1) and the
    // time the entry's curve view shows.
    double time_bar_position = 0.0;
    timing::time view_time;
    // The view's contextual menu, which its graph shows.
    std::shared_ptr<oglui::contextual_menu> menu;
  };
  // Items of an entry's panel, as offsets from `ui_id_base`.
  static constexpr int entry_time_slider_offset = 541002;
  static constexpr int entry_enable_toggle_offset = 541003;
  int ui_id_base = 0;
  // The entry at `index` takes time `t` (the composition's time while the
  // sequences follow it) and its panel's ruler, time-code slider and
  // playhead follow it; an invalid index does nothing.
  void set_entry_time(const timing::time& t, int index);
  // Stores the entry's flag and sets its panel's enable toggle.
  void set_entry_enabled(bool enabled, int index);
  // Shows or hides the entry's panel.
  void show_entry(bool visible, int index);
  // Whether the panel of entry `index` is the front top-level container;
  // false for an invalid index or an entry without a panel.
  bool is_window_in_front(int index) const;
  // Whether entry `index` has a window whose own visible flag is set (its
  // parents are not looked at); false for an invalid index.
  bool is_window_visible(int index) const;
  // Stores `id_base`, removes the views' old windows, builds the two shared
  // menus and the first view's window (keyframe_editor_window.cpp).
  void build_oglui_interface(int id_base);

  // Item offsets from `ui_id_base` (the windows are `window_offset` + view
  // index; copy and paste are taken from the first `copy_paste_windows`).
  static constexpr int window_offset = 30121;
  static constexpr int copy_paste_windows = 5;
  static constexpr int time_bar_offset = 541013;
  static constexpr int graph_offset = 541014;
  static constexpr int parameter_list_offset = 50643000;
  static constexpr int visibility_list_offset = 50643001;
  static constexpr int edit_box_offset = 541010;
  static constexpr int edit_time_offset = 30112;
  static constexpr int edit_set_offset = 30113;
  static constexpr int edit_value_offset = 30131;
  static constexpr int reset_ease_offset = 551002;
  static constexpr int parameter_menu_first = 541040;
  static constexpr int parameter_menu_last = 541108;
  // The toolkit's events of the editor's windows, shortcuts and menus
  // (keyframe_editor_events.cpp): true when the event was the editor's,
  // also when it then changed nothing. Every keyframe edit records the
  // clip's text first, for local events while undo is on.
  bool oglui_callback(oglui::event& e);
  // A synchronised view moves the show's clock (the view follows it);
  // another view takes the time itself. Nothing for an unknown view.
  void set_time(const timing::time& t, int view);
  // The clip's parameter whose curve passes nearest the pointer of a click
  // in the graph (frame in c data, height fraction in d data) becomes its
  // current parameter, when nearer than 0.05 of the range.
  void pick_parameter_at(const oglui::event& e, int view);
  // The window of the view whose `window_id` is `window_id` (when none has
  // it, a view without a window for a given id, else a new view), inside
  // `parent` or as a top-level window; null without a current sequence
  // (keyframe_editor_window.cpp).
  oglui::container* create_window(oglui::container* parent, int window_id);
  // The "keyframes copy" record of the selected clip's selected keyframes to
  // the clipboard, and its paste onto the selected clip at the first view's
  // time (keyframe_clipboard.cpp).
  void copy_keyframes();
  void paste_keyframes();
  // Per frame: every shown window from the selected clip
  // (keyframe_editor_refresh.cpp).
  void update_oglui_interface();
  void update_parameter_lists(const std::shared_ptr<layer_container>& clip, int view);
  void update_edit_panel(const std::shared_ptr<layer_container>& clip, int view);
  void update_curve_widget(const std::shared_ptr<layer_container>& clip, int view);
  void update_parameters_menu();
  void build_parameters_menu();
  // The per-parameter Enable / Reset / Delete entries (ids 541040 to 541108):
  // false for another id.
  bool on_parameter_menu_event(const oglui::event& e);
  // Of the selected clip (19: every parameter); a warning without one.
  void on_keyframe_parameter_enable(std::int64_t parameter_id, bool enabled);
  void reset_parameter_animation(std::int64_t parameter_id);
  void delete_parameter_animation(std::int64_t parameter_id);
  // The view's widgets placed for its stored ranges; the window of view
  // `index`, null when it has none.
  void apply_view_layout(int index);
  // The view's ranges frame the selected clip (a tenth's margin each side,
  // the full value range) or, with `selected_only`, its selected keyframes.
  void refit_view(int index, bool selected_only);
  oglui::container* find_view_window(int index) const;
  std::shared_ptr<oglui::contextual_menu> parameter_menu;
  std::shared_ptr<oglui::contextual_menu> list_menu;
  // The (clip id, sub-sequence id) the graph was last re-framed for.
  std::pair<int, int> refit_key{-2, -2};
  entry* get_entry(int index);
  std::string get_name() const override { return "Keyframe_Editor"; }
  // Undo of keyframe edits (show_panels_undo.cpp).
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;
  // Before a keyframe edit of one clip: its text. Null when undo is off or
  // the sub-sequence or the clip is not found.
  std::unique_ptr<undo_action> push_kf_editor_save_layer_container(int sub_sequence_id, int container_id,
                                                                   const std::string& label);
  int get_module_type() const override { return module_type; }

  // The views' panels laid out again, when the show asks (bit 5).
  void refresh_oglui();
  int panel_refreshes = 0;

  std::vector<std::unique_ptr<entry>> entries;
  int value_a = -1;
  // One view per panel opened since start, in the order they were opened.
  std::vector<keyframe_editor_view> views;
  // Blocks of the editor's record this version does not know, as they were read.
  std::string kept_record_text;
};

// The view settings of one preview window.
struct preview_window {
  double width = 640.0;
  double height = 480.0;
  double zoom = 0.95;
  double pan_x = 0.0;
  double pan_y = 0.0;
  int canvas_manipulation_tool = 1;
  int view_type = -2;
  double path_opacity = 1.0;
  int preview_mode = 0;
  int base_container_id = -1;
  // The rotation pivot offset and angle of the clip-frame view, and the
  // aspect (height / width) of the area last drawn.
  double pivot_x = 0.0;
  double pivot_y = 0.0;
  double pivot_angle = 0.0;
  double aspect = 1.0;
  // The handle the pointer took last (0: none); see `pick_canvas_handle`.
  int active_handle_id = 0;
  // The active handle as it stood after the previous pointer event: a step
  // with the same handle continues a drag.
  int previous_handle_id = 0;
  // Canvas pointer and the clip's size at the latest step of a drag (the
  // clip's position and angle then are the pivot above).
  std::array<double, 2> last_pointer{0.0, 0.0};
  std::array<double, 2> drag_size{0.0, 0.0};
  // Display options "Size Windows" and "Ease Points" (not saved).
  bool show_item_boxes = true;
  bool show_item_points = true;
  // Display switches, not saved.
  bool checkerboard = false;
  bool uv_preview = false;
  // Opacity of the UV overlay (the "blend value" slider), not saved.
  double uv_blend = 1.0;
  // How much of the window the canvas fills on each axis (not saved).
  double fit_x = 1.0;
  double fit_y = 1.0;
  bool operator==(const preview_window&) const = default;
};

// One item of the selected clip's motion path on the preview canvas: a
// keyframe time of its position, with the two handle points and its size.
struct canvas_item {
  std::array<double, 2> position{0.0, 0.0};
  std::array<double, 2> second_point{0.0, 0.0};
  std::array<double, 2> third_point{0.0, 0.0};
  int has_extra_points = 0;
  double width = 0.0;
  double height = 0.0;
  bool selected = false;
  int interpolation_type = 0;
  double angle = 3.141592653589793;
};

// The transform of the clip the canvas shows, from its current parameter values.
struct clip_transform {
  std::array<double, 3> position{0.0, 0.0, 0.0};
  std::array<double, 2> size{0.0, 0.0};
  std::array<double, 3> rotation{0.0, 0.0, 0.0};
  std::array<double, 2> center{0.0, 0.0};
};

// The first child whose text id reads (as a decimal number, up to the first
// character that is not part of it) as `id`; null when none.
oglui::item* find_item_by_numeric_id(const oglui::container* holder, int id);
oglui::item* find_item_in_containers(const std::vector<oglui::container*>& holders, int id);

// The sizes of the effect-graph window's picture (item 127) and graph view
// (item 1054) for a window of `width` x `height` with `border`.
struct fx_graph_window_sizes {
  std::pair<int, int> picture;
  std::pair<int, int> graph_view;
};
fx_graph_window_sizes get_fx_graph_window_sizes(int width, int height, int border);

// How far the modules of a graph move so that the topmost one (the first of
// equal height) stands at the middle of a `width` x `height` view whose
// item is `item_height` high: (width / 2 - x, (height - item_height) / 2 - y),
// halves rounded toward zero; (0, 0) for a graph without modules.
std::array<int, 2> get_centring_shift(const graph::graph& g, int width, int height, int item_height);

// The offset, from the properties panel's id base, of the item that edits
// a clip parameter; -999999999 for a parameter without one.
int get_parameter_item_offset(std::int64_t parameter_id);

// A preview window's title: "Preview", the current screen's sub-sequence
// name after " - " when there is one, then the mode after " - " ("Preview
// 2D", "Layer View", "Preview 3D"; nothing for another mode).
std::string get_preview_title(const sequence_interface& sequences, int mode);

// The preview windows (module type 7, undo owner "Preview_Window").
class preview_window_manager : public undoable_object, public show_controller_module {
 public:
  static constexpr int module_type = 7;
  std::string get_name() const override { return "Preview_Window"; }
  // Undo of canvas edits (show_panels_undo.cpp).
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;
  // Before a canvas edit of one clip: its text. Null when undo is off or the
  // sub-sequence or the clip is not found.
  std::unique_ptr<undo_action> push_canvas_save_layer_container(int sub_sequence_id, int container_id);
  int get_module_type() const override { return module_type; }

  // Whether window `index`'s container is the toolkit's front window.
  bool is_window_in_front(int index) const;
  // Window `index` (base + 37 + index) exists and is displayed.
  bool is_window_displayed(int index) const;
  // Builds a preview (its canvas base + 127) inside `parent`, or a standalone
  // preview window without one, for the owner `owner_id` (-1 none), and
  // answers its container (show_oglui.cpp); the preview comes with the
  // panel, until then nothing is built and the answer is null.
  oglui::container* build_oglui_interface(oglui::container* parent, int owner_id);
  // Appends a window with the default settings.
  void add_window() { preview_windows.emplace_back(); }
  // Sets the size of window `index` (also the size of its panel); an index
  // out of range is ignored.
  void set_size(std::size_t index, double width, double height);
  // Zoom 0.95 and no pan for window `index`; nothing out of range.
  void reset_view(int index);
  // Window `index` with the saved settings of a new project's (view, canvas
  // tool, view type, path opacity, mode); it stays where it stands, at its
  // size, in its panel, and keeps the display switches its toolbar shows.
  void show_as_a_new_project(int index);

  // The canvas (preview_canvas.cpp). Handle ids: 1 to 4 the corners of the
  // clip's box, 5 to 8 the middles of its edges, 9 the anchor; for motion
  // path item k, 1000 + k its position, 11000 + k and 21000 + k its handle
  // points, 31000 + k to 101000 + k the corners and edge middles of its box.
  // The single selected clip of the current sequence (following a
  // composition), or for a snapped FX Stack or FX Graph clip the clip of its
  // source layer at the canvas time; false when there is none.
  bool get_current_clip_transform(clip_transform& out) const;
  // The handle nearest the pointers (the box handles measured to
  // `box_pointer`, the others to `item_pointer`) closer than 0.1; equal
  // distances keep the lower id; 0 for none or a window out of range.
  int pick_canvas_handle(const std::array<double, 2>& box_origin, const std::array<double, 2>& box_size,
                         const std::array<double, 2>& center_offset, const std::array<double, 2>& item_pointer,
                         const std::array<double, 2>& box_pointer, int window_index) const;
  // The group (1000, 11000, ..., 101000) of the window's active handle and
  // the item index inside it; -1 when the window or a group is missing.
  int get_handle_group(int window_index) const;
  int get_handle_item_index(int window_index) const;
  int find_window_index(int base_container_id) const;
  preview_window* get_window(int index);
  int get_preview_mode(int index) const;
  // The clip's box cannot be moved with the lock tool (3).
  bool is_transform_locked(int index) const;
  // A window point as canvas coordinates (0 to 1), or, `into_clip_space`,
  // with the current clip's rotation undone about its centre; an index out
  // of range gives the point back.
  std::array<double, 2> window_to_canvas(const std::array<double, 2>& point, double width, double height,
                                         bool into_clip_space, int window_index) const;
  // The motion path of `clip`: one item per keyframe time of its x and y
  // position keyframes, placed at `offset`.
  void build_canvas_items(layer_container* clip, const std::vector<container_keyframe*>& x_keys,
                          const std::vector<container_keyframe*>& y_keys, const std::array<double, 2>& offset);
  // The "Checkerboard" and "UV Preview" switches of a window; the toolkit's
  // items show them. Nothing for a window or item that does not exist.
  void toggle_checkerboard(int window_index);
  void toggle_uv_preview(int window_index);
  // The time the canvas shows.
  timing::time get_canvas_time() const;

  // Window settings (preview_windows.cpp); an index out of range does nothing.
  std::pair<double, double> get_window_size(int index) const;
  // Also sizes the canvas item of the window's container.
  void set_window_size(const std::pair<double, double>& size, int index);
  void set_view_zoom(double zoom, int index);
  void set_view_pan(const std::pair<double, double>& pan, int index);
  void set_path_opacity(double opacity, int index);
  void set_canvas_manipulation_tool(int tool, int index);
  void set_view_type(int view_type, int index);
  void set_base_container_id(int id, int index);
  // Stores the mode and shows the toolbar items that mode uses.
  void set_preview_mode(int mode, int index);
  // Shows or hides the window's container; an index out of range: every
  // window's, up to the first missing one.
  void show_windows(bool visible, int index);
  // The current GL matrix maps the unit square to the canvas of an area of
  // `width` x `height` showing `texture`: letterboxed (the fit factors are
  // stored), zoomed and panned; with `transform_mode` in the current clip's
  // frame, rotated about its centre or, `use_pivot`, the window's pivot.
  void apply_view_transform(const gl::texture& texture, double width, double height, bool transform_mode,
                            bool use_pivot, int index);
  std::shared_ptr<oglui::contextual_menu> canvas_menu;

  // Events of the preview windows' items and of the canvas tools
  // (preview_events.cpp); false for an id that is not theirs. The window is
  // the event's text id read as a number (0 when empty).
  bool oglui_callback(oglui::event& e);
  // Pointer events of the canvases (base + 127): the window's tool first,
  // then wheel zoom, middle-button zoom and right-button pan. Never claims
  // the event (false).
  bool on_mouse_event(const oglui::mouse_event& e);
  // The tool of window `index`; 1 out of range.
  int get_canvas_tool(int index) const;
  // The window's "blend value" slider into its UV blend; nothing without it.
  void on_blend_value_changed(int index);
  std::pair<double, double> get_view_pan(int index) const;

  // The canvas tools (preview_tools.cpp): true when they took the pointer.
  bool on_transform_tool_mouse(const oglui::mouse_event& e, int index);
  bool on_fx_tool_mouse(const oglui::mouse_event& e, int index);
  // Writes the effect parameters of the clip that differ from `before` (clip
  // parameter id, value) into the clip's values at the canvas time.
  void keep_effect_changes(int sub_sequence_id, layer_container& clip,
                           const std::vector<std::pair<std::int64_t, double>>& before);
  // A canvas edit event (offsets 50643036 to 50643039, 50643060 to 50643063)
  // applied to the selected clip; false for other offsets.
  bool apply_canvas_edit(const oglui::event& e, int offset);

  // The canvas of window `index`, drawn into the current GL target of
  // `width` x `height` pixels with `texture` (null: no picture)
  // (preview_drawing.cpp).
  void draw_canvas(gl::texture* texture, double width, double height, int index);
  // The sampled motion path of the selected clip, 31 points per keyframe
  // interval, without the origin offset.
  void build_motion_path(layer_container& clip);
  // The path line, the keyframe windows, the ease lines and the points.
  void draw_motion_path_layers(const std::array<double, 2>& offset, int index);
  std::vector<std::array<double, 2>> motion_path;

  // Per frame: titles, info texts, combos and the drawing of every shown
  // window (preview_refresh.cpp). A canvas is drawn again only when what it
  // shows changed: its picture's revision, its size, its record or the
  // canvas part; with the 3D scene, the UV layout or the selected clip's
  // frame on it, every time.
  void update_oglui_interface();
  // What a window's canvas was last drawn from.
  struct canvas_inputs {
    const gl::texture* picture = nullptr;
    unsigned picture_id = 0;
    int picture_width = 0;
    int picture_height = 0;
    std::uint64_t revision = 0;
    int width = 0;
    int height = 0;
    const oglui::widget_gl* view = nullptr;
    unsigned view_texture = 0;
    std::array<double, 4> canvas{0.0, 0.0, 0.0, 0.0};
    preview_window record;
    bool operator==(const canvas_inputs&) const = default;
  };
  // Per window, what its canvas shows now (nullopt: drawn every frame).
  std::vector<std::optional<canvas_inputs>> drawn_canvases;
  // How many times the refresh drew a canvas.
  std::uint64_t canvas_draws = 0;
  // The inputs of window `index`'s canvas in `view` showing `picture` at
  // `revision`; nullopt for a canvas drawn every frame.
  std::optional<canvas_inputs> get_canvas_inputs(const sequence& current, const oglui::widget_gl& view,
                                                 const gl::texture* picture, std::uint64_t revision, int index);
  // The text of the "Info" label of a window showing `sub` of `current`.
  static std::string get_info_text(sequence& current, const sub_sequence& sub);

  int ui_id_base = 0;
  std::vector<canvas_item> canvas_items;
  std::vector<container_keyframe*> canvas_keyframes;
  std::vector<int> windows;
  std::vector<int> canvases;
  gl::render_target target;
  std::vector<preview_window> preview_windows;
  // The pointer position of the previous canvas event, one for all windows.
  std::array<double, 2> last_mouse{0.0, 0.0};
  bool has_last_mouse = false;
  // Vertex arrays and the motion-path cache of the drawing, made on first use.
  struct canvas_drawing;
  std::shared_ptr<canvas_drawing> drawing;
  int panel_resizes = 0;
  // The windows' panels again, when the show asks (bit 7).
  void refresh_oglui() { ++panel_refreshes; }
  int panel_refreshes = 0;
};

// The effect-graph panel (module type 9); its graph interface is the undo
// participant "FX Graph".
class fx_graph_interface : public graph::graph_interface, public show_controller_module {
 public:
  static constexpr int module_type = 9;
  // Result ids of the graph dialogs, as offsets from `ui_id_base`.
  static constexpr int import_graph_offset = 50763227;
  static constexpr int export_graph_offset = 50763228;
  fx_graph_interface() : graph::graph_interface("FX Graph") {}
  int get_module_type() const override { return module_type; }

  // The graph editor's host operations (show_panel_services.cpp): its item
  // ids, and the colour of each data type's links and slots by type name.
  int get_editor_id_base() const { return ui_id_base + 51000000; }
  int get_editor_window_id() const { return ui_id_base + 50763200; }
  int get_oglui_base_id() const override { return get_editor_id_base(); }
  int get_shortcut_owner_id() const override { return get_editor_window_id(); }
  // The graph manager's selected graph, and its graphs by id.
  graph::graph* get_current_graph() const override;
  graph::graph* get_graph_by_id(int graph_id) const override;
  color_table get_data_type_colors() const override;
  // The preview's 3D mode: the area holds the 3D view "Preview" (base +
  // 50763226, made when missing, the area emptied first) at that size, which
  // draws through `draw_preview_view`.
  void show_3d_preview(oglui::container* area, int width, int height) override;
  // Inside the 3D view's camera: the blobs that the previewed module holds
  // on its first slot when it is a blob renderer; nothing for other modules.
  void draw_preview_view();
  static constexpr int preview_window_offset = 50763226;
  // The editor's views again after the current graph changed.
  void refresh_graph_editor();
  bool is_in_front() const;
  // Builds the "FX Graph" window from `id_base` (fx_graph_window.cpp),
  // hidden, replacing one built before.
  void build_oglui_interface(int id_base);
  // The graph editor at the size it is built with (a 400 x 300 view and the
  // rows under it), the window laid out around it: where a new project's
  // editor stands. Nothing before the window is built.
  void give_editor_its_first_size();
  // The window as a new project's shows it (a reset): the editor at its
  // first size, its view as new (`show_view_as_new`), the panels beside the
  // view fitted to it and the graph list without a filter.
  void show_as_a_new_project();
  // The window (base + 50763200) exists and is displayed.
  bool is_oglui_displayed() const;
  // Shows or hides the graph editor's window.
  void show_panel(bool visible) const;
  // The toolkit's dialogs for ".fxt" graph files, starting in the config
  // folder of the working directory.
  void open_export_graph_dialog();
  void open_import_graph_dialog();
  show_file_dialog make_graph_dialog(int mode) const;
  // A value query of the graph editor's parameter items (editor base + 22001
  // to + 26999): the selected module's auto parameter of that index; false
  // for other ids (show_value_queries.cpp).
  bool get_oglui_value(oglui::event& e) const;
  // Hands `value` to the graph's selected module when it takes one.
  void on_value(double value);
  // The value the module panel gave the selected module goes through on_value.
  void on_selected_module_value(double value) override { on_value(value); }
  int ui_id_base = 0;

  // The panel's per-frame refresh (show_panel_services.cpp): while the
  // window is displayed and the editor enabled, the shown graph is updated
  // and the panel holds one viewer token of it; hiding the window,
  // disabling the editor or showing another graph gives the token back.
  // An update of the shown graph evaluates it at `now`, kept as
  // `last_evaluation_time`.
  void update(const timing::time& now);
  // The show time of the graph's last evaluation; a seek to an earlier time
  // pulls it back just before the seek, so the graph's time-driven modules
  // see time running forward from there.
  timing::time last_evaluation_time;
  // The graph list and the editor's views again, when the show asks (bit 9;
  // fx_graph_window.cpp).
  void update_oglui();
  int panel_refreshes = 0;
  // The toolkit events of the graph editor's items (its id base and the
  // next 99999 ids) go to these handlers in turn; the first that returns
  // true claims the event. An empty handler claims nothing.
  std::array<std::function<bool(oglui::event&)>, 3> graph_event_handlers;
  // The window's events (fx_graph_window.cpp): the "Graphs" panel's
  // buttons, list, confirmations and dialog results, and the graph editor's
  // ids; true when claimed.
  bool oglui_callback(oglui::event& e);
  bool editor_enabled = true;

  // The "FX Graph" window (fx_graph_window.cpp): the "Graphs" panel beside
  // the graph editor's panel (its window editor base + 10000, its view + 10001).
  static constexpr int window_offset = 50763200;
  static constexpr int graphs_panel_offset = 50763201;
  static constexpr int create_offset = 50763202;
  static constexpr int delete_offset = 50763203;
  static constexpr int delete_answer_offset = 50763204;
  static constexpr int duplicate_offset = 50763205;
  static constexpr int rename_offset = 50763206;
  static constexpr int import_offset = 50763207;
  static constexpr int export_offset = 50763208;
  static constexpr int graph_list_offset = 50763209;
  static constexpr int graph_list_refresh_offset = 50763229;
  static constexpr int filter_offset = 50763230;
  static constexpr int imported_offset = 50763231;
  int get_editor_view_id() const { return get_editor_id_base() + 10001; }
  int get_editor_widget_id() const { return get_editor_id_base() + 10000; }
  void build_graph_list_panel(oglui::container* window);
  // The list again from the manager, filtered by `graph_filter`, the
  // selection restored from `selected_rows` (else the selected graph).
  void update_graph_list();
  // The list as tall as the graph editor's widget.
  void fit_graph_list();
  // After the operator sized the window (its corner, its maximise button):
  // the graph editor takes the room beside the "Graphs" and module panels,
  // its view what the rows under it leave.
  void fit_editor_to_window();
  // ".fxt" appended unless the path holds it; the list's selected rows written.
  void export_graphs(const std::string& path);
  // The graph shown at the row, the selection kept on the same graph or
  // clamped to the new last row.
  void delete_graph(int row);
  // The selected rows, from the highest to the lowest.
  void delete_selected_graphs();
  void duplicate_selected_graphs();
  // Every non-empty path imported in order; then the current graph centred,
  // the import event (item type 42, base + 50763231) sent and the show told.
  void import_graphs(const std::vector<std::string>& paths);
  // The modules of the current graph (or of every graph) moved so that the
  // topmost module stands in the middle of the editor's view.
  void center_graph_modules(bool only_current);
  // The list's selection as graph positions in the manager.
  void store_selected_rows();
  std::string graph_filter;
  std::vector<int> selected_rows;
  std::shared_ptr<oglui::contextual_menu> graph_list_menu;
  // Set by a row drag, cleared by the selection change that follows it.
  bool moving_rows = false;
  // The graph the editor shows (by id; -1 none), the graph the panel is
  // registered with and the token it holds there.
  int shown_graph_id = -1;
  // The graph the view was last brought onto since the window opened; -1
  // while the window is hidden.
  int framed_graph_id = -1;
  int registered_graph_id = -1;
  std::shared_ptr<graph::graph_user_token> viewer_token;
  // The editor lets go of a graph's modules as the manager removes the graph
  // (taken when the window is built).
  std::unique_ptr<callback_handle> graph_removal_subscription;
  // The size of the effect-graph window at its last layout.
  std::pair<int, int> last_window_size{0, 0};
  int value_a = -1;
  std::string text;
  bool flag_a = false;
  bool flag_b = false;
  int value_b = -1;
  void* window = nullptr;
  // Blocks of the holder's record this version does not know, as they were read.
  std::string kept_record_text;
};

}  // namespace oxel::show
