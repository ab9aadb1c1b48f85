/*
 * Supplies the spline warp with a callback that fits a homography to four point pairs through
 * homography_estimator and returns whether the fit succeeded.
 */
#include "oxel/calibration/warp_homography.h"

#include <cmath>

#include "oxel/calibration/homography_estimator.h"
#include "oxel/gl/splines/warp.h"

namespace oxel::calibration {

void install_warp_homography() {
  using point = gl::splines::warp::point;
  gl::splines::warp::set_homography_function(
      [](const std::array<point, 4>& from, const std::array<point, 4>& to, double h[9]) {
        homography_estimator estimator;
        homography_estimator::input points;
        for (std::uint64_t k = 0; k < 4; ++k) {
          points.source_points[k] = from[k];
          points.destination_points[k] = to[k];
        }
        const homography_estimator::result fit = estimator.compute(points);
        // Four pairs are the least that fix a homography, so all must be inliers; h is still
        // untouched here.
        if (fit.inliers.size() < 4) return false;
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) {
            // Row-major: row 1, column 2 goes to h[5]. A non-finite entry returns false with h
            // already partly overwritten.
            h[r * 3 + c] = fit.homography(r, c);
            if (!std::isfinite(h[r * 3 + c])) return false;
          }
        return true;
      });
}

}  // namespace oxel::calibration
