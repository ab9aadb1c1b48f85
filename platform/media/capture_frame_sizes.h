#pragma once

// The frame sizes a V4L2 camera offers, asked through the V4L2 input's
// "list_formats" device option, which prints each pixel format of the
// camera with its frame sizes instead of opening a capture.
#include <string>
#include <vector>

namespace platform::media {

struct capture_input;

struct frame_size {
  int width = 0;
  int height = 0;
  bool operator==(const frame_size&) const = default;
};

// The longest side of a frame a camera can offer, as of any frame a source
// reader takes; a listed size beyond it (or beyond an int) is no size.
constexpr int max_listed_frame_side = 32768;

// The sizes of a listing in the form the option prints, one pixel format a
// line ("Raw : yuyv422 : YUYV 4:2:2 : 640x480 320x240", or a stepwise range
// "{64-1920, 2}x{48-1080, 2}", which gives its largest and its smallest
// size): each size once, in the order first listed. Other lines, and sizes
// with a side of 0 or beyond max_listed_frame_side, are skipped.
std::vector<frame_size> parse_v4l2_frame_sizes(const std::string& listing);

// The sizes the input offers: for a V4L2 input the camera's listing, for
// any other input (or a camera that cannot be asked) none.
std::vector<frame_size> list_frame_sizes(const capture_input& input);

}  // namespace platform::media
