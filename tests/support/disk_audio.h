#pragma once
// SDL's file-writing audio driver as the audio output of a test: what the
// output plays goes into a file of 32-bit floats, 48 kHz stereo, one buffer
// of silence or sound per buffer time (silence while nothing plays).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace oxel::test {

class disk_audio {
 public:
  disk_audio()
      : driver_("SDL_AUDIODRIVER", std::string("disk")),
        file_("SDL_DISKAUDIOFILE", folder_.file("output.raw")) {}

  const std::string& path() const { return path_; }
  // The interleaved stereo samples written so far (all of them once the
  // output device closed).
  std::vector<float> samples() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float) / 2 * 2);
    if (!out.empty()) std::copy_n(bytes.data(), out.size() * sizeof(float), reinterpret_cast<char*>(out.data()));
    return out;
  }

 private:
  temp_folder folder_;
  std::string path_ = folder_.file("output.raw");
  scoped_environment driver_;
  scoped_environment file_;
};

// The stereo frames of `samples` with sound in them: what was played, without
// the silence written while nothing played (before the start, during a pause,
// or while a loaded machine held the decoder back).
inline std::vector<float> sounding_frames(const std::vector<float>& samples) {
  std::vector<float> heard;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
    if (samples[i] != 0.0f || samples[i + 1] != 0.0f) heard.insert(heard.end(), {samples[i], samples[i + 1]});
  return heard;
}

// The first stereo frame with a sample above `level`; the frame count when none.
inline std::size_t first_sound(const std::vector<float>& samples, std::size_t from = 0, float level = 1e-6f) {
  for (std::size_t i = from * 2; i < samples.size(); ++i)
    if (std::abs(samples[i]) > level) return i / 2;
  return samples.size() / 2;
}

// The largest difference between `frames` stereo frames of the output from
// frame `at` and the reference from frame `reference_at` scaled by `gain`;
// infinity when either is too short.
inline double largest_difference(const std::vector<float>& output, std::size_t at, const std::vector<float>& reference,
                                 std::size_t reference_at, std::size_t frames, double gain) {
  if ((at + frames) * 2 > output.size() || (reference_at + frames) * 2 > reference.size()) return INFINITY;
  double largest = 0.0;
  for (std::size_t i = 0; i < frames * 2; ++i)
    largest = std::max(largest, std::abs(output[at * 2 + i] - gain * reference[reference_at * 2 + i]));
  return largest;
}

}  // namespace oxel::test
