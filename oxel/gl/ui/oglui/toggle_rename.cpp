// In-place renaming of a toggle through a pop-up text editor.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/inline_editor.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/toggle.h"

namespace oxel::oglui {

void toggle::start_rename() {
  // The editing_ check makes a second call during an edit a no-op, so just one editor is opened
  // for each edit.
  if (editing_ || !editable_) return;
  if (!OXEL_ASSERT(label_editor_w_ == 0)) return;
  editing_ = true;
  edit_text_ = label_;
  label_editor_w_ = detail::open_inline_editor(*this, label_, label::single_line, detail::centred_on(*this),
                                               [this](const event& e) { on_editor_event(e); });
}

void toggle::on_editor_event(const event& e) {
  // Other editor events pass without effect. Rename and hide both close the editor and clear
  // editing_, which lets start_rename run again.
  if (e.event_type != event_type::rename && e.event_type != event_type::hide) return;
  detail::close_inline_editor(label_editor_w_, *this);
  editing_ = false;
  if (e.event_type == event_type::rename) {
    // The label changes before the event goes out. A hide skips this branch and leaves the old
    // label.
    set_label(e.s_value);
    post_rename();
  }
}

}  // namespace oxel::oglui
