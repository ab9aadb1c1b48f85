#pragma once

#include <cstdint>
#include <string>

namespace oxel::media {

// The message form spoken with the conversion helper program, in both
// directions: a marker, a version line, a "command" element holding the id,
// the type, an optional value text and optional raw payload bytes (written with
// their length, so they may hold anything), and the marker again. On the
// connection each message is followed by `message_terminator`.
namespace helper_message {

inline constexpr const char* marker = "51CFC33C-BD5A-4C2A-9E97-5CF41119A228";
inline constexpr const char* message_terminator = "UUID_3989D57F_17A4_46CD_9851_5E8E0DFF87BF";

// Command types.
inline constexpr int media_info_request = 0;
inline constexpr int media_info_reply = 1;
inline constexpr int convert_request = 2;
inline constexpr int convert_progress = 3;
inline constexpr int convert_end = 4;
inline constexpr int convert_abort = 5;
inline constexpr int convert_end_other = 6;
inline constexpr int convert_pause = 7;
inline constexpr int convert_resume = 8;
inline constexpr int quit = 9;

struct message {
  std::int32_t id = 0;
  std::int32_t type = 0;
  std::string value;
  std::string payload;
};

// The text of a message. An empty value or payload writes no element.
std::string build_message(std::int32_t id, std::int32_t type, const std::string& value, const std::string& payload);

// Reads a message text into `out`. Returns 1 when a command type was read,
// else 0; text without the leading marker gives 0 and leaves `out` alone.
// A misplaced closing tag or a missing final marker is reported and reading
// goes on with what is there; a payload cut short keeps the bytes present.
int parse_message(const std::string& text, message& out);

// The id of the next request after `id`: -1 becomes 1, anything else + 1.
std::int32_t next_command_id(std::int32_t id);

}  // namespace helper_message
}  // namespace oxel::media
