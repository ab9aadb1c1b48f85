#pragma once

#include <cstdint>
#include <string>

#include "oxel/media/fx/fx_parameter.h"

namespace oxel::video {
class uncompressed_vci_encoder;
}

// What the two layer recorders share; included by their sources and tests only.
namespace oxel::media::fx::detail {

inline constexpr int recorder_slot_count = 6;
inline constexpr int recorder_default_rate = 2997;

// The clip of a slot, relative to the working folder: "content/recording_"
// n ".vci". The slot is kept to 1..6, so a saved show or a mapping can name
// no other file.
std::string recording_path(int slot);
int bounded_slot(int slot);
// The recording rate in hundredths of a frame per second, kept to the
// parameter's 2400..6000.
int bounded_rate(int frame_rate);

// Whether the next frame of a recording is due: frame k is taken once
// (100 / frame_rate) x 1000 x k ms have passed since the start.
bool frame_due(std::int64_t now_ms, std::int64_t start_ms, int frame_rate, int frames_recorded);

// The frame size of a recording: the size of its first frame. The clip
// writer sizes every frame by the first one, so a frame of another size
// would be written from the wrong number of bytes.
struct clip_frame_size {
  int width = 0;
  int height = 0;
  // True for the first size seen and for that size again.
  bool accepts(int w, int h) {
    if (width == 0 && height == 0) {
      width = w;
      height = h;
    }
    return w == width && h == height;
  }
};

// The "Frame_Rate" entries (label = rate); the second recorder also has 59.94 Hz.
void add_frame_rate_items(fx_parameter& parameter, bool with_5994);

// Opens the slot's clip for blue-green-red frames at frame_rate / 100 with
// `length` frames expected; false when it cannot be written.
bool begin_clip(video::uncompressed_vci_encoder& encoder, int slot, int frame_rate, int length);
// Records the final frame count and closes the clip.
void finish_clip(video::uncompressed_vci_encoder& encoder, int frames_recorded);

}  // namespace oxel::media::fx::detail
