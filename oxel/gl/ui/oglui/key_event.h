#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace oxel::oglui {

// One key message as the toolkit's key entry point receives it, as input
// recordings keep it.
struct key_event {
  static constexpr std::int32_t state_down = 1;
  static constexpr std::int32_t state_up = 3;

  bool operator==(const key_event&) const = default;

  // The virtual-key code.
  std::int32_t key = 0;
  // 1 when the key goes down, 3 when it comes up.
  std::int32_t state = 0;

  // The `<key_event>` text form.
  static std::ostream& write(std::ostream& out, const key_event& e);
  // Reads one `<key_event>` element; leaves the stream and the event alone when none starts here.
  static std::istream& read(std::istream& in, key_event& e);
};

}  // namespace oxel::oglui
