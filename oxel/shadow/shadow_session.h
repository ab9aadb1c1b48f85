#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oxel/date_time.h"

namespace oxel::shadow {

// One recorded take of input: a recording file with its own folder inside
// its shadow's folder, a label, a title and a description.
class shadow_session {
 public:
  static constexpr const char* recording_extension = ".sdw";
  // Files that accompany a recording, named by appending these to its file name.
  static constexpr std::array<const char*, 3> companion_extensions = {".vrx", ".io", ".uuc"};

  // Stores the label, type and id, then files the record under a name made
  // from the label and the current time (with an empty label, no name);
  // existing files of the record in `folder` follow the name.
  shadow_session(const std::string& label, const std::string& folder, std::int32_t type,
                 std::int32_t id);

  // Sets the label and files the record again under the new label, in the
  // folder that the shadow manager knows for the record's id.
  void set_label(const std::string& label);

  // Files the record under a name made from `label` and the current time. A
  // record without a name takes it (unless the label is empty); otherwise,
  // when `folder` is not empty, the recording and its companions in `folder`
  // are moved to the new name and the record takes it. When the recording
  // itself cannot be moved the record keeps its name, so it never points at
  // a file that is not there.
  void derive_file_name(const std::string& folder, const std::string& label);
  // The same at a given time.
  void derive_file_name(const std::string& folder, const std::string& label, const date_time& when);

  // The file name for a label at a time: name/name.sdw with name the label
  // and the date and time.
  static std::string make_file_name(const std::string& label, const date_time& when);

  // The <shadow_session> record.
  static std::ostream& write(std::ostream& out, const shadow_session& session);
  // Reads a <shadow_session> record; absent fields keep their values, and
  // nothing is read when the stream does not start with one.
  static std::istream& read(std::istream& in, shadow_session& session);

  // The recording's path relative to its shadow's folder.
  std::string fn;
  std::string lbl;
  // The key of the manager's list whose root folder holds the recording.
  std::int32_t type = 0;
  // Unique over all sessions; -1 for none.
  std::int32_t id = -1;
  // Title.
  std::string tl;
  // Description, possibly of several lines.
  std::string desc = "Description";
};

}  // namespace oxel::shadow
