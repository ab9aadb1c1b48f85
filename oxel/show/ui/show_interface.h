#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "oxel/bit_field.h"
#include "oxel/callback_list.h"
#include "oxel/date_time.h"
#include "oxel/queued_notification_listener.h"
#include "oxel/show/kept_item.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_update_event.h"
#include "oxel/show/ui/show_controller.h"

namespace oxel::oglui {
struct event;
struct mouse_event;
}  // namespace oxel::oglui

namespace oxel::sg {
class scene_graph;
}

namespace oxel::media {
class media_system;
class media_task;
}

namespace oxel::show {

// The root of the show: its shared data, its panels and the show's own
// settings. One per process, on the main thread.
class show_interface : public queued_notification_listener {
 public:
  static constexpr int play_item_offset = 1242;
  static constexpr int pause_item_offset = 1243;
  // Timeline items by offset from `ui_id_base`: the Play and Pause toggles,
  // the play-speed and cross-fade values, and the Pause button of a
  // sub-sequence that runs on its own clock.
  static constexpr int timeline_play_offset = 1015;
  static constexpr int timeline_pause_offset = 1016;
  static constexpr int timeline_play_speed_offset = 1011;
  static constexpr int timeline_cross_fade_offset = 1248;
  static constexpr int sub_sequence_pause_offset = 1243;

  show_interface();
  ~show_interface() override;

  // Builds every show window once from the id base `id_base` (show_oglui.cpp),
  // in this order, each step told to `build_hook` by name: the base for the
  // show and its panels; the "Timeline" window (base + 50) at (0, 0) on
  // drawing layer 0 with an 18-pixel title bar and scroll bars, children
  // aligned left and top, maximisable; the standalone preview window; the
  // clip editor inside the Timeline window (then its shared and selection
  // pages once, when its window exists); the audio configuration; the
  // keyframe editor; the timeline editor inside the Timeline window; the
  // time code; the rendering window (reported to the show, then hidden when
  // it exists); the File Manager; the effect graph; the Timeline window
  // registered with the toolkit; the fit of the timeline editor. A builder
  // whose panel this version lacks builds nothing.
  void build_oglui_interface(int id_base);
  std::function<void(const std::string&)> build_hook;
  static constexpr int timeline_bar_height = 18;
  static constexpr int timeline_scroll_bar_size = 18;
  // Sizes the timeline editor under the preview canvas (base + 127, a GL
  // widget inside the Timeline window): width canvas + 475 (at least 1160),
  // height H - canvas - 138, H being the saved super widget height, set once
  // to 2 x canvas + 154 while it is 0; then the timeline lays out its
  // children. A missing window, canvas or editor stops it silently.
  void fit_timeline_editor();
  static constexpr int preview_canvas_offset = 127;
  // The Timeline window (base + 50, a widget) exists and is displayed (it and
  // every ancestor visible, the toolkit's interface shown).
  bool is_timeline_displayed() const;
  // Removes the windows the build made, while the toolkit exists.
  void remove_oglui();
  // The mode flag the application hands the show and its panels: true for
  // the stations of this program.
  void set_interface_mode(bool on);
  bool interface_mode = false;
  // The effect-graph panel's setting the application chooses.
  int fx_graph_panel_setting = 0;

  show_data& get_show_data() { return show_data_; }
  sequence_interface& get_sequence_interface() { return show_data_.sequence_iface; }
  show_controller& get_show_controller() { return show_controller_; }
  show::time_line& get_time_line() { return show_controller_.time_line; }
  show::layer_interface& get_layer_interface() { return show_controller_.layer_interface; }
  show::rendering_interface& get_rendering_interface() { return show_controller_.rendering_interface; }
  show::time_code_interface& get_time_code_interface() { return show_controller_.time_code_interface; }
  show::preview_window_manager& get_preview_window_manager() { return show_controller_.preview_window_manager; }
  show::keyframe_editor& get_keyframe_editor() { return show_controller_.keyframe_editor; }
  show::fx_graph_interface& get_fx_tree_interface() { return show_controller_.fx_graph_interface; }
  show::media_file_interface& get_media_file_interface() { return show_controller_.media_file_interface; }

  // The panels' update callback (bound into every panel): 1 ORs the
  // modules into the refresh requests, served by the next
  // `update_oglui_interface`; 2 moves the show clock (or, following a
  // composition, the selected Composition clip's layer); 3 sets the play
  // speed of the clock, the timeline and every layer; 4 refreshes the clip
  // editor's lists; 6 rebuilds the timeline's clip items (all, or the listed
  // clips of the current sequence); 7 re-lays out the timeline area (bit 1)
  // or the preview area (bit 7). Kinds 0, 5 and others change nothing.
  void on_update_event(const type::show_update_event& e);
  // The layout steps of the show's panels: the timeline window with the
  // panels around it, the timeline area, the preview area.
  void layout_timeline_window();
  void layout_timeline_area();
  void layout_preview_area();
  int timeline_window_layouts = 0;
  int timeline_area_layouts = 0;
  int preview_area_layouts = 0;
  // Sets the id base of the show and of every panel that numbers items.
  void set_ui_id_base(int base);
  // A time the clip panel reports for the single selected Composition clip:
  // the stopwatch of the layer playing it reads that time past its in point.
  void set_selected_composition_time(const timing::time& t);
  // Samples the master clock once for this frame; the show's readers of the
  // frame's time take this value.
  void update_time() { frame_time_ = show_data_.master_clock.get_current_time(); }
  const timing::time& get_frame_time() const { return frame_time_; }
  // The media names of every Media clip of every sequence, duplicates kept.
  void collect_used_media_names(std::multiset<std::string>& names) const;

