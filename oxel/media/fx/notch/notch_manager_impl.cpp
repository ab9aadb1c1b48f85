/*
 * Keeps the devices, the loaded libraries and a flat list of live instances in step. init_d3d_gl
 * has to succeed before load_block, which answers a position in the instance list; render_block
 * and the layer calls then work on the instance itself. The list only borrows its pointers:
 * instances are made and removed through their library, and release_block takes them out of both.
 */
#include "oxel/media/fx/notch/notch_manager.h"

#include <GL/glew.h>

#include <algorithm>

#include "oxel/log_stream.h"

namespace oxel::media::fx {

bool notch_manager::init_d3d_gl() {
  if (!gl_device_) {
    gl_device_ = std::make_unique<notch_gl_device>();
    gl_device_->init_gl();
  }
  if (!d3d_device_) {
    d3d_device_ = std::make_unique<notch_d3d_device>();
    d3d_device_->create_device();
    // The device object is kept even when no device came out of it, so the attempt and its warning
    // are not repeated; is_ready is then true while has_device is false.
    if (d3d_device_->device == nullptr)
      log_warning.begin_message("fx.notch") << "Notch : no rendering device could be created; blocks cannot be loaded"
                                          << log_end;
  }
  return has_device();
}

int notch_manager::load_block(const std::string& file, const std::vector<std::string>& extra) {
  if (!has_device()) return -1;
  for (const auto& library : libraries) {
    if (library->get_file_name() != file) continue;
    instances.push_back(library->create_instance());
    // The position holds only until an earlier instance is released, since the list closes the
    // gap.
    return static_cast<int>(instances.size()) - 1;
  }
  auto library = std::make_unique<notch_block_library>();
  if (!library->load(file, d3d_device_->device, d3d_device_->immediate_context, extra)) return -1;
  libraries.push_back(std::move(library));
  instances.push_back(libraries.back()->create_instance());
  return static_cast<int>(instances.size()) - 1;
}

bool notch_manager::release_block(notch_instance* instance, bool unload) {
  if (!OXEL_ASSERT(instance != nullptr, "inst != 0")) return true;
  for (auto it = libraries.begin(); it != libraries.end(); ++it) {
    notch_block_library& library = **it;
    if (!library.remove_instance(instance)) continue;
    if (library.entries().purge_vram_pool != nullptr) library.entries().purge_vram_pool();
    // The purge above comes first because erase destroys the library. Erasing also invalidates the
    // iterator, hence the break right after.
    if (library.get_instances().empty() && unload) libraries.erase(it);
    break;
  }
  // The pointer is only compared here, not followed.
  instances.erase(std::remove(instances.begin(), instances.end(), instance), instances.end());
  return true;
}

void notch_manager::render_block(notch_instance* instance, notch_render_target* input, notch_render_target* output,
                           double time, double time_step) {
  if (!has_device() || !OXEL_ASSERT(instance != nullptr, "inst != 0") || output == nullptr) return;
  if (libraries.empty()) return;
  // Cleared to zero so that nothing of the previous frame stays under the new picture.
  platform::notch::clear_texture(output->texture, 0, 0, 0, 0);
  for (notch_property* p : instance->get_properties())
    if (p->kind() == notch_kind_image && input != nullptr)
      instance->set_texture_value(p, input->texture, input->shader_resource_view);
  instance->set_time(time, time_step);
  instance->render_frame(output->texture, output->render_target_view);
}

bool notch_manager::set_layer(notch_instance* instance, int index) {
  if (!OXEL_ASSERT(instance != nullptr, "inst != 0")) return false;
  if (!instance->layer_list || index < 0 || index >= static_cast<int>(instance->layers.size())) return false;
  // get_layer reads this stored value, so it is set along with the block's own.
  instance->layer_list->value = index;
  notch_layer* layer = instance->layers[static_cast<std::size_t>(index)].get();
  if (instance->current_layer != layer) instance->select_layer(layer->guid);
  instance->set_int_value(instance->layer_list.get(), index);
  return true;
}

int notch_manager::get_layer(notch_instance* instance) const {
  if (!OXEL_ASSERT(instance != nullptr, "inst != 0")) return 0;
  if (!instance->layer_list) return 0;
  const int v = instance->layer_list->value;
  // A stored 5 with 3 layers answers 0.
  return v >= 0 && v < static_cast<int>(instance->layers.size()) ? v : 0;
}

std::vector<notch_property*> notch_manager::get_current_properties(notch_instance* instance) const {
  if (!OXEL_ASSERT(instance != nullptr, "inst != 0")) return {};
  return instance->get_properties();
}

}  // namespace oxel::media::fx
