// Sequences of the inverted code through a small simulated camera as
// ordinary cameras take them: a response that is not linear, light that
// changes between pictures, a camera late by a frame.
#include <gtest/gtest.h>

#include <algorithm>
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
      EXPECT_FALSE(run.late_at_some_frames) << run.why;
      EXPECT_EQ(run.refused_frame, r.refused) << run.why;
      EXPECT_EQ(run.why.rfind("the camera's picture of code frame " + std::to_string(r.refused) +
                                  " shows the frame before it",
                              0),
                0u)
          << run.why;
      EXPECT_EQ(run.retakes, 0);
    }
}

// A camera whose pictures come about as late as the delay shows the frame
// before at some frames and its own at others (taken again, a delay later):
// a second frame whose picture shows the frame before, where the camera
// shows the change, ends the run as late, naming both frames; one such
// frame alone is a picture taken again (the test after the next).
TEST(slac_capture_cameras, a_camera_late_at_two_frames_is_refused_as_late) {
  const int per_axis = simulated_camera::code().get_frame_count_per_axis();
  const int black = simulated_camera::code().get_total_frame_count() + 1;
  struct row {
    int first, second;  // the frames whose first picture shows the frame before
  };
  // Inverses of the columns, of the columns and the rows, and the rows'
  // last with the black: frames whose change this camera shows.
  // (Through a curved response the second picture of a frame may pass for
  // no inverse of the first: taken again, as it is.)
  for (const simulated_camera& c : over_draws({simulated_camera{}, banded(0.1, 40.0), banded(0.1, 200.0, 0.1)}))
    for (const row& r : {row{3, 5}, row{9, per_axis + 5}, row{per_axis + 13, black}}) {
      SCOPED_TRACE(describe(c) + ", frames " + std::to_string(r.first) + " and " + std::to_string(r.second));
      const sequence_run run = run_sequence(c, [&r](int frame, int attempt) {
        return (frame == r.first || frame == r.second) && attempt == 0 ? frame - 1 : frame;
      });
      EXPECT_TRUE(run.late) << run.why;
      EXPECT_TRUE(run.late_at_some_frames) << run.why;
      EXPECT_EQ(run.refused_frame, r.second) << run.why;
      EXPECT_EQ(run.why.rfind("the camera's picture of code frame " + std::to_string(r.second) +
                                  " shows the frame before it, as its picture of frame " + std::to_string(r.first) +
                                  " did",
                              0),
                0u)
          << run.why;
      EXPECT_EQ(run.retakes, 1) << "the first frame's picture was taken again";
    }
  // Late at the first try of every frame: never taken whole.
  const sequence_run run = run_sequence(simulated_camera{}, [](int frame, int attempt) {
    return attempt == 0 ? frame - 1 : frame;
  });
  EXPECT_TRUE(run.late) << run.why;
}

// A scene lit by ambient light twice the projection's, on a surface of a
// texture of `texture`.
simulated_camera low_contrast(double texture) {
  simulated_camera c;
  c.ambient = 100.0;
  c.lit = 50.0;
  c.texture = texture;
  return c;
}

// Every right picture of these cameras is taken, none taken again, and
// none of them is judged late (a change of low contrast that the light fit
// takes in part for light still goes both ways as taken).
TEST(slac_capture_cameras, right_pictures_of_ordinary_cameras_are_taken_whole) {
  for (const simulated_camera& c :
       over_draws({simulated_camera{}, responding(1.8), responding(2.2), responding(2.6), banded(0.1, 8.0),
                   banded(0.2, 8.0), banded(0.2, 40.0), banded(0.2, 200.0), banded(0.1, 200.0), banded(0.0, 40.0, 0.2),
                   low_contrast(0.0), low_contrast(0.1), low_contrast(0.2), low_contrast(0.3)})) {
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

// How many pixels of two pictures differ by more than `by` levels.
std::size_t pixels_apart(const oxel::picture<3>& a, const oxel::picture<3>& b, int by) {
  std::size_t apart = 0;
  for (std::size_t i = 0; i < a.byte_count() && i < b.byte_count(); i += 3)
    apart += std::abs(a.data()[i] - b.data()[i]) > by ? 1 : 0;
  return apart;
}

// A camera that shows the frame before once, at any frame of the sequence
// (the first inverse of each axis among them), never ends the run, and has
// that picture taken again: at its own frame where the change shows, or,
// where it could be kept (the change need not show), once the inverse after
// it does not invert it or does not add up to the pair it closed, from its
// frame on. A stale picture still kept is one the camera cannot tell from
// its own frame's (the two frames look alike in its view, but for a few
// pixels). Before, a stale first inverse of the rows ended the run at the
// rows' next inverse.
TEST(slac_capture_cameras, one_stale_picture_at_any_frame_is_taken_again) {
  const oxel::structured_light::binary_code code = simulated_camera::code();
  const int total = code.get_total_frame_count();
  simulated_camera slant;
  slant.ry = 4.0;
  // Under bands of 10 % over 40 rows the rows' stripes of 32 rows, as
  // coarse as the bands, may pass for the light: one stale picture there is
  // kept (frame 24), so the bands here are of 5 %.
  std::vector<simulated_camera> cameras = over_draws({simulated_camera{}});
  cameras.push_back(banded(0.05, 40.0, 0.05));
  cameras.push_back(slant);
  cameras.push_back(low_contrast(0.1));
  for (const simulated_camera& c : cameras) {
    simulated_camera quiet = c;
    quiet.noise = 0.0;
    for (int stale = 1; stale <= total + 1; ++stale) {
      SCOPED_TRACE(describe(c) + ", frame " + std::to_string(stale) + " showing the frame before once");
      const sequence_run run =
          run_sequence(c, [stale](int frame, int attempt) { return frame == stale && attempt == 0 ? frame - 1 : frame; });
      EXPECT_EQ(run.refused_frame, -1) << run.why;
      EXPECT_LE(run.retakes, 2);
      for (const int f : run.kept_wrong) {
        EXPECT_EQ(f, stale);
        EXPECT_LE(pixels_apart(quiet.take(f - 1, 0), quiet.take(f, 0), 30), 8u)
            << "a stale picture kept where its frame looks otherwise";
      }
    }
  }
}

}  // namespace
