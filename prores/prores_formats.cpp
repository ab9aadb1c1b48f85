/*
 * Looks a pixel-format code up in a constant table by linear search and returns the matching
 * record by value. A code the table lacks yields a record with 0 bytes per pixel, which is how a
 * caller tells it from a known one.
 */
#include "prores/prores_formats.h"

namespace prores_detail {
namespace {

// Going through unsigned char keeps a character above 0x7F from sign-extending over its
// neighbours.
constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

constexpr pixel_format_info formats[] = {
    {fourcc("2vuy"), 2, 1, 8},  {fourcc("yuvs"), 2, 1, 0},  {fourcc("v210"), 8, 3, 10},
    {fourcc("v216"), 4, 1, 13}, {fourcc("w216"), 4, 1, 10}, {fourcc("r408"), 4, 1, 8},
    {fourcc("v408"), 4, 1, 8},  {fourcc("y408"), 4, 1, 8},  {fourcc("y416"), 8, 1, 13},
    {fourcc("r4fl"), 16, 1, 13}, {0x00000020u, 4, 1, 13},   {fourcc("BGRA"), 4, 1, 13},
    {fourcc("R10k"), 4, 1, 13}, {fourcc("b64a"), 8, 1, 13}, {fourcc("n302"), 4, 1, 13},
    {fourcc("l302"), 4, 1, 13}, {fourcc("r210"), 4, 1, 13}};

}  // namespace

pixel_format_info format_info(std::uint32_t code) {
  for (const pixel_format_info& f : formats) {
    if (f.code == code) return f;
  }
  // Divisor 1 keeps a division by it defined.
  return {code, 0, 1, 0};
}

}  // namespace prores_detail
