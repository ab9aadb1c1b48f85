#pragma once
// The camera views the optics made last, kept for the pictures that follow
// through the same view (a camera's whole run); thread-safe.

#include <memory>

#include "platform/camera_library/camera_view.h"

namespace platform::camera_library {

// The view through which `picture` (null: none) is seen, made when no view
// kept matches it exactly.
std::shared_ptr<const camera_view> camera_view_for(const picture_source* picture, int frame_width, int frame_height,
                                                   int width, int height, const sensor_model& sensor);

// Drops the views kept (those in use stay alive with their users), so that
// the next picture's view is made anew.
void forget_camera_views();

}  // namespace platform::camera_library
