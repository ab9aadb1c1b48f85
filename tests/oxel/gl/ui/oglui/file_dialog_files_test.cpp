// Changing the disk from the dialog: new folders, renaming, copy, cut and paste.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_dialog_test_support.h"

namespace oxel::oglui {
namespace {

using test::ui;
using strings = std::vector<std::string>;

bool exists(const std::string& path) { return std::filesystem::exists(path); }

class file_dialog_files : public test::file_dialog_fixture {
 protected:
  // Selects entries by name in the open-several mode and copies or cuts them.
  void take(const std::string& names_typed, bool cut) {
    // Typing the name and pressing Enter is what makes the selection, so the entry has to be
    // listed in the current folder before take() is called.
    type_file_name(names_typed);
    dialog->copy_selection(cut);
  }
  // Answers the open question with its button of that label.
  void answer(const std::string& label) {
    for (container* c : ui().get_modal_containers()) {
      // The dialog derives from message_box too, so it is left out by pointer; hidden boxes from
      // earlier questions are left out by visibility.
      if (c == dialog || c->get_type() != type_message_box || !c->is_visible()) continue;
      auto* box = static_cast<message_box*>(c);
      const auto& buttons = box->get_buttons();
      for (int i = 0; i < 4; ++i)
        if (buttons[static_cast<std::size_t>(i)].label == label) {
          if (i == 0) box->on_button_1(event());
          if (i == 1) box->on_button_2(event());
          if (i == 2) box->on_button_3(event());
          // The events are delivered before returning, so a test can look at the disk right after
          // the answer.
          ui().deliver_events();
          return;
        }
    }
    // This marks the test as failed but does not stop it, so the checks after answer() still run
    // and may fail as well.
    ADD_FAILURE() << "no open question with " << label;
  }
};

TEST_F(file_dialog_files, new_folder_takes_the_first_free_name_and_is_listed_selected) {
  // With the plain name taken on disk, the numbering has to start at " (1)".
  make_folder("New folder");
  open(file_dialog::open_files);
  dialog->create_new_folder();
  EXPECT_TRUE(exists(temp.file("New folder (1)")));
  EXPECT_EQ(names(), (strings{"New folder", "New folder (1)"}));
  ASSERT_EQ(dialog->get_selection().size(), 1u);
  EXPECT_EQ(dialog->get_selection()[0]->name, "New folder (1)");
}

TEST_F(file_dialog_files, renaming_onto_an_existing_name_is_refused_and_keeps_both_files) {
  // The sizes differ so that the contents tell the files apart: "x" is a.txt and "xx" is b.txt. An
  // overwrite would leave "x" under the name b.txt.
  make_file("a.txt", 1);
  make_file("b.txt", 2);
  open(file_dialog::open_files);
  list_item* row = dialog->get_column_list(0)->get_list_item(0);
  ASSERT_EQ(row->get_label(), "a.txt");
  // Setting the label and posting the rename stands in for an edit made in the row; the outcome is
  // checked only after the events are delivered.
  row->set_label("b.txt");
  row->post_rename();
  ui().deliver_events();
  EXPECT_EQ(read(temp.file("a.txt")), "x");
  EXPECT_EQ(read(temp.file("b.txt")), "xx");
  EXPECT_EQ(names(), (strings{"a.txt", "b.txt"}));
  EXPECT_EQ(notices().size(), 1u);
}

TEST_F(file_dialog_files, copy_and_paste_into_another_folder_and_into_the_same_one) {
  make_file("clip.mov", 3);
  make_folder("dest");
  open(file_dialog::open_files);
  take("clip.mov", false);
  dialog->paste(temp.file("dest"), 0);
  EXPECT_EQ(read(temp.file("dest/clip.mov")), "xxx");
  // Pasting into the folder the file came from puts " - Copy" before the extension and asks
  // nothing, as long as that name is free.
  dialog->paste(temp.path(), 0);
  EXPECT_TRUE(exists(temp.file("clip - Copy.mov")));
  // Again: the copy's name is taken, so the file question comes first.
  dialog->paste(temp.path(), 0);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0],
            "The file 'clip.mov' already exists.\n\nWould you like to replace it or copy it to another file?");
  // With "clip - Copy.mov" taken, the answer "copy" moves on to "clip - Copy (1).mov". The missing
  // "(2)" shows that one answer makes one copy.
  answer("copy");
  EXPECT_TRUE(exists(temp.file("clip - Copy (1).mov")));
  EXPECT_FALSE(exists(temp.file("clip - Copy (2).mov")));
  EXPECT_TRUE(exists(temp.file("clip.mov")));
  // Copied entries stay on the clipboard through all three pastes; a cut entry leaves it after
  // one.
  EXPECT_EQ(dialog->get_clipboard().size(), 1u);
}

