/*
 * Checks the file dialog opened by `run_file_dialog` on two levels. The request made by
 * `make_file_dialog_request` is examined as plain data, without a window: labels, keys and the
 * events its buttons carry. The fixture then opens real dialogs, fetches the top one from the
 * modal stack and works it through keys and button handlers. The call returns before the user has
 * chosen; the answer is an event, to be read from `answers` after `deliver_events`.
 */
#include "oxel/gl/ui/oglui/run_file_dialog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "file_dialog_test_support.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/run_file_dialog_internal.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;

const std::vector<file_filter> curve_files{{"Curve files (*.crv)", {"*.crv"}}};

struct request_case {
  const char* name;
  bool import_folders;
};

// Confirm and cancel carry the same id, here 77, so the receiver tells them apart by `b_value`
// alone: true for confirm, false for cancel.
TEST(run_file_dialog_request, buttons_carry_the_result_event_and_its_cancelled_copy) {
  const request_case cases[] = {{"without_import_folders", false}, {"with_import_folders", true}};
  for (const request_case& c : cases) {
    SCOPED_TRACE(c.name);
    const detail::file_dialog_request r =
        detail::make_file_dialog_request(77, curve_files, "/data", 1, "Import file(s)", "Import", c.import_folders);
    EXPECT_EQ(r.title, "Import file(s)");
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.start_folder, "/data");
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].patterns, std::vector<std::string>{"*.crv"});

    EXPECT_EQ(r.confirm.label, "Import");
    EXPECT_EQ(r.confirm.value, 1);
    // Key codes 13 and 27 are Enter and Escape.
    EXPECT_EQ(r.confirm.key, 13);
    EXPECT_TRUE(r.confirm.has_event());
    EXPECT_EQ(r.confirm.event.id, 77);
    EXPECT_EQ(r.confirm.event.type, 0);
    EXPECT_EQ(r.confirm.event.event_type, event_type::button_pressed);
    EXPECT_TRUE(r.confirm.event.b_value);

    EXPECT_EQ(r.cancel.label, "Cancel");
    EXPECT_EQ(r.cancel.value, 0);
    EXPECT_EQ(r.cancel.key, 27);
    EXPECT_EQ(r.cancel.event.id, 77);
    EXPECT_TRUE(r.cancel.has_event());
    EXPECT_FALSE(r.cancel.event.b_value);
    EXPECT_EQ(r.cancel.event.i_value, 0);

    if (c.import_folders) {
      EXPECT_EQ(r.third.label, "Import folders");
      EXPECT_EQ(r.third.value, 1);
      // No key triggers the third button, as Enter already belongs to confirm. Its event also has
      // `b_value` true, since choosing folders is a confirmation too.
      EXPECT_EQ(r.third.key, -1);
      EXPECT_EQ(r.third.event.id, 77);
      EXPECT_TRUE(r.third.event.b_value);
    } else {
      // An empty label: the dialog makes no button of it.
      EXPECT_EQ(r.third.label, "");
      EXPECT_FALSE(r.third.has_event());
    }
  }
}

// The dialog that `run_file_dialog` left on top of the modal stack.
class run_file_dialog_test : public test::file_dialog_fixture {
 protected:
  // Null if no modal container is open or the top one is not a file dialog, so each test asserts
  // on the result before using it.
  file_dialog* top_dialog() {
    const auto& modal = test::ui().get_modal_containers();
    return modal.empty() ? nullptr : dynamic_cast<file_dialog*>(modal.back());
  }
  void type(const std::string& text) {
    // As the keyboard does: each character between the press and the release of its key.
    for (const char c : text) {
      // Letter keys have the code of the capital letter, so 'c' is sent as key 'C' and then as
      // character 'c'. The period has a key code of its own that differs from its character. The
      // cast matters because `toupper` is undefined for negative values.
      const int key = c == '.' ? vk::period : std::toupper(static_cast<unsigned char>(c));
      test::ui().on_key(key, 1);
      test::ui().on_char(static_cast<unsigned char>(c));
      test::ui().on_key(key, 3);
    }
    // Enter ends the editing of the field, so the name is in place before the button handler reads
    // it.
    test::ui().on_key(13, 1);
    test::ui().on_key(13, 3);
  }
};

TEST_F(run_file_dialog_test, a_save_dialog_opens_modal_with_the_name_field_editing_and_answers_later) {
  run_file_dialog(test::target_id, curve_files, temp.path(), file_dialog::save_file, "Export curve", "Export",
                  false);
  file_dialog* d = top_dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get_title(), "Export curve");
  // The dialog itself has no id; the caller's id travels only in the button events.
  EXPECT_EQ(d->get_id(), invalid_id);
  EXPECT_EQ(d->get_mode(), file_dialog::save_file);
  EXPECT_TRUE(d->get_blocks_shortcuts());
  EXPECT_EQ(d->get_current_folder()->get_path(), temp.path());
  EXPECT_EQ(d->get_buttons()[0].label, "Export");
  EXPECT_EQ(d->get_buttons()[2].label, "");
  ASSERT_NE(d->get_file_name_field(), nullptr);
  // With the focus in the field and editing already on, the keys sent by `type` reach it without a
  // click first.
  EXPECT_EQ(test::ui().get_focus_item(), d->get_file_name_field());
  EXPECT_TRUE(d->get_file_name_field()->is_editing());
  // Opening alone must not answer, or the receiver would act before a file is chosen.
  EXPECT_TRUE(answers().empty());

  type("curve.crv");
  d->on_button_1(event());
  test::ui().deliver_events();
  const std::vector<event> got = answers();
  // Exactly one answer, although both Enter and the confirm button were used.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].b_value);
  // The typed name is joined to the folder the dialog shows, giving a full path.
  EXPECT_EQ(got[0].s_value, temp.path() + "/curve.crv");
}

TEST_F(run_file_dialog_test, cancel_answers_false_without_a_path) {
  run_file_dialog(test::target_id, curve_files, temp.path(), file_dialog::open_file, "Import curve", "Import",
                  false);
  file_dialog* d = top_dialog();
  ASSERT_NE(d, nullptr);
  d->on_button_2(event());
  test::ui().deliver_events();
  const std::vector<event> got = answers();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].b_value);
  EXPECT_EQ(got[0].s_value, "");
}

// The third button exists only on request: the flag is true here, while the save dialog above
// passes false and gets an empty label at the same place.
TEST_F(run_file_dialog_test, open_several_offers_import_folders_when_asked) {
  run_file_dialog(test::target_id, curve_files, temp.path(), file_dialog::open_files, "Import file(s)", "Import",
                  true);
  file_dialog* d = top_dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->get_buttons()[2].label, "Import folders");
}

}  // namespace
}  // namespace oxel::oglui
