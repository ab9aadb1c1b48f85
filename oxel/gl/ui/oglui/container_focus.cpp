// The rule by which a container that hides on focus loss decides that the focus left it.
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/popup_widget.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

// Null both for a popup that is not a popup_widget and for one without an owner; callers treat the
// two alike.
const item* popup_owner(const container& popup) {
  const auto* owned = dynamic_cast<const popup_widget*>(&popup);
  return owned ? owned->get_owner() : nullptr;
}

// Counts the open popup as part of the container if its owner is the container or lies inside it,
// so that moving into a child's popup does not look like losing the focus.
bool is_inside_for_focus(const container& self, const item* candidate) {
  if (self.contains(candidate)) return true;
  const container* popup = singleton<oglui_interface>::get_instance()->get_popup();
  if (!popup || !popup->contains(candidate)) return false;
  const item* owner = popup_owner(*popup);
  // A popup nobody owns cannot be tied to this container, so it counts as outside.
  if (!owner) return false;
  if (owner == &self) return true;
  for (const item* child : self.get_items()) {
    if (child == owner) return true;
    // The owner may sit deeper than the direct children, so child containers are asked as well.
    if (const container* sub = as_container(child); sub && sub->contains(owner)) return true;
  }
  return false;
}

// Other kinds of modal container never block shortcuts; a message box does so only if its flag is
// set.
bool blocks_shortcuts(const container& modal) {
  const auto* box = dynamic_cast<const message_box*>(&modal);
  return box && box->get_blocks_shortcuts();
}

void report_hidden(container& self) { self.post_simple_event(event_type::hide); }

}  // namespace oxel::oglui::detail
