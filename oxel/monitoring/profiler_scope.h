#pragma once

#include <string>

namespace oxel::monitoring {

// Measures the enclosing scope as the section `name` of the profiler service.
class profiler_scope {
 public:
  explicit profiler_scope(std::string name);
  ~profiler_scope();
  profiler_scope(const profiler_scope&) = delete;
  profiler_scope& operator=(const profiler_scope&) = delete;

 private:
  std::string name_;
};

}  // namespace oxel::monitoring
