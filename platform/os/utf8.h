#pragma once

#include <string>

namespace platform::os {

// UTF-8 text to wide characters (UTF-32, or UTF-16 where wchar_t is 16 bits);
// a malformed, overlong or surrogate sequence becomes U+FFFD.
std::wstring utf8_to_wide(const std::string& text);

}  // namespace platform::os