  // The media system of the process (null before one is set): stores it and
  // registers the show's callback with its media library. A null system only
  // drops the registration.
  void set_media_system(media::media_system* system);
  static media::media_system* get_media_system();
  // Replaces the show's registration with the media library: when the library
  // reports a media item, the show closes, on the main thread and before the
  // caller goes on, the players of the current sequence (and of the sequences
  // its compositions play) whose files a media task holds.
  void watch_media_locks();
  // The media task notifications: any news of a task asks the clip editor
  // and the timeline to refresh; a finished task of type 16 whose show
  // refresh flag is set reloads the selected Media clips of the current sequence.
  void process_notification_object(const notifier* sender,
                                   const std::shared_ptr<notification_object>& payload) override;
  static constexpr int media_select_task_type = 16;
  // Finished tasks of the media manager (show_media_tasks.cpp): a "Used" or
  // "Unused" list shown again (a select-playlist task of exactly that name,
  // or a library refresh while the library shows one) rebuilds the used
  // media set first and refills the list; true when it was one. A double
  // click that selected exactly one media turns the current sequence's
  // selected clips, Screen clips aside, into Media clips playing it.
  bool refresh_used_media_list(const media::media_task& task);
  void assign_double_clicked_media(const media::media_task& task);
  // The used media set again from every Media clip of every sequence,
  // exchanged whole under its mutex (is_media_used is is_media_in_use).
  void update_used_medias();

  // One frame of the show: delivers the queued notifications, renders the
  // current sequence at the timeline's time, serves a picture request,
  // refreshes the panels and points colour correction at the selected clips;
  // each step inside its own profiler section.
  void render();
  // Empties the show: one new sequence, no time-code input, and every panel
  // asked to refresh.
  void reset();

  // Pause cues: when the play head crossed the start of a Cue clip since the
  // previous frame and its cue presses the timeline's Pause item without
  // delay, the show stops exactly at that start (for a sub-sequence on its
  // own clock, its own Pause button stops only that clock).
  void pre_check_pause_cue();
  // Moves the master clock to `t` from the precise stamp `stamp_ms` (0:
  // now). A guarded move is ignored on a server that is not the master while
  // synchronisation arrives (5000 ms or less since the last).
  void set_time(const timing::time& t, std::int64_t stamp_ms, bool guarded);
  // The show at rest at 0 as a new show's is: the master clock as never
  // started, the timeline and the layers paused, every panel at 0 and the
  // pause cues checked from 0 again. It runs once the user plays.
  void stop_at_start();
  // Every clock of the show keeps its time and takes the rate; the process
  // frame rate too.
  void set_frame_rate(int frame_rate);
  // After the master clock was moved: the panels follow it, and a pause
  // check time past it is pulled back so a cue at the new time counts again.
  void on_time_set();
  // The master clock's time to every panel: the timeline's play head and
  // time code (`time_line::set_current_time`), the keyframe editor's views
  // that have a panel, and the clip editor's time.
  void propagate_current_time();
  // The free-run synchronisation of playback between servers: the master
  // publishes the positions of the current sequence's layers, the others
  // re-seek their layers that are too far off.
  void send_free_run_sync();
  void receive_free_run_sync();

  // The effect-graph window (the effect-graph holder's item 50) after a
  // resize (event type 9, not from the network): its picture and graph view
  // take their sizes from the window; the window's size is kept.
  void layout_fx_graph_window(const oglui::event& e);
  // The picture follows the width of the view area (item 1000).
  void layout_fx_graph_view();
  // Whether a media name is used by the show (under the used-media mutex).
  bool is_media_in_use(const std::string& name);
  // Whether the timeline (item 50) or the screen mixer (item 51300001) is
  // the toolkit's front window.
  bool is_timeline_in_front() const;
  bool is_screen_mixer_in_front() const;
  // Show or hide the timeline (item 50) and the screen mixer (item
  // 51300001); a missing window changes nothing.
  void show_timeline_panel(bool visible) const;
  void show_screen_mixer(bool visible) const;
  bool is_screen_mixer_displayed() const;
  // The flag in the show, the timeline and the time-code panel.
  void set_time_code_enabled(bool enabled);
  // The timeline's clip search applies its text again to the current
  // sequence and shows the hits; nothing while its result list is not built.
  void refresh_panel_filter();
  // The panels' per-frame work and refresh: tells the media system whether
  // the media file panel is displayed, runs each panel's per-frame update,
  // then serves the refresh requests once in the order 0 rendering,
  // 1 timeline toolbar, 4 time code, 5 keyframe editor, 2 clip editor,
  // 7 preview windows, 9 effect graph, and clears every request bit.
  void update_oglui_interface();
  // Saves the current layer's picture; the frame calls it once per request.
  // Until picture saving comes, a handler installed here does the work.
  std::function<void()> save_current_layer_picture;
  // The picture saving the show installs (layer_snapshot.cpp): the current
  // layer's output (for a clip playing a screen, that screen's picture) as an
  // upright PNG "snapshot_<layer>_<date>_<time>.png" in the folder of
  // `snapshot_folder_id`; "/", "\" and ":" in the name become "-". After a
  // successful write the media system hears of the file; answers the path
  // written, empty when nothing was.
  std::string save_layer_picture();
  void set_snapshot_folder_id(int folder_id) { snapshot_folder_id = folder_id; }
  // The local time the snapshot names carry; tests replace it.
  std::function<date_time()> snapshot_clock = &date_time::get_local_time;
  // Hands the current layer and the selected clips to colour correction
  // (while it corrects the selected clips).
  void update_color_correction_selected_clips();

