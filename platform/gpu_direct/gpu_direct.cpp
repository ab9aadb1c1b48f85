#include "platform/gpu_direct/gpu_direct.h"

namespace platform::gpu_direct {

// No GPU-direct library exists on this platform.
bool is_library_present() { return false; }

bool init_gl_context() { return false; }

bool get_required_constants(required_constants&) { return false; }

void close_gl_context() {}

}  // namespace platform::gpu_direct
