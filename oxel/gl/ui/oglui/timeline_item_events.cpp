// The reports of the timeline's clip and region blocks, and the hand-over
// of a clip block from one row to another.
#include <algorithm>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"

namespace oxel::oglui {

namespace {

// Fills the fields the reports here share; the value and its value_type are left for the caller to
// set.
event make_item_event(const item& it, int type) {
  event e;
  e.type = it.get_type();
  e.id = it.get_id();
  e.event_type = type;
  return e;
}

}  // namespace

// The flag goes only into need_remote_update; the value sent is the clip's current selected state,
// so that must be set before the call.
void layer_clip_item::post_value_changed(bool flag) {
  event e = make_item_event(*this, event_type::value_changed);
  e.value_type = value_type::boolean;
  e.b_value = selected;
  e.need_remote_update = flag;
  post_event(e);
}

void layer_clip_item::post_resize(int edge) {
  event e = make_item_event(*this, event_type::resize);
  e.value_type = value_type::integer;
  e.i_value = edge;
  post_event(e);
}

void time_region_item::post_click() {
  event e = make_item_event(*this, event_type::value_changed);
  e.value_type = value_type::boolean;
  e.b_value = selected;
  // The event's id is already the item's own, so the region's id travels in caller_id.
  e.caller_id = region_id;
  post_event(e);
}

void time_region_item::post_edge_press(int edge) {
  event e = make_item_event(*this, event_type::resize);
  e.value_type = value_type::integer;
  e.i_value = edge;
  e.caller_id = region_id;
  post_event(e);
}

void layer_widget::transfer_clip_item(layer_clip_item* clip, layer_widget* target) {
  if (clip == nullptr || target == nullptr || target == this) return;
  const auto children = get_items();
  // A clip that is not on this row is left alone; otherwise the target would take a block another
  // row still holds.
  if (std::find(children.begin(), children.end(), clip) == children.end()) return;
  // The clip must survive its removal, as the next line puts the same object on the target.
  remove_item(clip, false);
  target->add_item(clip);
}

}  // namespace oxel::oglui
