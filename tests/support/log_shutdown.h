#pragma once

#include <gtest/gtest.h>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::test {

// Destroys the log service after the last test, as the application does at
// tear-down, so that its writer thread has ended before static objects it
// uses (the log streams) are destroyed at exit. Including this header in any
// file of a test program registers it once.
class log_shutdown : public ::testing::Environment {
 public:
  void TearDown() override {
    if (singleton<log_manager>::exists()) singleton<log_manager>::destroy_instance();
  }
};

inline ::testing::Environment* const log_shutdown_environment =
    ::testing::AddGlobalTestEnvironment(new log_shutdown);

}  // namespace oxel::test
