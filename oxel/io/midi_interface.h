#pragma once

namespace oxel::io {

// The MIDI I/O module, reached through its singleton.
class midi_interface {
 public:
  midi_interface() = default;
  midi_interface(const midi_interface&) = delete;
  midi_interface& operator=(const midi_interface&) = delete;
};

}  // namespace oxel::io
