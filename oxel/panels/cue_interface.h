#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/notifier.h"
#include "oxel/panels/cue.h"
#include "oxel/panels/cue_list.h"
#include "oxel/panels/running_event_list.h"
#include "oxel/playlist.h"
#include "oxel/undoable_object.h"

namespace oxel::oglui {
class contextual_menu;
class list;
class widget;
}  // namespace oxel::oglui

namespace oxel {

// What the show's pages read of a cue: its name and id.
struct cue_container {
  std::string cue_name;
  std::int32_t cue_id = -1;
};

// The cue system: cues of recorded toolkit events, their playlists, the
// recorder that adds the operator's actions to the selected cue, the running
// copies of started events and the "Cue Editor" panel. A process-wide
// singleton; main thread only, no lock.
class cue_interface : public undoable_object, public notifier {
 public:
  // Item ids of the editor, relative to its base id. The block base .. base +
  // 9999 is the editor's; the "Execute Cue" button of cue n is base + 4000 + n
  // and the controls of event row r, column c are base + 7000 + r x 7 + c.
  struct offset {
    enum : int {
      widget = 1,
      record_toggle = 2,
      delay_header = 20,
      add_cue = 31,
      delete_cue = 32,
      remove_from_playlist = 33,
      duplicate_cue = 34,
      rename_cue = 35,
      clear_progress = 37,
      cue_id_slider = 41,
      search_field = 42,
      create_playlist = 43,
      delete_playlist = 44,
      duplicate_playlist = 47,
      rename_playlist = 48,
      event_list = 49,
      duplicate_event = 50,
      delete_event = 51,
      rename_event = 52,
      cue_box = 53,
      edit_body = 54,
      progress_body = 55,
      view_full = 57,
      view_list = 58,
      toggle_view = 59,
      search_cues = 60,
      apply_offset = 61,
      offset_slider = 62,
      // The editor's containers that have no role of their own: their ids
      // only let the refreshes find them again.
      left_column = 63,
      right_column = 64,
      playlist_area = 65,
      cue_area = 66,
      execute_column = 67,
      edit_area = 68,
      progress_area = 69,
      delay_column = 70,
      value_column = 71,
      timing_column = 72,
      ease_in_column = 73,
      ease_out_column = 74,
      progress_name_column = 75,
      progress_status_column = 76,
      progress_value_column = 77,
      system_playlist = 500,
      playlist_list = 600,
      cue_list = 1000,
      execute_cue = 4000,
      execute_cue_last = 6999,
      event_row = 7000,
      event_row_last = 8999,
      own_id_count = 10000,
    };
  };
  // The columns of an event row.
  enum row_column : int { timing_column = 1, delay_column = 2, value_column = 3, ease_in_column = 5, ease_out_column = 6 };

  static constexpr const char* loop_warning =
      "This event will generate an infinite loop between cues, thus it will not be recorded.";
  static constexpr const char* loop_warning_title = "Warning";
  static constexpr const char* dirty_message = "DIRTY_NOTIFICATION_MESSAGE";
  // A running copy leaves the list this long after its end.
  static constexpr std::int64_t keep_completed_ms = 10000;
  static constexpr int list_view_width = 180;
  static constexpr int full_view_width = 992;
  static constexpr int minimum_height = 400;

  // Asked for an item's current value when the toolkit finds no such item
  // as a transition starts; true when it answered into the event.
  using value_request = std::function<bool(oglui::event&)>;

  // Registered with the undo manager, sending as "CUE_INTERFACE", no cues.
  cue_interface();
  // Removes the editor's widget from the toolkit when it is still there.
  ~cue_interface() override;

  // --------------------------------------------------------------- undo
  std::string get_name() const override { return "Cue_Editor"; }
  // The step that undoes `action`: the current playlists for a
  // "playlist_undo_action", the whole cue system for a
  // "cue_interface_undo_action", none for any other.
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  // Brings the editor to the front and restores what the action saved.
  void apply_action(const undo_action& action) override;
  // The undo steps of the editor's commands, taken before the change: the
  // whole cue system or only the playlists; null while undo is off here or
  // in the undo manager.
  std::unique_ptr<undo_action> make_undo_action();
  std::unique_ptr<undo_action> make_playlist_undo_action();

