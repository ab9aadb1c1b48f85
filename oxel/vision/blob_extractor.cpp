#include "oxel/vision/blob_extractor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace oxel::vision {

namespace {

// Moves of one step: 0 up (towards row 0), then clockwise.
constexpr int move_x[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int move_y[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The direction bin of a move, by the previous move (row) and the new one.
constexpr int direction_bin[8][8] = {
    {0, 1, 2, 6, 4, 2, 14, 15},  {1, 2, 3, 4, 2, 6, 10, 0},   {2, 3, 4, 5, 6, 10, 8, 6},
    {14, 4, 5, 6, 7, 8, 6, 10},  {12, 10, 6, 7, 8, 9, 10, 14}, {10, 14, 2, 8, 9, 10, 11, 12},
    {14, 2, 0, 14, 10, 11, 12, 13}, {15, 0, 14, 2, 6, 12, 13, 14},
};

constexpr double radians_per_bin = 0.3927;
constexpr double degrees_per_radian = 180.0 * 0.31830914183855363;

#if defined(__SSE2__)
// The pixels of one row, sixteen at a time, that may start a walk: unmarked
// foreground with background above or below (or on the first row). Kept apart
// from the walks so that the search holds its values in registers.
class candidate_blocks {
 public:
  candidate_blocks(const std::uint8_t* row, const std::uint8_t* above, const std::uint8_t* below,
                   const std::uint8_t* marks, bool first_row, int threshold)
      : row_(row),
        above_(above),
        below_(below),
        marks_(marks),
        first_row_(first_row),
        least_(_mm_set1_epi8(static_cast<char>(static_cast<std::uint8_t>(std::max(threshold, 0))))) {}

  // From block `x` on (moved to the block found), the candidates of the
  // first block of sixteen before `end` that has any, one bit a pixel; 0
  // when none is left (`x` then at the first pixel no block covers).
  unsigned next(int& x, int end) const {
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= end; x += 16) {
      // Background blocks, most of a picture, are passed on the first load.
      const unsigned here = bits(foreground(row_ + x));
      if (here == 0) continue;
      unsigned todo = here & bits(_mm_cmpeq_epi8(load(marks_ + x), zero));
      if (!first_row_) todo &= ~bits(_mm_and_si128(foreground(above_ + x), foreground(below_ + x)));
      if (todo != 0) return todo;
    }
    return 0;
  }

 private:
  static __m128i load(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static unsigned bits(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
  __m128i foreground(const std::uint8_t* at) const {
    const __m128i v = load(at);
    return _mm_cmpeq_epi8(_mm_max_epu8(v, least_), v);
  }

  const std::uint8_t* row_;
  const std::uint8_t* above_;
  const std::uint8_t* below_;
  const std::uint8_t* marks_;
  bool first_row_;
  __m128i least_;
};
#endif

// One extraction over one picture.
class contour_scan {
 public:
  contour_scan(blob_extractor& settings, const picture<1>& source)
      : s_(settings),
        data_(source.data()),
        width_(source.width()),
        height_(source.height()),
        step_(std::max(1, settings.step)),
        threshold_(static_cast<int>(settings.threshold * 255.0)) {}

  std::vector<blob> run() {
    std::vector<blob> blobs;
    blobs.reserve(2048);
    if (width_ < 1 || height_ < 1 || data_ == nullptr) return blobs;
    if (s_.mask.width() != width_ || s_.mask.height() != height_) s_.mask = picture<1>(width_, height_);
    std::memset(s_.mask.data(), 0, s_.mask.byte_count());
    mask_ = s_.mask.data();
    if (threshold_ > 255) return blobs;  // nothing is foreground
    const auto w = static_cast<std::size_t>(width_);
    const int end_x = width_ - step_;
    for (int y = step_; y < height_ - step_; y += step_) {
      const std::uint8_t* row = data_ + static_cast<std::size_t>(y) * w;
      const std::uint8_t* above = row - static_cast<std::size_t>(step_) * w;
      const std::uint8_t* below = row + static_cast<std::size_t>(step_) * w;
      const std::uint8_t* marks = mask_ + static_cast<std::size_t>(y) * w;
      int x = step_;
      const auto visit = [&](int px) {
        if (row[px] >= threshold_ && marks[px] == 0) {
          if (y == step_ || above[px] < threshold_) {
            trace_outer(px, y, blobs);
          } else if (below[px] < threshold_) {
            trace_hole(px, y);
          }
        }
      };
#if defined(__SSE2__)
      if (step_ == 1) {
        // A walk only adds marks, so each candidate is checked again when its
        // turn comes.
        candidate_blocks blocks(row, above, below, marks, y == step_, threshold_);
        for (unsigned todo = 0; (todo = blocks.next(x, end_x)) != 0; x += 16)
          for (; todo != 0; todo &= todo - 1) visit(x + __builtin_ctz(todo));
      }
#endif
      for (; x < end_x; x += step_) visit(x);
    }
    return blobs;
  }

 private:
  // What a walk reads, copied out of the scan: a store into the mask could
  // alias the scan's own fields, which would then be read again after every
  // move.
  struct walk_view {
    const std::uint8_t* data;
    std::uint8_t* mask;
    int width;
    int height;
    int step;
    int threshold;
    bool eight;

    bool inside(int x, int y) const {
      return x >= step && x <= width - step - 1 && y >= step && y <= height - step - 1;
    }
    std::size_t at(int x, int y) const {
      return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    bool foreground(int x, int y) const { return data[at(x, y)] >= threshold; }
    // The next move from (x, y) after `previous`: outer contours sweep
    // clockwise from two directions back, holes counter-clockwise from two
    // directions on; -1 when no neighbour inside the limits is foreground.
    int next_move(int x, int y, int previous, bool outer) const {
      const int tries = eight ? 8 : 4;
      const int turn = eight ? 1 : 2;
      const int first = outer ? previous + 6 : previous + 2;
      for (int k = 0; k < tries; ++k) {
        const int d = (outer ? first + k * turn : first - k * turn) & 7;
        const int nx = x + move_x[d] * step;
        const int ny = y + move_y[d] * step;
        if (inside(nx, ny) && foreground(nx, ny)) return d;
      }
      return -1;
    }
  };
  walk_view view() const { return {data_, mask_, width_, height_, step_, threshold_, s_.neighbourhood == 1}; }

  // A walk that does not come back to its start ends after this many moves.
  std::size_t move_limit() const {
    return 4u * (static_cast<std::size_t>(width_ / step_ + 1) * static_cast<std::size_t>(height_ / step_ + 1)) + 8u;
  }

  void trace_hole(int sx, int sy) {
    const walk_view g = view();
    int x = sx;
    int y = sy;
    int previous = 2;
    int first = -1;
    const std::size_t limit = move_limit();
    for (std::size_t moves = 0; moves < limit; ++moves) {
      const int d = g.next_move(x, y, previous, false);
      if (d < 0 || (moves > 0 && x == sx && y == sy && d == first)) break;
      if (moves == 0) first = d;
      x += move_x[d] * g.step;
      y += move_y[d] * g.step;
      g.mask[g.at(x, y)] = 1;
      previous = d;
    }
  }

  void trace_outer(int sx, int sy, std::vector<blob>& blobs) {
    const walk_view g = view();
    const bool angles = s_.compute_angles;
    int x = sx;
    int y = sy;
    int previous = 2;
    double sum_x = 0.0;
    double sum_y = 0.0;
    int min_x = g.width, max_x = 0, min_y = g.height, max_y = 0;
    // The extreme points, each the first one met.
    int left_y = 0, right_y = 0, top_x = 0, bottom_x = 0;
    blob b;
    points_.clear();
    angles_.clear();
    std::size_t n = 0;
    int first = -1;
    const std::size_t limit = move_limit();
    while (n < limit) {
      const int d = g.next_move(x, y, previous, true);
      // Back at the start, the walk ends when it would set off the same way
      // again: a contour may pass its start twice, and stopping at the first
      // return would leave the rest of the region to a second blob.
      if (d < 0 || (n > 0 && x == sx && y == sy && d == first)) break;
      if (n == 0) first = d;
      x += move_x[d] * g.step;
      y += move_y[d] * g.step;
      g.mask[g.at(x, y)] = 1;
      sum_x += x;
      sum_y += y;
      if (x < min_x) {
        min_x = x;
        left_y = y;
      }
      if (x > max_x) {
        max_x = x;
        right_y = y;
      }
      if (y < min_y) {
        min_y = y;
        top_x = x;
      }
      if (y > max_y) {
        max_y = y;
        bottom_x = x;
      }
      if (angles) {
        const int bin = direction_bin[previous][d];
        b.angle_histogram[static_cast<std::size_t>(bin)] += 1.0;
        points_.push_back({static_cast<double>(x), static_cast<double>(y)});
        angles_.push_back(bin * radians_per_bin);
      }
      previous = d;
      ++n;
    }
    if (n < 1 || min_y != sy) return;
    b.leftmost = {static_cast<double>(min_x), static_cast<double>(left_y)};
    b.rightmost = {static_cast<double>(max_x), static_cast<double>(right_y)};
    b.topmost = {static_cast<double>(top_x), static_cast<double>(min_y)};
    b.bottommost = {static_cast<double>(bottom_x), static_cast<double>(max_y)};
    const double moves = static_cast<double>(n);
    b.center = {sum_x / moves, sum_y / moves};
    const double span_x = max_x - min_x;
    const double span_y = max_y - min_y;
    b.area = span_x * span_y;
    b.perimeter = moves;
    const double box = 2.0 * span_x + 2.0 * span_y;
    b.perimeter_ratio = box > 0.0 ? moves / box : 0.0;
    if (s_.compute_angles) {
      for (std::size_t i = 0; i < 8; ++i) b.asymmetry += std::abs(b.angle_histogram[i] - b.angle_histogram[i + 8]);
      if (moves > 2.0 * s_.inflection_wnd_size) find_inflections(b);
    }
    if (s_.normalize) {
      const double w = width_;
      const double h = height_;
      b.center = {b.center.x() / w, b.center.y() / h};
      for (blob::point* p : {&b.leftmost, &b.rightmost, &b.topmost, &b.bottommost}) *p = {p->x() / w, p->y() / h};
      b.area /= w * h;
      if (s_.compute_angles) {
        for (double& bin : b.angle_histogram) bin /= moves;
        b.asymmetry /= moves;
      }
      b.perimeter /= w * h;
    }
    blobs.push_back(std::move(b));
  }

  // The mean direction of the contour points first .. first + count - 1
  // (wrapping round the contour), in degrees from 0 to 360.
  double mean_direction(long first, long count) const {
    const long n = static_cast<long>(angles_.size());
    double sines = 0.0;
    double cosines = 0.0;
    for (long i = 0; i < count; ++i) {
      const double a = angles_[static_cast<std::size_t>(((first + i) % n + n) % n)];
      sines += std::sin(a);
      cosines += std::cos(a);
    }
    const double k = s_.inflection_wnd_size;
    double degrees = std::atan2(sines / k, cosines / k) * degrees_per_radian;
    if (degrees < 0.0) degrees += 360.0;
    return degrees;
  }

  void find_inflections(blob& b) const {
    const double k = s_.inflection_wnd_size;
    if (!(k >= 1.0)) return;
    const long before = static_cast<long>(k);
    const long after = static_cast<long>(std::ceil(k));
    const long n = static_cast<long>(angles_.size());
    for (long j = 0; j < n; ++j) {
      double turn = std::abs(mean_direction(j - before, before) - mean_direction(j, after));
      if (360.0 - turn < turn) turn = 360.0 - turn;
      if (!(turn > s_.inflection_min_angle)) continue;
      const inflection_point candidate{points_[static_cast<std::size_t>(j)].x() / width_,
                                       points_[static_cast<std::size_t>(j)].y() / height_,
                                       angles_[static_cast<std::size_t>(j)]};
      bool absorbed = false;
      for (inflection_point& earlier : b.inflection_points) {
        const double dx = earlier.x - candidate.x;
        const double dy = earlier.y - candidate.y;
        if (dx * dx + dy * dy < s_.inflection_min_dist) {
          // The earlier point takes the candidate over when the candidate's
          // turn (degrees) exceeds the earlier point's stored direction.
          if (turn > earlier.angle) earlier = candidate;
          absorbed = true;
          break;
        }
      }
      if (!absorbed) b.inflection_points.push_back(candidate);
    }
  }

  blob_extractor& s_;
  const std::uint8_t* data_;
  int width_;
  int height_;
  int step_;
  int threshold_;
  std::uint8_t* mask_ = nullptr;
  std::vector<blob::point> points_;
  std::vector<double> angles_;
};

}  // namespace

std::vector<blob> blob_extractor::extract(const picture<1>& picture) { return contour_scan(*this, picture).run(); }

void blob_extractor::copy_settings(const blob_extractor& other) {
  normalize = other.normalize;
  compute_angles = other.compute_angles;
  step = other.step;
  threshold = other.threshold;
  inflection_wnd_size = other.inflection_wnd_size;
  inflection_min_angle = other.inflection_min_angle;
  inflection_min_dist = other.inflection_min_dist;
  neighbourhood = other.neighbourhood;
}

}  // namespace oxel::vision
