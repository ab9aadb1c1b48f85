/*
 * Converts dotted IPv4 text to a number and back, and checks such text. The conversion does not
 * validate, so callers that need a real address test it first with the stricter of the two checks.
 * The broadcast calculation goes through the number form, where the mask can be applied bit by
 * bit.
 */
#include "oxel/socket/address.h"

#include <algorithm>
#include <cstdlib>

namespace oxel::socket {

std::uint32_t text_to_address(const std::string& text) {
  std::uint32_t result = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string field = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // A field above 255 carries into the one before it: "1.300" gives 256 + 300 = 556.
    result = result * 256u + static_cast<std::uint32_t>(std::strtoll(field.c_str(), nullptr, 10));
    if (dot == std::string::npos) return result;
    start = dot + 1;
  }
}

std::string address_to_text(std::uint32_t address) {
  return std::to_string((address >> 24) & 0xFFu) + "." + std::to_string((address >> 16) & 0xFFu) + "." +
         std::to_string((address >> 8) & 0xFFu) + "." + std::to_string(address & 0xFFu);
}

std::string get_broadcast_address(const std::string& address, const std::string& mask) {
  return address_to_text(text_to_address(address) | ~text_to_address(mask));
}

bool is_ip_address(const std::string& text) {
  if (text.empty()) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
    return false;
  return std::count(text.begin(), text.end(), '.') == 3;
}

bool is_valid_ip_address(const std::string& text) {
  if (text.empty() || text == "0.0.0.0") return false;
  int fields = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::size_t end = dot == std::string::npos ? text.size() : dot;
    // An empty field, as in "1..2" or after a trailing dot, is refused here.
    if (end == start || ++fields > 4) return false;
    int value = 0;
    for (std::size_t i = start; i < end; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
      // Checked after each digit, so a long run of digits cannot overflow value.
      if (value > 255) return false;
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return fields == 4;
}

}  // namespace oxel::socket
