#pragma once

#include <string>
#include <vector>

#include "input_test_support.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"

namespace oxel::oglui::test {

// Rows of a list are laid out from here: items of 100 x 20, two pixels of
// margin above the first and of spacing between rows.
inline constexpr int row_width = 100;
inline constexpr int row_height = 20;
inline constexpr int row_pitch = 22;
inline constexpr int list_margin = 2;

// The top of row `i` of a flat list at the origin, as far as nothing above it is hidden.
inline int row_top(int shown_position) { return list_margin + shown_position * row_pitch; }

// A list registered as a window at the surface origin, 200 pixels wide, rows
// named "r<i>" with custom id 100 + i, at the given levels.
inline list* make_list(const std::vector<int>& levels, int height = 0) {
  auto* l = new list("list", 7, true, false, false);
  l->set_string_id("the_list");
  ui().add_container(l);
  l->set_position(0, 0);
  l->set_items_size(row_width, row_height);
  for (std::size_t i = 0; i < levels.size(); ++i)
    l->insert_list_item(new list_item("r" + std::to_string(i), 100 + static_cast<int>(i)),
                        static_cast<int>(i), levels[i]);
  if (height > 0) {
    l->set_max_size(200, height);
    l->set_size(200, height);
  }
  // Sub-lists start open, so that every row can be reached.
  for (list_item* it : l->get_list_items()) it->set_collapsed(false);
  l->update_layout();
  return l;
}

inline std::vector<std::string> labels(const list& l) {
  std::vector<std::string> result;
  for (const list_item* it : l.get_list_items()) result.push_back(it->get_label());
  return result;
}

inline std::vector<int> levels(const list& l) {
  std::vector<int> result;
  for (const list_item* it : l.get_list_items()) result.push_back(it->get_level());
  return result;
}

// The rows whose list item is on, in row order.
inline std::vector<int> rows_on(const list& l) {
  std::vector<int> result;
  for (const list_item* it : l.get_list_items())
    if (it->get_value()) result.push_back(it->get_row_index());
  return result;
}

// A surface point on the text part of the row's list item (the list at the origin).
inline vector2i on_row(const list& l, int row, int dy = row_height / 2) {
  const list_item* it = l.get_list_item(row);
  const vector2i place = it->get_absolute_position();
  return vector2i(place.x() + 10, place.y() + dy);
}

// The interface with an 800 x 600 surface whose application records every event.
class list_fixture : public event_recording_fixture {
 protected:
  // The event types delivered since the last call, in order.
  std::vector<int> take_types() {
    ui().deliver_events();
    std::vector<int> types;
    for (const event& e : events) types.push_back(e.event_type);
    events.clear();
    return types;
  }
  void click(const vector2i& p, int button = 0) {
    ui().on_mouse_button(p.x(), p.y(), button, 0);
    ui().on_mouse_button(p.x(), p.y(), button, 1);
  }
  fake_input keyboard;
};

}  // namespace oxel::oglui::test
