#pragma once

#include <gtest/gtest.h>

#include "oxel/config_singleton.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "tests/support/fake_clock.h"

namespace oxel::show::test_support {

// Show tests run at 30 fps on a fake clock, with the id counters at 1, the
// static menu at its defaults and the sync sockets on port 0.
class show_test : public ::testing::Test {
 protected:
  explicit show_test(double start_us = 5e6) : clock(start_us) {}

  void SetUp() override {
    timing::set_frame_rate_milli(30000);
    timing::set_time_source(clock.function());
    config_singleton::reset_static_menu_states();
    time_engine::set_default_sync_port(0);
    time_engine::reset_report_throttles();
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
  }
  void TearDown() override {
    timing::set_time_source(nullptr);
    time_engine::set_default_sync_port(60031);
  }

  oxel::test::fake_clock clock;
};

}  // namespace oxel::show::test_support
