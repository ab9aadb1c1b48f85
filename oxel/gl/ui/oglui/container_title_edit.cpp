// Editing a container's title in place.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/inline_editor.h"
#include "oxel/gl/ui/oglui/label.h"

namespace oxel::oglui {

void container::start_title_edit() {
  // While an edit is running a second call changes nothing, so the open editor in
  // `label_editor_w_` is not replaced.
  if (title_editing_ || !title_editable_) return;
  if (!OXEL_ASSERT(label_editor_w_ == 0)) return;
  title_editing_ = true;
  edit_text_ = label_;
  label_editor_w_ = detail::open_inline_editor(
      *this, label_, label::single_line, [this](const vector2i&) { return get_absolute_position(); },
      [this](const event& e) { on_title_editor_event(e); });
}

void container::on_title_editor_event(const event& e) {
  // A rename carries the new title in `s_value`; a hide ends the edit and leaves `label_` as it
  // was. Other events keep the editor open.
  if (e.event_type != event_type::rename && e.event_type != event_type::hide) return;
  detail::close_inline_editor(label_editor_w_, *this);
  title_editing_ = false;
  if (e.event_type != event_type::rename) return;
  set_label(e.s_value);
  post_simple_event(event_type::rename);
}

}  // namespace oxel::oglui
