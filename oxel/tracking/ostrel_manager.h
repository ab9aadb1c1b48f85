#pragma once

// The tracking beacons, reached through their singleton.
class ostrel_manager {
 public:
  ostrel_manager() = default;
  ostrel_manager(const ostrel_manager&) = delete;
  ostrel_manager& operator=(const ostrel_manager&) = delete;
};
