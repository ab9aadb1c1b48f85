#pragma once

#include <string>

#include "oxel/socket/identity_marker.h"

namespace oxel::socket::marker_text {

// The identity marker as a string, to build the expected bytes of frames.
inline const std::string M(identity_marker);

}  // namespace oxel::socket::marker_text
