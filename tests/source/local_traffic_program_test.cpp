// The program started on a new, empty project (it names no address and no
// network interface) keeps its traffic on this machine: every connection it
// tries and every datagram it sends with an address, recorded by a log of its
// socket calls loaded before everything else, goes to a loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source/program_run.h"
#include "tests/source/x_window_client.h"

namespace {

// "127.x.x.x", "::1", or the unspecified address, which names this machine too.
bool is_on_this_machine(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "0.0.0.0" || address == "::" ||
         address.rfind("::ffff:127.", 0) == 0;
}

class local_traffic_program : public oxel::test::program_fixture {};

TEST_F(local_traffic_program, a_new_project_sends_nothing_off_this_machine) {
  oxel::test::x_window_client x;
  ASSERT_TRUE(x.is_open()) << "no display for this test (run it under xvfb-run)";
  const std::string log_path = folder_.file("socket_calls.txt");
  environment_.push_back(std::string("LD_PRELOAD=") + SOCKET_CALL_LOG_LIBRARY);
  environment_.push_back("SOCKET_CALL_LOG=" + log_path);
  // The log is not instrumented: it may come before the sanitizer's runtime.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  environment_.push_back(std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? std::string(sanitizer) + ":" : "") +
                         "verify_asan_link_order=0");
  const auto process = start({"-no_splash"});
  ASSERT_TRUE(process->started());
  const unsigned long window =
      oxel::test::wait_for_window(*process, x, "Varelo Drevan", "Singleton - light_sensor_config");
  ASSERT_NE(window, 0u) << process->output();
  // Discovery, polls and links start with the program and repeat: ten
  // seconds of it running hold several rounds of each.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end)
    if (!process->collect(100)) break;
  x.request_close(window);
  const auto result = process->finish(60000);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 0) << result.errors;

  std::ifstream in(log_path);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  // The program talks to its own services over the loopback: the log works.
  EXPECT_FALSE(calls.empty()) << "no socket call was recorded";
  for (const std::string& line : calls) {
    std::istringstream fields(line);
    std::string call, address;
    int port = 0;
    fields >> call >> address >> port;
    EXPECT_TRUE(is_on_this_machine(address)) << line;
  }
}

}  // namespace
