#pragma once

#include <cstdint>
#include <string>

namespace platform::nvapi::detail {

// The version number carried by a GL version text such as
// "4.5 (Compatibility Profile) Mesa 22.3.6": the first "major.minor" after
// the leading GL version (2203 here), else the GL version itself (405); 0
// when the text has no version.
std::uint32_t driver_version_number(const std::string& gl_version);

}  // namespace platform::nvapi::detail
