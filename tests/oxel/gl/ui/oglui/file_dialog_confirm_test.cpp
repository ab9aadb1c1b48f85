// What the dialog reports to its caller in each mode, and how it refuses.
#include <gtest/gtest.h>

#include "file_dialog_test_support.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;
using test::ui;
using strings = std::vector<std::string>;

// Fixture for cases that expect a single answer; a case that opens several dialogs clears events
// in between.
class file_dialog_result : public test::file_dialog_fixture {
 protected:
  // The one answer the caller received.
  event answer() const {
    const std::vector<event> all = answers();
    // An ASSERT cannot be used in a function that returns a value, so the empty list is handled on
    // the next line to avoid reading a missing element.
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? event() : all[0];
  }
};

TEST_F(file_dialog_result, open_reports_the_one_chosen_file_and_closes) {
  make_file("clip.mov");
  make_file("other.mov");
  open(file_dialog::open_file);
  // The usual course of these cases: name a file, press the first button to confirm, then deliver
  // the queued events, after which the answer can be read.
  type_file_name("clip.mov");
  dialog->on_button_1(event());
  ui().deliver_events();
  const event e = answer();
  EXPECT_TRUE(e.b_value);
  EXPECT_EQ(e.s_value, temp.file("clip.mov"));
  EXPECT_FALSE(dialog->is_open());
}

TEST_F(file_dialog_result, open_several_joins_the_files_with_bars) {
  make_file("a.png");
  make_file("b.png");
  make_file("c.png");
  open(file_dialog::open_files);
  // Typed as c then a, reported as a then c: the result does not follow the order of typing. The
  // file b.png is there to show that unnamed files stay out.
  type_file_name("c.png | a.png");
  dialog->on_button_1(event());
  ui().deliver_events();
  EXPECT_EQ(answer().s_value, temp.file("a.png") + "|" + temp.file("c.png"));
}

TEST_F(file_dialog_result, two_folders_confirm_to_nothing_and_import_every_file_below) {
  make_folder("one");
  make_folder("one/deep");
  make_folder("two");
  make_file("one/a.wav");
  make_file("one/deep/b.wav");
  make_file("two/c.wav");
  open(file_dialog::open_files);
  type_file_name("one|two");
  ASSERT_EQ(dialog->get_selection().size(), 2u);
  // Confirming counts files only, and the selection holds just folders. The recursive list also
  // goes into one/deep.
  EXPECT_TRUE(dialog->get_selected_file_paths().empty());
  std::vector<std::string> files = dialog->get_selected_files_recursive();
  // Sorted because the order of the walk is not part of what is checked.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (strings{temp.file("one/a.wav"), temp.file("one/deep/b.wav"), temp.file("two/c.wav")}));
  dialog->on_button_3(event());
  ui().deliver_events();
  // The third button imports. Three paths joined by two bars give the sum of their lengths plus 2,
  // a check that holds in whatever order they come.
  EXPECT_EQ(answer().s_value.size(), files[0].size() + files[1].size() + files[2].size() + 2);
}

TEST_F(file_dialog_result, one_folder_in_open_several_is_opened_instead_of_returned) {
  make_folder("shots");
  make_file("shots/s1.png");
  open(file_dialog::open_files);
  type_file_name("shots");
  dialog->on_button_1(event());
  ui().deliver_events();
  // With a single folder selected, the first button moves into it: no answer, and the listing now
  // shows its content.
  EXPECT_TRUE(answers().empty());
  EXPECT_EQ(dialog->get_current_folder()->get_path(), temp.file("shots"));
  EXPECT_EQ(names(), (strings{"s1.png"}));
}

