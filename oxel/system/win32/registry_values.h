#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/registry.h"

namespace oxel::win32 {

// Sets a 32-bit value of an existing key; false when the key does not exist
// (it is never created) or the value cannot be stored.
bool write_registry_dword(const std::string& sub_key, const std::string& value_name,
                          std::uint32_t value, platform::registry::root root_key);

// Sets a text value of an existing key of the machine's keys; false as above.
bool write_registry_string(const std::string& sub_key, const std::string& value_name,
                           const std::string& text);

}  // namespace oxel::win32
