/*
 * Turns tone curves into a 256-pixel lookup picture by running a smooth cubic through each curve's
 * control points. make_handles derives two Bezier handles per point, and segment_y evaluates a
 * segment from them. evaluate answers one x with the same formula that build_lookup_picture
 * applies to 256 of them. update_identity_flag has to run after curves are edited, or the flag and
 * the picture stay those of the old points.
 */
#include "oxel/gl/splines/color_curves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace oxel {

namespace {

using point = color_curves::point;

constexpr double truncation_guard = 1e-7;

const color_curves::curve straight_line{point(0.0, 0.0), point(1.0, 1.0)};

// The handles of every control point of a curve of at least two points.
struct handles {
  std::vector<point> in;
  std::vector<point> out;
};

// The point a third of the way from `from` to `to`; handles placed so on a two-point curve
// reproduce the straight line.
point toward(const point& from, const point& to) {
  return point(from.x() + (to.x() - from.x()) / 3.0, from.y() + (to.y() - from.y()) / 3.0);
}

handles make_handles(const color_curves::curve& p) {
  const std::size_t n = p.size();
  handles h{std::vector<point>(n), std::vector<point>(n)};
  h.out[0] = toward(p[0], p[1]);
  h.in[n - 1] = toward(p[n - 1], p[n - 2]);
  // An inner point gets one slope m for both handles, so the curve has no kink there. Each side's
  // slope is weighted by the other side's width, so the nearer neighbour counts more: for (0, 0),
  // (0.25, 0.5), (1, 1) the slopes 2 and 0.667 give m = 1.667, with handles at about (0.167,
  // 0.361) and (0.5, 0.917).
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double d_prev = p[i].x() - p[i - 1].x();
    const double d_next = p[i + 1].x() - p[i].x();
    // Two points with the same x divide by zero here; the infinite or NaN results are caught by
    // the isfinite test in build_lookup_picture.
    const double s_prev = (p[i].y() - p[i - 1].y()) / d_prev;
    const double s_next = (p[i + 1].y() - p[i].y()) / d_next;
    const double m = s_next * d_prev / (d_prev + d_next) + s_prev * d_next / (d_prev + d_next);
    h.in[i] = point(p[i].x() - d_prev / 3.0, p[i].y() - m * d_prev / 3.0);
    h.out[i] = point(p[i].x() + d_next / 3.0, p[i].y() + m * d_next / 3.0);
  }
  // The end handles now aim at the neighbour's handle instead of its point, so the ends bend with
  // the curve. In the example above, out[0] becomes about (0.056, 0.120).
  if (n >= 3) {
    h.out[0] = toward(p[0], h.in[1]);
    h.in[n - 1] = toward(p[n - 1], h.out[n - 2]);
  }
  return h;
}

// The y of the cubic Bezier segment at parameter t.
double segment_y(double p0, double p1, double p2, double p3, double t) {
  const double u = 1.0 - t;
  return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

}  // namespace

color_curves::color_curves() {
  curves.fill(straight_line);
  update_identity_flag();
}

void color_curves::update_identity_flag() {
  is_identity = true;
  for (curve& c : curves) {
    if (c.size() < 2) {
      c = straight_line;
    } else if (c.size() == 2) {
      if (!(c[0] == straight_line[0]) || !(c[1] == straight_line[1])) is_identity = false;
    } else {
      // Three or more points count as a change even when they all lie on the diagonal.
      is_identity = false;
    }
  }
  // Straight curves always give the same picture, which every new correction
  // holds: it is worked out once.
  static const picture<4> straight_lookup = [] {
    std::array<curve, count> straight;
    straight.fill(straight_line);
    return build_lookup_picture(straight);
  }();
  lookup_picture = is_identity ? straight_lookup : build_lookup_picture(curves);
}

std::optional<double> color_curves::evaluate(const curve& p, double x) {
  if (p.size() < 2) return std::nullopt;
  const handles h = make_handles(p);
  for (std::size_t j = 0; j + 1 < p.size(); ++j) {
    const double width = p[j + 1].x() - p[j].x();
    if (!(width > 0.0) || !(p[j].x() <= x && x <= p[j + 1].x())) continue;
    // The share of the segment's width serves directly as the Bezier parameter; the x of the
    // handles plays no part.
    const double t = (x - p[j].x()) / width;
    return segment_y(p[j].y(), h.out[j].y(), h.in[j + 1].y(), p[j + 1].y(), t);
  }
  return std::nullopt;
}

picture<4> color_curves::build_lookup_picture(const std::array<curve, count>& curves) {
  std::vector<std::uint8_t> bytes(256 * 4);
  // This ramp is what remains for a curve of fewer than two points and for inputs that no segment
  // covers, such as those left of a first point at x = 0.2.
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 4; ++k) bytes[static_cast<std::size_t>(i * 4 + k)] = static_cast<std::uint8_t>(i);
  for (int k = 0; k < count; ++k) {
    const curve& p = curves[static_cast<std::size_t>(k)];
    if (p.size() < 2) continue;
    const handles h = make_handles(p);
    for (int i = 0; i < 256; ++i) {
      const double b = i / 255.0;
      for (std::size_t j = 0; j + 1 < p.size(); ++j) {
        const double width = p[j + 1].x() - p[j].x();
        // Points read from a file may repeat or go back: such a segment covers nothing.
        if (!(width > 0.0) || !(p[j].x() <= b && b <= p[j + 1].x())) continue;
        const double t = (b - p[j].x()) / width;
        const double y = segment_y(p[j].y(), h.out[j].y(), h.in[j + 1].y(), p[j + 1].y(), t);
        // The guard keeps a straight line's i / 255 from truncating to i - 1.
        if (std::isfinite(y))
          bytes[static_cast<std::size_t>(i * 4 + k)] =
              static_cast<std::uint8_t>(std::clamp(y, 0.0, 1.0) * 255.0 + truncation_guard);
        // At a shared control point both neighbours cover b; the first one wins.
        break;
      }
    }
  }
  return picture<4>(256, 1, std::move(bytes));
}

}  // namespace oxel
