// The threaded tests are built without the toolkit: there the MIDI module
// has no page, so its page operations find nothing to build or refresh.
#include "oxel/io/midi_interface.h"

namespace oxel::io {

void midi_interface::build_ui(oglui::container*) {}
void midi_interface::update_ui() {}
void midi_interface::on_ui_event(const oglui::event&) {}
void midi_interface::update_message_viewer() {}

}  // namespace oxel::io
