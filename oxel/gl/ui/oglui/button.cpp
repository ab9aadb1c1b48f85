/*
 * Holds a button's settings and turns a click into an event. The event is built from the button's
 * identity and is either posted at once or handed to a confirmation box together with the last
 * pointer position. Choosing a style also decides whether the item keeps its own size or takes
 * that of the skin picture.
 */
#include "oxel/gl/ui/oglui/button.h"

#include "oxel/gl/ui/oglui/button_confirmation_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/skin_style.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The styles drawn without a fixed-size picture: they stretch with the item.
bool is_stretchable_style(int style) { return style == 1 || style == 15 || style == no_texture_style; }

}  // namespace

// The style is assigned directly, so constructing a button does not look up the interface's skin.
button::button(const std::string& label, int id) : item(label, id) { style_ = 1; }

int button::get_type() const { return type_button; }

void button::set_style(int style) {
  stretchable_ = is_stretchable_style(style);
  if (!stretchable_) {
    const skin_texture_size size = singleton<oglui_interface>::get_instance()->get_skin().get_texture_size(style);
    // A picture size that is not positive leaves the item's size as it was.
    if (size.width > 0 && size.height > 0) set_size(size.width, size.height);
  }
  style_ = style;
}

void button::set_text_color(const color4& color) {
  text_color_ = color;
  // Clearing this flag is what makes the drawing code use the colour.
  auto_text_color_ = false;
}

void button::set_label_alignment(int horizontal, int vertical) {
  label_alignment_ = vector2i(horizontal, vertical);
}

event button::make_click_event() const {
  event e;
  e.type = get_type();
  e.id = id_;
  e.string_id = str_id_;
  e.event_type = event_type::button_pressed;
  return e;
}

void button::on_click() {
  if (action_confirmation_) {
    detail::open_confirmation_box(confirmation_message_, press_position_, make_click_event());
    return;
  }
  post_event(make_click_event());
}

}  // namespace oxel::oglui