  // --------------------------------------------------------------- cues
  // Appends a new cue named "new cue" (or "new cue (n)" with the first free n),
  // numbered one above the highest id, selects it and lists it in the current
  // playlist; `out` receives a copy, which is also returned.
  cue& new_cue(cue& out);
  // Duplicates the selected cue as "copy of " + its name (or "copy (n) of "
  // with the first free n), numbered one above the highest id; selects it and
  // lists it in the current playlist. Nothing without a selected cue.
  void copy_cue();
  // Deletes the cue and every playlist entry of its name, then selects again
  // from the current playlist. Nothing when no cue has the id.
  void delete_cue(std::int32_t id);
  // Drops every cue, playlist, running event and the recording: a new project.
  void remove_all_cues();
  // The cue with that id, or null.
  cue* find_cue(std::int32_t id);
  const cue* find_cue(std::int32_t id) const;
  // The id of the cue with that name; -1 when none has it.
  std::int32_t find_cue_id(const std::string& name) const;

  // --------------------------------------------------------------- firing
  // Fires the cue: nothing when no cue has the id or it has no events. The
  // flag is kept as the cue's `cue_triggered` and marks the started events
  // (cue-triggered events are never recorded again). From the first event
  // on (only one event drawn by rand() in random mode) each event starts now
  // (64-bit system milliseconds); a running event on the same item whose
  // window holds the new event's start or end takes the new timing and
  // value, otherwise a copy joins the running events.
  void start_cue(std::int32_t id, bool cue_triggered);
  // Once per frame: sends the running events whose delay has passed to the
  // toolkit, sliders gliding from their value at the start to the recorded
  // one, without undo steps; drops the copies completed 10 s ago and
  // refreshes the Progress view. Nothing while `hold` is set.
  void update();
  // The eased share 0..1 of a transition at t (0..1) with the flattening at
  // its start and end.
  static double ease(double t, double ease_in, double ease_out);

  // --------------------------------------------------------------- recording
  // Copies the cue into the recorder and starts recording.
  void start_recording(const cue& c);
  bool is_recording() const { return recording.recording; }
  // Records the event into the selected cue: refused (with a warning box
  // unless it came from the network) when it presses an "Execute Cue" button
  // that would make the cues start each other endlessly; replaces an earlier
  // pointer event of the same item as the pointer states say. 0 when
  // recorded, -1 when not.
  int record_event(const oglui::event& e);
  // True when starting cue `target_id` would start cue `recording_id`, itself
  // or through the "Execute Cue" presses of the cues it starts. False when
  // either id names no cue. A circle of cues not passing through the
  // recording cue is followed once.
  bool check_cue_loop(std::int32_t target_id, std::int32_t recording_id) const;
  // The record toggle starts (with the selected cue, made first when there
  // is none) or stops recording; while recording, the operator's own changes
  // outside the editor are recorded.
  void filter_record_event(const oglui::event& e);

  // --------------------------------------------------------------- file forms
  // The <cue_interface> element, as the project and the undo steps keep it.
  void write(std::ostream& out) const;
  // Reads a <cue_interface> element: the cues (when it holds a list), the
  // user playlists, the view and, while the editor exists, its size; then
  // applies the view and sends the dirty notification.
  void read(std::istream& in);
  // The <cue_container> element of a cue list.
  static void write_cues(std::ostream& out, const std::vector<cue>& cues);
  // Reads a <cue_container> element. The list is replaced when the element
  // holds its <cue_list_size>; a list ends at its closing tag whatever the
  // counts before it say, keeping the cues and events read (one warning per
  // list whose count is wrong). When the next token opens no such element
  // nothing more is read.
  static void read_cues(std::istream& in, std::vector<cue>& cues);

  // --------------------------------------------------------------- playlists
  // The playlist that the current number designates, or null.
  media_playlist* current_playlist();
  const media_playlist* current_playlist() const;
  // Refills "All" with every cue in list order and "Recently Added" with the
  // cues made in the last 48 hours.
  void update_system_playlists();
  // Keeps the selected cue when the current playlist lists it; otherwise
  // selects the playlist's first cue, or none.
  void reselect_cue();
  // The cue lists (the cue playlists, each a name and its cues' names): the
  // built-in ones, addressed by 500 + their index, and the user's, by index.
  std::vector<media_playlist> get_system_cue_lists() const;
  std::vector<media_playlist> get_user_cue_lists() const;
  // The cues the list of that number names, in its order, without the names
  // no cue carries; every cue when the number names no list.
  std::vector<cue_container> get_cue_list_cues(int cue_list_id) const;

