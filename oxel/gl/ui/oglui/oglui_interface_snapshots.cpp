// Pictures of the registered windows for the Ctrl+Alt+F4 hot key.
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/system/win32/file_operations.h"

namespace oxel::oglui {
namespace {

constexpr const char* snapshot_folder = "screenshots";

}  // namespace

void oglui_interface::save_snapshots(bool all) {
  const win32::make_directory_result made = win32::make_directories(snapshot_folder, false);
  if (made.code == 2) {
    log_error.begin_message("oglui") << made.message << log_end;
    return;
  }
  std::vector<container*> chosen;
  if (all) chosen = top_containers_;
  else if (container* front = get_top_container()) chosen.push_back(front);
  // Showing a window brings it to the front; the drawing order is kept as it was.
  const std::vector<container*> order = top_containers_;
  for (container* c : chosen) {
    if (c->get_label().empty() || c->get_width() <= 0 || c->get_height() <= 0) continue;
    const vector2i position = c->get_position();
    const int policy = c->get_position_policy();
    const bool visible = c->is_visible();
    c->set_position(0, 0);
    c->show();
    c->set_fade_alpha(1.0f);
    c->save_snapshot(std::string(snapshot_folder) + "/");
    c->set_visible(visible);
    c->set_position(position.x(), position.y());
    c->set_position_policy(policy);
  }
  top_containers_ = order;
}

}  // namespace oxel::oglui
