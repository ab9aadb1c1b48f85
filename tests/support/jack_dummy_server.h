#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/asio/sound_devices.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"

namespace oxel::test {

// A JACK server of this test's own on JACK's dummy backend (no sound
// hardware: its "system" device plays to nothing at 48 kHz in blocks of 256
// frames), which this process's JACK clients reach through
// JACK_DEFAULT_SERVER while the object lives. ready() is false when the
// server did not come up; `log()` then says why.
class jack_dummy_server {
 public:
  static constexpr int sample_rate = 48000;
  static constexpr int block_frames = 256;
  static constexpr int output_channels = 2;
  static constexpr const char* device_name = "system";

  jack_dummy_server() : name_(unique_name()), server_environment_("JACK_DEFAULT_SERVER", name_) {
    server_ = start_server();
    ready_ = wait_until_listed();
  }
  ~jack_dummy_server() {
    stop_server();
    // A server killed outright stays in JACK's registry of servers, which
    // holds only a few for the whole machine; one started with its name
    // takes its place over and, stopped, leaves the registry clean.
    if (killed_) {
      server_ = start_server();
      wait_until_listed();
      stop_server();
    }
  }

  // Ends the server at once, as a crash would, and waits until it is gone.
  void kill_now() {
    if (!server_ || server_->pid() <= 0) return;
    kill(server_->pid(), SIGKILL);
    server_->finish(10000);
    killed_ = true;
  }
  jack_dummy_server(const jack_dummy_server&) = delete;
  jack_dummy_server& operator=(const jack_dummy_server&) = delete;

  bool ready() const { return ready_; }
  std::string log() const {
    return server_ ? server_->output() + server_->errors() : std::string("jackd did not start");
  }

 private:
  // One per server: tests of several processes, and servers one after the
  // other in one process, never meet.
  static std::string unique_name() {
    static int made = 0;
    return "varelo_test_" + std::to_string(getpid()) + "_" + std::to_string(++made);
  }

  std::unique_ptr<child_process> start_server() const {
    return std::make_unique<child_process>(
        "/usr/bin/jackd",
        std::vector<std::string>{"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r",
                                 std::to_string(sample_rate), "-p", std::to_string(block_frames), "-P",
                                 std::to_string(output_channels), "-C", "0"});
  }
  bool wait_until_listed() {
    if (!server_->started()) return false;
    bool exited = false;
    const bool done = eventually(
        [&] {
          // A server that could not start (JACK's registry full, say) ends at once.
          exited = !server_->collect(0);
          if (exited) return true;
          for (const auto& device : platform::asio::list_sound_devices({"jack"}).devices)
            if (device.name == device_name) return true;
          return false;
        },
        std::chrono::seconds(20));
    return done && !exited;
  }
  void stop_server() {
    if (server_ && server_->pid() > 0) kill(server_->pid(), SIGTERM);
    if (server_) server_->finish(10000);
  }

  std::string name_;
  scoped_environment server_environment_;
  std::unique_ptr<child_process> server_;
  bool ready_ = false;
  bool killed_ = false;
};

}  // namespace oxel::test
