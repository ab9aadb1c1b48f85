#pragma once

#include <cstdint>
#include <string>

// The FFmpeg libraries behind the program's media decoders: the source
// reader, the playback graph and the CineForm decoder. Nothing here knows the
// program's classes; the decoders of oxel/video are shaped over these calls.
namespace platform::media {

// Result codes: 0 success, otherwise a negative FFmpeg error code, printed as
// an unsigned 32-bit number like the result codes of the program's messages.
using result = int;
inline constexpr result ok = 0;

// Sets the libraries up once per process (logging kept to errors); later
// calls do nothing. Thread-safe.
result start_up();

// Whether start_up ran.
bool is_started();

// The code as the messages print it: its value as an unsigned 32-bit number.
std::uint32_t result_number(result code);
// FFmpeg's text for the code.
std::string result_text(result code);

// Media time is counted in units of 100 ns.
inline constexpr std::int64_t media_time_per_second = 10000000;

}  // namespace platform::media
