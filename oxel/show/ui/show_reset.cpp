// Emptying the show (its views as a new project's) and removing its
// time-code inputs.
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {

void show_interface::reset() {
  sequence_interface& sequences = get_sequence_interface();
  sequences.remove_all_sequences();
  sequences.add_sequence();
  kept_blocks.clear();
  // The inputs go with their decoders (a decoder left behind would go on
  // listening for an input that is gone), and nothing picks one of them.
  show_data_.time_codes.clear();
  get_time_code_interface().clear_decoders();
  get_time_code_interface().selected_id = -1;
  get_time_line().tc_id = -1;
  // The views a new project's windows open on (the old project's file, or
  // the operator, zoomed, panned and set them): the Timeline on the whole
  // show, each Preview with a new project's settings, the Clip Editor's
  // shared page as built (it showed the old project's last clip).
  get_time_line().show_as_a_new_project();
  get_layer_interface().show_as_a_new_project();
  preview_window_manager& previews = get_preview_window_manager();
  for (std::size_t i = 0; i < previews.preview_windows.size(); ++i) previews.show_as_a_new_project(static_cast<int>(i));
  update_requests.set_bits(0xFFFFFFFFu);
}

void time_code_interface::remove_time_code_parameters(int time_code_id) {
  auto* log = singleton<log_manager>::get_instance();
  show_data* show = get_show_data();
  if (show == nullptr || show->time_codes.time_codes.erase(time_code_id) == 0)
    log->add_message("time_code_interface::remove_time_code_parameters : time code parameters not present", WARNING,
                     "");
  if (decoders.erase(time_code_id) == 0)
    log->add_message("time_code_interface::remove_time_code_parameters : time code decoder not present", WARNING, "");
}

}  // namespace oxel::show
