#pragma once

#include <cstddef>
#include <cstdint>

namespace oxel::gl {

// Widens `count` 3-byte pixels at the start of `pixels` to 4-byte ones in
// place, the fourth byte 255: pixel i moves from byte 3i to byte 4i. The
// memory must hold 4 * count bytes.
void widen_to_four_bytes(std::uint8_t* pixels, std::size_t count);

}  // namespace oxel::gl
