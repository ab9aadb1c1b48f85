#pragma once

namespace oxel::calibration {

// Gives the warp grid its four-point homography (the keystone case of a 2 x 2
// lattice), estimated with the default options of homography_estimator.
// Called once at start-up; calling it again changes nothing.
void install_warp_homography();

}  // namespace oxel::calibration
