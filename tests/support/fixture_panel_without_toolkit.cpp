// The thread-sanitizer program links the Art-Net node and its fixtures
// without the toolkit, whose compile would cost more than the rest of that
// folder. No test there builds or drives a fixture's panel; these bodies
// take the place of oxel/io/dmx/artnet_fixture_panel.cpp only so that the
// fixtures' virtual table links, and do nothing.
#include "oxel/io/dmx/artnet_fixture.h"

namespace oxel::io::dmx {

void artnet_fixture::build_oglui(oglui::container*) {}
void artnet_fixture::update_oglui(oglui::widget*) {}
bool artnet_fixture::on_oglui_event(const oglui::event&) { return false; }
void barco_dml_1200::build_oglui(oglui::container*) {}
void barco_dml_1200::update_oglui(oglui::widget*) {}
bool barco_dml_1200::on_oglui_event(const oglui::event&) { return false; }
void blizzard::build_oglui(oglui::container*) {}
void blizzard::update_oglui(oglui::widget*) {}
bool blizzard::on_oglui_event(const oglui::event&) { return false; }
void zap_yoke::build_oglui(oglui::container*) {}
void zap_yoke::update_oglui(oglui::widget*) {}
bool zap_yoke::on_oglui_event(const oglui::event&) { return false; }
void ml_ostid_fixture::build_oglui(oglui::container*) {}
void ml_ostid_fixture::update_oglui(oglui::widget*) {}
bool ml_ostid_fixture::on_oglui_event(const oglui::event&) { return false; }
void panasonic_camera::build_oglui(oglui::container*) {}
void panasonic_camera::update_oglui(oglui::widget*) {}
bool panasonic_camera::on_oglui_event(const oglui::event&) { return false; }

}  // namespace oxel::io::dmx
