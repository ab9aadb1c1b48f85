// The combo's drop-down: building it, placing it where it fits on the screen, and closing it.
#include <algorithm>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/combo_list.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/menu_placement.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/popup_widget.h"
#include "oxel/singleton.h"

namespace oxel::oglui {
namespace {

// The flat look of a drop-down row.
constexpr int flat_row_style = 46;

}  // namespace

// Rows are made from entries_ in order, so a row's index in the list is also the entry's index in
// the combo. The initial selection and on_dropdown_event both rely on that.
void combo::open_dropdown() {
  oglui_interface* ui = singleton<oglui_interface>::get_instance();
  popup_ = std::make_unique<popup_widget>(this);
  popup_->set_spacing(0);
  popup_->set_margin(0);
  popup_->set_pointer_target(false);
  item::set_event_callback(popup_.get(), [this](const event& e) { on_dropdown_event(e); });

  // popup_ takes the list as its child, and dropdown_ keeps a plain pointer that is valid only
  // while popup_ lives.
  auto* dropdown = new combo_list();
  dropdown->set_margin(0);
  dropdown->set_spacing(0);
  popup_->add_item(dropdown);
  dropdown->set_max_size(dropdown->get_max_size().x(), dropdown_max_height_);
  dropdown_ = dropdown;

  std::vector<list_item*> rows;
  for (const combo_item& entry : entries_) {
    auto* row = new list_item(entry.name, -1);
    row->set_style(flat_row_style);
    row->set_label_alignment(label_alignment_.first, label_alignment_.second);
    row->set_min_size(std::max(get_width(), default_item_width), row->get_min_size().y());
    rows.push_back(row);
  }
  dropdown->add_list_items(rows);

  // The combo's current entry starts out highlighted; when selected_index_ names no entry, -1
  // leaves no row selected.
  if (dropdown->get_selection_mode() != 0) {
    if (get_item(selected_index_))
      dropdown->select_item(selected_index_);
    else
      dropdown->select_item(-1);
  }
  dropdown->set_background(true, color4(1.0, 1.0, 1.0, 1.0));
  // Set after the initial select_item, so nothing the list reports during the set-up comes back
  // through this callback as a choice.
  item::set_event_callback(dropdown, [this](const event& e) { on_dropdown_event(e); });

  // Below the box, or above it, or on the side with more room, held to it and scrolling.
  const vector2i at = get_absolute_position();
  const menu_rectangle anchor{at.x(), at.y(), at.x() + get_width(), at.y() + get_height()};
  const menu_rectangle room = menu_room(*ui, popup_->is_zoomable());
  menu_place spot = place_drop_down(anchor, popup_->get_size(), room);
  // With a popup 300 high and room for 180, the list is limited to 180 and the popup placed again
  // with its new size. The limit stays at least 1 even without room.
  if (spot.height < popup_->get_height()) {
    dropdown->set_max_size(dropdown->get_max_size().x(), std::max(spot.height, 1));
    spot = place_drop_down(anchor, popup_->get_size(), room);
  }
  popup_->set_position(spot.position.x(), spot.position.y());

  ui->set_popup(popup_.get());
  // Gaining the focus clears the list's tracking_, so letting go of the opening press off the rows
  // does not count as a choice.
  if (ui->get_focus_item() != dropdown) ui->set_focus_item(dropdown);
}

void combo::close_dropdown() {
  // Cleared before the popup goes, since the list it points at is deleted with it.
  dropdown_ = nullptr;
  popup_.reset();
}

void combo::on_dropdown_event(const event& e) {
  if (e.event_type == event_type::selection_changed && e.type == type_list) {
    // A drag that ends off the rows reports -1: the old index stays, but the drop-down still
    // closes.
    if (e.i_value != -1) set_selected_index(e.i_value);
    // Closing deletes the list that sent the event, so e is not read after this.
    close_dropdown();
    oglui_interface* ui = singleton<oglui_interface>::get_instance();
    if (!ui->get_focus_item()) ui->set_focus_item(this);
    post_selection_changed();
  } else if (e.event_type == event_type::hide && e.type != type_list) {
    close_dropdown();
  }
}

}  // namespace oxel::oglui
