#pragma once
// Where a simulated camera's sub-cells see the picture it is shown: what its
// optics take from the view alone (the homography or the map, the sizes, the
// footprint and the blur), not from the picture's pixels. A camera keeps its
// view for a whole run, so this is made once for all the pictures it takes
// through it (see camera_view_cache.h).

#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/camera_library/camera_library.h"

namespace platform::camera_library {

// A picture with pixels to show (null: none).
bool picture_usable(const picture_source* picture);
// A picture seen through its output_map rather than its homography.
bool picture_mapped(const picture_source& source, int frame_width, int frame_height);

// Where a frame's point (its pixels, y down) sees the picture (its pixels),
// and the picture's steps there per frame pixel along x and along y.
struct located {
  bool seen = false;
  double u = 0, v = 0;
  double ux = 0, vx = 0, uy = 0, vy = 0;  // du/dx, dv/dx, du/dy, dv/dy
};

inline located locate_through(const double* h, double x, double y) {
  located at;
  const double w = h[6] * x + h[7] * y + h[8];
  if (w == 0.0) return at;
  const double r = 1.0 / w;
  at.u = (h[0] * x + h[1] * y + h[2]) * r;
  at.v = (h[3] * x + h[4] * y + h[5]) * r;
  at.ux = (h[0] - at.u * h[6]) * r;
  at.vx = (h[3] - at.v * h[6]) * r;
  at.uy = (h[1] - at.u * h[7]) * r;
  at.vy = (h[4] - at.v * h[7]) * r;
  at.seen = true;
  return at;
}

// A pixel's response along one axis over sub-cells 1/n of a pixel wide:
// taps[j - first] is what sub-cell j gives it (0 to n - 1: its own, beyond
// them its neighbours'), the integral over the sub-cell of the pixel's
// response, a box of one pixel (its footprint) or a point, under the lens's
// Gaussian of `sigma` pixels. The sub-cells' grid holds `margin` of them
// beyond the frame at each end.
struct axis_response {
  int n = 1;
  int first = 0;
  int margin = 0;
  std::vector<double> taps;
};

// Everything a view depends on, exactly (a map by its values).
struct view_key {
  bool usable = false;  // a picture with pixels to show
  bool mapped = false;  // through output_map rather than the homography
  int picture_width = 0, picture_height = 0;
  int frame_width = 0, frame_height = 0;
  int width = 0, height = 0;  // of the light asked for
  bool footprint = false;
  double blur = 0.0;
  double homography[9] = {};
  double map_scale[2] = {};
  std::vector<float> map;
};

// The key of the view through which `picture` (null: none) is seen, without
// copying its map; true when it is `key`'s.
bool same_view(const view_key& key, const picture_source* picture, int frame_width, int frame_height, int width,
               int height, const sensor_model& sensor);
view_key view_key_of(const picture_source* picture, int frame_width, int frame_height, int width, int height,
                     const sensor_model& sensor);

// A view cut into sub-cells: nx x ny per pixel, and margins of them beyond
// the frame, cols x rows in all.
class camera_view {
 public:
  explicit camera_view(view_key key);

  const view_key& key() const { return key_; }
  const axis_response& along_x() const { return ax_; }
  const axis_response& along_y() const { return ay_; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  double cell_x() const { return cell_x_; }  // frame pixels
  double cell_y() const { return cell_y_; }
  // The sub-cells beyond the frame that see nothing of the picture, and the
  // cell inside the frame each stands in for.
  struct stand_in {
    std::size_t cell, edge;
  };
  const std::vector<stand_in>& stand_ins() const { return stand_ins_; }
  // The memory the view holds.
  std::size_t bytes() const;

  // Where sub-cell (c, t) sees the picture, and its box's half sides
  // there; false where it sees nothing of it. Inlined into each picture's
  // pass over the sub-cells: a call would hold its results in memory (a
  // sanitizer build's heap-backed stack).
  [[gnu::always_inline]] bool sees(int c, int t, double* u, double* v, double* eu, double* ev) const {
    if (!key_.usable) return false;
    switch (kind_) {
      case kind::affine:
        *u = row_u_[t] + affine_.ux * col_x_[c];
        *v = row_v_[t] + affine_.vx * col_x_[c];
        *eu = affine_eu_;
        *ev = affine_ev_;
        break;
      case kind::mapped: {
        const std::size_t i = static_cast<std::size_t>(row_pixel_[t]) * static_cast<std::size_t>(key_.frame_width) +
                              static_cast<std::size_t>(col_pixel_[c]);
        const float* p = &points_[i * 2];
        if (!(p[0] >= 0.0f && p[1] >= 0.0f)) return false;
        const float* s = &steps_[i * 4];
        const double ux = s[0], vx = s[1], uy = s[2], vy = s[3];
        *u = p[0] + ux * col_dx_[c] + uy * row_dy_[t];
        *v = p[1] + vx * col_dx_[c] + vy * row_dy_[t];
        *eu = key_.footprint ? boxes_[i * 2] : 0.0;
        *ev = key_.footprint ? boxes_[i * 2 + 1] : 0.0;
        break;
      }
      case kind::projective: {
        const located at = locate_through(key_.homography, col_x_[c], row_y_[t]);
        if (!at.seen) return false;
        *u = at.u;
        *v = at.v;
        *eu = *ev = 0.0;
        if (key_.footprint) box_of(at, eu, ev);
        break;
      }
    }
    return !(*u < 0.0 || *v < 0.0 || *u >= key_.picture_width || *v >= key_.picture_height);
  }

 private:
  enum class kind { affine, projective, mapped };
  // A sub-cell's box: its spread along each of the picture's axes.
  void box_of(const located& at, double* eu, double* ev) const {
    const double au = at.ux * cell_x_, av = at.vx * cell_x_, bu = at.uy * cell_y_, bv = at.vy * cell_y_;
    *eu = 0.5 * std::sqrt(au * au + bu * bu);
    *ev = 0.5 * std::sqrt(av * av + bv * bv);
  }
  void map_steps();
  void sub_cells(int nx, int ny, double sx, double sy);
  void tables();
  void find_stand_ins();

  view_key key_;
  kind kind_ = kind::affine;
  axis_response ax_, ay_;
  int cols_ = 0, rows_ = 0;
  double cell_x_ = 0.0, cell_y_ = 0.0;
  // A sub-cell's centre (frame pixels) by column and by row.
  std::vector<double> col_x_, row_y_;
  // An affine view: its steps and boxes, the same everywhere, and the part
  // of (u, v) each row gives.
  located affine_;
  double affine_eu_ = 0.0, affine_ev_ = 0.0;
  std::vector<double> row_u_, row_v_;
  // A mapped view: the frame pixel nearest each column and row, the
  // sub-cell's offset from that pixel's centre, and per frame pixel its
  // point, its steps and its sub-cells' box.
  std::vector<int> col_pixel_, row_pixel_;
  std::vector<double> col_dx_, row_dy_;
  std::vector<float> points_;  // u, v per frame pixel (NaN: none)
  std::vector<float> steps_;   // du/dx, dv/dx, du/dy, dv/dy per frame pixel
  std::vector<double> boxes_;  // eu, ev per frame pixel
  std::vector<stand_in> stand_ins_;
};

}  // namespace platform::camera_library
