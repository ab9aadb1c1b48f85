// The threaded tests are built without the toolkit: there the node has no
// page, so its page operations, and its fixture manager's, find nothing to
// build or refresh.
#include "oxel/io/artnet.h"

namespace oxel::io {

void artnet::build_ui(oglui::container*) {}
void artnet::update_ui() {}
void artnet::on_ui_event(const oglui::event&) {}
void artnet::show_preview_universe(int) {}
int artnet::get_panel_base_id() const { return oglui_base_id_; }

// Nor has its fixture manager a panel.
void dmx::artnet_fixture_manager::build_oglui(oglui::container*) {}
void dmx::artnet_fixture_manager::update_oglui() {}
bool dmx::artnet_fixture_manager::on_oglui_event(const oglui::event&) { return false; }

}  // namespace oxel::io
