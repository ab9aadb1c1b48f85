#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/shadow/shadow.h"

namespace oxel::shadow {

// The catalogue of recorded input: lists of shadows by key (0 the custom
// shadows, which are saved; 1 the default shadows found in the recordings
// folder, never saved), the root folder of each key, and the current shadow
// and session. A process-wide singleton; main thread only.
class shadow_manager {
 public:
  static constexpr std::int32_t custom_key = 0;
  static constexpr std::int32_t recordings_key = 1;

  // Empty lists 1 and 0, then a first custom shadow "Shadow 1", selected.
  shadow_manager();

  // The root folder of a key's recordings; key 1 is the recordings folder.
  void set_label(std::int32_t key, const std::string& folder);
  // The root folder of the key; empty when none was set.
  const std::string& get_label(std::int32_t key) const;

  // The shadows of the key; an unknown key gives list 1.
  std::vector<shadow>& get_sessions(std::int32_t key);
  // Copies of every session of every custom shadow (list 0), in order.
  std::vector<shadow_session> get_all_shadows() const;
  // The number of shadows of the key; 0 when the key is unknown.
  int get_session_count(std::int32_t key) const;
  // The shadow at the index of the key's list, or null.
  shadow* get_shadow(int index, std::int32_t key);

  // The current shadow (entry ssi of list sst), or null.
  shadow* get_current_shadow();
  // The current shadow's selected session, or null.
  shadow_session* get_current_session();
  // The current shadow's selected session index; -1 when there is no current shadow.
  std::int32_t get_current_session_index();
  std::int32_t get_current_shadow_index() const { return ssi_; }
  std::int32_t get_current_key() const { return sst_; }

  // Makes entry `index` of the key's list current (lookups check the range).
  void set_current_shadow(std::int32_t index, std::int32_t key) {
    ssi_ = index;
    sst_ = key;
  }
  // Makes the shadow with that id in the key's list current; nothing when none has it.
  void select_session(std::int32_t shadow_id, std::int32_t key);
  // Makes the key's list current and selects a session of its current
  // shadow, an index past the end selecting the last.
  void select_item(int index, std::int32_t key);

  // One more than the highest session id of all shadows of all lists; 0 when none.
  std::int32_t get_next_session_id() const;
  // One more than the highest shadow id of all lists; 0 when none.
  std::int32_t get_next_shadow_id() const;

  // Appends a shadow to the key's list, giving it the next shadow id when it
  // has none and, when asked, new session ids; selects it when asked.
  shadow& add_shadow(std::int32_t key, shadow s, bool renumber_sessions, bool select);
  // Adds "Shadow N" (the first N from 1 that no custom shadow carries) to list 0, selected.
  shadow& add_new_shadow();

  // Removes custom shadow i with its folder (only below the root of list 0).
  void remove_shadow(int index);
  // Forgets every custom shadow and its sessions, leaving their recordings
  // on disk, and starts list 0 again as at start-up ("Shadow 1", selected).
  // List 1 and the root folders stay.
  void forget_custom_shadows();
  void rename_shadow(int index, const std::string& label);
  // Moves custom shadow `from` to `to` (clamped to the list).
  void move_shadow(int from, int to);
  // Selects, in the current shadow, the session at the index (lowered to the last).
  void select_session_in_current(int index);
  // The recording path of the current session; empty when there is none.
  std::string get_current_session_path();

  // Packs the current session (export_session, ".ssd") or shadow
  // (export_shadow, ".shd") into a folder at `path`, suffixed when it has no
  // suffix: the recording folder's files and the descriptor under the
  // folder's own name. False when there is nothing to export or it fails.
  bool export_session(std::string path);
  bool export_shadow(std::string path);
  // Reads back an export folder (or the descriptor in it): the shadow is
  // added to list 0 with fresh session ids, the session to the current
  // custom shadow with a fresh id; the recordings are copied into place.
  // False, with a log entry, when the export cannot be read or names a
  // folder outside its own.
  bool import_shadow(const std::string& path);
  bool import_session(const std::string& path);

  // Where the recording of a session lies: the root folder of its type
  // joined with its shadow's folder. Empty when no session has the id or the
  // root folder is not known.
  std::string get_session_folder(std::int32_t session_id) const;
  // The label of the session with that id, in any list; empty when none.
  std::string get_session_label(std::int32_t session_id) const;
  // The full path of the session's recording file; empty when no session has
  // the id, it has no file name or its root folder is not known.
  std::string get_session_path(std::int32_t session_id) const;

  // Plays a recording from a point in it: (recording path, milliseconds
  // from the start of the recording).
  using replay_handler = std::function<void(const std::string&, std::int64_t)>;
  // The player that play_at hands replays to; the owner of the recording
  // engine sets it. An empty handler detaches the player.
  void set_replay_handler(replay_handler handler) { replay_handler_ = std::move(handler); }
  // Replays the session with that id from `offset_ms` into its recording (a
  // negative offset starts at the beginning). False, with a log entry when
  // the session is known, when there is no session of that id, its recording
  // file is missing or no player is attached.
  bool play_at(std::int32_t session_id, std::int64_t offset_ms);

  // Rebuilds list 1 from the recordings folder: each sub-folder becomes a
  // shadow and each recording found below it one of its sessions.
  void rescan_recordings();
  // Adds the recording at `path` as a session of the shadow labelled `label`
  // in the key's list, making that shadow (folder `label`) when missing.
  void load_session_file(const std::string& path, std::int32_t key, const std::string& label);

  // The <shadow_manager> record: the custom shadows and the selection.
  static std::ostream& write(std::ostream& out, const shadow_manager& manager);
  // Reads a <shadow_manager> record: replaces the custom shadows, leaves list
  // 1 alone; nothing is read when the stream does not start with one.
  static std::istream& read(std::istream& in, shadow_manager& manager);

 private:
  const std::vector<shadow>* find_list(std::int32_t key) const;

  std::map<std::int32_t, std::vector<shadow>> lists_;
  std::int32_t ssi_ = 0;
  std::int32_t sst_ = 0;
  std::map<std::int32_t, std::string> labels_;
  replay_handler replay_handler_;
};

}  // namespace oxel::shadow
