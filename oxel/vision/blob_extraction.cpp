#include "oxel/vision/blob_extraction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace oxel::vision {

void blob_extraction_settings::copy_options(const blob_extraction_settings& other) {
  normalise = other.normalise;
  compute_angles = other.compute_angles;
  step = other.step;
  threshold = other.threshold;
  inflection_window = other.inflection_window;
  inflection_min_angle = other.inflection_min_angle;
  inflection_min_distance = other.inflection_min_distance;
  neighbourhood = other.neighbourhood;
}

namespace {

// Moves in counter-clockwise order (y upwards), eight and four neighbours.
constexpr int dx8[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int dy8[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int dx4[4] = {1, 0, -1, 0};
constexpr int dy4[4] = {0, 1, 0, -1};
constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;
// How far ahead of the scan rows are fetched.
constexpr int prefetch_rows = 96;
// Marks of border pixels.
constexpr std::uint8_t on_border = 1;
constexpr std::uint8_t examined_right = 2;

// The sweep round a contour pixel, for every arrival move d and every set
// of counting neighbours (bit k: direction k): from the direction after the
// one back to the previous pixel, in direction order, the first counting
// neighbour (low four bits; 15: none) and whether the right neighbour (0) was
// looked at as background on the way (bit 4). Entry d * 2^N + neighbours.
template <int N>
const std::array<std::uint8_t, N * (1 << N)>& sweep_table() {
  static const std::array<std::uint8_t, N * (1 << N)> table = [] {
    std::array<std::uint8_t, N * (1 << N)> t{};
    for (int d = 0; d < N; ++d)
      for (unsigned bits = 0; bits < (1u << N); ++bits) {
        std::uint8_t entry = 15;
        for (int k = 0; k < N; ++k) {
          const int nd = (d + N / 2 + 1 + k) % N;
          if ((bits >> nd & 1u) != 0) {
            entry = static_cast<std::uint8_t>((entry & 16) | nd);
            break;
          }
          if (nd == 0) entry |= 16;
        }
        t[static_cast<std::size_t>(d * (1 << N)) + bits] = entry;
      }
    return t;
  }();
  return table;
}

class extractor {
 public:
  extractor(blob_extraction_settings& settings, const picture<1>& source)
      : settings_(settings),
        data_(source.data()),
        width_(source.width()),
        height_(source.height()),
        step_(std::max(1, settings.step)),
        eight_(settings.neighbourhood == 1),
        directions_(eight_ ? 8 : 4),
        dx_(eight_ ? dx8 : dx4),
        dy_(eight_ ? dy8 : dy4),
        threshold_(static_cast<int>(settings.threshold * 255.0)),
        sweeps_(eight_ ? sweep_table<8>().data() : sweep_table<4>().data()) {
    for (int k = 0; k < directions_; ++k)
      offsets_[k] = (static_cast<std::ptrdiff_t>(dy_[k]) * width_ + dx_[k]) * step_;
  }

  std::vector<blob_record> run() {
    std::vector<blob_record> blobs;
    if (width_ <= 0 || height_ <= 0 || data_ == nullptr) return blobs;
    picture<1>& visited = settings_.visited;
    if (visited.width() != width_ || visited.height() != height_) visited = picture<1>(width_, height_);
    std::memset(visited.data(), 0, visited.byte_count());
    visited_ = visited.data();
    // The grid's last column and row inside the border.
    last_x_ = width_ - 1 - step_;
    last_y_ = height_ - 1 - step_;
    // Every region's outer border is met first at a pixel with background on
    // its left and no mark yet; a hole's border at a pixel with background on
    // its right whose right side no trace has looked at. Both are traced and
    // marked; only outer borders make blobs.
    for (int y = step_; y <= last_y_; y += step_) {
      const std::uint8_t* row = data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      const std::uint8_t* marks = visited_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      int x = step_;
      bool inside = false;  // the previous grid pixel counts
#if defined(__SSE2__)
      // Borders climb from their first row: the rows some way above are
      // fetched ahead, so that following them does not wait on memory.
      if (const int ahead = y + prefetch_rows * step_; ahead < height_) {
        const std::size_t at = static_cast<std::size_t>(ahead) * static_cast<std::size_t>(width_);
        for (int c = 0; c < width_; c += 64) {
          _mm_prefetch(reinterpret_cast<const char*>(data_ + at + static_cast<std::size_t>(c)), _MM_HINT_T1);
          _mm_prefetch(reinterpret_cast<const char*>(visited_ + at + static_cast<std::size_t>(c)), _MM_HINT_T1);
        }
      }
      // Every pixel read: sixteen at a time, visiting only the ends of runs.
      if (step_ == 1) {
        const __m128i least = _mm_set1_epi8(static_cast<char>(static_cast<std::uint8_t>(std::clamp(threshold_, 0, 255))));
        const bool none_count = threshold_ > 255;
        while (x + 16 <= last_x_ + 1) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
          const unsigned m =
              none_count ? 0u : static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, least), v)));
          if (m == 0 || (m == 0xFFFFu && inside && x + 16 <= last_x_ && row[x + 16] >= threshold_)) {
            inside = m != 0;
            x += 16;
            continue;
          }
          const bool next = x + 16 <= last_x_ && row[x + 16] >= threshold_;
          const unsigned starts = m & ~((m << 1) | (inside ? 1u : 0u)) & 0xFFFFu;
          const unsigned ends = m & ~((m >> 1) | (next ? 0x8000u : 0u));
          unsigned todo = starts | ends;
          while (todo != 0) {
            const int i = __builtin_ctz(todo);
            todo &= todo - 1;
            const int px = x + i;
            if ((starts >> i & 1u) != 0 && marks[px] == 0) blobs.push_back(trace(px, y, 0, true));
            if ((ends >> i & 1u) != 0 && marks[px] != examined_right) trace(px, y, directions_ / 2, false);
          }
          inside = (m & 0x8000u) != 0;
          x += 16;
        }
      }
#endif
      while (x <= last_x_) {
        if (row[x] < threshold_) {
          inside = false;
          x += step_;
          continue;
        }
        if (!inside && marks[x] == 0) blobs.push_back(trace(x, y, 0, true));
        const bool right_counts = x + step_ <= last_x_ && row[x + step_] >= threshold_;
        if (!right_counts && marks[x] != examined_right) trace(x, y, directions_ / 2, false);
        inside = true;
        x += step_;
      }
    }
    return blobs;
  }

 private:
  // Bit k set when the neighbour in direction k counts.
  unsigned neighbours(int x, int y) const {
    unsigned bits = 0;
    if (x >= 2 * step_ && y >= 2 * step_ && x + step_ <= last_x_ && y + step_ <= last_y_) {
      // Every neighbour lies on the grid: read them without checks.
      const std::uint8_t* centre =
          data_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
      for (int k = 0; k < directions_; ++k)
        bits |= static_cast<unsigned>(centre[offsets_[k]] >= threshold_) << k;
      return bits;
    }
    for (int k = 0; k < directions_; ++k)
      bits |= static_cast<unsigned>(counts(x + dx_[k] * step_, y + dy_[k] * step_)) << k;
    return bits;
  }

  bool counts(int x, int y) const {
    if (x < step_ || y < step_ || x > last_x_ || y > last_y_) return false;
    return data_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] >=
           threshold_;
  }
  std::uint8_t& seen(int x, int y) {
    return visited_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }

  // Follows a border from (sx, sy), sweeping round each pixel from the one
  // after the last one left, and marks its pixels: `examined_right` where
  // the background pixel on the right was looked at, else `on_border`. `d`
  // is the move the walk is taken to have arrived by (0: from the left, for
  // an outer border; directions_ / 2: from the right, for a hole's). For an
  // outer border the blob's fields are summed over the contour's points (the
  // start of every step).
  blob_record trace(int sx, int sy, int d, bool outer) {
    moves_.clear();
    int px = sx;
    int py = sy;
    int first = -1;
    double sum_x = 0.0;
    double sum_y = 0.0;
    blob_record b;
    int min_x = sx, max_x = sx, min_y = sy, max_y = sy;
    int y_at_min_x = sy, y_at_max_x = sy, x_at_min_y = sx, x_at_max_y = sx;
    const auto visit = [&](int x, int y) {
      sum_x += x;
      sum_y += y;
      if (x < min_x) min_x = x, y_at_min_x = y;
      if (x > max_x) max_x = x, y_at_max_x = y;
      if (y < min_y) min_y = y, x_at_min_y = x;
      if (y > max_y) max_y = y, x_at_max_y = x;
    };
    // A contour passes every pixel at most once per side: this bounds a
    // broken walk whatever the picture.
    const std::size_t limit = 4u * (static_cast<std::size_t>(width_ / step_ + 1) *
                                    static_cast<std::size_t>(height_ / step_ + 1)) + 8u;
    while (moves_.size() < limit) {
      const std::uint8_t sweep = sweeps_[static_cast<std::size_t>(d * (1 << directions_) + neighbours(px, py))];
      const int next = (sweep & 15) == 15 ? -1 : sweep & 15;
      const bool right_examined = (sweep & 16) != 0;
      std::uint8_t& mark = seen(px, py);
      if (right_examined) mark = examined_right;
      else if (mark == 0) mark = on_border;
      if (next < 0) break;  // a lone pixel
      if (!moves_.empty() && px == sx && py == sy && next == first) break;
      if (moves_.empty()) first = next;
      if (outer) visit(px, py);
      moves_.push_back(static_cast<std::uint8_t>(next));
      px += dx_[next] * step_;
      py += dy_[next] * step_;
      d = next;
    }
    if (!outer) return b;
    const std::size_t steps = moves_.size();
    if (steps == 0) visit(sx, sy);
    const double points = steps == 0 ? 1.0 : static_cast<double>(steps);
    const bool normalise = settings_.normalise;
    const double sx_scale = normalise ? 1.0 / width_ : 1.0;
    const double sy_scale = normalise ? 1.0 / height_ : 1.0;
    const double pixel_scale = normalise ? 1.0 / (static_cast<double>(width_) * static_cast<double>(height_)) : 1.0;
    b.center_x = sum_x / points * sx_scale;
    b.center_y = sum_y / points * sy_scale;
    const double span_x = max_x - min_x;
    const double span_y = max_y - min_y;
    b.size = span_x * span_y * pixel_scale;
    b.contour_length = static_cast<double>(steps) * pixel_scale;
    const double perimeter = 2.0 * span_x + 2.0 * span_y;
    b.perimeter_ratio = perimeter > 0.0 ? static_cast<double>(steps) / perimeter : 0.0;
    b.min_x = min_x * sx_scale;
    b.y_at_min_x = y_at_min_x * sy_scale;
    b.max_x = max_x * sx_scale;
    b.y_at_max_x = y_at_max_x * sy_scale;
    b.x_at_min_y = x_at_min_y * sx_scale;
    b.min_y = min_y * sy_scale;
    b.x_at_max_y = x_at_max_y * sx_scale;
    b.max_y = max_y * sy_scale;
    if (settings_.compute_angles && steps > 0) angles(b, sx, sy, sx_scale, sy_scale);
    return b;
  }

  void angles(blob_record& b, int sx, int sy, double sx_scale, double sy_scale) {
    const std::size_t n = moves_.size();
    const int bin_width = 16 / directions_;
    for (std::uint8_t m : moves_) b.direction_histogram[static_cast<std::size_t>(m * bin_width)] += 1.0;
    for (std::size_t i = 0; i < 8; ++i) b.asymmetry += std::abs(b.direction_histogram[i] - b.direction_histogram[i + 8]);
    if (settings_.normalise) {
      for (double& h : b.direction_histogram) h /= static_cast<double>(n);
      b.asymmetry /= static_cast<double>(n);
    }
    const std::size_t window = static_cast<std::size_t>(std::max(1.0, std::floor(settings_.inflection_window)));
    if (!(settings_.inflection_window >= 1.0) || n <= 2 * window) return;
    // Sums of the step vectors of the window after point i (steps i to
    // i + window - 1) and before it (i - window to i - 1), slid round the
    // closed contour.
    long after_x = 0, after_y = 0, before_x = 0, before_y = 0;
    for (std::size_t k = 0; k < window; ++k) {
      after_x += dx_[moves_[k]];
      after_y += dy_[moves_[k]];
      before_x += dx_[moves_[n - window + k]];
      before_y += dy_[moves_[n - window + k]];
    }
    const double min_distance = settings_.inflection_min_distance;
    int x = sx;
    int y = sy;
    for (std::size_t i = 0; i < n; ++i) {
      const double a = degrees(after_x, after_y);
      double turn = std::abs(a - degrees(before_x, before_y));
      if (turn > 180.0) turn = 360.0 - turn;
      if (turn > settings_.inflection_min_angle) {
        const inflection_point p{x * sx_scale, y * sy_scale, a * radians_per_degree};
        bool apart = true;
        if (min_distance > 0.0)
          for (const inflection_point& q : b.inflection_points)
            if (std::hypot(q.x - p.x, q.y - p.y) < min_distance) {
              apart = false;
              break;
            }
        if (apart) b.inflection_points.push_back(p);
      }
      // Point i + 1: step i leaves the window after and joins the one before.
      const std::uint8_t leaving = moves_[i];
      const std::uint8_t joining = moves_[(i + window) % n];
      const std::uint8_t old = moves_[(i + n - window) % n];
      after_x += dx_[joining] - dx_[leaving];
      after_y += dy_[joining] - dy_[leaving];
      before_x += dx_[leaving] - dx_[old];
      before_y += dy_[leaving] - dy_[old];
      x += dx_[leaving] * step_;
      y += dy_[leaving] * step_;
    }
  }

  // The direction of a step sum in degrees, 0 to 360.
  static double degrees(long x, long y) {
    double a = std::atan2(static_cast<double>(y), static_cast<double>(x)) / radians_per_degree;
    if (a < 0.0) a += 360.0;
    return a;
  }

  blob_extraction_settings& settings_;
  const std::uint8_t* data_;
  int width_;
  int height_;
  int step_;
  bool eight_;
  int directions_;
  const int* dx_;
  const int* dy_;
  int threshold_;
  const std::uint8_t* sweeps_;
  std::ptrdiff_t offsets_[8] = {};
  int last_x_ = 0;
  int last_y_ = 0;
  std::uint8_t* visited_ = nullptr;
  std::vector<std::uint8_t> moves_;
};

}  // namespace

std::vector<blob_record> extract_blobs(blob_extraction_settings& settings, const picture<1>& picture) {
  return extractor(settings, picture).run();
}

}  // namespace oxel::vision
