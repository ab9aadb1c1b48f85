#include "oxel/show/ui/show_panels.h"

#include "oxel/show/show_data.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

rendering_interface::rendering_interface()
    : status_time_ms(timing::get_system_time_ms_64()), previous_status_time_ms(status_time_ms) {}

void rendering_interface::set_show_data(show_data* data) {
  show_controller_module::set_show_data(data);
  sequences_ = data ? &data->sequence_iface : nullptr;
}

}  // namespace oxel::show
