#pragma once
// A virtual X server of a chosen size for one test, for the program tests
// that look at the program on a screen other than the private display's.

#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"

namespace oxel::test {

// A virtual X server of the given size for one test, on a display number of
// the machine's own (tests/support/x_server.sh), stopped (not killed, so that
// it removes its socket and lock) when the object goes.
class own_display {
 public:
  own_display(const std::string& folder, int width, int height) {
    const std::string number_file = folder + "/display_number";
    // Its messages go to a file: a pipe nobody reads would fill and stop it.
    // It never resets (see tests/support/private_display.sh).
    const std::string command = std::string("exec bash '") + X_SERVER_SCRIPT + "' " + std::to_string(width) + "x" +
                                std::to_string(height) + " 3> '" + number_file + "' > '" + folder +
                                "/display_server.log' 2>&1";
    server_ = std::make_unique<child_process>("/bin/bash", std::vector<std::string>{"bash", "-c", command});
    // Bounded: 30 s for the server to take connections.
    for (int look = 0; look < 300 && server_->started(); ++look) {
      std::string number = read_file(number_file);
      while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
      if (!number.empty()) {
        name_ = ":" + number;
        return;
      }
      if (kill(server_->pid(), 0) != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~own_display() {
    if (server_ != nullptr && server_->pid() > 0) {
      kill(server_->pid(), SIGTERM);
      server_->finish(10000);
    }
  }
  own_display(const own_display&) = delete;
  own_display& operator=(const own_display&) = delete;

  // ":N", empty when the server did not come up.
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<child_process> server_;
  std::string name_;
};

}  // namespace oxel::test
