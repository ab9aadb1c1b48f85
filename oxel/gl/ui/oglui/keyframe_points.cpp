// Where keyframes lie in a curve view's pixels, and which one the pointer is on.
#include <cmath>
#include <cstddef>

#include "oxel/gl/ui/oglui/keyframe_points.h"

namespace oxel::oglui {
namespace {

// The drawn length of an ease handle, in pixels.
constexpr double handle_pixels = 50.0;

// (x, y) scaled to length 1; (0, 0) stays.
void unit(double x, double y, double& ux, double& uy) {
  // hypot is never negative, and the exact zero test keeps the divisions below from producing NaN
  // for coinciding points.
  const double length = std::hypot(x, y);
  ux = length == 0.0 ? 0.0 : x / length;
  uy = length == 0.0 ? 0.0 : y / length;
}

}  // namespace

// Converts in place: the same fields hold frames and values before and pixels after, so a set may
// be placed only once before it is filled again.
void place_keyframe_points(keyframe_curves& all, const keyframe_view_geometry& view) {
  const double w = view.width;
  const double h = view.height;
  const double span = view.span_frames != 0.0 ? view.span_frames : 1.0;
  // With w 600, an offset of 10 and a span of 100, frame 20 lands at 600 * 30 / 100 = 180.
  const auto px = [&](double frame) { return w * (view.frame_offset + frame) / span; };
  // Pixels grow downwards, so the value is flipped: with h 200, value 1 gives 10 and value 0 gives
  // 190.
  const auto py = [&](double value) { return 0.9 * h * (1.0 - value) + 0.05 * h; };
  for (auto& [id, points] : all) {
    for (keyframe_point& p : points) {
      p.x = px(p.x);
      p.in_x = px(p.in_x);
      p.out_x = px(p.out_x);
      p.y = py(p.y);
      p.in_y = py(p.in_y);
      p.out_y = py(p.out_y);
    }
    // A second pass, because a key's outgoing handle needs the next key's x already in pixels.
    for (std::size_t k = 0; k < points.size(); ++k) {
      keyframe_point& key = points[k];
      if (!key.has_handles) continue;
      double ux = 0.0;
      double uy = 0.0;
      if (k > 0) {
        const double d = (key.x - points[k - 1].x) / 3.0;
        // The slope needs the old in_x, so in_y is set first. Key (100, 50), handle (90, 60) and
        // previous key at x 40: d is 20, the slope -1, and the handle becomes (80, 70). A vertical
        // handle has no slope and keeps its in_y.
        if (key.x != key.in_x) key.in_y = key.y - (key.y - key.in_y) / (key.x - key.in_x) * d;
        key.in_x = key.x - d;
        unit(key.x - key.in_x, key.y - key.in_y, ux, uy);
        key.in_raw_x = key.x - handle_pixels * ux;
        key.in_raw_y = key.y - handle_pixels * uy;
      }
      if (k + 1 < points.size()) {
        const double d = (points[k + 1].x - key.x) / 3.0;
        if (key.x != key.out_x) key.out_y = (key.y - key.out_y) / (key.x - key.out_x) * d + key.y;
        key.out_x = key.x + d;
        unit(key.out_x - key.x, key.out_y - key.y, ux, uy);
        key.out_raw_x = key.x + handle_pixels * ux;
        key.out_raw_y = key.y + handle_pixels * uy;
      }
    }
  }
}

bool pick_keyframe_point(const keyframe_curves& placed, int x, int y, keyframe_pick& out) {
  // A squared distance, so no root is needed: 7 pixels away gives 49 and counts, while exactly 50
  // does not.
  double best = 50.0;
  bool taken = false;
  const auto test = [&](double px, double py, std::int64_t id, int index, int part, bool selected) {
    const double dx = px - x;
    const double dy = py - y;
    const double d = dx * dx + dy * dy;
    if (d >= best) return;
    best = d;
    taken = true;
    // Written only on a hit; after a false return the caller's pick still holds its earlier
    // contents.
    out = {id, index, part, selected};
  };
  for (const auto& [id, points] : placed)
    for (std::size_t j = 0; j < points.size(); ++j) {
      const keyframe_point& p = points[j];
      const int index = static_cast<int>(j);
      if (p.selected && p.has_handles) {
        if (j > 0) test(p.in_raw_x, p.in_raw_y, id, index, 1, p.selected);
        if (j + 1 < points.size()) test(p.out_raw_x, p.out_raw_y, id, index, 2, p.selected);
      }
      test(p.x, p.y, id, index, 0, p.selected);
    }
  return taken;
}

}  // namespace oxel::oglui
