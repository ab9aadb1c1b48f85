// The model's routing of mouse events and of the application's commands.
#include <sstream>

#include "header/sg_ui.h"
#include "header/varelo_model.h"
#include "oxel/show/ui/show_interface.h"

namespace oxel {

void varelo_model::route_mouse_event(const oglui::mouse_event& e, bool suppress_forwarding) {
  auto forward = [this, &e] {
    if (!cluster_hook_) return;
    std::ostringstream text;
    text << 12 << "\n";
    oglui::write_mouse_data(text, e);
    cluster_hook_(text.str());
  };
  if (e.item_id >= 20000000 && e.item_id <= 119999999) {
    if (show_ != nullptr) show_->on_mouse_event(e);
    if (!suppress_forwarding && e.item_id == 20030127) forward();
  } else if (e.item_id >= 120000000 && e.item_id <= 120000999) {
    sg::sg_ui::on_mouse_event(e);
  } else if (e.item_id >= 10147000 && e.item_id <= 10246999) {
    if (!suppress_forwarding) forward();
  }
}

}  // namespace oxel
