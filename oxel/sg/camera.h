#pragma once

#include <string>

#include "oxel/sg/primitive.h"
#include "oxel/sg/view_control.h"

namespace oxel::sg {

// A virtual camera of the scene: a primitive that looks through its own view.
class camera : public primitive {
 public:
  explicit camera(std::string name) : primitive(std::move(name)) {}
  int get_type() const override { return type_camera; }
  view_control& get_view_control() { return view_; }
  const view_control& get_view_control() const { return view_; }

 private:
  view_control view_;
};

}  // namespace oxel::sg
