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
