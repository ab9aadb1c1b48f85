#include "platform/os/utf8.h"

namespace platform::os {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence at `i`, advancing `i`; a malformed, overlong or
// surrogate sequence consumes its first byte only and gives U+FFFD.
char32_t decode_one(const std::string& text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return replacement_character;
  }
  if (i + length > text.size()) {
    ++i;
    return replacement_character;
  }
  for (int k = 1; k < length; ++k) {
    if (!is_continuation(byte(i + k))) {
      ++i;
      return replacement_character;
    }
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return replacement_character;
  }
  i += length;
  return value;
}

}  // namespace

std::wstring utf8_to_wide(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t value = decode_one(text, i);
    if constexpr (sizeof(wchar_t) >= 4) {
      wide += static_cast<wchar_t>(value);
    } else if (value >= 0x10000) {
      wide += static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(value);
    }
  }
  return wide;
}

}  // namespace platform::os
