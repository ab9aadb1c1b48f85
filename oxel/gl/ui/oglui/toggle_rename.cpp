// In-place renaming of a toggle through a pop-up text editor.
#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

void toggle::start_rename() {
  if (editing_ || !editable_) return;
  if (!OXEL_ASSERT(label_editor_w_ == 0)) return;
}

void toggle::on_editor_event(const event& e) {
  if (e.event_type != event_type::rename && e.event_type != event_type::hide) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  if (label_editor_w_ && ui->get_popup() == label_editor_w_.get()) ui->set_popup(nullptr);
  label_editor_w_.reset();
  if (!ui->get_focus_item()) ui->set_focus_item(this);
  editing_ = false;
  if (e.event_type == event_type::rename) {
    set_label(e.s_value);
    post_rename();
  }
}

}  // namespace oxel::oglui
