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

}  // namespace oxel::io::dmx
