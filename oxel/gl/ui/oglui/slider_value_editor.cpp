// The in-place editor the sliders open for typed values: an editable label in
// a pop-up.
#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/popup_widget.h"
#include "oxel/gl/ui/oglui/slider_internal.h"
#include "oxel/singleton.h"

namespace oxel::oglui::detail {

std::unique_ptr<container> open_value_editor(item& owner, const std::string& text, int text_mode,
                                             int lower, const std::function<void(const event&)>& on_edited) {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  auto popup = std::make_unique<popup_widget>(&owner);
  auto* field = new label(text, invalid_id);
  field->set_editable(true);
  field->set_auto_size(true);
  field->set_auto_size(false);
  field->set_text_mode(text_mode);
  item::set_event_callback(field, on_edited);
  item::set_event_callback(popup.get(), on_edited);
  popup->add_item(field);
  field->set_position(0, 0);
  const vector2i field_size = field->get_size();
  popup->set_size(field_size.x(), field_size.y());
  // Centred on the owner, but never left of its left edge.
  const vector2i at = owner.get_absolute_position();
  const vector2i size = owner.get_size();
  popup->set_position(std::max(at.x() + size.x() / 2 - field_size.x() / 2, at.x()),
                      at.y() + lower + size.y() / 2 - field_size.y() / 2);
  ui->set_popup(popup.get());
  ui->set_focus_item(field);
  field->set_edit_mode(true);
  return popup;
}

void close_value_editor(std::unique_ptr<container>& editor, item& owner) {
  if (!editor) return;
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  // The pop-up's own hide report would reach the owner after the editor is gone.
  item::set_event_callback(editor.get(), nullptr);
  if (ui->get_popup() == editor.get()) ui->set_popup(nullptr);
  editor.reset();
  if (ui->get_focus_item() == nullptr) ui->set_focus_item(&owner);
}

}  // namespace oxel::oglui::detail
