#pragma once

#include <istream>
#include <mutex>
#include <ostream>

namespace oxel::io::kalvex {

// The process-wide beacon settings: the blink code length and the decoding
// window of the light tracker. Every access holds the mutex.
class ostrel_manager {
 public:
  // Installs itself as the light tracker's source of the two values, and
  // removes itself again.
  ostrel_manager();
  ~ostrel_manager();
  ostrel_manager(const ostrel_manager&) = delete;
  ostrel_manager& operator=(const ostrel_manager&) = delete;

  int get_lt_code_length() const {
    std::lock_guard lock(mutex_);
    return lt_code_length_;
  }
  void set_lt_code_length(int length) {
    std::lock_guard lock(mutex_);
    lt_code_length_ = length;
  }
  int get_lt_decoding_window() const {
    std::lock_guard lock(mutex_);
    return lt_decoding_window_;
  }
  void set_lt_decoding_window(int window) {
    std::lock_guard lock(mutex_);
    lt_decoding_window_ = window;
  }

  // The `<ostrel_mgr>` record. A stream that does not start with one is left
  // where it was; a value that does not read keeps the old one.
  std::istream& read_xml(std::istream& in);
  std::ostream& write_xml(std::ostream& out) const;

 private:
  mutable std::recursive_mutex mutex_;
  int lt_code_length_ = 14;
  int lt_decoding_window_ = 32;
};

}  // namespace oxel::io::kalvex
