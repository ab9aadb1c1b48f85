/*
 * Packs and unpacks the little-endian chunk header and supplies the token sent after a chunk's
 * bytes.
 */
#pragma once

#include <cstdint>
#include <string>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/p2p_transfer.h"

// The chunk message's parts, shared by the transfer's sources.
namespace oxel::media::detail {

inline const std::string& token() {
  static const std::string value = helper_message::message_terminator;
  return value;
}

inline void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The 20 bytes before a chunk's bytes.
inline std::string chunk_header(std::int32_t transfer_id, std::uint64_t index, std::uint64_t length) {
  std::string header;
  header.reserve(p2p_transfer::header_bytes);
  // start_kernel_chunk reads the id at 0, the index at 4 and the length at 12, so order and widths
  // must match it.
  put_le(header, static_cast<std::uint32_t>(transfer_id), 4);
  put_le(header, index, 8);
  put_le(header, length, 8);
  return header;
}

inline std::uint64_t get_le(const char* in, int bytes) {
  std::uint64_t value = 0;
  // Without the unsigned char cast, a byte of 0x80 or more could sign-extend over the higher bits.
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return value;
}

}  // namespace oxel::media::detail
