// The media manager's part in the show's File Manager window: its panel, its
// command table and its per-frame update.
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/media/media_system_module.h"

namespace oxel::media {

void media_system_module::update(bool file_manager_displayed) {
  panel_displayed_ = file_manager_displayed;
  ++update_count_;
}

oglui::container* media_system_module::build_file_manager(int id_base) {
  file_manager_id_base_ = id_base;
  auto* panel = new oglui::widget("File Manager", id_base, true, false, true, oglui::vector2i(0, 0));
  panel->set_layout_mode(0);
  return panel;
}

void media_system_module::register_commands(int id_base) {
  event_callbacks_.clear();
  commands_id_base_ = id_base;
}

}  // namespace oxel::media
