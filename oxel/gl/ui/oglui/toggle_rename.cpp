// In-place renaming of a toggle through a pop-up text editor.
#include <algorithm>
#include <memory>

#include "oxel/assert.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/popup_widget.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/singleton.h"

namespace oxel::oglui {

void toggle::start_rename() {
  if (editing_ || !editable_) return;
  if (!OXEL_ASSERT(label_editor_w_ == 0)) return;
  editing_ = true;
  edit_text_ = label_;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  auto* editor = new label(label_, invalid_id);
  editor->set_editable(true);
  auto popup = std::make_unique<popup_widget>(this);
  const auto forward = [this](const event& e) { on_editor_event(e); };
  item::set_event_callback(editor, forward);
  item::set_event_callback(popup.get(), forward);
  popup->add_item(editor);
  editor->set_edit_mode(true);
  // Centred on the toggle, never left of its left edge.
  const vector2i at = get_absolute_position();
  const vector2i size = get_size();
  const vector2i editor_size = editor->get_size();
  popup->set_position(std::max(at.x(), at.x() + size.x() / 2 - editor_size.x() / 2),
                      at.y() + size.y() / 2 - editor_size.y() / 2);
  label_editor_w_ = std::move(popup);
  ui->set_popup(label_editor_w_.get());
  ui->set_focus_item(editor);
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