  // ---- Handlers the application hands events to ----
  // Item ids relative to `ui_id_base` of the show's play and pause commands.
  static constexpr int play_command_offset = 1015;
  static constexpr int pause_command_offset = 1016;
  // The show's event handler for its item ids (20000000 to 119999999). The
  // event is offered to `event_modules` in turn until one claims it; then,
  // whatever the result, the show's own items are served: resizes (type 9,
  // not from the network) of the timeline window (base + 50) and of the
  // timeline's editing area (+ 1054) or keyframe editor window (+ 541011),
  // the layer heights (+ 1849, + 1850) and the layer picture request
  // (+ 50643066, not from the network). A play or pause command (+ 1015,
  // + 1016) that no module claimed (the timeline's window is not built)
  // sets the speed as the timeline's transport would. True when claimed.
  bool oglui_callback(oglui::event& e);
  // One module's handler in the show's dispatch; an entry without a handler
  // claims nothing.
  struct event_module {
    std::string name;
    std::function<bool(oglui::event&)> handle;
  };
  // Timeline, keyframe editor, media manager module, effect graph, clip
  // editor, preview windows, time code, rendering.
  std::vector<event_module> event_modules;
  static constexpr int timeline_window_offset = 50;
  static constexpr int timeline_area_offset = 1054;
  static constexpr int keyframe_editor_window_offset = 541011;
  static constexpr int layer_height_offset = 1849;
  static constexpr int master_layer_height_offset = 1850;
  static constexpr int layer_picture_offset = 50643066;
  // Mouse events on the show's items: the preview windows' canvases take
  // theirs first; every event then goes to `mouse_handler` while the
  // timeline has no pointer handling of its own.
  void on_mouse_event(const oglui::mouse_event& e);
  std::function<void(const oglui::mouse_event&)> mouse_handler;
  // The value of one of the show's sliders or fields; true when answered.
  bool get_oglui_value(oglui::event& e);
  // The kind of the show's view entry at `index`: 2 the 3D scene, -1 an
  // invalid index. The entries are the show's preview views, in order.
  int get_view_kind(int index) const;
  std::vector<int> view_kinds;

  // The process-wide hooks that press the show's Play and Pause buttons.
  static void call_play_hook();
  static void call_pause_hook();

  // Told the name of each step of `render` as it begins (the profiler
  // section names, plus "process_notifications", "screens_changed" and
  // "save_current_layer_picture" for the steps without a section).
  std::function<void(const std::string&)> step_hook;

  // The pending panel refreshes, one bit per panel type (panel_change_bits).
  bit_field<std::uint32_t> update_requests;
  // The canvas of this station in pixels; the project sets it from the local station.
  int canvas_width = 1280;
  int canvas_height = 1024;
  int ui_id_base = 0;
  bool time_code_enabled = false;
  bool save_picture_requested = false;
  // Width and height shared by the preview canvas and the timeline editor,
  // saved with the show (super_widget_size); 0 is unset.
  std::pair<int, int> si_super_widget_size{0, 0};
  // The blocks and settings of the loaded section that could not be read,
  // written back in their places (show_section.h).
  std::vector<kept_block> kept_blocks;
  timing::time last_pause_check_time;
  std::map<int, timing::time> sub_sequence_pause_check_times;
  std::recursive_mutex used_media_names_mutex;
  std::multiset<std::string> used_media_names;
  std::unique_ptr<callback_handle> media_library_callback;
  int snapshot_folder_id = 0;
  sg::scene_graph* scene_graph = nullptr;

 private:
  // Presses a toolbar button of the show as the operator would.
  void press_button(int offset, const char* text);

  show_data show_data_;
  media::media_system* own_media_system_ = nullptr;
  timing::time frame_time_;
  show_controller show_controller_;
};

// The media system of the process as the show last stored it (null before
// one is set); the effect and graph code asks it for media.
media::media_system* get_media_system();

}  // namespace oxel::show
