/*
 * Maps each status to a text by a switch without a default, so a number outside the enum, such as
 * -5, yields "Unknown status -5".
 */
#include "platform/nvapi/status.h"

namespace platform::nvapi {

std::string get_error_message(status s) {
  switch (s) {
    case status::ok: return "Success";
    case status::error: return "Generic error";
    case status::nvidia_device_not_found: return "No NVIDIA device found";
    case status::end_enumeration: return "No more items to enumerate";
    case status::setting_not_found: return "Setting not found";
  }
  return "Unknown status " + std::to_string(static_cast<int>(s));
}

}  // namespace platform::nvapi
