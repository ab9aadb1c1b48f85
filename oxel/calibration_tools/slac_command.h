#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oxel::calibration {

// One command datagram between the camera server and the servers that follow
// its run: the run's position (view, output, pattern frame) and the stop.
struct slac_command {
  std::optional<std::int32_t> spd;   // the view
  std::optional<std::int32_t> out;   // the output of that view
  std::optional<std::int32_t> iter;  // the pattern frame
  bool stop = false;
  // The closing tags that were expected and not found, in the order met
  // ("</spd>", "</out>", "</iter>", "</SLAC>"); what was read before stays.
  std::vector<std::string> missing_tags;
};

// The position datagram the camera server sends: every tag surrounded by
// blanks, two blanks between neighbouring tags.
std::string format_slac_position(std::int32_t view, std::int32_t output, std::int32_t frame);

// Reads a datagram token by token (tokens apart by white space): "<SLAC>",
// then "<spd> v </spd>", "<out> v </out>", "<iter> v </iter>" and "<stop/>",
// each optional, only in this order, then "</SLAC>". Where a closing tag is
// missing the token found there is consumed and reading goes on with the
// next one. A value that is not a decimal integer of 32 bits is not taken.
// Nothing (no command) when the first token is not "<SLAC>".
std::optional<slac_command> parse_slac_command(const std::string& datagram);

}  // namespace oxel::calibration
