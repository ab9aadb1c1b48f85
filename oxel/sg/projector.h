#pragma once

#include <string>

#include "oxel/sg/primitive.h"

namespace oxel::sg {

// A projector of the scene. Its state keys are projector keys, which carry
// its calibrated views; it starts with one, "Preset 1", current.
class projector : public primitive {
 public:
  explicit projector(std::string name) : primitive(std::move(name)) {
    keys_.clear();
    keys_.key_type = key_projector;
    keys_.add_key("");
  }
  int get_type() const override { return type_projector; }
};

}  // namespace oxel::sg
