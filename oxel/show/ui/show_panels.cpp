#include "oxel/show/ui/show_panels.h"

#include "oxel/audio/ltc_decoder.h"
#include "oxel/log_stream.h"
#include "oxel/show/show_data.h"
#include "oxel/timing/clock.h"

namespace oxel::show {

rendering_interface::rendering_interface()
    : status_time_ms(timing::get_system_time_ms_64()), previous_status_time_ms(status_time_ms) {}

void rendering_interface::set_show_data(show_data* data) {
  show_controller_module::set_show_data(data);
  sequences_ = data ? &data->sequence_iface : nullptr;
}

void rendering_interface::set_status(int index) {
  status_index = index;
  status_time_ms = timing::get_system_time_ms_64();
}

void rendering_interface::render_step() {
  const timing::time t = data_ != nullptr ? data_->master_clock.get_current_time() : timing::time(0.0);
  const int result = write_frame ? write_frame(t) : 0;
  if (result == 1) {
    // The next frame renders the next show frame, however long this one took.
    timing::time next;
    next.from_frames(t.to_frames() + 1);
    if (has_update_callback()) call_update_callback_time(next, false, false, false);
  } else {
    // The job ends: the show pauses where it stands.
    rendering_active = false;
    progress = 0.0;
    if (has_update_callback()) call_update_callback_speed(0.0);
    set_status(result == 2 ? status_ready : status_error);
  }
  if (has_update_callback()) call_update_callback(1);
}

time_code_parameters* time_code_interface::add_time_code_parameters() {
  if (data_ == nullptr) return nullptr;
  time_code_parameters* input = data_->time_codes.create_time_code();
  if (decoders.count(input->id) != 0)
    log_warning.begin_message("") << "time_code_interface::add_time_code_parameters : time code decoder already exist"
                                  << log_end;
  else
    decoders[input->id] = std::make_unique<ltc_decoder>(input->id);
  selected_id = input->id;
  return input;
}

void preview_window_manager::set_size(std::size_t index, double width, double height) {
  if (index >= preview_windows.size()) return;
  preview_windows[index].width = width;
  preview_windows[index].height = height;
  ++panel_resizes;
}

}  // namespace oxel::show
