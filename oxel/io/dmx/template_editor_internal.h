#pragma once

// The item ids of the "Custom Fixtures" window, as offsets from the fixture
// manager's toolkit base id, shared by the window's builder and its events.
#include <cstdint>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/singleton.h"

namespace oxel::io::dmx::detail {

namespace editor_item {
enum : int {
  edit_fixtures = 575,
  window = 576,
  new_template = 577,
  import_button = 578,
  export_button = 579,
  template_list = 580,
  controls_panel = 581,
  new_control = 582,
  control_list = 583,
  channel = 584,
  depth = 585,
  type = 586,
  min_value = 587,
  max_value = 588,
  default_value = 589,
  inverted = 590,
  predefined_values = 591,
  predefined_text = 592,
  predefined_value = 593,
  delete_predefined = 594,
  hidden = 595,
  import_answer = 596,
  export_answer = 597,
  break_number = 598,
  fine_channel = 599,
  // The manager forwards this range to the editor.
  last_forwarded = 673,
};
}  // namespace editor_item

// A control row's string id: the template id and the control key.
inline std::string control_string_id(std::int32_t template_id, std::int32_t key) {
  return std::to_string(template_id) + " " + std::to_string(key);
}

// Both numbers of a control row's string id; a missing one reads as -1.
inline void parse_control_string_id(const std::string& text, std::int32_t& template_id, std::int32_t& key) {
  std::istringstream in(text);
  template_id = -1;
  key = -1;
  if (!(in >> template_id)) {
    template_id = -1;
    return;
  }
  if (!(in >> key)) key = -1;
}

}  // namespace oxel::io::dmx::detail
