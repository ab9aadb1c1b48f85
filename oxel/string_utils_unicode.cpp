/*
 * Converts between wide text and UTF-8. Widening is handed to the platform layer; narrowing walks
 * the wide units, joins surrogate pairs into one value and passes each value to encode_one, which
 * appends its bytes.
 */
#include "oxel/string_utils.h"

#include "platform/os/utf8.h"

namespace oxel::string_utils {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

void encode_one(char32_t value, std::string& out) {
  // An unpaired surrogate from to_narrow ends up here as well and is written as EF BF BD.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = replacement_character;
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

}  // namespace

std::wstring to_wide(const std::string& text) { return platform::os::utf8_to_wide(text); }

std::string to_narrow(const std::wstring& text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto value = static_cast<char32_t>(text[i]);
    // Surrogate pairs appear where wchar_t holds UTF-16.
    if (value >= 0xD800 && value <= 0xDBFF && i + 1 < text.size()) {
      const auto low = static_cast<char32_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
        // The low half is used up; without this step it would be encoded again as a replacement
        // character.
        ++i;
      }
    }
    encode_one(value, narrow);
  }
  return narrow;
}

}  // namespace oxel::string_utils
