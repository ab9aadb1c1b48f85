// The file list of the dialog: what is listed, with which texts, in which order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "file_dialog_test_support.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/gl/ui/oglui/mouse_state.h"

namespace oxel::oglui {
namespace {

using test::ui;
using strings = std::vector<std::string>;

class file_list : public test::file_dialog_fixture {};

TEST_F(file_list, lists_folders_then_files_with_their_texts_and_leaves_hidden_entries_out) {
  make_file("b.txt", 1536);
  make_file("A.txt", 10);
  make_file(".hidden");
  make_folder("zeta");
  make_folder(".cache");
  open(file_dialog::open_file);
  EXPECT_EQ(names(), (strings{"zeta", "A.txt", "b.txt"}));
  // Sizes are in units of 1024 bytes with one decimal: 1536 / 1024 gives 1.5, and 10 / 1024 rounds
  // down to 0.0.
  EXPECT_EQ(column(3), (strings{"", "0.0 kB", "1.5 kB"})) << "folders show no size";
  EXPECT_EQ(column(2).at(0), "File folder");
  // The dates depend on when the test runs, so only the length of the text is checked.
  for (const std::string& date : column(1)) EXPECT_EQ(date.size(), 19u) << date;
  EXPECT_EQ(dialog->get_overlay_list()->get_row_count(), 3);
  // The overlay list has one row per entry in the same order as the columns, so row 2 is b.txt,
  // after zeta and A.txt.
  const list_item* over = dialog->get_overlay_list()->get_list_item(2);
  ASSERT_NE(over, nullptr);
  // A result of 0 from rfind with start 0 means the tooltip begins with this text. The type of a
  // .txt file is left open.
  EXPECT_EQ(over->get_tooltip().rfind("Name: b.txt\nType: ", 0), 0u) << over->get_tooltip();
  EXPECT_NE(over->get_tooltip().find("\nSize: 1.5 kB\nDate modified: "), std::string::npos);
  EXPECT_FALSE(dialog->get_empty_label()->is_visible());
}

TEST_F(file_list, header_clicks_choose_the_order_and_descending_modes_move_folders) {
  // Sizes run against the names, so a sort by the wrong column shows. The capital C must still
  // come after b, which a plain byte comparison would get wrong.
  make_file("a.txt", 300);
  make_file("C.txt", 100);
  make_file("b.txt", 200);
  make_folder("m");
  open(file_dialog::open_file);
  struct step {
    int header;
    int mode;
    strings order;
  };
  // The steps build on each other: a click on the header in use flips the direction, a click on
  // another starts ascending. The mode is twice the header index, plus one for descending, so Size
  // (3) gives 6 and then 7. The fixture starts at mode 0, which is why the first click gives 1.
  const step steps[] = {
      {0, 1, {"C.txt", "b.txt", "a.txt", "m"}},  // second click on Name: descending, folders last
      {0, 0, {"m", "a.txt", "b.txt", "C.txt"}},
      {3, 6, {"m", "C.txt", "b.txt", "a.txt"}},  // Size ascending
      {3, 7, {"a.txt", "b.txt", "C.txt", "m"}},  // Size descending: folders last
  };
  for (const step& s : steps) {
    dialog->get_header_button(s.header)->on_click();
    ui().deliver_events();
    EXPECT_EQ(file_dialog::sort_mode, s.mode);
    EXPECT_EQ(names(), s.order) << "sort mode " << s.mode;
  }
}

TEST_F(file_list, file_types_filter_by_pattern_without_letter_case_and_follow_the_combo) {
  for (const char* name : {"x.crv", "Y.CRV", "z.c", "README", "w.fxt"}) make_file(name);
  make_folder("sub");
  // The first file type applies as soon as the dialog opens. Folders pass every filter, otherwise
  // the user could not walk into them.
  open(file_dialog::open_file, {{"Curves (*.crv)", {"*.crv"}}, {"Effects (*.fxt)", {"*.fxt"}}});
  EXPECT_EQ(names(), (strings{"sub", "x.crv", "Y.CRV"}));
  combo* types = dialog->get_file_type_combo();
  ASSERT_NE(types, nullptr);
  types->set_selected_index(1);
  // Setting the index is followed by an explicit post, so that the dialog receives the same event
  // as after a choice by the user.
  types->post_selection_changed();
  ui().deliver_events();
  EXPECT_EQ(names(), (strings{"sub", "w.fxt"}));
}

TEST_F(file_list, pattern_matching_takes_whole_extensions) {
  struct row {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // "*.*" also takes names without a dot, such as README, although a literal reading of the
  // pattern would refuse them.
  const row rows[] = {
      {"a.crv", "*.crv", true},   {"A.CRV", "*.crv", true}, {"a.c", "*.crv", false},
      {"README", "*.crv", false}, {"a.b.crv", "*.crv", true}, {"README", "*.*", true},
      {"a.txt", "*.*", true},     {"a.txt", "*", true},
  };
  for (const row& r : rows)
    EXPECT_EQ(detail::matches_pattern(r.name, r.pattern), r.matches) << r.name << " " << r.pattern;
}

TEST_F(file_list, an_empty_folder_says_why_nothing_is_listed) {
  open(file_dialog::open_file);
  EXPECT_TRUE(dialog->get_empty_label()->is_visible());
  EXPECT_EQ(dialog->get_empty_label()->get_label(), "This folder is empty or inaccessible.");
  EXPECT_FALSE(dialog->get_column_list(0)->is_visible());
  // Now the folder has a file but the filter hides it, so the message has to blame the filter and
  // not the folder.
  make_file("other.txt");
  open(file_dialog::open_file, {{"Curves", {"*.crv"}}});
  EXPECT_TRUE(dialog->get_empty_label()->is_visible());
  EXPECT_EQ(dialog->get_empty_label()->get_label(), "No items match your search.");
}

TEST_F(file_list, folder_mode_lists_folders_only_and_ignores_file_types) {
  make_file("a.txt");
  make_folder("f");
  open(file_dialog::choose_folder, {{"Curves", {"*.crv"}}});
  EXPECT_EQ(names(), (strings{"f"}));
  EXPECT_EQ(dialog->get_file_type_combo(), nullptr);
}

TEST_F(file_list, a_second_dialog_keeps_the_first_ones_size_and_order) {
  make_file("a.txt");
  make_file("b.txt");
  open(file_dialog::open_file);
  // The order starts ascending by name, so one click makes it descending and b.txt comes first.
  dialog->get_header_button(0)->on_click();
  ui().deliver_events();
  // Size and order live in static members, so they outlast the dialog. The fixture resets them in
  // SetUp to keep tests independent.
  file_dialog::view_settings.size = vector2i(900, 500);
  dialog->hide();
  open(file_dialog::open_file);
  EXPECT_EQ(dialog->get_size(), vector2i(900, 500));
  EXPECT_EQ(names(), (strings{"b.txt", "a.txt"}));
}

TEST_F(file_list, widening_the_dialog_widens_only_the_name_column_until_a_refit) {
  make_file("a.txt");
  open(file_dialog::open_file);
  const int name = dialog->get_column_list(0)->get_items_size().x();
  const int date = dialog->get_column_list(1)->get_items_size().x();
  dialog->set_size(dialog->get_width() + 100, dialog->get_height());
  dialog->layout();
  const int widened = dialog->get_column_list(0)->get_items_size().x();
  EXPECT_GT(widened, name);
  EXPECT_EQ(dialog->get_column_list(1)->get_items_size().x(), date);
  // Adding the extra 100 pixels again on every pass would make the column creep wider; the width
  // must depend on the dialog's size alone.
  dialog->layout();
  EXPECT_EQ(dialog->get_column_list(0)->get_items_size().x(), widened) << "a second layout changes nothing";
  EXPECT_TRUE(file_dialog::view_settings.name_auto_fit);
}

TEST_F(file_list, a_double_click_on_a_separator_fits_the_column_to_no_less_than_fifty) {
  make_file("a.txt");
  open(file_dialog::open_file);
  container* cell = as_container(dialog->get_header_button(3)->get_parent());
  ASSERT_NE(cell, nullptr);
  // Each header cell holds its button at index 0 and the separator that follows it at index 1.
  item* separator = cell->get_item_at_index(1);
  ASSERT_NE(separator, nullptr);
  mouse_state m;
  m.state = mouse_action::double_click;
  separator->on_mouse(m);
  ui().deliver_events();
  // The texts of this column need less than 50 pixels, so the lower limit decides the width.
  EXPECT_EQ(dialog->get_column_list(3)->get_items_size().x(), 50);
  EXPECT_FALSE(file_dialog::view_settings.name_auto_fit) << "the Name column stops following the width";
}

}  // namespace
}  // namespace oxel::oglui
