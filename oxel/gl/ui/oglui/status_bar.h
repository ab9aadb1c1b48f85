#pragma once

#include <array>
#include <string>

#include "oxel/gl/ui/oglui/container.h"

namespace oxel::oglui {

class label;
class line;

// The thin strip at the bottom of the main window: three text fields split by
// two vertical lines, whose texts the application sets through the labels.
// It is faint until the pointer is over it; a double click on a field reports
// the field's index (`button_pressed` with `i_value` 0 to 2, -1 between fields).
class status_bar : public container {
 public:
  status_bar(const std::string& name, int id);

  int get_type() const override;
  // Both sizes lay the fields out again.
  void set_size(int width, int height) override;
  void set_size_pair(const vector2i& size) override;
  bool on_mouse(mouse_state& mouse) override;
  // Full opacity while the pointer is over the bar.
  void on_mouse_enter(const vector2i& point) override;
  void on_mouse_leave() override;
  void draw_content(const vector2i& origin, float alpha) override;

  // Gives each field its share of the width and places fields and separators.
  void layout_fields();

  // The three texts from left to right.
  void set_status_text(const std::string& text);
  void set_info_text(const std::string& text);
  void set_clock_text(const std::string& text);
  label* get_field_1() const { return field_1_; }
  label* get_field_2() const { return field_2_; }
  label* get_field_3() const { return field_3_; }
  line* get_separator_1() const { return separator_1_; }
  line* get_separator_2() const { return separator_2_; }
  float get_opacity_factor() const { return opacity_factor_; }
  void set_fade_when_idle(bool on) { fade_when_idle_ = on; }
  // Shares of the available width; the fields are laid out again.
  void set_field_proportions(const std::array<float, 3>& proportions);

 protected:
  float opacity_factor_ = 0.3f;
  bool fade_when_idle_ = true;
  line* separator_1_ = nullptr;
  line* separator_2_ = nullptr;
  label* field_1_ = nullptr;
  label* field_2_ = nullptr;
  label* field_3_ = nullptr;
  std::array<float, 3> field_proportions_{0.2f, 0.6f, 0.2f};
};

}  // namespace oxel::oglui
