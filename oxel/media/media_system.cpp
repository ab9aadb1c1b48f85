#include "oxel/media/media_system.h"

#include "oxel/gl/ui/oglui/event.h"

namespace oxel::media {

bool media_system::on_event(const oglui::event& e) {
  if (e.type != 0 || e.id != ui_id_base + import_file_offset) return false;
  if (e.s_value.empty()) return true;
  const auto slash = e.s_value.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? e.s_value : e.s_value.substr(slash + 1);
  library_.add_media(media(name, e.s_value, 0.0, -1));
  imported_paths_.push_back(e.s_value);
  return true;
}

}  // namespace oxel::media
