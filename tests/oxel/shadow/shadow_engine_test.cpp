#include <gtest/gtest.h>

#include <sstream>

#include "oxel/shadow/shadow_engine.h"
#include "tests/support/log_capture.h"

namespace {

using oxel::shadow::shadow_engine;

}  // namespace

TEST(shadow_engine_flags, reset_clears_every_flag_before_the_mask_is_applied) {
  struct flag_case {
    std::int32_t start, mask;
    bool on, reset;
    std::int32_t expected;
  };
  const flag_case cases[] = {
      {0b0110, 0b1000, true, false, 0b1110},  {0b0110, 0b1000, true, true, 0b1000},
      {0b0110, 0b0100, false, false, 0b0010}, {0b0110, 0b0100, false, true, 0b0000},
      {0b0110, 0b0000, true, true, 0b0000},
  };
  for (const flag_case& c : cases) {
    shadow_engine engine;
    engine.set_flags(~0, false, false);
    engine.set_flags(c.start, true, false);
    engine.set_flags(c.mask, c.on, c.reset);
    EXPECT_EQ(engine.get_record_types(), c.expected)
        << "start " << c.start << " mask " << c.mask << " on " << c.on << " reset " << c.reset;
  }
}

TEST(shadow_engine_geometry, fits_the_recorded_surface_into_the_current_one_keeping_its_proportions) {
  struct fit_case {
    int w1, h1, w2, h2;
    double sx, sy, ox, oy;
  };
  const fit_case cases[] = {
      {1920, 1080, 1280, 1024, 1.0, 0.703125, 0.0, 0.1484375},  // wider than the frame
      {1280, 1024, 1920, 1080, 0.703125, 1.0, 0.1484375, 0.0},  // narrower
      {1920, 1080, 1280, 720, 1.0, 1.0, 0.0, 0.0},              // same proportions
  };
  for (const fit_case& c : cases) {
    shadow_engine engine;
    engine.fit_surface(c.w1, c.h1, c.w2, c.h2);
    EXPECT_DOUBLE_EQ(engine.get_scale_x(), c.sx);
    EXPECT_DOUBLE_EQ(engine.get_scale_y(), c.sy);
    EXPECT_DOUBLE_EQ(engine.get_offset_x(), c.ox);
    EXPECT_DOUBLE_EQ(engine.get_offset_y(), c.oy);
    EXPECT_EQ(engine.get_recorded_width(), c.w1);
    EXPECT_EQ(engine.get_recorded_height(), c.h1);
  }
}

TEST(shadow_engine_text, section_holds_play_types_record_types_and_offset) {
  shadow_engine engine;
  engine.set_play_types(2);
  engine.set_flags(8, true, true);
  engine.set_tracker_id_offset(-3);
  std::ostringstream out;
  shadow_engine::write(out, engine);
  EXPECT_EQ(out.str(),
            "<shadow_engine>\n<pt>\n2\n</pt>\n<rt>\n8\n</rt>\n<pio>\n-3\n</pio>\n\n</shadow_engine>\n");

  shadow_engine read;
  std::istringstream in(out.str());
  shadow_engine::read(in, read);
  EXPECT_EQ(read.get_play_types(), 2);
  EXPECT_EQ(read.get_record_types(), 8);
  EXPECT_EQ(read.get_tracker_id_offset(), -3);
}

TEST(shadow_engine_text, a_new_engine_plays_and_records_pointer_and_keys) {
  std::ostringstream out;
  shadow_engine::write(out, shadow_engine());
  EXPECT_EQ(out.str(), "<shadow_engine>\n<pt>\n6\n</pt>\n<rt>\n6\n</rt>\n<pio>\n0\n</pio>\n\n</shadow_engine>\n");
}

TEST(shadow_engine_text, broken_values_keep_the_settings_and_are_reported) {
  oxel::test::log_capture log;
  std::istringstream in("<shadow_engine>\n<pt>\nall\n</pt>\n<rt>\n4\n</pt>\n</shadow_engine>\n");
  shadow_engine read;
  shadow_engine::read(in, read);
  EXPECT_EQ(read.get_play_types(), 6);
  EXPECT_EQ(read.get_record_types(), 4);
  EXPECT_EQ(log.count(oxel::ERROR, "<pt>"), 1);
  EXPECT_EQ(log.count(oxel::WARNING, "the recording settings: the saved record has \"</pt>\" where </rt> belongs"), 1)
      << ::testing::PrintToString(log.texts(oxel::WARNING));
}
