#pragma once

#include <cstdint>
#include <string>

namespace oxel::socket {

// Dotted IPv4 text folded into a number, first field most significant: each
// field read as a decimal (a non-numeric field counts as 0), "1.2" gives 258.
std::uint32_t text_to_address(const std::string& text);
// The four bytes of `address`, most significant first, joined by ".".
std::string address_to_text(std::uint32_t address);
// The address with every bit outside the mask set.
std::string get_broadcast_address(const std::string& address, const std::string& mask);
// True for a non-empty text of digits and dots with exactly three dots (no range check).
bool is_ip_address(const std::string& text);
// True for four dot-separated decimal fields of at most 255 each, other than "0.0.0.0".
bool is_valid_ip_address(const std::string& text);

}  // namespace oxel::socket