TEST_F(file_dialog_result, folder_mode_returns_the_selected_or_the_current_folder) {
  make_folder("media");
  open(file_dialog::choose_folder);
  // Nothing is selected, so the folder the dialog shows is the answer.
  dialog->on_button_1(event());
  ui().deliver_events();
  EXPECT_EQ(answer().s_value, temp.path());

  // Without this, answer() would find the earlier result as well and fail its count of one.
  events.clear();
  open(file_dialog::choose_folder);
  type_file_name("media");
  dialog->on_button_1(event());
  ui().deliver_events();
  EXPECT_EQ(answer().s_value, temp.file("media"));

  // Last, the level whose path text is "Computer": it is returned as that word, not as a path on
  // disk.
  events.clear();
  open(file_dialog::choose_folder);
  dialog->open_folder("", true);
  dialog->on_button_1(event());
  ui().deliver_events();
  EXPECT_EQ(answer().s_value, "Computer");
}

TEST_F(file_dialog_result, save_returns_a_new_name_at_once) {
  // No file of this name is made, so the answer comes without the question that the next case
  // gets.
  open(file_dialog::save_file);
  type_file_name("show.vdp");
  dialog->on_button_1(event());
  ui().deliver_events();
  EXPECT_EQ(answer().s_value, temp.path() + "/show.vdp");
}

TEST_F(file_dialog_result, saving_over_an_existing_file_asks_first) {
  make_file("show.vdp", 5);
  open(file_dialog::save_file);
  type_file_name("show.vdp");
  dialog->on_button_1(event());
  ui().deliver_events();
  // The first press only raises the question; the caller hears nothing until it is answered.
  EXPECT_TRUE(answers().empty());
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_NE(notices()[0].find("already exists"), std::string::npos);
  press(vk::escape);  // "No"
  EXPECT_TRUE(answers().empty());
  EXPECT_TRUE(dialog->is_open());

  dialog->on_button_1(event());
  ui().deliver_events();
  // One notice again, not two: the first question went away when it was declined, and the dialog
  // stayed open for this second try.
  ASSERT_EQ(notices().size(), 1u) << "asked again";
  press(vk::enter);  // "Yes"
  EXPECT_EQ(answer().s_value, temp.path() + "/show.vdp");
  EXPECT_FALSE(dialog->is_open());
}

TEST_F(file_dialog_result, escape_cancels_with_an_empty_result) {
  make_file("a.txt");
  open(file_dialog::open_file);
  // The key goes to the focused item, so the list gets the focus first.
  ui().set_focus_item(dialog->get_overlay_list());
  press(vk::escape);
  const event e = answer();
  // False in b_value is what tells a cancelled dialog from a confirmed one.
  EXPECT_FALSE(e.b_value);
  EXPECT_TRUE(e.s_value.empty());
}

TEST_F(file_dialog_result, enter_opens_a_selected_folder_and_confirms_a_selected_file) {
  make_folder("f");
  make_file("f/inside.txt");
  open(file_dialog::open_file);
  ui().set_focus_item(dialog->get_overlay_list());
  // Typing a letter in the list selects the entry that starts with it; the capital key code finds
  // the folder "f".
  press('F');
  ASSERT_EQ(dialog->get_selection().size(), 1u);
  press(vk::enter);
  EXPECT_EQ(dialog->get_current_folder()->get_path(), temp.file("f"));
  EXPECT_TRUE(answers().empty());
  // The list keeps the focus after moving into the folder, so the next key selects there straight
  // away.
  press('I');
  press(vk::enter);
  EXPECT_EQ(answer().s_value, temp.file("f/inside.txt"));
}

TEST_F(file_dialog_result, a_name_that_matches_nothing_gives_one_notice) {
  make_file("a.txt");
  open(file_dialog::open_file);
  type_file_name("missing.txt");
  dialog->on_button_1(event());
  // Confirming twice must not stack a second notice on the first.
  dialog->on_button_1(event());
  ui().deliver_events();
  EXPECT_TRUE(answers().empty());
  EXPECT_EQ(notices(), (strings{"The file 'missing.txt' does not exist."}));
}

