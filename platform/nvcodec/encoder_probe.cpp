#include "platform/nvcodec/encoder_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace platform::nvcodec {

bool is_hardware_encoder_installed() { return avcodec_find_encoder_by_name("libx264") != nullptr; }

}  // namespace platform::nvcodec
