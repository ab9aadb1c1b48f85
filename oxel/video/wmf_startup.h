#pragma once

namespace oxel::video {

// Holds whether the media framework was started for this process; the
// decoders here need no start, so there is nothing to shut down.
class wmf_startup {
 public:
  wmf_startup() = default;
  wmf_startup(const wmf_startup&) = delete;
  wmf_startup& operator=(const wmf_startup&) = delete;
  bool is_started() const { return false; }
};

}  // namespace oxel::video
