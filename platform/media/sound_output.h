#pragma once

#include <string>

namespace platform::media {
class sound;
}

// The shared audio output behind platform::media::sound; used by sound.cpp only.
namespace platform::media::detail {

inline constexpr int output_rate = 48000;
inline constexpr int output_channels = 2;

// Adds the sound to the mix; the first sound opens the output device. False
// when the device could not be opened (the sound then plays nowhere).
bool attach_sound(sound* s);
// Takes the sound out of the mix: once this returns, the output no longer
// calls its mix. The last sound closes the device.
void detach_sound(sound* s);
bool output_open();
std::string output_error();

}  // namespace platform::media::detail
