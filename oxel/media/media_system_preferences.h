#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "oxel/media/converter.h"

namespace oxel::media {

// The media system's settings. Folder ids are the program's numbered folders;
// -1 means none and is saved as the unsigned 32-bit "4294967295".
struct media_system_preferences {
  std::vector<std::int32_t> monitored_directories;
  std::int32_t import_base_directory = -1;
  // Destination folder of imports by media kind.
  std::map<std::int32_t, std::int32_t> prefered_import_directories;
  std::int32_t tmp_directory = -1;
  // Servers that new media tasks skip (saved) and those always skipped (not saved).
  std::vector<std::string> excluded_ip_addresses;
  std::vector<std::string> system_excluded_ip_addresses;
  bool image_sequence_enabled = true;
  bool auto_load_3d_models = true;
  bool auto_convert = true;
  bool auto_delete = false;
  bool convert_before_import = false;  // not saved
  converter conversion_parameters;
  std::int64_t reserved = 1;  // not saved
  std::int32_t split_obj_id = -1;

  // ---- Accessors of the media tasks and the settings window.
  // The saved excluded servers followed by those always excluded.
  std::vector<std::string> get_excluded_ip_addresses() const;
  void set_system_excluded_ip_addresses(std::vector<std::string> addresses);
  // The default conversion parameters (with the task's extra option flag, `reserved`).
  converter get_conversion_params() const { return conversion_parameters; }
  void set_tmp_directory(std::int32_t directory) { tmp_directory = directory; }
  // The destination folder of imports of one media kind (entry made when missing).
  void set_prefered_import_directory(std::int32_t media_kind, std::int32_t directory) {
    prefered_import_directories[media_kind] = directory;
  }

  // The "<media_system_preferences>" record. Excluded servers whose text would
  // not read back as one line are left out, each with an ERROR.
  void write(std::ostream& out) const;
  // Reads the record: empties the monitored folders, the preferred import
  // folders and the excluded servers first; other fields keep their value
  // unless the text gives one. Also takes the short tags of older texts and
  // "no_auto_load_3d_models". Absent: nothing changes and the stream stays.
  // True when the closing tag was reached.
  bool read(std::istream& in);

  bool operator==(const media_system_preferences& other) const;
};

}  // namespace oxel::media
