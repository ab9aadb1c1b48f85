#pragma once

#include <cstdint>
#include <string>

#include "platform/nvapi/status.h"

// The GPU driver of the host, as far as it can be asked here: its version
// comes from the GL strings.
namespace platform::nvapi {

// Starts the layer; always ok here.
status initialize();

// The driver's version number (major × 100 + minor of the driver version the
// GL version text carries, else of the GL version) and its branch text (the
// GL renderer, " / " and the GL version text), read from the GL context
// current on the calling thread; error when none is current.
status get_driver_and_branch_version(std::uint32_t& version, std::string& branch);

}  // namespace platform::nvapi
