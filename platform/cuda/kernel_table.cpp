/*
 * Ties each kernel name to its per-thread and per-block functions, and groups kernels under the
 * file name that module loading matches.
 */
#include "platform/cuda/kernels_internal.h"

namespace platform::cuda::detail {
namespace {

constexpr kernel nv12_kernels[] = {
    {"Passthru_drvapi", &passthru_nv12, &passthru_nv12_block},
};

constexpr built_in_module modules[] = {
    {"NV12ToARGB_drvapi64.ptx", nv12_kernels},
};

}  // namespace

std::span<const built_in_module> built_in_modules() { return modules; }

}  // namespace platform::cuda::detail
