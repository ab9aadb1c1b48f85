/*
 * Paints white boxes into an image, hands it to the effect with give(), renders with frame() and
 * inspects the blob list. Apart from the first frame of a size, the list describes the picture of
 * the frame before, so tests render twice after changing the input. Settings are addressed by
 * parameter id, and each test releases its effect's GL resources at the end.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "oxel/media/fx/blob_tracking_fx.h"
#include "oxel/media/fx/fx_data.h"
#include "oxel/media/fx/fx_gl_registry.h"
#include "oxel/singleton.h"
#include "tests/oxel/media/fx/filter_test_support.h"

// The blob tracking effect on small pictures: what it reads back, how it
// filters, numbers and tracks the blobs, and what it draws.
namespace oxel::media::fx {
namespace {

using test::image;
using test::rgba_f;

struct box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};
// Boxes are not clipped, so they must lie within w by h. {4, 4, 10, 10} fills pixels 4 to 9 both
// ways, 36 in all.
image boxes(int w, int h, const std::vector<box>& list) {
  image in(w, h);
  for (const box& b : list)
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) in.at(x, y) = {1, 1, 1, 1};
  return in;
}

// Keeps the list's order, so comparing the result checks which blob has which id.
std::vector<int> ids(const std::vector<vision::blob>& blobs) {
  std::vector<int> out;
  for (const auto& b : blobs) out.push_back(b.id);
  return out;
}

class blob_tracking_fx_test : public test::filter_test {};

TEST_F(blob_tracking_fx_test, passes_its_input_and_describes_the_previous_frame_after_the_first_of_a_size) {
  blob_tracking_fx fx;
  fx.init();
  const image one = boxes(40, 40, {{4, 4, 10, 10}});
  const image two = boxes(40, 40, {{4, 4, 10, 10}, {20, 20, 30, 30}});
  give(fx, one, 0);
  const std::vector<rgba_f> out = frame(fx, 40, 40);
  // A tolerance of 0: the picture must pass through unchanged.
  test::expect_pixels_near(out, one, 0);
  EXPECT_EQ(fx.get_blobs().size(), 1u);
  EXPECT_EQ(fx.get_picture().width(), 40);
  give(fx, two, 0);
  frame(fx, 40, 40);
  EXPECT_EQ(fx.get_blobs().size(), 1u);  // the previous frame
  frame(fx, 40, 40);
  EXPECT_EQ(fx.get_blobs().size(), 2u);
  // A new size starts again from the current frame.
  give(fx, boxes(32, 32, {{4, 4, 10, 10}, {14, 4, 20, 10}, {24, 4, 28, 10}}), 0);
  frame(fx, 32, 32);
  EXPECT_EQ(fx.get_blobs().size(), 3u);
  // post_render leaves the list in the output holder, of kind 0.
  auto* list = dynamic_cast<blob_fx_data*>(fx.get_output_data());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->get_kind(), 0);
  EXPECT_EQ(list->blobs.size(), 3u);
  // The box covers columns 4 to 9, whose middle is 6.5; centres are given as a fraction of the
  // picture width, here 32.
  EXPECT_NEAR(list->blobs[0].center.x(), 6.5 / 32, 1e-12);
  fx.release_gl_resources();
}

TEST_F(blob_tracking_fx_test, sorts_filters_and_tracks_by_its_parameters) {
  // In scan order: areas 8 x 4, 12 x 6 and 2 x 2 pixels, and a two-pixel line
  // (area 0; a lone pixel makes no blob at all).
  const image picture = boxes(40, 40, {{2, 2, 11, 7}, {20, 10, 33, 17}, {5, 22, 8, 25}, {30, 30, 32, 31}, {36, 5, 37, 6}});
  // Areas run between pixel centres, so a box 9 x 5 pixels large counts as 8 x 4. The list stays
  // in scan order and a sort only writes each blob's rank into its id: smallest first ranks areas
  // 32, 72, 4 and 0 as 2, 3, 1, 0. By x, the first and third boxes both centre on 6 and the first
  // ranks ahead. Without sorting or tracking the id is -1. The minimum area is no pixel count, as
  // 1 drops even 72.
  struct row {
    const char* name;
    std::vector<std::pair<int, double>> parameters;
    std::vector<int> ids;  // after the second frame
    std::vector<int> ages;
  } rows[] = {
      {"as extracted", {}, {-1, -1, -1, -1}, {0, 0, 0, 0}},
      {"largest area first", {{13, 4}}, {1, 0, 2, 3}, {0, 0, 0, 0}},
      {"smallest area first", {{13, 3}}, {2, 3, 1, 0}, {0, 0, 0, 0}},
      {"by x", {{13, 1}}, {0, 2, 1, 3}, {0, 0, 0, 0}},
      {"minimum area 0.1 drops the line", {{3, 0.1}}, {-1, -1, -1}, {0, 0, 0}},
      {"minimum area 1 drops every blob", {{3, 1}}, {}, {}},
      {"tracked", {{6, 1}}, {1, 2, 3, 4}, {1, 1, 1, 1}},
      {"a sort overrides the tracker's ids", {{6, 1}, {13, 4}}, {1, 0, 2, 3}, {1, 1, 1, 1}},
  };
  // A new effect for each row, so no setting, track or age carries over.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    blob_tracking_fx fx;
    fx.init();
    for (const auto& [id, value] : r.parameters) fx.set_parameter_value(id, value, true);
    give(fx, picture, 0);
    frame(fx, 40, 40);
    frame(fx, 40, 40);
    EXPECT_EQ(ids(fx.get_blobs()), r.ids);
    std::vector<int> ages;
    for (const auto& b : fx.get_blobs()) ages.push_back(b.age);
    EXPECT_EQ(ages, r.ages);
    fx.release_gl_resources();
  }
}

TEST_F(blob_tracking_fx_test, an_empty_frame_ends_every_track) {
  blob_tracking_fx fx;
  fx.init();
  fx.set_parameter_value(6, 1, true);
  give(fx, boxes(40, 40, {{4, 4, 10, 10}, {20, 20, 30, 30}}), 0);
  frame(fx, 40, 40);
  EXPECT_EQ(ids(fx.get_blobs()), (std::vector<int>{1, 2}));
  give(fx, image(40, 40), 0);
  frame(fx, 40, 40);  // still the boxes
  frame(fx, 40, 40);
  EXPECT_TRUE(fx.get_blobs().empty());
  give(fx, boxes(40, 40, {{4, 4, 10, 10}}), 0);
  frame(fx, 40, 40);
  frame(fx, 40, 40);
  // The box is back where track 1 was, yet it gets 3: ids of ended tracks are not handed out
  // again.
  EXPECT_EQ(ids(fx.get_blobs()), (std::vector<int>{3}));
  fx.release_gl_resources();
}

TEST_F(blob_tracking_fx_test, force_black_output_is_black_even_with_the_overlay) {
  const image picture = boxes(40, 40, {{4, 4, 20, 20}});
  for (bool black : {false, true}) {
    SCOPED_TRACE(black);
    blob_tracking_fx fx;
    fx.init();
    fx.set_parameter_value(7, 1, true);
    fx.set_parameter_value(5, 1, true);
    fx.set_parameter_value(8, black ? 1 : 0, true);
    give(fx, picture, 0);
    frame(fx, 40, 40);
    const std::vector<rgba_f> out = frame(fx, 40, 40);
    bool any = false;
    // The picture is black and white, and white has high red too, so strong green with low red can
    // only come from the overlay.
    bool overlay = false;
    for (const rgba_f& p : out) {
      any = any || p[0] + p[1] + p[2] > 0;
      // Green marks the inflection points and the motion lines' starts.
      overlay = overlay || (p[1] > 100 && p[0] < 100);
    }
    EXPECT_EQ(any, !black);
    EXPECT_EQ(overlay, !black);
    fx.release_gl_resources();
  }
}

TEST_F(blob_tracking_fx_test, the_toggle_starts_and_stops_the_background_extraction) {
  blob_tracking_fx fx;
  fx.init();
  fx.set_parameter_value(9, 1, true);
  give(fx, boxes(40, 40, {{4, 4, 10, 10}, {20, 20, 30, 30}}), 0);
  frame(fx, 40, 40);
  EXPECT_TRUE(fx.get_async_extraction().is_running());
  EXPECT_EQ(fx.get_async_extraction().get_name(), "blob_extraction_async");
  // The worker finishes in its own time, so the test keeps rendering until both blobs appear. The
  // deadline turns a stuck worker into a failed check instead of an endless loop.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fx.get_blobs().size() != 2 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    frame(fx, 40, 40);
  }
  EXPECT_EQ(fx.get_blobs().size(), 2u);
  fx.set_parameter_value(9, 0, true);
  // The toggle takes effect with the next frame, not when the parameter is set.
  frame(fx, 40, 40);
  EXPECT_FALSE(fx.get_async_extraction().is_running());
  EXPECT_EQ(fx.get_blobs().size(), 2u);
  // Running again when the effect goes: its destructor waits for the worker.
  fx.set_parameter_value(9, 1, true);
  frame(fx, 40, 40);
  EXPECT_TRUE(fx.get_async_extraction().is_running());
  fx.release_gl_resources();
}

TEST_F(blob_tracking_fx_test, is_found_by_name_only_once_processed) {
  blob_tracking_fx fx;
  fx.init();
  // Asks the registry anew on each call. It is shared by the process, so the first zero also
  // requires that no other test has left an entry of this name.
  const auto found = [] {
    return singleton<fx_gl_registry>::get_instance()->find_by_name("blob_tracking").size();
  };
  EXPECT_EQ(found(), 0u);
  give(fx, boxes(20, 20, {{4, 4, 8, 8}}), 0);
  frame(fx, 20, 20);
  EXPECT_EQ(found(), 1u);
  fx.release_gl_resources();
  EXPECT_EQ(found(), 0u);
}

}  // namespace
}  // namespace oxel::media::fx
