// What a message box shows: its message, the caller's content and the button row.
#include "oxel/gl/ui/oglui/message_box.h"

#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/layout_constants.h"

namespace oxel::oglui {
namespace {

constexpr int text_mode_lines = 2;

}  // namespace

void message_box::build_content() {
  if (!message_.empty()) {
    label text("", invalid_id);
    text.set_text_mode(text_mode_lines);
    text.set_label(message_);
    add_item(new label(text));
  }
  // Added between the message and the row, because the order of the add_item calls is the order of
  // the children.
  if (content_) add_item(content_);
  auto* row = new widget("", invalid_id, true, false, true);
  row->set_layout_mode(layout_mode::row);
  row->update_layout();
  bool any = false;
  for (const message_box_button& b : buttons_) any = any || !b.label.empty();
  // Without any label there would be nothing to click, so button 1 becomes a plain "Ok". The whole
  // entry is replaced, so a key or an event given with the empty label is dropped.
  if (!any) buttons_[0] = message_box_button("Ok", 0);
  for (int i = 0; i < 4; ++i) {
    const message_box_button& b = buttons_[static_cast<std::size_t>(i)];
    if (b.label.empty()) continue;
    auto* push = new button(b.label, invalid_id);
    // Clicks go through the virtual on_button methods, so a subclass can override them. The
    // callback keeps this, so the button must not outlive the box.
    item::set_event_callback(push, [this, i](const event& e) {
      switch (i) {
        case 0: on_button_1(e); break;
        case 1: on_button_2(e); break;
        case 2: on_button_3(e); break;
        default: on_button_4(e); break;
      }
    });
    row->add_item(push);
  }
  add_item(row);
}

}  // namespace oxel::oglui
