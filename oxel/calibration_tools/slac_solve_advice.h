#pragma once

// What a projector solve that found too few pairs in a coded pattern's
// decode tells the show technician: what the decode kept, how finely the
// camera sees the code, and what to change.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oxel/calibration_tools/slac_code_windows.h"

namespace oxel::calibration {

struct few_pairs_figures {
  int kept_pixels = 0;
  int camera_pixels = 0;
  code_footprint footprint;  // shares of the projector's picture per camera pixel, where the decode tells
  // Where it does not: the same through the camera's and the projector's
  // present calibrations (unmeasured without them), or, for a projector
  // none has solved, through the pose and lens the scene gives it.
  code_footprint calibrated_footprint;
  bool footprint_from_scene = false;
  std::array<std::int32_t, 2> projector_size{0, 0};  // pixels
  std::int32_t pattern_mode = 0;
  std::int32_t code_resolution = 0;   // "Code Resolution"
  std::int32_t total_resolution = 0;  // "Total Resolution"
  // Samples of the decode that lay on one surface, and how many of their
  // camera rays missed the reference object.
  int surface_samples = 0;
  int missed_rays = 0;
  // The sequence's pictures kept that showed no change from the frame
  // before, and the delay from projector to camera they were taken after.
  int unchanged_pictures = 0;
  std::int32_t camera_delay_ms = 0;
};

// Whole sentences, the first the pixels kept, then what the figures point
// to: the camera too coarse for the code (the finest Code Resolution and
// Total Resolution it resolves, the Sliding Pattern's for the inverted Gray
// code; where no setting suits it, that, and how much more finely a closer
// camera must see), the code resolved
// but lost (its pictures late where some showed no change from the frame
// before, focus, exposure, light), too little decoded to tell (light,
// focus, exposure, and what the calibrations or the projector's pose in the
// scene say of the camera's footprint, else one step coarser), or rays that
// miss the object (the camera's calibration, the reference). A setting it
// names is one the settings' sliders offer.
std::vector<std::string> explain_few_pairs(const few_pairs_figures& figures);

}  // namespace oxel::calibration
