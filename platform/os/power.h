#pragma once

#include <string>
#include <vector>

// Restarting or switching off the machine. The program asks through the
// registered backend: the system one runs `systemctl`, the simulated one only
// records the requests. Without a registered backend nothing happens.
namespace platform::os {

enum class power_request { reboot, poweroff };

// "reboot" or "poweroff".
const char* to_string(power_request request);

class power_backend {
 public:
  virtual ~power_backend() = default;
  // False when the request could not be handed to the system.
  virtual bool request(power_request what) = 0;
};

// Runs `systemctl reboot` or `systemctl poweroff` (argv, no shell) and does
// not wait for it.
class system_power_backend : public power_backend {
 public:
  bool request(power_request what) override;
};

// Records the requests' names ("reboot", "poweroff") in order.
class simulated_power_backend : public power_backend {
 public:
  bool request(power_request what) override {
    requests.emplace_back(to_string(what));
    return true;
  }
  std::vector<std::string> requests;
};

// The backend must outlive its registration; nullptr removes it.
void register_power_backend(power_backend* backend);
power_backend* registered_power_backend();
// Hands the request to the registered backend; false without one.
bool request_power(power_request what);

}  // namespace platform::os
