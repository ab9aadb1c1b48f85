// The fixture's control panel in an editor's container: the toolkit side of
// the fixture manager, apart so that its list operations need no toolkit.
#include <iterator>
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"

namespace oxel::io::dmx {

// Gives a fixture one slider per control, refreshes those sliders and turns their events into
// control values. A slider is tied to its control by position alone: its id is first_id plus the
// control's place in the map's order. The three functions therefore need the same first_id and an
// unchanged set of controls since the build. An unknown fixture id leaves the panel empty after a
// build.
void artnet_fixture_manager::build_fixture_panel(std::int32_t fixture_id, oglui::container& panel, int first_id) const {
  const std::lock_guard lock(mutex_);
  panel.delete_all_items(true);
  const artnet_fixture* f = find_fixture(fixture_id);
  if (f == nullptr) return;
  int index = 0;
  for (const auto& [key, c] : f->fixture_template.controls) {
    auto* s = new oglui::slider("Channel " + std::to_string(c.dmx_channel + 1), first_id + index++, c.value, c.min_value,
                                c.max_value);
    s->set_precision(0);
    s->set_size(176, s->get_height());
    panel.add_item(s);
  }
}

void artnet_fixture_manager::refresh_fixture_panel(std::int32_t fixture_id, oglui::container& panel, int first_id) const {
  const std::lock_guard lock(mutex_);
  const artnet_fixture* f = find_fixture(fixture_id);
  if (f == nullptr) return;
  int index = 0;
  for (const auto& [key, c] : f->fixture_template.controls) panel.set_slider_value(first_id + index++, c.value, false);
}

bool artnet_fixture_manager::process_fixture_panel_event(std::int32_t fixture_id, const oglui::event& e, int first_id) {
  const std::lock_guard lock(mutex_);
  artnet_fixture* f = find_fixture(fixture_id);
  const int index = e.id - first_id;
  if (f == nullptr || index < 0 || index >= static_cast<int>(f->fixture_template.controls.size())) return false;
  // With first_id 100, id 102 means the third control in key order, whatever its channel.
  fixture_control& c = std::next(f->fixture_template.controls.begin(), index)->second;
  // Clamped, not refused: in a range of 0 to 255, 300 is stored as 255.
  c.value = e.d_value < c.min_value ? c.min_value : (e.d_value > c.max_value ? c.max_value : e.d_value);
  return true;
}

}  // namespace oxel::io::dmx
