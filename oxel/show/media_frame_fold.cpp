/*
 * Maps a running frame count onto the frames of a file: clip_media_range fixes the range,
 * fold_media_frame divides the count by its length, and media_frame_distance measures gaps inside
 * it.
 */
#include "oxel/show/media_frame_fold.h"

#include <algorithm>
#include <cstdlib>

namespace oxel::show {

media_range clip_media_range(std::int64_t in_point, std::int64_t out_point, std::int64_t frame_count) {
  if (frame_count <= 0) return {};
  const std::int64_t first = std::clamp<std::int64_t>(in_point, 0, frame_count - 1);
  // The out point is inclusive: in 10 and out 19 give 10 frames.
  const std::int64_t last = out_point > first && out_point < frame_count ? out_point : frame_count - 1;
  return {first, last - first + 1};
}

folded_frame fold_media_frame(std::int64_t frames, const media_range& range, int play_mode) {
  const std::int64_t length = range.length;
  if (length <= 0) return {range.first, false, true};
  // Backwards, the play counts from the range's end: frame -1 - k is k
  // frames back from the last one, and the pass that follows runs forwards.
  const bool reversed = frames < 0;
  const std::int64_t k = reversed ? -frames - 1 : frames;
  const std::int64_t pass = k / length;
  std::int64_t within = k % length;
  bool backwards = reversed;
  bool held = false;
  switch (play_mode) {
    case 0:
      break;
    case 2:
    case 3:
      if (pass % 2 != 0) {
        // With length 10, frame 12 is pass 1, within 2, which becomes 7.
        within = length - 1 - within;
        backwards = !backwards;
      }
      break;
    default:
      if (pass > 0) {
        within = length - 1;
        held = true;
      }
      break;
  }
  // Mirrored last, because k counts from the range's end: with length 10, frames -1 gives k 0 and
  // within 9.
  if (reversed) within = length - 1 - within;
  return {range.first + within, backwards, held};
}

std::int64_t media_frame_distance(std::int64_t a, std::int64_t b, const media_range& range, int play_mode) {
  const std::int64_t d = std::llabs(a - b);
  if (play_mode != 0 || d >= range.length) return d;
  // With length 100, frames 99 and 0 are 1 apart, not 99.
  return std::min(d, range.length - d);
}

}  // namespace oxel::show
