#pragma once

#include <cstdint>

namespace oxel::show {

// The frames of a file a Media clip plays: from `first` (its in point), `length` frames.
struct media_range {
  std::int64_t first = 0;
  std::int64_t length = 0;
};

// The range of a file of `frame_count` frames between the clip's in and out
// points (file frames; an out point of 0, or one not after the in point or
// not before the file's end, means the file's last frame). Empty without frames.
media_range clip_media_range(std::int64_t in_point, std::int64_t out_point, std::int64_t frame_count);

// Where a clip stands in its range after `frames` frames of its play
// (negative when it plays backwards: -1 is the range's last frame, so a
// backwards clip starts at its end), by its play mode: 0 repeats the range,
// 1 plays it once and holds the last frame it reached (the end forwards,
// the first frame backwards), 2 and 3 run it forwards and backwards in
// turn. Any other mode holds as 1 does, so that no frame past the file is
// ever asked for.
struct folded_frame {
  std::int64_t frame = 0;  // a frame of the file, inside the range
  bool backwards = false;  // the frames run towards the range's first frame
  bool held = false;       // the clip stands on that frame (play once, past the end)
};
folded_frame fold_media_frame(std::int64_t frames, const media_range& range, int play_mode);

// How many frames apart two frames of the range are for a clip in that play
// mode: around the seam of a repeating range the last frame and the first
// are neighbours.
std::int64_t media_frame_distance(std::int64_t a, std::int64_t b, const media_range& range, int play_mode);

}  // namespace oxel::show
