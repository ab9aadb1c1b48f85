#pragma once

#include <string>

namespace oxel::sg {

// An object of the 3D scene. Only what the show model reads so far: the
// name, which names the sub-sequence of a screen object.
class primitive {
 public:
  explicit primitive(std::string name = {}) : name_(std::move(name)) {}
  virtual ~primitive() = default;
  const std::string& get_name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace oxel::sg
