#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oxel::system {

// Largest plain text that unpacking produces; a packed text that inflates to
// more is refused, so a small input cannot claim unbounded memory.
inline constexpr std::size_t max_unpacked_text_size = 16 * 1024 * 1024;

// Why a packed text was refused.
enum class unpack_error {
  none,
  not_base64,       // a character outside the base64 alphabet
  bad_length,       // a piece of 4n+1 characters, which no byte sequence encodes
  corrupt_stream,   // not a zlib stream, or its data or checksum is wrong
  truncated_stream, // the zlib stream ends before its end marker
  too_large,        // the plain text would exceed max_unpacked_text_size
};

const char* unpack_error_text(unpack_error error);

// The bytes of a base64 text ("-" read as "/", "=" as zero bits, no padding
// needed); nothing when a character lies outside the alphabet.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// The plain text of a packed text (base64 pieces joined by "*", each a
// scrambled zlib stream), with carriage returns turned into line feeds.
// A refused text gives an empty text, one ERROR entry and, when asked, the reason.
std::string unpack_text(std::string_view packed, unpack_error* error = nullptr);

}  // namespace oxel::system
