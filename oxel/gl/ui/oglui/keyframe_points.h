#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace oxel::oglui {

// One keyframe as the keyframe editor shows it: x in frames from the clip's
// start, y scaled to the parameter's range, the two handles in the same
// units, the handles in raw units (frames, value). Once placed in a widget's
// pixels, x and y are the point's pixels and the raw handles the drawn
// handle ends.
struct keyframe_point {
  double x = 0.0;
  double y = 0.0;
  double in_x = 0.0;
  double in_y = 0.0;
  double out_x = 0.0;
  double out_y = 0.0;
  double in_raw_x = 0.0;
  double in_raw_y = 0.0;
  double out_raw_x = 0.0;
  double out_raw_y = 0.0;
  double angle = 3.141592653589793;
  bool selected = false;
  int interpolation_type = 0;
  int index = -1;
  bool has_handles = false;
};

// Every shown parameter's keyframes, in time order, by parameter id.
using keyframe_curves = std::map<std::int64_t, std::vector<keyframe_point>>;

// A curve view's geometry: its size in pixels, the time across its width in
// frames, the frame offset added to every point's frame (the clip's start in
// the view) and the clip's first and last frame.
struct keyframe_view_geometry {
  double width = 0.0;
  double height = 0.0;
  double span_frames = 1.0;
  double frame_offset = 0.0;
  double first_frame = 0.0;
  double last_frame = 0.0;
};

// Turns the points (x in frames, y 0 to 1 upwards) into the view's pixels,
// values 0 to 1 filling the middle 90 % of the height, and gives the ease
// handles of each key that shows them a third of the way to its neighbour
// (keeping their slope), their drawn ends (the raw handle fields) 50 pixels
// from the key. A span of 0 frames counts as 1.
void place_keyframe_points(keyframe_curves& all, const keyframe_view_geometry& view);

// What the pointer is on: a key (part 0) or the end of its incoming (1) or
// outgoing (2) handle.
struct keyframe_pick {
  std::int64_t parameter_id = -1;
  int key_index = -1;
  int part = 0;
  bool selected = false;
};

// On curves placed in pixels: the key or selected handle end nearest the
// pointer (x, y) closer than about 7 pixels (squared distance below 50);
// handles are tried before their key (the first key has no incoming handle,
// the last no outgoing one), earlier candidates win ties. False when
// nothing is that close.
bool pick_keyframe_point(const keyframe_curves& placed, int x, int y, keyframe_pick& out);

}  // namespace oxel::oglui
