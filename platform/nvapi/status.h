#pragma once

#include <string>

// Outcomes of the calls of the GPU driver layer. The negative numbers that
// callers test for are fixed.
namespace platform::nvapi {

enum class status : int {
  ok = 0,
  error = -1,
  nvidia_device_not_found = -6,
  end_enumeration = -7,
  setting_not_found = -160,
};

// A short English text for the status.
std::string get_error_message(status s);

}  // namespace platform::nvapi
