#pragma once

#include <gtest/gtest.h>

#include "platform/cuda/context.h"
#include "platform/cuda/device.h"

namespace platform::cuda::test {

// A compute context current on the test's thread for the test's duration.
class with_context : public ::testing::Test {
 protected:
  void SetUp() override {
    present_default_devices();
    ASSERT_EQ(init(0), result::success);
    ASSERT_EQ(gl_ctx_create(ctx_, ctx_sched_blocking_sync, 0), result::success);
  }
  void TearDown() override {
    if (ctx_ != nullptr) ctx_destroy(ctx_);
  }

  context ctx_ = nullptr;
};

}  // namespace platform::cuda::test
