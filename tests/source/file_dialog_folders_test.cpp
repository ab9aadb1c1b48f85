// The file dialogs' last folders in the user's settings: kept per dialog
// kind in the registry file's user keys, and read back by the next session.
#include <gtest/gtest.h>

#include <string>

#include "header/file_dialog_folders.h"
#include "oxel/gl/ui/oglui/file_dialog.h"
#include "tests/support/file_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace {

class file_dialog_folders : public ::testing::Test {
 protected:
  oxel::test::temp_folder folder;
  oxel::test::scoped_environment registry_file{"OXEL_REGISTRY_FILE", folder.file("registry.txt")};
};

TEST_F(file_dialog_folders, each_kind_keeps_its_folder_in_the_users_settings) {
  EXPECT_EQ(kept_file_dialog_folder("Import Media|2"), "") << "nothing kept before a file exists";
  // The first write makes the file and the key.
  ASSERT_TRUE(keep_file_dialog_folder("Import Media|2", "/data/clips"));
  ASSERT_TRUE(keep_file_dialog_folder("Save Project As|1", "/data/shows"));
  ASSERT_TRUE(keep_file_dialog_folder("Import Media|2", "/data/clips/new"));
  EXPECT_EQ(kept_file_dialog_folder("Import Media|2"), "/data/clips/new") << "the last folder replaces the first";
  EXPECT_EQ(kept_file_dialog_folder("Save Project As|1"), "/data/shows");
  EXPECT_EQ(kept_file_dialog_folder("Open Project|0"), "");
  // A title with '=' (which a value's name cannot hold) still has its own value.
  ASSERT_TRUE(keep_file_dialog_folder("a=b|0", "/x"));
  EXPECT_EQ(kept_file_dialog_folder("a=b|0"), "/x");
  const std::string text = oxel::test::read_file(folder.file("registry.txt"));
  EXPECT_NE(text.find("File Dialog Folders"), std::string::npos) << text;
  EXPECT_NE(text.find("/data/clips/new"), std::string::npos) << text;
  EXPECT_FALSE(keep_file_dialog_folder("Import Media|2", "/two\nlines")) << "no line break in a value";
  EXPECT_EQ(kept_file_dialog_folder("Import Media|2"), "/data/clips/new");
}

TEST_F(file_dialog_folders, the_program_gives_the_dialogs_its_store) {
  install_file_dialog_folder_store();
  const auto& store = oxel::oglui::file_dialog::kept_folders;
  ASSERT_TRUE(store.load && store.save);
  store.save("Import Media|2", "/data/clips");
  EXPECT_EQ(kept_file_dialog_folder("Import Media|2"), "/data/clips");
  EXPECT_EQ(store.load("Import Media|2"), "/data/clips");
  oxel::oglui::file_dialog::kept_folders = {};
}

}  // namespace
