#pragma once

namespace Varelo {

// The project data. So far only the frame limiter's two settings, which the
// main loop reads every frame.
class data {
 public:
  bool accurate_vsync = false;  // "Accurate V-Sync": the loop paces its frames itself
  double vsync_fps = 60.0;      // the paced frame rate
};

}  // namespace Varelo