// A path typed into the file name field, confirmed by the button before the
// field's own edit reached the list (as a click on "Open" does): what the
// typed text names is the answer, wherever it lies.
TEST_F(file_dialog_result, a_typed_path_that_exists_is_opened_whatever_the_listing) {
  make_folder("sub");
  make_folder("far");
  make_file("clip.mov");
  make_file("sub/deep.mov");
  make_file("far/b.png");
  make_file("a.png");
  // One row: what is typed in which mode, and either the expected answer or, when that is empty,
  // the folder the dialog should have moved to.
  struct row {
    int mode;
    std::string typed;
    std::string answer;  // empty: no answer
    std::string folder;  // the current folder afterwards
  };
  const row rows[] = {
      {file_dialog::open_file, "clip.mov", temp.file("clip.mov"), temp.path()},
      {file_dialog::open_file, "  sub/deep.mov ", temp.file("sub/deep.mov"), temp.path()},
      {file_dialog::open_file, temp.file("far/b.png"), temp.file("far/b.png"), temp.path()},
      {file_dialog::open_file, "sub", "", temp.file("sub")},
      {file_dialog::open_file, temp.file("far"), "", temp.file("far")},
      {file_dialog::open_files, "a.png | " + temp.file("far/b.png"), temp.file("a.png") + "|" + temp.file("far/b.png"),
       temp.path()},
      {file_dialog::choose_folder, temp.file("far"), temp.file("far"), temp.path()},
      {file_dialog::save_file, "sub/new.txt", temp.file("sub/new.txt"), temp.path()},
  };
  // The rows cover a plain name, blanks around a relative path, a full path, folders that are
  // entered, several files from different folders, and a new file to save in an existing
  // subfolder.
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    events.clear();
    // A folder remembered from an earlier row would win over the one passed to open, so each row
    // starts without such memory.
    file_dialog::last_folders.clear();
    open(r.mode, {}, temp.path());
    dialog->get_file_name_field()->set_label(r.typed);
    dialog->on_button_1(event());
    ui().deliver_events();
    EXPECT_TRUE(notices().empty());
    if (r.answer.empty()) {
      EXPECT_TRUE(answers().empty());
      EXPECT_EQ(dialog->get_current_folder()->get_path(), r.folder);
      // After moving into the folder the field is emptied, so pressing the button again would not
      // look for the old text there.
      EXPECT_EQ(dialog->get_file_name_field()->get_label(), "");
    } else {
      EXPECT_EQ(answer().s_value, r.answer);
    }
    // Rows that only entered a folder leave the dialog open; it is closed here before the next row
    // opens its own.
    if (dialog->is_open()) dialog->choose(1);
    ui().deliver_events();
  }
}

TEST_F(file_dialog_result, a_typed_path_that_does_not_exist_is_named_in_the_notice) {
  make_folder("sub");
  open(file_dialog::open_file);
  dialog->get_file_name_field()->set_label("sub/missing.mov");
  dialog->on_button_1(event());
  ui().deliver_events();
  EXPECT_TRUE(answers().empty());
  // The notice repeats the text as typed, not the full path it was resolved to.
  EXPECT_EQ(notices(), (strings{"The file 'sub/missing.mov' does not exist."}));
}

TEST_F(file_dialog_result, the_next_dialog_of_a_kind_opens_in_the_folder_the_last_was_confirmed_in) {
  make_folder("shots");
  make_file("shots/s1.png");
  file_dialog::last_folders.clear();
  open(file_dialog::open_file, {}, temp.path());
  // The dialog starts in the caller's folder and is led into "shots", so the folder it is
  // confirmed in differs from the one passed to open.
  type_file_name("shots");
  type_file_name("s1.png");
  dialog->on_button_1(event());
  ui().deliver_events();
  ASSERT_EQ(answer().s_value, temp.file("shots/s1.png"));

  open(file_dialog::open_file, {}, temp.path());
  // The caller passed temp.path() again, yet the remembered folder wins for this kind.
  EXPECT_EQ(dialog->get_current_folder()->get_path(), temp.file("shots"));
  dialog->choose(1);
  ui().deliver_events();
  // Another kind (here: another mode) keeps the folder its caller gives.
  open(file_dialog::choose_folder, {}, temp.path());
  EXPECT_EQ(dialog->get_current_folder()->get_path(), temp.path());
}

