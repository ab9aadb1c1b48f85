#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <memory>

#include "list_test_support.h"
#include "pointer_test_support.h"
#include "oxel/gl/ui/oglui/skin_texture.h"

namespace oxel::oglui {
namespace {

using test::double_click;
using test::drag;
using test::list_fixture;
using test::make_list;
using test::on_row;
using test::press;
using test::release;
using test::ui;

constexpr int delete_icon_style = 23;

class list_row_actions : public list_fixture {
 protected:
  // Every row shows a 12 x 12 delete icon at its right end (x 84 to 96 of its 100 pixels).
  list* list_with_icons() {
    ui().get_skin().set_texture(std::make_unique<picture_skin_texture>(
                                    picture<4>(12, 12, std::vector<std::uint8_t>(12 * 12 * 4, 255))),
                                static_cast<skin_style>(delete_icon_style), 1, 0);
    list* l = make_list({0, 0, 0});
    for (list_item* it : l->get_list_items()) it->set_icon(true, delete_icon_style);
    return l;
  }
  vector2i on_icon(const list& l, int row) {
    return l.get_list_item(row)->get_absolute_position() + vector2i(90, 10);
  }
  void button(const vector2i& p, int action) { ui().on_mouse_button(p.x(), p.y(), 0, action); }
  void move_to(const vector2i& p) { ui().on_mouse_move(p.x(), p.y()); }
};

// A row shows its icon while it is selected or under the pointer.
TEST_F(list_row_actions, a_click_on_a_rows_icon_is_reported_without_selecting_the_row) {
  list* l = list_with_icons();
  move_to(on_icon(*l, 1));
  button(on_icon(*l, 1), press);
  button(on_icon(*l, 1), release);
  EXPECT_EQ(l->get_selected_index(), -1);
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, type_list);
  EXPECT_EQ(events[0].event_type, event_type::button_pressed);
  EXPECT_EQ(events[0].i_value, 1);
  EXPECT_EQ(events[0].caller_id, 101);
  events.clear();

  move_to(on_icon(*l, 2));
  button(on_icon(*l, 2), press);
  button(on_row(*l, 2), drag);
  button(on_row(*l, 2), release);
  EXPECT_TRUE(take_types().empty()) << "leaving the icon before the release cancels the click";
}

// Where the icon is not drawn (the row neither selected nor under the
// pointer: the pointer came there without a move) a click is a click on the
// row, which selects it; then its icon shows, and a click on it is reported.
TEST_F(list_row_actions, a_click_where_a_rows_icon_is_hidden_is_no_click_on_it) {
  list* l = list_with_icons();
  l->select_item(0);
  move_to(on_icon(*l, 0));
  EXPECT_TRUE(l->get_list_item(0)->is_icon_drawn());
  EXPECT_FALSE(l->get_list_item(2)->is_icon_drawn());
  button(on_icon(*l, 2), press);
  button(on_icon(*l, 2), release);
  ui().deliver_events();
  EXPECT_TRUE(std::none_of(events.begin(), events.end(),
                           [](const event& e) { return e.event_type == event_type::button_pressed; }));
  EXPECT_EQ(l->get_selected_index(), 2);
  events.clear();

  ASSERT_TRUE(l->get_list_item(2)->is_icon_drawn());
  button(on_icon(*l, 2), press);
  button(on_icon(*l, 2), release);
  ui().deliver_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_type, event_type::button_pressed);
  EXPECT_EQ(events[0].i_value, 2);
}

TEST_F(list_row_actions, a_double_click_renames_an_editable_row_but_not_on_its_icon) {
  list* l = list_with_icons();
  button(on_icon(*l, 0), double_click);
  EXPECT_EQ(ui().get_popup(), nullptr) << "not on the icon";
  button(on_row(*l, 0), double_click);
  EXPECT_EQ(ui().get_popup(), nullptr) << "the list is not editable";

  l->set_editable(true);
  button(on_row(*l, 0), press);
  button(on_row(*l, 0), release);
  button(on_row(*l, 0), double_click);
  ASSERT_NE(ui().get_popup(), nullptr);
  take_types();
  // As a keyboard types: the key goes down, its character follows, the key comes up.
  for (const char c : std::string("new")) {
    const int key = std::toupper(static_cast<unsigned char>(c));
    ui().on_key(key, 1);
    ui().on_char(static_cast<unsigned char>(c));
    ui().on_key(key, 3);
  }
  ui().on_key(13, 1);
  ui().on_key(13, 3);
  ui().deliver_events();
  EXPECT_EQ(l->get_list_item(0)->get_label(), "new");
  const auto renamed = std::find_if(events.begin(), events.end(), [](const event& e) {
    return e.type == type_list && e.event_type == event_type::rename;
  });
  ASSERT_NE(renamed, events.end());
  EXPECT_EQ(renamed->id, 7);
  EXPECT_EQ(renamed->i_value, 0);
  EXPECT_EQ(renamed->s_value, "new");
  EXPECT_EQ(renamed->s_data, "r0");
  EXPECT_EQ(renamed->caller_id, 100);
}

TEST_F(list_row_actions, edit_selected_item_opens_the_editor_of_the_current_row) {
  list* l = make_list({0, 0});
  l->select_item(1);
  l->edit_selected_item();
  EXPECT_EQ(ui().get_popup(), nullptr) << "not editable";
  l->set_editable(true);
  l->edit_selected_item();
  EXPECT_NE(ui().get_popup(), nullptr);
  EXPECT_TRUE(l->get_list_item(1)->is_editing());
}

}  // namespace
}  // namespace oxel::oglui
