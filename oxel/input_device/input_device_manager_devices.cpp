// The manager's hold on its devices as a whole: stopping them all, the
// tracking cameras' library switched with the program's state, and the
// preview fitted to the current input (over a checkerboard for inputs with alpha).
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/callback_list.h"
#include "oxel/device/optitrack.h"
#include "oxel/gl/render_target.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"

namespace oxel::input_device {

// Slots stay in the map with their devices; only stop is called on them, in slot id order and with
// the module mutex held throughout.
void input_device_manager::stop_all_devices() {
  std::lock_guard lock(module_mutex_);
  for (const auto& [slot, device] : devices_) {
    OXEL_ASSERT(device.get() != 0, "it->second.get() != 0");
    if (device) device->stop();
  }
}

// Called at every step, so a call with an unchanged state passes over the first block and, once
// both callbacks are connected, does nothing more.
void input_device_manager::set_camera_library_active(bool enabled) {
  std::lock_guard lock(module_mutex_);
  device::optitrack* cameras = singleton<device::optitrack>::get_instance();
  if (cameras->is_library_enabled() != enabled) {
    if (!enabled) {
      // The camera slots stop while the library still runs; shutting it down first would leave
      // devices capturing from a library that is gone.
      for (const auto& [slot, device] : devices_)
        if (device && device->get_kind() == tracking_camera_kind) device->stop();
      cameras->shutdown();
    }
    cameras->set_library_enabled(enabled);
    refresh_device_list();
    // Runs only in the call that switches the library on, and starts the camera slots only if the
    // cameras are initialised by then.
    if (enabled && cameras->are_cameras_initialized())
      for (const auto& [slot, device] : devices_)
        if (device && device->get_kind() == tracking_camera_kind) device->start();
  }
  // The size check keeps later steps from connecting the same callbacks again, which would ask for
  // several scans per change.
  if (camera_change_callbacks_.size() < 2) {
    camera_change_callbacks_.clear();
    // Told on the library's threads: the main thread looks at the change.
    const auto on_change = [this] {
      // The mutex is taken in the posted task, so a library thread never waits here for a step
      // that holds it while calling into the library. The automatic refresh flag is read when the
      // task runs, not when the camera changed.
      threading::main_thread_dispatcher::get_instance().post([this] {
        std::lock_guard main_lock(module_mutex_);
        if (auto_refresh_) refresh_device_list();
      });
    };
    camera_change_callbacks_.push_back(cameras->camera_connected.connect(on_change));
    camera_change_callbacks_.push_back(cameras->camera_removed.connect(on_change));
  }
}

std::pair<int, int> input_device_manager::fit_preview(int group_width, int group_height, int input_width,
                                                      int input_height, int margin, int title_height) {
  if (input_width <= 0 || input_height <= 0) return {0, 0};
  // The smaller ratio wins so that both sides fit. An input of 1024x512 in a group of 512x384
  // gives min(0.5, 0.75) = 0.5, so 512x256; with margin 4 and title height 20 the result is
  // 504x228. A small group can give zero or negative sizes, which the caller must test for.
  const double scale = std::min(static_cast<double>(group_width) / input_width,
                                static_cast<double>(group_height) / input_height);
  return {static_cast<int>(input_width * scale) - 2 * margin,
          static_cast<int>(input_height * scale) - title_height - 2 * margin};
}

void input_device_manager::update_preview() {
  std::lock_guard lock(module_mutex_);
  const auto current = devices_.find(current_slot_id_);
  if (current == devices_.end() || !current->second || current->second->get_kind() == unknown_device_kind) return;
  if (menu_base_id_ < 0 || !singleton<oglui::oglui_interface>::exists()) return;
  auto* group = dynamic_cast<oglui::container*>(
      singleton<oglui::oglui_interface>::get_instance()->get_item(menu_base_id_ + preview_group, oglui::type_any));
  // Leaving before the texture is fetched spares a hidden preview the upload.
  if (group == nullptr || !group->is_displayed()) return;
  oglui::icon* picture = nullptr;
  // The first icon among the group's children is the picture; a failed cast sets the pointer back
  // to null, so it is null after the loop if there is none.
  for (oglui::item* child : group->get_items())
    if ((picture = dynamic_cast<oglui::icon*>(child)) != nullptr) break;
  if (picture == nullptr) return;
  const gl::texture_rectangle texture = get_input_texture(current_slot_id_);
  const auto [width, height] = fit_preview(group->get_width(), group->get_height(), texture.get_width(),
                                           texture.get_height(), group->get_margin(), group->get_bar_size().y());
  if (width > 0 && height > 0 && (picture->get_width() != width || picture->get_height() != height))
    picture->set_size(width, height);
  // An input with alpha is shown over a checkerboard when its device asks for it.
  preview_composite_slot_ = -1;
  const GLint format = texture.get_format();
  // The composite slot was reset above, so leaving here makes get_preview_texture answer with the
  // plain input.
  if (width <= 0 || height <= 0 || !current->second->get_checkerboard() || (format != GL_RGBA && format != GL_RGBA8))
    return;
  preview_texture_.allocate(width, height, GL_RGB);
  // A framebuffer of the step's own: none outlives the GL context.
  gl::render_target target;
  gl::texture_rectangle input = texture;
  gl::copy_texture(target, input, preview_texture_, true);
  // Set only after the copy, so the composed picture is handed out for this slot alone.
  preview_composite_slot_ = current_slot_id_;
}

gl::texture_rectangle input_device_manager::get_preview_texture(int slot) {
  std::lock_guard lock(module_mutex_);
  if (slot == preview_composite_slot_ && preview_texture_.is_valid()) return preview_texture_;
  return get_input_texture(slot);
}

}  // namespace oxel::input_device
