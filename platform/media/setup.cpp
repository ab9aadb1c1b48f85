#include "platform/media/setup.h"

#include <atomic>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace platform::media {
namespace {
std::mutex start_up_mutex;
std::atomic<bool> started{false};
}  // namespace

result start_up() {
  std::lock_guard<std::mutex> lock(start_up_mutex);
  if (started) return ok;
  // The decoders print their own messages; the libraries' chatter about
  // broken streams would flood the console.
  av_log_set_level(AV_LOG_FATAL);
  started = true;
  return ok;
}

bool is_started() { return started; }

std::uint32_t result_number(result code) { return static_cast<std::uint32_t>(code); }

std::string result_text(result code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace platform::media