TEST_F(file_dialog_files, cut_and_paste_moves_and_empties_the_clipboard) {
  make_file("a.wav", 4);
  make_folder("dest");
  open(file_dialog::open_files);
  take("a.wav", true);
  dialog->paste(temp.file("dest"), 0);
  EXPECT_FALSE(exists(temp.file("a.wav")));
  EXPECT_EQ(read(temp.file("dest/a.wav")), "xxxx");
  EXPECT_TRUE(dialog->get_clipboard().empty());
  EXPECT_EQ(names(), (strings{"dest"})) << "the listing follows the move";
}

TEST_F(file_dialog_files, a_folder_is_never_pasted_inside_itself) {
  make_folder("f");
  make_folder("f/g");
  open(file_dialog::open_files);
  take("f", false);
  // The target f/g lies two levels into the copied folder's own tree, so the check has to cover
  // deeper descendants and not just f itself.
  dialog->paste(temp.file("f/g"), 0);
  EXPECT_EQ(notices(), (strings{"Cannot copy a folder inside itself"}));
  EXPECT_FALSE(exists(temp.file("f/g/f")));
}

TEST_F(file_dialog_files, a_conflict_asks_and_each_answer_does_its_own_thing) {
  struct row {
    const char* answer;
    const char* target_content;
    bool numbered_copy;
  };
  // The source holds "xx" and the target "old", so the content shows which file survived. Only
  // "copy" leaves a second file, named "n (1).txt" without " - Copy" because the target is another
  // folder.
  const row rows[] = {{"cancel", "old", false}, {"copy", "old", true}, {"replace", "xx", false}};
  for (const row& r : rows) {
    // Each round sets up the disk again: make_file truncates n.txt, and make_folder ignores that
    // dest already exists from the second round on.
    make_file("n.txt", 2);
    make_folder("dest");
    std::ofstream(temp.file("dest/n.txt")) << "old";
    // The "copy" round leaves this file behind, and the "replace" round expects it to be absent.
    // Removing a file that does not exist is no error here.
    std::filesystem::remove(temp.file("dest/n (1).txt"));
    open(file_dialog::open_files);
    take("n.txt", false);
    dialog->paste(temp.file("dest"), 0);
    answer(r.answer);
    EXPECT_EQ(read(temp.file("dest/n.txt")), r.target_content) << r.answer;
    EXPECT_EQ(exists(temp.file("dest/n (1).txt")), r.numbered_copy) << r.answer;
    // answer() skips only the newest dialog by pointer, so the older one is hidden before the next
    // round opens another.
    dialog->hide();
  }
}

TEST_F(file_dialog_files, a_folder_conflict_asks_to_merge_and_a_dotted_folder_keeps_its_whole_name) {
  // The dot makes the name look like a stem with an extension. Treating it so would create "v1",
  // or "v1 - Copy.2" in the last paste.
  make_folder("v1.2");
  make_file("v1.2/a.txt", 1);
  make_folder("dest");
  make_folder("dest/v1.2");
  make_file("dest/v1.2/b.txt", 2);
  open(file_dialog::open_files);
  take("v1.2", false);
  dialog->paste(temp.file("dest"), 0);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0],
            "The folder 'v1.2' already exists.\n\nWould you like to merge and replace all identical files with "
            "the new folder's files \nor\n copy to another folder?");
  answer("merge and replace");
  EXPECT_EQ(read(temp.file("dest/v1.2/a.txt")), "x");
  EXPECT_EQ(read(temp.file("dest/v1.2/b.txt")), "xx") << "merged, not replaced as a whole";
  EXPECT_FALSE(exists(temp.file("dest/v1"))) << "never under the part before the dot";
  dialog->paste(temp.path(), 0);
  EXPECT_EQ(read(temp.file("v1.2 - Copy/a.txt")), "x") << "its own folder: a copy beside it";
}

TEST_F(file_dialog_files, the_drives_cannot_be_copied) {
  open(file_dialog::open_files);
  dialog->open_folder("Computer", true);
  type_file_name("Local Disk ( / )");
  // This proves the drive row really was selected, so the empty clipboard below comes from the
  // refusal and not from an empty selection.
  ASSERT_EQ(dialog->get_selection().size(), 1u);
  dialog->copy_selection(false);
  EXPECT_TRUE(dialog->get_clipboard().empty());
  EXPECT_EQ(notices(), (strings{"Cannot copy drives or network computers"}));
}

}  // namespace
}  // namespace oxel::oglui
