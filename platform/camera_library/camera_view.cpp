#include "platform/camera_library/camera_view.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::camera_library {

namespace {

// Doubles compared by their bits: a view made for one is the view of the other.
bool same_bits(const double* a, const double* b, std::size_t count) {
  return std::memcmp(a, b, count * sizeof(double)) == 0;
}

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// The integral of normal_cdf(t / sigma) up to x (sigma 0: a step).
double integrated_cdf(double x, double sigma) {
  if (sigma <= 0.0) return std::max(x, 0.0);
  const double z = x / sigma;
  return x * normal_cdf(z) + sigma * std::exp(-0.5 * z * z) / std::sqrt(2.0 * 3.14159265358979323846);
}

axis_response response_along(int n, double sigma, bool footprint) {
  axis_response r;
  r.n = n;
  const double extent = (footprint ? 0.5 : 0.0) + 3.0 * sigma;
  r.first = static_cast<int>(std::floor((0.5 - extent) * n));
  const int last = std::max(r.first, static_cast<int>(std::ceil((0.5 + extent) * n)) - 1);
  r.margin = std::max(0, std::max(-r.first, last - (n - 1)));
  double total = 0.0;
  for (int j = r.first; j <= last; ++j) {
    const double a = static_cast<double>(j) / n - 0.5, b = static_cast<double>(j + 1) / n - 0.5;
    double w = 0.0;
    if (footprint)
      w = (integrated_cdf(b + 0.5, sigma) - integrated_cdf(a + 0.5, sigma)) -
          (integrated_cdf(b - 0.5, sigma) - integrated_cdf(a - 0.5, sigma));
    else if (sigma > 0.0)
      w = normal_cdf(b / sigma) - normal_cdf(a / sigma);
    else
      w = a <= 0.0 && b > 0.0 ? 1.0 : 0.0;
    r.taps.push_back(w);
    total += w;
  }
  for (double& w : r.taps) w /= total;
  return r;
}

// The fewest sub-cells (at most 15) along a pixel's side of `length`
// picture pixels, `across` of them off the picture's nearest axis, that keep
// each sub-cell no longer than a picture pixel and its sides within a
// fifth of a picture pixel of the picture's axes, where its box stands in
// for it.
int sub_cells_along(double length, double across) {
  constexpr int most = 15;
  const double cells = std::max({1.0, length, across / 0.2});
  return static_cast<int>(std::ceil(std::min(cells, static_cast<double>(most))));
}

// Over the frame, the longest step along x and along y, and their longest
// parts off the picture's nearest axis (picture pixels per frame pixel; a
// map's: of 99 % of the pixels that see the picture).
struct step_bounds {
  double along_x = 0, along_y = 0, across_x = 0, across_y = 0;
};

step_bounds map_bounds(const std::vector<float>& points, const std::vector<float>& steps) {
  // A map's steps jump where it crosses from one surface to another or
  // grazes one: the bounds hold for 99 % of its pixels, the few others get
  // longer sub-cells.
  std::vector<float> along_x, along_y, across_x, across_y;
  for (std::size_t p = 0; p * 2 < points.size(); ++p) {
    if (!(points[p * 2] >= 0.0f && points[p * 2 + 1] >= 0.0f)) continue;
    const std::size_t i = p * 4;
    const double ux = steps[i], vx = steps[i + 1], uy = steps[i + 2], vy = steps[i + 3];
    along_x.push_back(static_cast<float>(std::hypot(ux, vx)));
    along_y.push_back(static_cast<float>(std::hypot(uy, vy)));
    across_x.push_back(static_cast<float>(std::min(std::abs(ux), std::abs(vx))));
    across_y.push_back(static_cast<float>(std::min(std::abs(uy), std::abs(vy))));
  }
  const auto most = [](std::vector<float>& values) {
    if (values.empty()) return 0.0;
    const auto at = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) * 99 / 100);
    std::nth_element(values.begin(), at, values.end());
    return static_cast<double>(*at);
  };
  step_bounds b;
  b.along_x = most(along_x);
  b.along_y = most(along_y);
  b.across_x = most(across_x);
  b.across_y = most(across_y);
  return b;
}

