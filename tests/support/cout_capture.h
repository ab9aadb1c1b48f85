#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace oxel::test {

// Collects what is written to std::cout while it lives.
class cout_capture {
 public:
  cout_capture() : previous_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~cout_capture() { std::cout.rdbuf(previous_); }
  cout_capture(const cout_capture&) = delete;
  cout_capture& operator=(const cout_capture&) = delete;

  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* previous_;
};

}  // namespace oxel::test
