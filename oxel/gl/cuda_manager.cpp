/*
 * Chooses a compute device that can work with GL and keeps one context and its lock for all users.
 * The constructor checks the devices and, if one is usable, becomes the first user through
 * acquire_context; later callers receive the same handles and raise the count. Releasing lowers
 * the count but destroys nothing, which is left to the destructor. One recursive mutex guards the
 * state, since the constructor calls acquire_context while already holding it.
 */
#include "oxel/gl/cuda_manager.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "oxel/gl/cuda_manager_internal.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"

namespace oxel::gl {

namespace cu = platform::cuda;

namespace {
const char* const channel = "cuda";
}  // namespace

namespace detail {

int select_device(const std::vector<cu::device_properties>& devices) {
  int selected = -1;
  for (int i = 0; i < static_cast<int>(devices.size()); ++i) {
    if (selected < 0) {
      selected = i;
      continue;
    }
    const cu::device_properties& best = devices[static_cast<std::size_t>(selected)];
    const cu::device_properties& d = devices[static_cast<std::size_t>(i)];
    // Major decides before minor, and strict comparison keeps the earlier device on ties: versions
    // 3.5, 5.0 and 5.0 select index 1.
    if (d.major > best.major || (d.major == best.major && d.minor > best.minor)) selected = i;
  }
  return selected;
}

std::string describe_device(int index, const cu::device_properties& p) {
  std::ostringstream text;
  text << "\n"
       << "Cuda device " << index << " properties :\n"
       << "Name : " << p.name << "\n"
       << "Version : " << p.major << "." << p.minor << "\n"
       << "Global Mem : " << (p.total_global_mem >> 20) << "Mb" << "\n"
       << "Shared Mem : " << (p.shared_mem_per_block >> 10) << "Kb" << "\n"
       << "Max Threads Per Block : " << p.max_threads_per_block << "\n"
       << "Max Threads Dim : " << p.max_threads_dim[0] << "," << p.max_threads_dim[1] << ","
       << p.max_threads_dim[2] << "\n"
       << "Max Grid Size : " << p.max_grid_size[0] << "," << p.max_grid_size[1] << ","
       << p.max_grid_size[2] << "\n"
       << "TCC device : " << (p.tcc_driver ? "True" : "False");
  return text.str();
}

}  // namespace detail

cuda_manager::cuda_manager() {
  std::lock_guard lock(mutex_);
  check_devices();
  if (valid_) {
    // The members themselves are the outputs, so the final assignments there change nothing. If
    // creation fails they stay null and the count stays 0.
    acquire_context(context_, lock_);
  } else {
    log_warning.begin_message(channel) << "This computer doesn't have a valid cuda device." << log_end;
  }
}

cuda_manager::~cuda_manager() {
  std::lock_guard lock(mutex_);
  // The lock was created from the context, so it goes first.
  if (lock_ != nullptr) cu::ctx_lock_destroy(lock_);
  if (context_ != nullptr) cu::ctx_destroy(context_);
  lock_ = nullptr;
  context_ = nullptr;
}

void cuda_manager::check_devices() {
  if (cu::init(0) != cu::result::success) return;
  int count = 0;
  if (cu::get_device_count(count) != cu::result::success || count == 0) return;
  std::vector<cu::device_properties> devices(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cu::get_device_properties(devices[static_cast<std::size_t>(i)], i);
    log_debug.begin_message(channel) << detail::describe_device(i, devices[static_cast<std::size_t>(i)])
                                     << log_end;
  }
  // Selection and properties are stored before the usability tests, so they can describe a device
  // even when is_valid returns false.
  selected_device_ = detail::select_device(devices);
  properties_ = devices[static_cast<std::size_t>(selected_device_)];
  // A compute-only board cannot share buffers with the display's GL context.
  if (properties_.tcc_driver) return;
  user_count_ = 0;
  if (cu::set_device(selected_device_) != cu::result::success) return;
  cu::gl_set_gl_device(selected_device_);
  // The context is made on the device chosen for the runtime and GL, so that
  // GL buffers and kernels meet on one board.
  device_handle_ = selected_device_;
  valid_ = true;
}

void cuda_manager::acquire_context(cu::context& context, cu::context_lock& lock) {
  std::lock_guard guard(mutex_);
  if (!valid_) return;
  // A count of 0 means no context exists yet. A failure below leaves the count at 0, so the next
  // call tries again.
  if (user_count_ == 0) {
    cu::context created = nullptr;
    if (cu::gl_ctx_create(created, cu::ctx_sched_blocking_sync, device_handle_) != cu::result::success ||
        created == nullptr)
      return;
    // Creation makes the context current on this thread; popping it lets users on other threads
    // take it up.
    cu::ctx_pop_current(nullptr);
    cu::context_lock created_lock = nullptr;
    if (cu::ctx_lock_create(created_lock, created) != cu::result::success || created_lock == nullptr) {
      cu::ctx_destroy(created);
      return;
    }
    // Stored only once both handles exist, so a context is never kept without its lock.
    context_ = created;
    lock_ = created_lock;
    log_debug.begin_message(channel) << "Created a new cuda context!" << log_end;
  }
  ++user_count_;
  log_debug.begin_message(channel) << "Cuda context ref count = " << user_count_ << log_end;
  context = context_;
  lock = lock_;
}

void cuda_manager::release_context() {
  std::lock_guard guard(mutex_);
  if (valid_) {
    // Counts go 3, 2, 1 and then stay at 1, the manager's own share. Reaching 0 would make the
    // next acquire create a second context over the live one.
    user_count_ = std::max(user_count_ - 1, 1);
    log_debug.begin_message(channel) << "Cuda context ref count = " << user_count_ << log_end;
  } else {
    user_count_ = 0;
  }
}

void cuda_manager::teardown() {
  // The destructor ignores the user count, so users must have finished with the context and lock
  // by now.
  if (singleton<cuda_manager>::exists()) singleton<cuda_manager>::destroy_instance();
}

bool cuda_manager::is_valid() const {
  std::lock_guard guard(mutex_);
  return valid_;
}

int cuda_manager::get_selected_device() const {
  std::lock_guard guard(mutex_);
  return selected_device_;
}

std::int32_t cuda_manager::get_user_count() const {
  std::lock_guard guard(mutex_);
  return user_count_;
}

// Returns a copy made under the mutex, so the caller can keep it after the manager is gone.
cu::device_properties cuda_manager::get_device_properties() const {
  std::lock_guard guard(mutex_);
  return properties_;
}

}  // namespace oxel::gl
