#pragma once

#include <cstdint>
#include <mutex>

#include "platform/cuda/context.h"
#include "platform/cuda/device.h"

namespace oxel::gl {

// The one compute context shared with GL, with the decoder context lock that
// goes with it, handed to its users with a user count that never drops below 1
// once the context exists. The first GL context initialised with a window
// creates the manager; the last GL context destroyed tears it down.
class cuda_manager {
 public:
  // Checks the devices, picks one and, when it is usable, creates the context
  // for the manager's own use (user count 1).
  cuda_manager();
  ~cuda_manager();
  cuda_manager(const cuda_manager&) = delete;
  cuda_manager& operator=(const cuda_manager&) = delete;

  // Adds a user and hands out the context and its lock. The context is current
  // on no thread afterwards. Nothing happens, outputs untouched, when the
  // manager is not valid or the context cannot be made.
  void acquire_context(platform::cuda::context& context, platform::cuda::context_lock& lock);
  // Removes a user; the count stays at least 1 and the context stays alive.
  void release_context();

  // Destroys the manager when there is one; a later get_instance builds a new one.
  static void teardown();

  bool is_valid() const;
  int get_selected_device() const;
  std::int32_t get_user_count() const;
  platform::cuda::device_properties get_device_properties() const;

 private:
  void check_devices();

  bool valid_ = false;
  std::int32_t selected_device_ = -1;
  std::int32_t device_handle_ = 0;
  platform::cuda::device_properties properties_;
  platform::cuda::context context_ = nullptr;
  platform::cuda::context_lock lock_ = nullptr;
  std::int32_t user_count_ = 0;
  mutable std::recursive_mutex mutex_;
};

}  // namespace oxel::gl
