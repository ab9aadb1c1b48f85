#pragma once

#include <string_view>

namespace oxel::socket {

// The text shared by every instance of the program that ends each packet on
// peer links; "?" followed by it is the connection probe. Packets must not
// contain it.
inline constexpr std::string_view identity_marker = "OXEL_7C3B1A92_5E4D_4F08_B6A1_2D9E8C47F3A5";
static_assert(identity_marker.size() == 41);

}  // namespace oxel::socket
