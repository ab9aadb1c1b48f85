// The modal box that guards an item's action.
#include "oxel/gl/ui/oglui/button_confirmation_internal.h"

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui::detail {
namespace {

namespace vk = platform::window::vk;

}  // namespace

// Nothing is returned about the choice: the answer reaches the program through the events attached
// to the two buttons.
void open_confirmation_box(const std::string& message, const vector2i& position, const event& ok_event,
                           const event& cancel_event) {
  // There is no matching delete here, because the push below hands the box to the interface.
  auto* box = new message_box(confirmation_box_title, message, invalid_id, position, true,
                              message_box_button("OK", 1, ok_event, vk::enter),
                              message_box_button("Cancel", 0, cancel_event, vk::escape));
  singleton<oglui_interface>::get_instance()->push_modal_container(box, false);
}

void open_confirmation_box(const std::string& message, const vector2i& position, const event& ok_event) {
  // A default-constructed event stands for "none", so Cancel then sends only the box's result.
  open_confirmation_box(message, position, ok_event, event());
}

}  // namespace oxel::oglui::detail
