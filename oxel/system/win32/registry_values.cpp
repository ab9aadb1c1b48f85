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

}  // namespace oxel::win32
