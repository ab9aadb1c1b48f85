#pragma once

#include <atomic>
#include <cstdint>

namespace oxel::sg {

// A primitive's "selected" mark: it reads and assigns as a bool. Every raise
// (an assignment of true, or a copy of a raised mark) is counted program-wide,
// so a scene that knows which primitives it selected itself can tell whether
// anything else selected one since, and then deselect only those.
class selection_flag {
 public:
  selection_flag() = default;
  selection_flag(const selection_flag& other) : value_(other.value_) {
    if (value_) count_raise();
  }
  selection_flag& operator=(bool value) {
    value_ = value;
    if (value) count_raise();
    return *this;
  }
  selection_flag& operator=(const selection_flag& other) { return *this = other.value_; }
  operator bool() const { return value_; }  // NOLINT(google-explicit-constructor): reads as the bool it was

  // How many raises there were so far, in every primitive.
  static std::uint64_t raises() { return raises_.load(std::memory_order_relaxed); }

 private:
  static void count_raise() { raises_.fetch_add(1, std::memory_order_relaxed); }

  inline static std::atomic<std::uint64_t> raises_{0};
  bool value_ = false;
};

}  // namespace oxel::sg
