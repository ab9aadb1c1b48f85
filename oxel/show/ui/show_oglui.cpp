// The show's interface: the item ids of the show and its panels, and the
// timeline's window.
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {

void show_interface::fill_oglui(int id_base) {
  // The show and every panel number their items from the one base: the
  // application hands the ids from there up to the show.
  set_ui_id_base(id_base);
  show_controller_.time_line.build_window(timeline_window_width, timeline_window_height);
}

void show_interface::set_interface_mode(bool on) { interface_mode = on; }

void show_interface::remove_oglui() {
  // The toolkit may be gone already at the end of the program; its windows went with it.
  if (singleton<oglui::oglui_interface>::exists()) get_time_line().destroy_window();
}

}  // namespace oxel::show
