// The CPU side of the mask blending: the p-space v3 and v3.1 stages on small
// coverage pictures, the slots, and the worker thread that runs the stages,
// stopped by a new computation, a reset or its owner's end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "oxel/blending/mask_blending.h"
#include "tests/support/cout_capture.h"

namespace oxel::blending {
namespace {

// A coverage picture of the projector whose image is w x h: columns
// [lit_from, both_from) lit by it alone, [both_from, w) by it and another
// one, the rest unlit. Channel 1 is its own edge distance, channel 2 the sum
// of both (own + other) where both light it.
float_picture<3> band(int w, int h, int lit_from, int both_from, float own, float other) {
  float_picture<3> c(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = lit_from; x < w; ++x) {
      const bool both = x >= both_from;
      c.at(x, y, 0) = both ? 2.0f : 1.0f;
      c.at(x, y, 1) = own;
      c.at(x, y, 2) = both ? own + other : own;
    }
  return c;
}

TEST(mask_blending_cpu, p_space_v3_fades_across_the_overlap_and_marks_the_single_coverage) {
  // 20 x 41: alone on columns 2..11, shared on 12..19 (the right border).
  const float_picture<3> coverage = band(20, 41, 2, 12, 0.0f, 0.0f);
  float_picture<1> mask;
  const test::cout_capture console;
  mask_blending::compute_mask_v3(coverage, mask, 0);
  ASSERT_EQ(mask.width(), 20);
  ASSERT_EQ(mask.height(), 41);
  EXPECT_NE(console.text().find("Edge pixels : 39"), std::string::npos) << console.text();
  EXPECT_NE(console.text().find("Base_value: 1"), std::string::npos);
  const int row = 20;  // far from the top and bottom borders
  EXPECT_FLOAT_EQ(mask.at(0, row), 0.0f) << "unlit";
  EXPECT_FLOAT_EQ(mask.at(5, row), 11.0f) << "alone: 1 + (2 - 1) x 10";
  EXPECT_FLOAT_EQ(mask.at(11, row), 11.0f) << "the band's inner edge";
  // Inside the band: (distance to the border) / (that + distance to the edge).
  for (int x = 12; x < 20; ++x) EXPECT_NEAR(mask.at(x, row), (19.0f - x) / 8.0f, 1e-5f) << x;
}

TEST(mask_blending_cpu, the_stages_keep_weight_one_without_overlap_or_without_border) {
  struct row {
    const char* what;
    float_picture<3> coverage;
    float lit;
  };
  // One projector alone: top 1, no black-level term. An overlap that never
  // reaches the border (no outer points): weight 1 there too.
  float_picture<3> enclosed = band(20, 20, 2, 20, 0.5f, 0.0f);
  for (int y = 8; y < 12; ++y)
    for (int x = 8; x < 12; ++x) enclosed.at(x, y, 0) = 2.0f;
  row rows[] = {{"a single projector", band(16, 16, 4, 16, 0.5f, 0.0f), 1.0f},
                {"an overlap inside the picture", enclosed, 11.0f}};
  for (row& r : rows) {
    SCOPED_TRACE(r.what);
    float_picture<1> v3;
    float_picture<1> v3_1;
    const test::cout_capture console;
    mask_blending::compute_mask_v3(r.coverage, v3, 1);
    mask_blending::compute_mask_v3_1(r.coverage, v3_1);
    EXPECT_FLOAT_EQ(v3.at(0, 5), 0.0f);
    EXPECT_FLOAT_EQ(v3.at(5, 5), r.lit);
    EXPECT_FLOAT_EQ(v3_1.at(0, 5), 0.0f);
    EXPECT_FLOAT_EQ(v3_1.at(5, 5), r.lit);
  }
  float_picture<1> mask;
  const test::cout_capture console;
  mask_blending::compute_mask_v3(enclosed, mask, 1);
  EXPECT_FLOAT_EQ(mask.at(9, 9), 1.0f) << "no outer points: the overlap keeps 1";
}

TEST(mask_blending_cpu, p_space_v3_1_shares_by_edge_distance) {
  // This projector's edge distance 0.3, the other's 0.1 where both light.
  const float_picture<3> coverage = band(12, 6, 2, 8, 0.3f, 0.1f);
  float_picture<1> mask;
  mask_blending::compute_mask_v3_1(coverage, mask);
  EXPECT_FLOAT_EQ(mask.at(1, 3), 0.0f);
  EXPECT_FLOAT_EQ(mask.at(4, 3), 11.0f);
  EXPECT_NEAR(mask.at(9, 3), 0.75f, 1e-6f) << "0.3 / (0.3 + 0.1), no black-level term";
  const float_picture<3> other = band(12, 6, 2, 8, 0.1f, 0.3f);
  float_picture<1> other_mask;
  mask_blending::compute_mask_v3_1(other, other_mask);
  EXPECT_NEAR(mask.at(9, 3) + other_mask.at(9, 3), 1.0f, 1e-6f) << "the shares add up";
}

TEST(mask_blending_slots, a_projector_without_a_slot_or_a_mask_gets_full_light) {
  mask_blending m;
  for (const std::int32_t id : {-1, 0, 7}) {
    const float_picture<1> unit = m.get_mask(id);
    ASSERT_EQ(unit.width(), 1);
    ASSERT_EQ(unit.height(), 1);
    EXPECT_FLOAT_EQ(unit.at(0, 0), 1.0f);
  }
  m.resize_projector_masks(2, 4, 3);
  ASSERT_EQ(m.get_mask_data().size(), 3u) << "slots made up to the index";
  EXPECT_EQ(m.get_mask_data()[0].projector_id, -1);
  EXPECT_EQ(m.get_mask_data()[2].mask.width(), 4);
  EXPECT_EQ(m.get_mask_data()[2].projector_masks_.height(), 3);
  EXPECT_EQ(m.get_mask_width(), 640) << "a new mask blending's size";
  EXPECT_EQ(m.get_mask_height(), 480);
  m.set_mask_size(64, 32);
  EXPECT_TRUE(m.get_mask_data().empty()) << "a new size drops the slots";
  EXPECT_EQ(m.get_projector_count(), 0);
  EXPECT_EQ(m.get_mask_width(), 64);
}

// Slots of coverage for the worker: the first costly (many edge and overlap
// pixels), the others cheap.
void fill_slots(mask_blending& m, int count) {
  for (int i = 0; i < count; ++i) m.resize_projector_masks(i, i == 0 ? 64 : 8, i == 0 ? 64 : 8);
  float_picture<3>& first = m.get_mask_data()[0].projector_masks_;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) first.at(x, y) = (x / 2) % 2 == 0 ? 1.0f : 2.0f;
  for (int i = 1; i < count; ++i) m.get_mask_data()[static_cast<std::size_t>(i)].projector_masks_.at(3, 3) = 1.0f;
}

int completions(const std::string& text) {
  int n = 0;
  for (std::size_t at = text.find("Blending Compute Completed"); at != std::string::npos;
       at = text.find("Blending Compute Completed", at + 1))
    ++n;
  return n;
}

// Waits (bounded) for the worker to end its run and its thread to leave.
bool finished(mask_blending& m) {
  for (int look = 0; look < 2000 && m.is_running(); ++look) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  m.wait_until_finished();
  return !m.is_running();
}

TEST(mask_blending_worker, a_computation_fills_every_slot_and_a_stopped_one_leaves_the_rest) {
  const test::cout_capture console;
  mask_blending m;
  m.set_blending_mode(mask_blending::blending_mode_3_0);
  fill_slots(m, 3);
  m.start_cpu_compute();
  EXPECT_TRUE(m.is_running()) << "running from the start on";
  m.stop_compute();
  EXPECT_FALSE(m.is_running()) << "stopped when stop_compute returns";
  ASSERT_TRUE(finished(m));
  EXPECT_FLOAT_EQ(m.get_mask_data()[2].mask.at(3, 3), 0.0f) << "stopped before the later slots";
  EXPECT_EQ(completions(console.text()), 1) << "a stopped run still says it completed";

  m.start_cpu_compute();
  ASSERT_TRUE(finished(m));
  EXPECT_FLOAT_EQ(m.get_mask_data()[1].mask.at(3, 3), 1.0f);
  EXPECT_FLOAT_EQ(m.get_mask_data()[2].mask.at(3, 3), 1.0f);
  EXPECT_FLOAT_EQ(m.get_mask_data()[2].mask.at(0, 0), 0.0f);
  EXPECT_EQ(completions(console.text()), 2);
}

TEST(mask_blending_worker, a_reset_a_new_size_or_the_end_stops_a_running_computation) {
  const test::cout_capture console;
  {
    mask_blending m;
    m.set_blending_mode(mask_blending::blending_mode_3_1);
    fill_slots(m, 2);
    m.start_cpu_compute();
    m.reset_masks();
    EXPECT_FALSE(m.is_running());
    EXPECT_TRUE(m.get_mask_data().empty());
    fill_slots(m, 2);
    m.start_cpu_compute();
    m.set_mask_size(32, 32);
    EXPECT_FALSE(m.is_running());
    EXPECT_TRUE(m.get_mask_data().empty());
    fill_slots(m, 2);
    m.start_cpu_compute();  // still running when m goes
  }
  EXPECT_EQ(completions(console.text()), 3);
}

TEST(mask_blending_worker, nothing_starts_without_slots_or_in_the_gpu_modes) {
  mask_blending m;
  m.set_blending_mode(mask_blending::blending_mode_3_0);
  m.start_cpu_compute();
  EXPECT_FALSE(m.is_running()) << "no slot";
  fill_slots(m, 2);
  for (const int mode : {mask_blending::blending_mode_3_2, mask_blending::blending_mode_3_4}) {
    m.set_blending_mode(mode);
    m.start_cpu_compute();
    EXPECT_FALSE(m.is_running()) << mode;
  }
  EXPECT_FLOAT_EQ(m.get_mask_data()[1].mask.at(3, 3), 0.0f) << "never computed";
}

}  // namespace
}  // namespace oxel::blending
