#pragma once

#include <cstddef>
#include <cstdint>

namespace oxel::system::detail {

// The program's one-byte key: every byte of a packed stream is XORed with it.
inline constexpr std::uint8_t unpacking_key = 0x5D;

// Packed streams are fed to the decompressor in blocks of this size.
inline constexpr std::size_t unpack_block = 262144;

}  // namespace oxel::system::detail
