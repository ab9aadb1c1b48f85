#include <gtest/gtest.h>

#include <vector>

#include "oxel/vision/blob_tracker.h"

namespace oxel::vision {
namespace {

blob at(double x, double y) {
  blob b;
  b.center = {x, y};
  return b;
}

std::vector<int> ids(const std::vector<blob>& blobs) {
  std::vector<int> out;
  for (const blob& b : blobs) out.push_back(b.id);
  return out;
}

TEST(blob_tracker, new_blobs_take_the_next_ids_and_moved_ones_keep_theirs) {
  blob_tracker tracker;
  std::vector<blob> frame{at(0.2, 0.2), at(0.8, 0.8)};
  tracker.track(frame);
  EXPECT_EQ(ids(frame), (std::vector<int>{1, 2}));
  EXPECT_EQ(frame[0].age, 0);
  EXPECT_EQ(frame[0].speed, 0);

  // Listed the other way round, both moved a little; a third one is new.
  frame = {at(0.82, 0.78), at(0.5, 0.5), at(0.23, 0.24)};
  tracker.track(frame);
  EXPECT_EQ(ids(frame), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(frame[0].age, 1);
  EXPECT_EQ(frame[1].age, 0);
  EXPECT_NEAR(frame[2].velocity.x(), 0.03, 1e-12);
  EXPECT_NEAR(frame[2].velocity.y(), 0.04, 1e-12);
  EXPECT_NEAR(frame[2].speed, 0.05, 1e-12);
  EXPECT_EQ(tracker.previous().size(), 3u);
  EXPECT_EQ(tracker.counter(), 3);
}

TEST(blob_tracker, one_blob_in_both_lists_carries_on_however_far_it_went) {
  blob_tracker tracker;
  std::vector<blob> frame{at(0.1, 0.1)};
  tracker.track(frame);
  frame = {at(0.9, 0.6)};
  tracker.track(frame);
  EXPECT_EQ(frame[0].id, 1);
  EXPECT_EQ(frame[0].age, 1);
  EXPECT_NEAR(frame[0].velocity.x(), 0.8, 1e-12);
}

TEST(blob_tracker, after_an_empty_frame_every_blob_is_new) {
  blob_tracker tracker;
  std::vector<blob> frame{at(0.2, 0.2), at(0.5, 0.5), at(0.8, 0.8)};
  tracker.track(frame);
  std::vector<blob> none;
  tracker.track(none);
  tracker.track(frame);
  EXPECT_EQ(ids(frame), (std::vector<int>{4, 5, 6}));
}

TEST(blob_tracker, blobs_pair_in_rounds_by_nearest_centre_without_a_distance_limit) {
  struct row {
    const char* name;
    std::vector<blob> before;
    std::vector<blob> after;
    std::vector<int> ids;
    std::vector<int> ages;
  } rows[] = {
      // Both moved far: each still goes to its nearest previous blob.
      {"far moves", {at(0.1, 0.1), at(0.9, 0.9)}, {at(0.6, 0.9), at(0.0, 0.5)}, {2, 1}, {1, 1}},
      // Both want the first previous blob; it takes the nearer, the other
      // gets the second in the next round however far it is.
      {"second round", {at(0.5, 0.5), at(0.9, 0.1)}, {at(0.6, 0.5), at(0.45, 0.5)}, {2, 1}, {1, 1}},
      // Equally near: the lower new index wins.
      {"tie", {at(0.5, 0.5), at(0.0, 0.0)}, {at(0.4, 0.5), at(0.6, 0.5)}, {1, 2}, {1, 1}},
      // More new blobs than previous ones: the unpaired one starts a track.
      {"new track", {at(0.5, 0.5), at(0.1, 0.1)}, {at(0.9, 0.9), at(0.5, 0.52), at(0.12, 0.1)}, {3, 1, 2}, {0, 1, 1}},
  };
  for (row& r : rows) {
    SCOPED_TRACE(r.name);
    blob_tracker tracker;
    tracker.track(r.before);
    tracker.track(r.after);
    EXPECT_EQ(ids(r.after), r.ids);
    for (std::size_t i = 0; i < r.after.size(); ++i) EXPECT_EQ(r.after[i].age, r.ages[i]) << i;
  }
}

}  // namespace
}  // namespace oxel::vision
