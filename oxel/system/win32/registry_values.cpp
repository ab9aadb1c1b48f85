#include "oxel/system/win32/registry_values.h"

namespace oxel::win32 {

bool write_registry_dword(const std::string& sub_key, const std::string& value_name,
                          std::uint32_t value, platform::registry::root root_key) {
  platform::registry::value v;
  v.name = value_name;
  v.type = platform::registry::value_type::dword;
  v.number = value;
  return platform::registry::set_value(root_key, sub_key, v) == platform::registry::status::ok;
}

bool write_registry_string(const std::string& sub_key, const std::string& value_name,
                           const std::string& text) {
  platform::registry::value v;
  v.name = value_name;
  v.type = platform::registry::value_type::string;
  v.text = text;
  return platform::registry::set_value(platform::registry::root::machine, sub_key, v) ==
         platform::registry::status::ok;
}

bool read_registry_string(const std::string& sub_key, const std::string& value_name, std::string& out) {
  const auto values = platform::registry::read_values(platform::registry::root::machine, sub_key);
  if (!values) return false;
  for (const platform::registry::value& v : *values) {
    std::string data;
    if (v.type == platform::registry::value_type::dword) {
      for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>((v.number >> shift) & 0xffu);
    } else {
      data = v.text;
      data += '\0';  // a text's data holds its terminating zero
    }
    const bool fits = v.name.size() < registry_buffer_bytes && data.size() <= registry_buffer_bytes;
    if (v.name != value_name) continue;
    if (!fits) return false;
    out = data.substr(0, data.find('\0'));
    return true;
  }
  return false;
}

}  // namespace oxel::win32