// With a store of the user's settings, a confirmed folder is kept there per
// kind, and a later session's first dialog of that kind opens in it; a kept
// folder that is gone leaves the caller's folder.
TEST_F(file_dialog_result, the_folder_a_kind_was_confirmed_in_is_kept_for_the_next_session) {
  make_folder("shots");
  make_file("shots/s1.png");
  std::map<std::string, std::string> kept;
  int saves = 0;
  // The store captures this case's locals: it goes with them, whatever fails.
  const struct forget_store {
    ~forget_store() { file_dialog::kept_folders = {}; }
  } forget;
  // The reader asks contains first, because operator[] alone would insert an empty entry for a
  // kind that has none and upset the count of one below.
  file_dialog::kept_folders = {[&](const std::string& kind) { return kept.contains(kind) ? kept[kind] : std::string(); },
                               [&](const std::string& kind, const std::string& folder) {
                                 kept[kind] = folder;
                                 ++saves;
                               }};
  file_dialog::last_folders.clear();
  open(file_dialog::open_file, {}, temp.path());
  type_file_name("shots");
  type_file_name("s1.png");
  dialog->on_button_1(event());
  ui().deliver_events();
  ASSERT_EQ(answer().s_value, temp.file("shots/s1.png"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.begin()->second, temp.file("shots"));

  // A new session: nothing remembered but what the store keeps.
  file_dialog::last_folders.clear();
  open(file_dialog::open_file, {}, temp.path());
  EXPECT_EQ(dialog->get_current_folder()->get_path(), temp.file("shots"));
  type_file_name("s1.png");
  dialog->on_button_1(event());
  ui().deliver_events();
  EXPECT_EQ(saves, 1) << "the same folder is not written again";
  // Another kind has nothing kept: the caller's folder.
  open(file_dialog::choose_folder, {}, temp.path());
  EXPECT_EQ(dialog->get_current_folder()->get_path(), temp.path());
  dialog->choose(1);
  ui().deliver_events();

  // The kept folder was removed since: the caller's folder again.
  kept.begin()->second = temp.file("gone");
  // Forgetting the session's own memory again makes the dialog ask the store, which now names a
  // folder that was never made.
  file_dialog::last_folders.clear();
  open(file_dialog::open_file, {}, temp.path());
  EXPECT_EQ(dialog->get_current_folder()->get_path(), temp.path());
  dialog->choose(1);
  ui().deliver_events();
}

TEST(file_dialog_typing, the_typed_prefix_grows_cycles_and_restarts) {
  // A key press with the milliseconds since the one before, the prefix expected after it and
  // whether it should cycle through matches.
  struct step {
    char key;
    std::uint64_t elapsed_ms;
    const char* prefix;
    bool cycles;
  };
  const step steps[] = {
      {'A', 10000, "A", false},  // a first key starts a prefix
      {'A', 100, "A", true},     // the same letter at once cycles
      {'B', 100, "AB", false},   // another letter at once extends
      {'A', 900, "A", true},     // after a pause the same first letter cycles again
      {'C', 900, "C", false},    // after a pause another letter starts anew
  };
  // The prefix carries over from row to row, so their order matters: A, A, AB, A, C. In the fourth
  // row the key is compared with the first letter of the old "AB", not its last. The rows place
  // the pause limit between 100 and 900 ms without fixing it.
  std::string prefix;
  for (const step& s : steps) {
    EXPECT_EQ(detail::next_typed_prefix(prefix, s.key, s.elapsed_ms), s.cycles) << s.key;
    EXPECT_EQ(prefix, s.prefix);
  }
}

}  // namespace
}  // namespace oxel::oglui
