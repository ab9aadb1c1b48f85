#pragma once

#include <cstddef>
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

// Longest value name and value data the lookup handles, in bytes with the
// terminating zero.
inline constexpr std::size_t registry_buffer_bytes = 260;

// Looks a value of a machine key up: the values are walked in file order and
// the first whose name equals `value_name` exactly (byte-wise, letter case
// counting) gives its data, read as a text up to its first zero byte (a
// 32-bit value gives its four bytes, low byte first). False, with `out`
// unchanged, when the key or the value is missing, or when the value's name
// or data does not fit in registry_buffer_bytes; other values that do not fit
// are passed over.
bool read_registry_string(const std::string& sub_key, const std::string& value_name, std::string& out);

}  // namespace oxel::win32
