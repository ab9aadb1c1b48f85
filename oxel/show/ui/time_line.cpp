/*
 * Passes the show data, or null, on to the timeline's base class and parts.
 */
#include "oxel/show/ui/time_line.h"

#include "oxel/show/show_data.h"

namespace oxel::show {

void time_line::set_show_data(show_data* data) {
  show_controller_module::set_show_data(data);
  wave.data = data;
  // The mixer needs a member's address, so null data is tested before it is taken.
  mixer.sequences = data != nullptr ? &data->sequence_iface : nullptr;
  toolbar_data = data;
}

}  // namespace oxel::show
