// The fixture's control panel in an editor's container: the toolkit side of
// the fixture manager, apart so that its list operations need no toolkit.
#include <string>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/io/dmx/artnet_fixture_manager.h"

namespace oxel::io::dmx {

void artnet_fixture_manager::build_fixture_panel(std::int32_t id, oglui::container& panel, int first_id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  panel.delete_all_items(true);
  const artnet_fixture* f = find(id);
  if (f == nullptr) return;
  int index = 0;
  for (const artnet_fixture_control& c : f->controls) {
    auto* s = new oglui::slider("Channel " + std::to_string(c.channel + 1), first_id + index++, c.value, c.dmx_min,
                                c.dmx_max);
    s->set_precision(0);
    s->set_size(176, s->get_height());
    panel.add_item(s);
  }
}

void artnet_fixture_manager::refresh_fixture_panel(std::int32_t id, oglui::container& panel, int first_id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const artnet_fixture* f = find(id);
  if (f == nullptr) return;
  for (std::size_t i = 0; i < f->controls.size(); ++i)
    panel.set_slider_value(first_id + static_cast<int>(i), f->controls[i].value, false);
}

}  // namespace oxel::io::dmx