  // --------------------------------------------------------------- editor
  // Builds the "Cue Editor" widget (base + 1) with item ids from `id_base`,
  // replacing an earlier one, and registers its key shortcuts.
  void build_ui(int id_base);
  // Whether the editor's widget exists in the toolkit.
  bool has_editor() const;
  oglui::widget* get_editor_widget() const;
  // Shows or hides the cue widget (base id + 1); a missing widget is reported
  // by an assertion and nothing is shown.
  void set_panel_visible(bool visible);
  // The handler of every toolkit event (the application calls it for each):
  // nothing while the editor does not exist; otherwise the recorder sees the
  // event, then the playlist, cue list and edit handlers in turn; every
  // handled event marks the project as modified.
  void on_ui_event(oglui::event& e);
  bool on_playlist_event(oglui::event& e);
  bool on_cue_list_event(oglui::event& e);
  bool on_edit_event(oglui::event& e);

  // The editor's refreshes; each does nothing while the editor does not exist.
  void apply_view_mode();
  void layout_ui();
  void update_cue_list_view();
  void update_edit_view();
  void update_playlist_view();
  void update_progress_view();

  // The editor's commands (each takes its undo step first).
  void add_new_cue();
  void duplicate_cue();
  void delete_selected_cue();
  void remove_cue_from_playlist();
  void rename_cue(oglui::event& e);
  void select_cue_by_name(const oglui::event& e);
  void move_cue(const oglui::event& e);
  void set_cue_id(const oglui::event& e);
  void set_search_text(const oglui::event& e);
  void confirm_delete_cue(const oglui::event& e);
  void delete_cue_confirmed(const oglui::event& e);
  void add_playlist();
  void duplicate_current_playlist();
  void delete_current_playlist();
  void rename_playlist(const oglui::event& e);
  void select_playlist_row(const oglui::event& e);
  void select_system_playlist(const oglui::event& e);
  void move_playlist(const oglui::event& e);
  void drop_cues_on_playlist(const oglui::event& e);
  void confirm_delete_playlist(const oglui::event& e);
  void delete_playlist_confirmed(const oglui::event& e);
  void select_events(const oglui::event& e);
  void rename_event(const oglui::event& e);
  void move_selected_events(const oglui::event& e);
  void duplicate_selected_events();
  void delete_selected_events(const oglui::event& e);
  void confirm_delete_event(const oglui::event& e);
  void on_event_row_control(const oglui::event& e);
  void sort_events_by_delay();
  void apply_offset();

  void set_value_request_callback(value_request callback) { value_request_callback = std::move(callback); }

  cue_list cues;
  cue_recording recording;
  // Copies of started events, waiting, running or recently completed.
  running_event_list active_events;
  media_playlist_interface playlists;
  // First toolkit id of the editor, set when the editor is built.
  std::int32_t base_id = 0;
  // The cue being edited and recorded into; -1 for none.
  std::int32_t selected_cue_id = -1;
  std::int32_t events_per_row = 7;
  // 0 full editor, 1 the lists only (saved as <widget_view_mode>).
  std::int32_t view_mode = 1;
  std::int32_t last_full_widget_width = 900;
  std::string search_text;
  // The editor's offset between re-timed events, in frames.
  std::int64_t offset_frames = 2;
  // While set, update() fires nothing.
  bool hold = false;
  value_request value_request_callback;

 private:
  struct editor_items;

  bool is_recordable(const oglui::event& e) const;
  bool is_execute_cue_button(std::int32_t item_id) const;
  bool leads_to(std::int32_t target_id, std::int32_t recording_id, std::vector<std::int32_t>& visited) const;
  void show_loop_warning() const;
  // Sends the dirty notification to the project.
  void notify_dirty() const;
  // The editor's item with that offset and type, or null.
  template <typename T>
  T* find_editor_item(int offset, int type) const;
  // Puts the running copy's value at `now` into `out`; false when it sends nothing.
  bool running_value(cue_event_info& running, std::int64_t now, oglui::event& out) const;
  void forget_editor();
  // Starts in-place editing of the list's current row (local events only).
  void rename_current_row(int list_offset) const;
  void take_playlist_row_as_current();
  void build_playlist_area(oglui::widget& column);
  void build_cue_area(oglui::widget& column);
  void build_edit_area(oglui::widget& column);
  void build_progress_area(oglui::widget& column);
  void add_event_row(const cue& c, int row);

  std::unique_ptr<editor_items> editor_;
};

}  // namespace oxel
