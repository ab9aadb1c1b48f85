#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/notifier.h"
#include "oxel/panels/cue.h"
#include "oxel/playlist.h"
#include "oxel/undoable_object.h"

namespace oxel {

// What the show's pages read of a cue: its name and id.
struct cue_container {
  std::string cue_name;
  std::int32_t cue_id = -1;
};

// The cue system: cues of recorded toolkit events, their playlists, the
// recorder that adds the operator's actions to the selected cue, and the cue
// editor panel. A process-wide singleton; main thread only.
class cue_interface : public undoable_object, public notifier {
 public:
  // Item ids of the editor, relative to its base id.
  static constexpr int widget_offset = 1;
  static constexpr int record_toggle_offset = 2;
  // The editor's own items lie in base .. base + 9999; the "Execute Cue"
  // button of cue n is base + 4000 + n.
  static constexpr int own_id_count = 10000;
  static constexpr int execute_cue_offset = 4000;
  static constexpr int execute_cue_last_offset = 6999;
  static constexpr const char* loop_warning =
      "This event will generate an infinite loop between cues, thus it will not be recorded.";
  static constexpr const char* loop_warning_title = "Warning";

  // Raises application events for the cues; set by the application.
  using event_callback = std::function<bool(oglui::event&)>;

  // Registered with the undo manager, sending as "CUE_INTERFACE", no cues.
  cue_interface();

  std::string get_name() const override { return "Cue_Editor"; }
  // The cue list's undo steps come with its file form; none is made here.
  std::unique_ptr<undo_action> make_inverse_action(const undo_action& action) override;
  void apply_action(const undo_action& action) override;

  void set_callback(event_callback callback) { callback_ = std::move(callback); }
  const event_callback& get_callback() const { return callback_; }

  // Shows or hides the cue widget (base id + 1); a missing widget is reported
  // by an assertion and nothing is shown.
  void set_panel_visible(bool visible);
  // Builds the editor with item ids from `id_base`: its widget "Cue Editor"
  // (base + 1), registered with the toolkit once.
  void fill_oglui(int id_base);

  // Appends a new cue named "new cue" (or "new cue (n)" with the first free n),
  // numbered one above the highest id, selects it and lists it in the current
  // playlist; `out` receives a copy, which is also returned.
  cue& new_cue(cue& out);
  // The cue with that id, or null.
  cue* find_cue(std::int32_t id);
  const cue* find_cue(std::int32_t id) const;

  // Fires the cue: nothing when no cue has the id or it has no events. The
  // flag is kept as the cue's `cue_triggered` and marks the started events
  // (cue-triggered events are never recorded again). From the first event
  // on (only one event drawn at random in random mode) each event starts now
  // (64-bit system milliseconds); a running event on the same item whose
  // window holds the new event's start or end takes the new timing and
  // value, otherwise a copy joins the running events.
  void start_cue(std::int32_t id, bool cue_triggered);

  // Copies the cue into the recorder and starts recording.
  void start_recording(const cue& c);
  bool is_recording() const { return recording.recording; }
  // Records the event into the selected cue: refused (with a warning) when it
  // presses an "Execute Cue" button that would make the cues start each other
  // endlessly; replaces an earlier pointer event of the same item as the
  // pointer states say. 0 when recorded, -1 when not.
  int record_event(const oglui::event& e);
  // True when starting cue `target_id` would start cue `recording_id`, itself
  // or through the "Execute Cue" presses of the cues it starts. False when
  // either id names no cue. A circle of cues not passing through the
  // recording cue is followed once.
  bool check_cue_loop(std::int32_t target_id, std::int32_t recording_id) const;
  // Called for every toolkit event: the record toggle starts (with the
  // selected cue, made first when there is none) or stops recording; while
  // recording, the operator's own changes outside the editor are recorded.
  void filter_record_event(const oglui::event& e);

  // Makes the playlist of that number (a user playlist's position, or 500
  // and up for the built-in ones) current; false when there is none.
  bool select_playlist(int number);
  // Renames the user playlist with that id; false when there is none.
  bool rename_playlist(int id, const std::string& name);
  // The cue lists (the cue playlists, each a name and its cues' names): the
  // built-in ones, addressed by 500 + their index, and the user's, by index.
  std::vector<media_playlist> get_system_cue_lists() const;
  std::vector<media_playlist> get_user_cue_lists() const;
  // The cues the list of that number names, in its order, without the names
  // no cue carries; every cue when the number names no list.
  std::vector<cue_container> get_cue_list_cues(int cue_list_id) const;

  std::vector<cue> cues;
  cue_recording recording;
  // Copies of started events, waiting, running or recently completed.
  std::vector<cue_event_info> active_events;
  media_playlist_interface playlists;
  // First toolkit id of the editor, set when the editor is built.
  std::int32_t base_id = 0;
  // The cue being edited and recorded into; -1 for none.
  std::int32_t selected_cue_id = -1;
  std::int32_t events_per_row = 7;
  // 0 full editor, 1 the lists only.
  std::int32_t widget_view_mode = 1;
  std::int32_t last_full_widget_width = 900;
  std::string search_text;
  // The editor's offset between recorded events, in frames.
  std::int64_t offset_frames = 2;
  // The editor's size when it was last laid out.
  oglui::vector2i cue_interface_size{0, 0};

 private:
  bool is_recordable(const oglui::event& e) const;
  bool is_execute_cue_button(std::int32_t item_id) const;
  bool leads_to(std::int32_t target_id, std::int32_t recording_id, std::vector<std::int32_t>& visited) const;

  event_callback callback_;
};

}  // namespace oxel
