// A fixture's own panel: one slider per control in key order, the i-th
// with the panel's base id + i. The kinds keep it until they have panels
// of their own; apart from the fixtures so that their DMX needs no toolkit.
#include <iterator>
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/io/dmx/artnet_fixture.h"

namespace oxel::io::dmx {

void artnet_fixture::build_oglui(oglui::container* panel) {
  if (panel == nullptr) return;
  oglui_base_id_ = panel->get_id();
  panel->delete_all_items(true);
  int index = 0;
  for (const auto& [key, c] : fixture_template.controls) {
    auto* s = new oglui::slider("Channel " + std::to_string(c.dmx_channel + 1), oglui_base_id_ + index++, c.value,
                                c.min_value, c.max_value);
    s->set_precision(0);
    s->set_size(176, s->get_height());
    panel->add_item(s);
  }
}

// Without a widget there is no panel of this fixture to find.
void artnet_fixture::update_oglui(oglui::widget* panel) {
  if (panel == nullptr) return;
  int index = 0;
  for (const auto& [key, c] : fixture_template.controls)
    panel->set_slider_value(panel->get_id() + index++, c.value, false);
}

bool artnet_fixture::on_oglui_event(const oglui::event& e) {
  const int index = e.id - oglui_base_id_;
  if (oglui_base_id_ < 0 || index < 0 || index >= static_cast<int>(fixture_template.controls.size())) return false;
  set_control_value(std::next(fixture_template.controls.begin(), index)->second, e.d_value);
  return true;
}

}  // namespace oxel::io::dmx
