#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/shadow/shadow_session.h"

namespace oxel::shadow {

// A named collection of recorded sessions with a folder of its own below the
// root folder of its list.
class shadow {
 public:
  // Id and label as given, no sessions, folder name label_YYYYMMDD_HHMMSS/.
  shadow(const std::string& label, std::int32_t id);

  // cn joined to dn; dn alone when cn is empty.
  std::string get_folder() const;
  // The session at the index, or null.
  shadow_session* get_session(int index);
  const shadow_session* get_session(int index) const;
  // The index of the session with that id, or -1.
  int find_session(std::int32_t session_id) const;
  // Selects a session; an index past the end selects the last (-1 when there is none).
  void select_session(int index);

  // Creates the folder of the session's recording below the root of its
  // type, then appends a copy; with `new_id` the copy takes the manager's
  // next session id, with `select` it becomes the selected one.
  shadow_session& add_session(shadow_session session, bool new_id, bool select);
  // Adds "Session N", N the first number from 1 that no session here carries.
  shadow_session& new_session(std::int32_t type, bool select);
  // Appends a copy of a session of `source` with a new id, selected, and
  // copies its recording folder into this shadow's folder.
  void copy_session_from(const shadow_session& session, const shadow& source);
  // Removes the session at the index with its recording folder (only below
  // the root of its type); nothing for an index out of range.
  void remove_session(int index);
  // Gives the shadow a new label; below a known custom root its folder is
  // renamed to label_YYYYMMDD_HHMMSS/ of now.
  void set_label(const std::string& label);
  // Gives the session at the index a new label; its files follow the name.
  void rename_session(int index, const std::string& label);
  // Moves the session at `from` to `to` (clamped to the list).
  void move_session(int from, int to);
  // Sets the list key of every session.
  void set_session_type(std::int32_t type);

  // The <shadow> record; its <dn> holds the folder, cn included.
  static std::ostream& write(std::ostream& out, const shadow& s);
  // Reads a <shadow> record, replacing the sessions; nothing is read when
  // the stream does not start with one.
  static std::istream& read(std::istream& in, shadow& s);

  std::int32_t s_id = -1;
  std::string lbl;
  // Folder name, ending with a separator.
  std::string dn;
  // Parent folder of dn below the root; empty for shadows made here.
  std::string cn;
  std::string extension = shadow_session::recording_extension;
  std::vector<shadow_session> sessions;
  // The selected session; -1 for none.
  std::int32_t sssi = 0;
};

}  // namespace oxel::shadow