// A homography's steps change monotonically along a line: a grid over the
// frame, its edges included, holds their largest.
step_bounds homography_bounds(const double* h, int frame_width, int frame_height) {
  step_bounds b;
  constexpr int points = 8;
  for (int j = 0; j <= points; ++j)
    for (int i = 0; i <= points; ++i) {
      const located at = locate_through(h, frame_width * i / double(points), frame_height * j / double(points));
      if (!at.seen) continue;
      b.along_x = std::max(b.along_x, std::hypot(at.ux, at.vx));
      b.along_y = std::max(b.along_y, std::hypot(at.uy, at.vy));
      b.across_x = std::max(b.across_x, std::min(std::abs(at.ux), std::abs(at.vx)));
      b.across_y = std::max(b.across_y, std::min(std::abs(at.uy), std::abs(at.vy)));
    }
  return b;
}

}  // namespace

bool picture_usable(const picture_source* picture) {
  return picture != nullptr && picture->width > 0 && picture->height > 0 &&
         picture->bgra.size() >= static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) * 4u;
}

bool picture_mapped(const picture_source& source, int frame_width, int frame_height) {
  return source.output_map && source.output_map->size() == static_cast<std::size_t>(frame_width) * frame_height * 2u;
}

view_key view_key_of(const picture_source* picture, int frame_width, int frame_height, int width, int height,
                     const sensor_model& sensor) {
  view_key key;
  key.frame_width = frame_width;
  key.frame_height = frame_height;
  key.width = width;
  key.height = height;
  key.footprint = sensor.footprint;
  key.blur = sensor.blur;
  key.usable = picture_usable(picture);
  if (!key.usable) return key;
  key.picture_width = picture->width;
  key.picture_height = picture->height;
  key.mapped = picture_mapped(*picture, frame_width, frame_height);
  if (key.mapped) {
    key.map = *picture->output_map;
    std::copy(picture->map_scale, picture->map_scale + 2, key.map_scale);
  } else {
    std::copy(picture->homography, picture->homography + 9, key.homography);
  }
  return key;
}

bool same_view(const view_key& key, const picture_source* picture, int frame_width, int frame_height, int width,
               int height, const sensor_model& sensor) {
  if (key.frame_width != frame_width || key.frame_height != frame_height || key.width != width ||
      key.height != height || key.footprint != sensor.footprint || !same_bits(&key.blur, &sensor.blur, 1) ||
      key.usable != picture_usable(picture))
    return false;
  if (!key.usable) return true;
  if (key.picture_width != picture->width || key.picture_height != picture->height ||
      key.mapped != picture_mapped(*picture, frame_width, frame_height))
    return false;
  if (!key.mapped) return same_bits(key.homography, picture->homography, 9);
  // By the map's values, not its address: a map changed in place is a new view.
  return same_bits(key.map_scale, picture->map_scale, 2) &&
         std::memcmp(key.map.data(), picture->output_map->data(), key.map.size() * sizeof(float)) == 0;
}

camera_view::camera_view(view_key key) : key_(std::move(key)) {
  const double sx = static_cast<double>(key_.frame_width) / key_.width;
  const double sy = static_cast<double>(key_.frame_height) / key_.height;
  int nx = 1, ny = 1;
  if (key_.usable) {
    const double* h = key_.homography;
    step_bounds steps;
    if (key_.mapped) {
      kind_ = kind::mapped;
      map_steps();
      steps = map_bounds(points_, steps_);
    } else {
      // An affine view (as most homographies are) has the same steps, and
      // its sub-cells the same boxes, everywhere.
      kind_ = h[6] == 0.0 && h[7] == 0.0 && h[8] != 0.0 ? kind::affine : kind::projective;
      steps = homography_bounds(h, key_.frame_width, key_.frame_height);
    }
    nx = sub_cells_along(steps.along_x * sx, steps.across_x * sx);
    ny = sub_cells_along(steps.along_y * sy, steps.across_y * sy);
  }
  sub_cells(nx, ny, sx, sy);
  tables();
  find_stand_ins();
}

