#pragma once

#include <string>
#include <vector>

#include "platform/cuda/device.h"

namespace oxel::gl::detail {

// The device with the highest compute capability, the earliest on ties; -1 for an empty list.
int select_device(const std::vector<platform::cuda::device_properties>& devices);

// The debug description of one device written by the device check.
std::string describe_device(int index, const platform::cuda::device_properties& p);

}  // namespace oxel::gl::detail
