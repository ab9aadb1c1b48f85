/*
 * Asks the kernel once per thread and keeps the id in a thread_local.
 */
#include "oxel/threading/thread_id.h"

#include <unistd.h>

namespace oxel::threading {

std::uint32_t get_current_thread_id() {
  thread_local const std::uint32_t id = static_cast<std::uint32_t>(::gettid());
  return id;
}

}  // namespace oxel::threading