void camera_view::sub_cells(int nx, int ny, double sx, double sy) {
  const double sigma_x = key_.blur / sx, sigma_y = key_.blur / sy;
  ax_ = response_along(nx, sigma_x, key_.footprint);
  ay_ = response_along(ny, sigma_y, key_.footprint);
  // A bound on the sub-cells' memory: fewer, larger ones beyond it.
  constexpr std::size_t most_cells = std::size_t{1} << 24;
  const auto cells = [&] {
    return static_cast<std::size_t>(key_.width * ax_.n + 2 * ax_.margin) *
           static_cast<std::size_t>(key_.height * ay_.n + 2 * ay_.margin);
  };
  while (cells() > most_cells && (ax_.n > 1 || ay_.n > 1)) {
    if (ax_.n >= ay_.n)
      ax_ = response_along(ax_.n - 1, sigma_x, key_.footprint);
    else
      ay_ = response_along(ay_.n - 1, sigma_y, key_.footprint);
  }
  cols_ = key_.width * ax_.n + 2 * ax_.margin;
  rows_ = key_.height * ay_.n + 2 * ay_.margin;
  cell_x_ = sx / ax_.n;
  cell_y_ = sy / ay_.n;
}

// Each frame pixel's point and its steps to its neighbours: the shorter of
// the steps forwards and backwards, so that an edge between surfaces (where
// the map jumps) does not stretch the pixels along it.
void camera_view::map_steps() {
  const int fw = key_.frame_width, fh = key_.frame_height;
  const std::size_t count = static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh);
  points_.resize(count * 2);
  steps_.assign(count * 4, 0.0f);
  const std::vector<float>& map = key_.map;
  for (std::size_t i = 0; i < count; ++i) {
    points_[i * 2] = static_cast<float>(map[i * 2] * key_.map_scale[0]);
    points_[i * 2 + 1] = static_cast<float>(map[i * 2 + 1] * key_.map_scale[1]);
  }
  const auto valid = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= fw || y >= fh) return false;
    const float* p = &points_[(static_cast<std::size_t>(y) * fw + x) * 2];
    return p[0] >= 0.0f && p[1] >= 0.0f;
  };
  const auto point = [&](int x, int y) { return &points_[(static_cast<std::size_t>(y) * fw + x) * 2]; };
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x) {
      if (!valid(x, y)) continue;
      float* s = &steps_[(static_cast<std::size_t>(y) * fw + x) * 4];
      for (int axis = 0; axis < 2; ++axis) {
        const int ax = axis == 0 ? 1 : 0, ay = axis == 0 ? 0 : 1;
        const float* c = point(x, y);
        double best_u = 0, best_v = 0, best_length = -1.0;
        for (const int sign : {1, -1}) {
          if (!valid(x + sign * ax, y + sign * ay)) continue;
          const float* n = point(x + sign * ax, y + sign * ay);
          const double du = (n[0] - c[0]) * sign, dv = (n[1] - c[1]) * sign;
          const double length = std::hypot(du, dv);
          if (best_length < 0.0 || length < best_length) {
            best_length = length;
            best_u = du;
            best_v = dv;
          }
        }
        s[axis * 2] = static_cast<float>(best_u);
        s[axis * 2 + 1] = static_cast<float>(best_v);
      }
    }
}

