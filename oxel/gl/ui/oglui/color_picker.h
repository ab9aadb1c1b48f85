#pragma once

#include <iosfwd>
#include <string>

#include "oxel/gl/ui/oglui/item.h"

namespace oxel::oglui {

// Chooses an RGB colour with a hue-saturation wheel and, extended, with R, G,
// B, H, S, V bars and twelve swatches. Every pointer action sends the colour
// to a target item and copies it into a preview button.
class color_picker : public item {
 public:
  // What the last press grabbed (`drag_part`).
  enum part : int {
    part_none = 0,
    part_wheel = 1,
    part_expander = 2,
    part_red = 3,
    part_green = 4,
    part_blue = 5,
    part_hue = 6,
    part_saturation = 7,
    part_value = 8,
    // Swatch i is part_first_swatch + i, 0 to 5 the upper row, 6 to 11 the lower.
    part_first_swatch = 9,
  };
  static constexpr int swatch_count = 12;

  color_picker(const std::string& label, int id);

  int get_type() const override;
  // The picker draws everything in `render`; its geometry steps do nothing.
  void init_geometry() override;
  void build_geometry() override;
  void draw(const vector2i& origin, float alpha) override;
  // The compact form (colour bar, wheel, expander arrow) or the extended one
  // (colour bar, wheel, six labelled bars, swatches).
  void render(const vector2i& origin, float alpha) override;
  // Every action is taken: a press grabs a part, moves drag it, the release
  // toggles the form or picks a swatch; then the colour goes to the target.
  bool on_mouse(mouse_state& mouse) override;
  // The <color_picker> record: the base record, the target and preview identities and the form.
  void write(std::ostream& out) const override;
  // Reads the identities; the colour is no part of the record and the form stays as made.
  void read(std::istream& in) override;

  // Stores the colour with R, G and B held in 0..1 and recomputes the HSV form.
  void set_color(const color4& color);
  color4 get_color() const { return color_; }
  // Hue (the grey mark for greys), saturation, value, 1.
  color4 get_hsv() const { return hsv_; }
  // The item that receives the colour events and the button that shows the colour.
  void set_target(int id, const std::string& string_id);
  void set_preview(int id, const std::string& string_id);
  int get_target_id() const { return c_id_; }
  const std::string& get_target_string_id() const { return c_sid_; }
  int get_preview_id() const { return lb_id_; }
  const std::string& get_preview_string_id() const { return lb_sid_; }
  bool is_extended() const { return is_extended_; }
  int get_drag_part() const { return drag_part_; }

  // A `value_changed` event of type 18 to the target with R, G, B in a_data, b_data, c_data.
  void post_color_event();
  // The preset swatch colours; opaque black for an index outside 0..11.
  static color4 get_swatch_color(int index);

 protected:
  // The grabbed part follows the local point.
  void follow_pointer(const vector2i& point);
  // The expander's release: compact 140 x 200 or extended 140 x 360, then the parent lays out again.
  void toggle_extended();
  void set_rgb(double r, double g, double b);
  void set_hsv(double h, double s, double v);
  // Gives the preview button the colour.
  void update_preview();

  int c_id_ = invalid_id;
  std::string c_sid_;
  int lb_id_ = invalid_id;
  std::string lb_sid_;
  color4 color_{1.0, 1.0, 1.0, 1.0};
  color4 hsv_;
  bool is_extended_ = true;
  int drag_part_ = part_none;
};

}  // namespace oxel::oglui
