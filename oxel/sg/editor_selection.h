#pragma once

#include <cstdint>

namespace oxel::sg {

class sg_ui;

// The device selected in the scene editor, as other parts of the program
// see it: selecting one deselects the previous one and tells the
// auto-calibration, whose preview follows that camera's view.
class editor_selection {
 public:
  explicit editor_selection(sg_ui& ui) : ui_(ui) {}
  std::int32_t get_selected_device() const;
  void select_device(std::int32_t id);

 private:
  sg_ui& ui_;
};

}  // namespace oxel::sg
