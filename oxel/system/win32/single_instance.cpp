#include "oxel/system/win32/single_instance.h"

#include "platform/os/instance_lock.h"

namespace oxel::win32 {

bool create_single_instance_mutex(const char* name) {
  if (name == nullptr) return false;
  return platform::os::acquire_instance_lock(name) == platform::os::instance_lock_result::acquired;
}

}  // namespace oxel::win32
