#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace oxel::test {

// Sets (or with nullopt removes) an environment variable and puts the old
// value back when it goes.
class scoped_environment {
 public:
  scoped_environment(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str())) old_ = old;
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ~scoped_environment() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  scoped_environment(const scoped_environment&) = delete;
  scoped_environment& operator=(const scoped_environment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace oxel::test
