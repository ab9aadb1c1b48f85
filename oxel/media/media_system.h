#pragma once

#include <string>
#include <vector>

#include "oxel/media/media_library.h"

namespace oxel::oglui {
struct event;
}

namespace oxel::media {

// The media manager: owns the media library and the panel whose items are
// addressed from `ui_id_base`. Only the library and the file import entry
// exist so far.
class media_system {
 public:
  // An event of type 0 on this item carries, as its string value, the path
  // of a file to add to the library.
  static constexpr int import_file_offset = 2;

  media_library& get_media_library() { return library_; }
  const media_library& get_media_library() const { return library_; }

  // Handles an event of the media system's items; true when it was one.
  // An import event adds the file under its file name (unknown type).
  bool on_event(const oglui::event& e);
  // The paths imported through on_event, oldest first.
  const std::vector<std::string>& get_imported_paths() const { return imported_paths_; }

  int ui_id_base = 0;

 private:
  media_library library_;
  std::vector<std::string> imported_paths_;
};

}  // namespace oxel::media
