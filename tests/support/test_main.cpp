#include <gtest/gtest.h>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"

// Runs the tests, then ends the log as the application does at tear-down, so
// no writer thread outlives the process's static objects.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (oxel::singleton<oxel::log_manager>::exists()) {
    oxel::singleton<oxel::log_manager>::get_instance()->stop();
    oxel::singleton<oxel::log_manager>::destroy_instance();
  }
  return result;
}
