#pragma once

#include <functional>
#include <string>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// An item whose drawing and pointer handling are its owner's callbacks, for
// drawings of the application's own inside toolkit layouts.
class custom_item : public item {
 public:
  // (id, string id, x, y, width, height, alpha)
  using draw_callback = std::function<void(int, const std::string&, int, int, int, int, float)>;
  // (id, string id, pointer record) -> handled
  using mouse_callback = std::function<bool(int, const std::string&, mouse_state&)>;

  custom_item(const std::string& name, int id);

  int get_type() const override;
  // Its name is not drawn.
  int get_cut_text_width() const override { return 0; }
  // Runs the draw callback at the item's place; nothing without one.
  void draw(const vector2i& origin, float alpha) override;
  // The mouse callback's answer; without one the message goes on to the parent.
  bool on_mouse(mouse_state& mouse) override;

  void set_draw_callback(draw_callback callback) { draw_callback_ = std::move(callback); }
  void set_mouse_callback(mouse_callback callback) { mouse_callback_ = std::move(callback); }

 protected:
  draw_callback draw_callback_;
  mouse_callback mouse_callback_;
};

}  // namespace oxel::oglui
