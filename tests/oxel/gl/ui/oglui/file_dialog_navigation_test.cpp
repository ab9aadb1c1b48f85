// Moving between folders: history, Up, typed paths, and folders changing on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "file_dialog_test_support.h"
#include "oxel/gl/ui/oglui/file_dialog_internal.h"
#include "oxel/system/win32/file_facts.h"
#include "oxel/system/win32/file_time.h"

namespace oxel::oglui {
namespace {

using test::ui;
using strings = std::vector<std::string>;

class file_dialog_navigation : public test::file_dialog_fixture {
 protected:
  std::string current() const { return dialog->get_current_folder()->get_path(); }
  std::vector<std::string> selected_names() const {
    std::vector<std::string> found;
    for (const auto& entry : dialog->get_selection()) found.push_back(entry->name);
    return found;
  }
};

TEST_F(file_dialog_navigation, back_forward_and_up_walk_the_history_and_select_where_they_came_from) {
  make_folder("a");
  make_folder("a/b");
  open(file_dialog::open_file);
  // The history runs from the temporary folder to a and then a/b. Going back lands in a with b
  // selected, the folder just left.
  dialog->open_folder(temp.file("a"), true);
  dialog->open_folder(temp.file("a/b"), true);
  dialog->go_back();
  EXPECT_EQ(current(), temp.file("a"));
  EXPECT_EQ(selected_names(), (strings{"b"}));
  dialog->go_forward();
  EXPECT_EQ(current(), temp.file("a/b"));
  // Up is a new step and not a step back: it records a/b, so the following go_back() returns there
  // and not to the temporary folder.
  dialog->go_up();
  EXPECT_EQ(current(), temp.file("a"));
  EXPECT_EQ(selected_names(), (strings{"b"}));
  dialog->go_back();
  EXPECT_EQ(current(), temp.file("a/b")) << "Up is recorded in the history";
  dialog->go_forward();
  // The first call returns to a and uses up the forward history; the second finds none and must
  // leave the folder as it is.
  dialog->go_forward();
  EXPECT_EQ(current(), temp.file("a")) << "an empty history changes nothing";
}

TEST_F(file_dialog_navigation, up_from_a_folder_below_the_root_reaches_the_root_then_computer) {
  open(file_dialog::open_file, {}, "/tmp");
  // The parent of "/tmp" must come out as "/", not as the empty text left after cutting at the
  // last slash.
  dialog->go_up();
  EXPECT_EQ(current(), "/");
  // "Computer" has no path on disk; it stands above the root and lists the drives.
  dialog->go_up();
  EXPECT_EQ(current(), "Computer");
  ASSERT_FALSE(names().empty());
  EXPECT_EQ(names()[0], "Local Disk ( / )");
}

TEST_F(file_dialog_navigation, a_missing_folder_gives_one_notice_and_keeps_the_current_one) {
  open(file_dialog::open_file);
  // Repeated failures for the same folder must not stack up boxes: three attempts leave one open
  // notice.
  for (int i = 0; i < 3; ++i) dialog->open_folder(temp.file("gone"), true);
  EXPECT_EQ(current(), temp.path());
  EXPECT_EQ(notices(), (strings{"The folder '" + temp.file("gone") + "' does not exist or is inaccessible."}));
}

TEST_F(file_dialog_navigation, a_typed_path_opens_the_folder_and_a_wrong_one_restores_the_field) {
  make_folder("x");
  open(file_dialog::open_file);
  label* field = dialog->get_path_field();
  // Keys go to the focused item, so the field needs the focus before it is edited and typed into.
  ui().set_focus_item(field);
  field->set_edit_mode(true);
  // The trailing slashes are dropped, so both the folder and the field end up with the clean path.
  type(temp.file("x//"));
  press(13);
  EXPECT_EQ(current(), temp.file("x"));
  EXPECT_EQ(field->get_label(), temp.file("x"));
  field->set_edit_mode(true);
  type("/no/such/place");
  press(13);
  EXPECT_EQ(current(), temp.file("x"));
  EXPECT_EQ(field->get_label(), temp.file("x"));
}

TEST_F(file_dialog_navigation, a_start_folder_that_is_no_folder_falls_back_to_the_working_folder) {
  // The start path exists but is a file, so testing for existence alone would not be enough to
  // trigger the fallback.
  make_file("plain.txt");
  open(file_dialog::open_file, {}, temp.file("plain.txt"));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  EXPECT_EQ(current(), std::string(cwd));
  // Falling back at the start is silent, unlike a failed open_folder(), which shows a notice.
  EXPECT_TRUE(notices().empty());
}

TEST_F(file_dialog_navigation, polling_lists_a_changed_folder_again) {
  make_file("a.txt");
  open(file_dialog::open_file);
  make_file("b.txt");
  // The folder's write time is put just after the dialog's last check.
  const std::uint64_t second = 10000000;
  const std::uint64_t written = dialog->last_check_time_ + second;
  const win32::unix_time unix = win32::unix_time_from_file_time(written);
  // The first entry is the access time, left alone by UTIME_OMIT; the second is the write time. It
  // has to be set after b.txt is made, because creating a file updates the folder's write time
  // itself.
  const timespec times[2] = {{0, UTIME_OMIT}, {unix.seconds, unix.nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, temp.path().c_str(), times, 0), 0);
  // Here now equals the write time, so more changes could still follow within the same tick. This
  // call must not move the last check up to that time: a write equal to the last check does not
  // count, and the next call would miss b.txt.
  dialog->refresh_current_folder(written, false);
  EXPECT_EQ(names(), (strings{"a.txt"})) << "written at this very moment: not yet a change";
  dialog->refresh_current_folder(written + second, false);
  EXPECT_EQ(names(), (strings{"a.txt", "b.txt"}));
}

TEST_F(file_dialog_navigation, a_vanished_folder_is_replaced_by_its_nearest_ancestor_quietly) {
  make_folder("p");
  make_folder("p/q");
  open(file_dialog::open_file, {}, temp.file("p/q"));
  // Both p/q and its parent p are gone, so the search has to climb two levels to reach a folder
  // that exists.
  std::filesystem::remove_all(temp.file("p"));
  dialog->refresh_current_folder(win32::get_file_time_now(), false);
  EXPECT_EQ(current(), temp.path());
  EXPECT_TRUE(notices().empty());
}

TEST_F(file_dialog_navigation, the_bookmark_button_adds_the_folder_once) {
  make_folder("shows");
  open(file_dialog::open_file, {}, temp.file("shows"));
  dialog->add_bookmark();
  dialog->add_bookmark();
  ASSERT_EQ(file_dialog::bookmarks.size(), 1u);
  EXPECT_EQ(file_dialog::bookmarks[0].name, "shows");
  EXPECT_EQ(file_dialog::bookmarks[0].path, temp.file("shows"));
  std::vector<std::string> rows;
  for (const list_item* row : dialog->get_bookmarks_list()->get_list_items()) rows.push_back(row->get_label());
  // "Desktop" is a row of the list only; it is not stored in file_dialog::bookmarks, which holds a
  // single entry.
  EXPECT_EQ(rows, (strings{"Desktop", "shows"}));
}

}  // namespace
}  // namespace oxel::oglui
