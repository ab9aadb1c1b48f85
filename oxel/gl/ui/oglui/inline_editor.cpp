// The in-place text editor: an editable label in a pop-up owned by the item it edits.
#include "oxel/gl/ui/oglui/inline_editor.h"

#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/popup_widget.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

std::unique_ptr<container> open_inline_editor(item& owner, const std::string& text, int text_mode,
                                              const editor_placement& place,
                                              const std::function<void(const event&)>& on_edited) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  auto popup = std::make_unique<popup_widget>(&owner);
  auto* field = new label(text, invalid_id);
  field->set_editable(true);
  // Sized once to its text, then kept while the text is typed.
  field->set_auto_size(true);
  field->set_auto_size(false);
  field->set_text_mode(text_mode);
  // Events still queued when the editor is closed or its owner deleted are dropped.
  const auto guarded = [alive = popup->get_alive_token(), on_edited](const event& e) {
    if (!alive.expired()) on_edited(e);
  };
  item::set_event_callback(field, guarded);
  item::set_event_callback(popup.get(), guarded);
  popup->add_item(field);
  field->set_position(0, 0);
  const vector2i field_size = field->get_size();
  popup->set_size(field_size.x(), field_size.y());
  const vector2i at = place(field_size);
  popup->set_position(at.x(), at.y());
  ui->set_popup(popup.get());
  ui->set_focus_item(field);
  field->set_edit_mode(true);
  return popup;
}

void close_inline_editor(std::unique_ptr<container>& editor, item& owner) {
  if (!editor) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  // The pop-up's own hide report would reach the owner after the editor is gone.
  item::set_event_callback(editor.get(), nullptr);
  if (ui->get_popup() == editor.get()) ui->set_popup(nullptr);
  editor.reset();
  if (ui->get_focus_item() == nullptr) ui->set_focus_item(&owner);
}

editor_placement centred_on(const item& owner, int lower) {
  return [&owner, lower](const vector2i& editor_size) {
    const vector2i at = owner.get_absolute_position();
    const vector2i size = owner.get_size();
    return vector2i(std::max(at.x() + size.x() / 2 - editor_size.x() / 2, at.x()),
                    at.y() + lower + size.y() / 2 - editor_size.y() / 2);
  };
}

}  // namespace oxel::oglui::detail
