#pragma once

#include <span>
#include <string>

#include "platform/cuda/launch.h"

// Kernel images registered by the program at start-up: each kernel is found
// by its symbol name until its image is unregistered. No context is needed.
namespace platform::cuda {

using kernel_image = int;  // 0: none

// Registers the kernels of one image; the answer names it for unregistration.
kernel_image register_kernel_image(std::span<const kernel> kernels);
// Forgets the image's kernels; an unknown handle does nothing.
void unregister_kernel_image(kernel_image image);
// The registered kernel of that symbol name; null when none is registered.
function find_registered_kernel(const std::string& symbol);

}  // namespace platform::cuda
