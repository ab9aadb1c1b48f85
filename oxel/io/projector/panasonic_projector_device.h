#pragma once

#include <cstdint>

#include "oxel/io/projector/projector_device.h"

namespace oxel::io::projector {

// A projector of the NTCONTROL protocol: it greets every client that
// connects, and counts as connected for 6 s after each greeting whatever
// its client's state.
class panasonic_projector_device : public projector_device {
 public:
  static constexpr const char* greeting = "NTCONTROL";
  static constexpr std::uint32_t greeting_lasts_ms = 6000;

  // The projector sent its greeting now.
  void on_greeting();
  bool is_connected() const override;

 private:
  bool greeted_ = false;
  std::uint32_t greeting_ms_ = 0;
};

}  // namespace oxel::io::projector
