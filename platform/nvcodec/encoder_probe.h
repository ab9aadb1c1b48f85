#pragma once

// Whether the H.264 encoder the program renders through is available: here
// libavcodec's libx264 encoder.
namespace platform::nvcodec {

bool is_hardware_encoder_installed();

}  // namespace platform::nvcodec
