#include "platform/media/sound_output.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/media/sound.h"

namespace platform::media::detail {
namespace {

// Two locks: the device lock orders the openings and closings (SDL calls that
// wait for the output thread), the mix lock guards the list the output thread
// walks; the device lock is never taken on the output thread.
struct output_state {
  std::mutex device_mutex;
  SDL_AudioDeviceID device = 0;
  std::string error;
  std::mutex mix_mutex;
  std::vector<sound*> sounds;
};

output_state& state() {
  static output_state s;
  return s;
}

void SDLCALL fill(void*, Uint8* stream, int length) {
  auto* out = reinterpret_cast<float*>(stream);
  const int values = length / static_cast<int>(sizeof(float));
  std::fill(out, out + values, 0.0f);
  auto& s = state();
  {
    std::lock_guard<std::mutex> lock(s.mix_mutex);
    for (sound* each : s.sounds) each->mix(out, values / output_channels);
  }
  for (int i = 0; i < values; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool open_device(output_state& s) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    s.error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = output_rate;
  want.format = AUDIO_F32SYS;
  want.channels = output_channels;
  want.samples = 1024;
  want.callback = fill;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (s.device == 0) {
    s.error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  s.error.clear();
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

}  // namespace

bool attach_sound(sound* added) {
  auto& s = state();
  std::lock_guard<std::mutex> device_lock(s.device_mutex);
  if (s.device == 0 && !open_device(s)) return false;
  std::lock_guard<std::mutex> lock(s.mix_mutex);
  s.sounds.push_back(added);
  return true;
}

void detach_sound(sound* removed) {
  auto& s = state();
  std::lock_guard<std::mutex> device_lock(s.device_mutex);
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(s.mix_mutex);
    const auto found = std::find(s.sounds.begin(), s.sounds.end(), removed);
    if (found == s.sounds.end()) return;
    s.sounds.erase(found);
    last = s.sounds.empty();
  }
  if (last && s.device != 0) {
    // Closing writes out what the device still holds (a file driver's file too).
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool output_open() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.device_mutex);
  return s.device != 0;
}

std::string output_error() {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.device_mutex);
  return s.error;
}

}  // namespace platform::media::detail
