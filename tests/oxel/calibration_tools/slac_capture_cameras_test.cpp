// Sequences of the inverted code through a small simulated camera as
// ordinary cameras take them: a response that is not linear, light that
// changes between pictures, a camera late by a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/oxel/calibration_tools/slac_simulated_sequence.h"

namespace {

using oxel::test::describe;
using oxel::test::run_sequence;
using oxel::test::sequence_run;
using oxel::test::simulated_camera;

// A camera of each kind the table's rows vary, over two noise draws.
std::vector<simulated_camera> over_draws(std::vector<simulated_camera> cameras) {
  std::vector<simulated_camera> drawn;
  for (const simulated_camera& c : cameras)
    for (const unsigned seed : {1u, 2u}) {
      simulated_camera d = c;
      d.seed = seed;
      drawn.push_back(d);
    }
  return drawn;
}

simulated_camera responding(double gamma) {
  simulated_camera c;
  c.gamma = gamma;
  return c;
}
simulated_camera banded(double bands, double period, double drift = 0.0) {
  simulated_camera c;
  c.bands = bands;
  c.period = period;
  c.drift = drift;
  return c;
}

// A camera whose pictures show the frame before their own is refused at
// once (taking them again mends nothing), saying the pictures are late:
// where the projector was dark or white before the code, at frame 1 (its
// picture of frame 0 shows none of the code, so frame 1 does not invert
// it). Under bands of 20 % a late camera after a white is still refused,
// but as no inverse, at frame 3: the bands over the white leave frame 1's
// change going both ways.
TEST(slac_capture_cameras, a_late_camera_is_refused_at_once_saying_its_pictures_are_late) {
  const int total = simulated_camera::code().get_total_frame_count();
  struct row {
    const char* what;
    int late_from;     // the first frame whose picture shows the frame before
    int shown_before;  // what frame 0's picture shows
    int refused;
    bool under_bands;  // judged under strong bands too
  };
  const std::vector<row> rows = {{"the projector dark before the code", 0, -1, 1, true},
                                 {"the projector white before the code", 0, total, 1, false}};
  for (const simulated_camera& c :
       over_draws({simulated_camera{}, responding(2.2), banded(0.2, 40.0), banded(0.1, 200.0, 0.2)}))
    for (const row& r : rows) {
      if (c.bands > 0.1 && !r.under_bands) continue;
      SCOPED_TRACE(describe(c) + ", " + r.what);
      const sequence_run run = run_sequence(c, [&r](int frame, int) {
        return frame == 0 ? r.shown_before : frame >= r.late_from ? frame - 1 : frame;
      });
      EXPECT_TRUE(run.late) << run.why;
      EXPECT_EQ(run.refused_frame, r.refused) << run.why;
      EXPECT_EQ(run.why.rfind("the camera's picture of code frame " + std::to_string(r.refused) +
                                  " shows the frame before it",
                              0),
                0u)
          << run.why;
      EXPECT_EQ(run.retakes, 0);
    }
}

// Every right picture of these cameras is taken, none taken again, and
// none of them is judged late.
TEST(slac_capture_cameras, right_pictures_of_ordinary_cameras_are_taken_whole) {
  for (const simulated_camera& c : over_draws({simulated_camera{}, responding(1.8), responding(2.2), responding(2.6), banded(0.1, 8.0),
                                               banded(0.2, 40.0), banded(0.2, 200.0)})) {
    SCOPED_TRACE(describe(c));
    const sequence_run run = run_sequence(c, oxel::test::right_camera());
    EXPECT_EQ(run.refused_frame, -1) << run.why;
    EXPECT_EQ(run.retakes, 0);
    EXPECT_TRUE(run.kept_wrong.empty());
  }
}

// Through a curved response an inverse is judged on the light the levels
// stand for: the picture of another frame where an inverse should be is
// still no inverse, whichever response the camera has (before, a gamma of
// 2.2 made every right inverse "no inverse").
TEST(slac_capture_cameras, through_any_response_another_frame_is_no_inverse) {
  for (const simulated_camera& c : over_draws({responding(1.8), responding(2.2), responding(2.6)}))
    for (const int frame : {7, 21}) {
      SCOPED_TRACE(describe(c) + ", frame " + std::to_string(frame));
      const sequence_run run =
          run_sequence(c, oxel::test::right_camera(), 0, frame, [&c](int f) { return c.take(f + 2, 100); });
      EXPECT_EQ(run.refused_frame, frame) << run.why;
      EXPECT_EQ(run.why.rfind("the camera's picture of code frame " + std::to_string(frame) +
                                  " is no inverse of its picture of frame " + std::to_string(frame - 1),
                              0),
                0u)
          << run.why;
    }
}

}  // namespace
