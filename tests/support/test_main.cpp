#include <gtest/gtest.h>

#include <cstdlib>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"

// Sanitizer defaults of the test programs; the environment's options still win.
extern "C" const char* __asan_default_options() {
  return "abort_on_error=0:detect_leaks=" OXEL_TEST_DETECT_LEAKS;
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Runs the tests, then ends the log as the application does at tear-down, so
// no writer thread outlives the process's static objects.
int main(int argc, char** argv) {
  // Mesa's software rasteriser draws on the test's own thread: fewer threads
  // left at exit make the leak checker's thread stop crash rarer.
  setenv("LP_NUM_THREADS", "0", 0);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (oxel::singleton<oxel::log_manager>::exists()) {
    oxel::singleton<oxel::log_manager>::get_instance()->stop();
    oxel::singleton<oxel::log_manager>::destroy_instance();
  }
  return result;
}
