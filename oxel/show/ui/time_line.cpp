#include "oxel/show/ui/time_line.h"

namespace oxel::show {

void time_line::set_show_data(show_data* data) {
  show_controller_module::set_show_data(data);
  wave.data = data;
  toolbar_data = data;
}

}  // namespace oxel::show