// What each column and row of sub-cells shares, so that a picture's pass
// over them does no more than its own sums.
void camera_view::tables() {
  col_x_.resize(static_cast<std::size_t>(cols_));
  row_y_.resize(static_cast<std::size_t>(rows_));
  for (int c = 0; c < cols_; ++c) col_x_[c] = (c - ax_.margin + 0.5) * cell_x_;
  for (int t = 0; t < rows_; ++t) row_y_[t] = (t - ay_.margin + 0.5) * cell_y_;
  if (!key_.usable) return;
  const double* h = key_.homography;
  if (kind_ == kind::affine) {
    affine_ = locate_through(h, 0.0, 0.0);
    box_of(affine_, &affine_eu_, &affine_ev_);
    row_u_.resize(static_cast<std::size_t>(rows_));
    row_v_.resize(static_cast<std::size_t>(rows_));
    for (int t = 0; t < rows_; ++t) {
      row_u_[t] = (h[1] * row_y_[t] + h[2]) / h[8];
      row_v_[t] = (h[4] * row_y_[t] + h[5]) / h[8];
    }
  }
  if (kind_ != kind::mapped) return;
  // The nearest pixel's point, moved along its steps: at an edge between
  // surfaces each side keeps its own surface.
  const int fw = key_.frame_width, fh = key_.frame_height;
  col_pixel_.resize(static_cast<std::size_t>(cols_));
  col_dx_.resize(static_cast<std::size_t>(cols_));
  for (int c = 0; c < cols_; ++c) {
    col_pixel_[c] = std::clamp(static_cast<int>(std::floor(col_x_[c])), 0, fw - 1);
    col_dx_[c] = col_x_[c] - (col_pixel_[c] + 0.5);
  }
  row_pixel_.resize(static_cast<std::size_t>(rows_));
  row_dy_.resize(static_cast<std::size_t>(rows_));
  for (int t = 0; t < rows_; ++t) {
    row_pixel_[t] = std::clamp(static_cast<int>(std::floor(row_y_[t])), 0, fh - 1);
    row_dy_[t] = row_y_[t] - (row_pixel_[t] + 0.5);
  }
  if (!key_.footprint) return;
  const std::size_t count = points_.size() / 2;
  boxes_.resize(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    located at;
    at.ux = steps_[i * 4];
    at.vx = steps_[i * 4 + 1];
    at.uy = steps_[i * 4 + 2];
    at.vy = steps_[i * 4 + 3];
    box_of(at, &boxes_[i * 2], &boxes_[i * 2 + 1]);
  }
}

// Beyond the frame, where the picture tells nothing, the frame's edge
// pixels go on, each sub-cell as the one of the same place in its pixel.
void camera_view::find_stand_ins() {
  const int nx = ax_.n, ny = ay_.n, mx = ax_.margin, my = ay_.margin;
  const auto inside = [](int i, int margin, int n, int pixels) {
    const int d = i - margin;
    const int pixel = d >= 0 ? d / n : -((n - 1 - d) / n);  // rounded down
    return margin + std::clamp(pixel, 0, pixels - 1) * n + (d - pixel * n);
  };
  for (int t = 0; t < rows_; ++t) {
    const int tt = inside(t, my, ny, key_.height);
    for (int c = 0; c < cols_; ++c) {
      // A row inside the frame has its margins only at its ends.
      if (tt == t && c == mx) c = mx + key_.width * nx;
      if (c >= cols_) break;
      const int ct = inside(c, mx, nx, key_.width);
      double u, v, eu, ev;
      if ((ct == c && tt == t) || sees(c, t, &u, &v, &eu, &ev)) continue;
      stand_ins_.push_back({static_cast<std::size_t>(t) * cols_ + c, static_cast<std::size_t>(tt) * cols_ + ct});
    }
  }
}

std::size_t camera_view::bytes() const {
  return sizeof(*this) + key_.map.size() * sizeof(float) + (ax_.taps.size() + ay_.taps.size()) * sizeof(double) +
         (col_x_.size() + row_y_.size() + row_u_.size() + row_v_.size() + col_dx_.size() + row_dy_.size() +
          boxes_.size()) *
             sizeof(double) +
         (col_pixel_.size() + row_pixel_.size()) * sizeof(int) + (points_.size() + steps_.size()) * sizeof(float) +
         stand_ins_.size() * sizeof(stand_in);
}

}  // namespace platform::camera_library
