#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oxel::socket {

// The network assistant, a companion tool on this computer, talks to the
// program over local UDP in short tagged texts that open and close with this
// marker. The assistant uses the same value.
inline constexpr std::string_view network_assistant_marker = "6F2C8A41-3B7D-4E95-A0C6-1D58E92B7F34";
static_assert(network_assistant_marker.size() == 36);

// Command types.
inline constexpr int network_assistant_name_request = 1;
inline constexpr int network_assistant_name_reply = 2;
inline constexpr int network_assistant_quit_request = 7;

// The message text: marker, version line, the command with its type, the
// value (when not empty) and the data block with its length (when not
// empty), then the marker again.
std::string build_network_assistant_message(int type, const std::string& value, const std::string& data);

// Reads a message. True when a command with a type was read; the type, value
// and data the message carries replace the out values, the others stay. Text
// that does not start with the marker is false without a log line. A data
// block announced longer than the bytes left makes the whole message false,
// with one ERROR line; a missing closing tag is an assertion and reading goes on.
bool parse_network_assistant_message(const std::string& message, int& type, std::string& value, std::string& data);

}  // namespace oxel::socket
