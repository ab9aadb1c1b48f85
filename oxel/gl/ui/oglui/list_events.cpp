// What a list reports: its own events and those of its rows.
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"

namespace oxel::oglui {
namespace {

// The list event of Part "list" without the move fields: the current row and the selection.
event make_list_event(const list& l, int type) {
  // l_value, l_value_ids and the labels follow the order of the selection. Rows 2 and 5 labelled a
  // and b give l_value {2, 5} and s_data "a|b". An index without an item enters both arrays as -1,
  // which keeps them parallel.
  event e;
  e.type = type_list;
  e.id = l.get_id();
  e.string_id = l.get_string_id();
  e.event_type = type;
  const int current = l.get_selected_index();
  if (const list_item* it = l.get_list_item(current)) {
    e.event_name = it->get_label();
    e.s_value = it->get_label();
    e.caller_id = it->get_custom_id();
    e.caller_string_id = it->get_string_id();
    e.i_value = current;
  } else {
    e.i_value = -1;
  }
  std::string labels;
  for (const int index : l.get_selection()) {
    const list_item* it = l.get_list_item(index);
    if (!labels.empty()) labels += "|";
    if (it) labels += it->get_label();
    e.l_value.push_back(it ? index : -1);
    e.l_value_ids.push_back(it ? it->get_custom_id() : -1);
  }
  e.s_data = labels;
  return e;
}

}  // namespace

void list::post_list_event(int type) { post_event(make_list_event(*this, type)); }

// The target's custom id and the selection are read at the call, so this has to run before
// move_selection changes the indices.
void list::post_move_event(int index, bool below, bool onto) {
  event e = make_list_event(*this, event_type::selection_moved);
  e.a_data = index;
  const list_item* target = get_list_item(index);
  e.b_data = target ? target->get_custom_id() : -1;
  e.c_data = below ? 1.0 : 0.0;
  e.d_data = onto ? 1.0 : 0.0;
  post_event(std::move(e));
}

// A press of a row's sub-list button folds or unfolds that row. Button, rename and drop events
// from the rows are passed on under the list's own identity, and other row events stop here.
void list::on_row_event(const event& e) {
  if (e.type == type_button && e.event_type == event_type::button_pressed) {
    // The sub-list button carries its row index as the event id, so the id leads straight to the
    // item.
    list_item* it = get_list_item(e.id);
    if (!it) return;
    it->collapsed_ = !it->collapsed_;
    update_layout();
    if (it->collapsed_) {
      bool removed = false;
      // Folding must not leave hidden rows selected, so the whole sub-list is deselected and a
      // current row inside it is dropped. Listeners hear selection_changed, if anything was
      // removed, before the minimize event.
      const std::vector<list_item*> hidden = get_descendants(it);
      for (const list_item* below : hidden) {
        const int row = below->row_index_;
        if (is_selected(row)) {
          remove_from_selection(row);
          removed = true;
        }
        if (selected_index_ == row) selected_index_ = -1;
      }
      if (removed) post_list_event(event_type::selection_changed);
    }
    event folded;
    folded.type = type_list;
    folded.id = id_;
    folded.string_id = str_id_;
    folded.event_type = it->collapsed_ ? event_type::minimize : event_type::restore;
    folded.event_name = it->get_label();
    folded.caller_id = it->custom_id_;
    folded.caller_string_id = it->get_string_id();
    post_event(std::move(folded));
    return;
  }
  if (e.event_type != event_type::button_pressed && e.event_type != event_type::rename &&
      e.event_type != event_type::drop)
    return;
  event passed = e;
  passed.type = type_list;
  // The row index moves to i_value because id is about to be overwritten with the list's own. The
  // caller fields still name the row.
  passed.i_value = e.id;
  passed.id = id_;
  passed.string_id = str_id_;
  post_event(std::move(passed));
}

}  // namespace oxel::oglui
