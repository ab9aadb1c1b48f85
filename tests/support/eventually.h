#pragma once

#include <chrono>
#include <thread>

namespace oxel::test {

// Polls until the condition holds; false once `limit` passed without it. The
// limit is generous on purpose: a loaded machine may hold a worker thread back
// for seconds, and a passing run returns as soon as the condition holds.
template <typename F>
bool eventually(F condition, std::chrono::steady_clock::duration limit = std::chrono::seconds(30)) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace oxel::test
