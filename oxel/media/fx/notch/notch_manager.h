#pragma once

#include <memory>
#include <string>
#include <vector>

#include "oxel/media/fx/notch/notch_block_library.h"
#include "oxel/media/fx/notch/notch_devices.h"
#include "oxel/media/fx/notch/notch_instance.h"
#include "oxel/singleton.h"

namespace oxel::media::fx {

// The process-wide owner of what the program shares with block libraries:
// the block device and its GL link, the loaded libraries and the live
// instances. Main thread only, with the GL context current.
class notch_manager {
 public:
  notch_manager() = default;
  notch_manager(const notch_manager&) = delete;
  notch_manager& operator=(const notch_manager&) = delete;

  // Creates the GL side and the device side when absent. When no device can
  // be made it says so once and answers false; every later operation that
  // needs the device then fails.
  bool init_d3d_gl();
  bool is_ready() const { return gl_device_ != nullptr && d3d_device_ != nullptr; }
  bool has_device() const { return d3d_device_ != nullptr && d3d_device_->device != nullptr; }

  // Loads the block (once per file) and makes an instance: its position in
  // the instance list, or -1.
  int load_block(const std::string& file, const std::vector<std::string>& extra);
  // Removes the instance from its library, which is destroyed when it has
  // none left and `unload` is asked; always true.
  bool release_block(notch_instance* instance, bool unload);
  // Renders one frame of the instance: the input to its image properties,
  // the time (seconds), the picture into the output render target.
  void render_block(notch_instance* instance, notch_render_target* input, notch_render_target* output, double time,
                    double time_step);
  // Makes layer `index` current; false without layers or out of range.
  bool set_layer(notch_instance* instance, int index);
  int get_layer(notch_instance* instance) const;
  std::vector<notch_property*> get_current_properties(notch_instance* instance) const;

  notch_instance* get_instance(int position) const {
    if (position < 0 || position >= static_cast<int>(instances.size())) return nullptr;
    return instances[static_cast<std::size_t>(position)];
  }
  notch_gl_device* get_gl_device() const { return gl_device_.get(); }
  notch_d3d_device* get_d3d_device() const { return d3d_device_.get(); }
  const std::vector<std::unique_ptr<notch_block_library>>& get_libraries() const { return libraries; }

 private:
  std::unique_ptr<notch_gl_device> gl_device_;
  std::unique_ptr<notch_d3d_device> d3d_device_;
  std::vector<std::unique_ptr<notch_block_library>> libraries;
  std::vector<notch_instance*> instances;
};

}  // namespace oxel::media::fx

// The one block manager, made on first use.
#define NOTCH_MANAGER (::oxel::singleton<::oxel::media::fx::notch_manager>::get_instance())
