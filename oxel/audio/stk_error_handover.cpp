/*
 * Passes one error text between callbacks through a string guarded by a mutex.
 */
#include "oxel/audio/stk_error_handover.h"

#include "oxel/log_stream.h"

namespace oxel::audio {

std::string stk_pending_error;
std::recursive_mutex stk_pending_error_mutex;

void stk_report_error(const std::string& text) {
  std::lock_guard lock(stk_pending_error_mutex);
  stk_pending_error = text;
}

int stk_take_pending_error() {
  std::string taken;
  {
    std::lock_guard lock(stk_pending_error_mutex);
    if (stk_pending_error.empty()) return 0;
    // Swapping empties the shared text under the lock; the log is written after its release, so a
    // reporting callback doesn't wait for it.
    taken.swap(stk_pending_error);
  }
  log_warning.begin_message("io.audio.stk") << taken << log_end;
  return 2;
}

}  // namespace oxel::audio
