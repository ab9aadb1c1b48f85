#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "oxel/system/packed_text_internal.h"

namespace oxel::test {

// Base64 with "-" for "/" and no padding, as packed texts are stored.
inline std::string encode_packed_base64(const std::vector<std::uint8_t>& bytes) {
  static const char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
  std::string text;
  std::uint32_t bits = 0;
  int held = 0;
  for (std::uint8_t byte : bytes) {
    bits = (bits << 8) | byte;
    held += 8;
    while (held >= 6) {
      held -= 6;
      text += alphabet[(bits >> held) & 0x3F];
    }
  }
  if (held > 0) text += alphabet[(bits << (6 - held)) & 0x3F];
  return text;
}

// The scrambled zlib stream of one piece, before its base64 step.
inline std::vector<std::uint8_t> pack_piece_bytes(const std::string& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<std::uint8_t> bytes(size);
  compress(bytes.data(), &size, reinterpret_cast<const Bytef*>(plain.data()),
           static_cast<uLong>(plain.size()));
  bytes.resize(size);
  for (std::uint8_t& byte : bytes) byte ^= system::detail::unpacking_key;
  return bytes;
}

// A packed text of the given pieces: each deflated with a zlib header,
// scrambled with the program's key and written as base64, joined by "*".
inline std::string pack_text(const std::vector<std::string>& pieces) {
  std::string packed;
  for (const std::string& piece : pieces) {
    if (!packed.empty()) packed += '*';
    packed += encode_packed_base64(pack_piece_bytes(piece));
  }
  return packed;
}

}  // namespace oxel::test
