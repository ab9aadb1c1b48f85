#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "oxel/timing/frame_rate.h"

namespace oxel::test {

// Puts the global frame rate back after a test changed it.
class frame_rate_guard : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = timing::get_frame_rate_milli(); }
  void TearDown() override { timing::set_frame_rate_milli(saved_); }

 private:
  std::int64_t saved_ = 0;
};

}  // namespace oxel::test
