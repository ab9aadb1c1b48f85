/*
 * Builds small folder trees on disk and checks how they are listed, sorted into kinds, collected
 * and moved. In the walk tests the fixture makes the tree, walk() fills a root entry from it, and
 * names_of and child_named read the children back for comparison. The kind and type tests need no
 * disk, as they pass hand-made status records and names to internal helpers. The move tests start
 * from an empty temporary folder and make their own trees.
 */
#include "oxel/system/win32/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "oxel/system/file_browser_entry.h"
#include "oxel/system/win32/file_operations.h"
#include "oxel/system/win32/file_time.h"
#include "oxel/system/win32/folder_walk_internal.h"
#include "tests/oxel/system/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace oxel::win32 {
namespace {

using entry_ptr = std::shared_ptr<oglui::file_browser_entry>;

std::vector<std::string> names_of(const oglui::file_browser_entry& entry) {
  std::vector<std::string> names;
  for (const auto& child : entry.children) names.push_back(child->name);
  return names;
}

std::vector<std::string> names_of(const entry_ptr& entry) { return names_of(*entry); }

const oglui::file_browser_entry* child_named(const entry_ptr& entry, const std::string& name) {
  for (const auto& child : entry->children)
    if (child->name == name) return child.get();
  return nullptr;
}

// root: b.txt, A.png, .hidden, c/ (d.txt, e/, .deep_hidden), .hdir/ (x.txt), pipe
class folder_walk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"c", "c/e", ".hdir"}) mkdir(at(dir).c_str(), 0777);
    // Each file holds its own relative name, so b.txt is 5 bytes long; a later test relies on that
    // size.
    for (const char* file :
         {"b.txt", "A.png", ".hidden", "c/d.txt", "c/.deep_hidden", ".hdir/x.txt"})
      test::write_text_file(at(file), file);
    // A pipe is neither a regular file nor a folder, and none of the expected lists below contains
    // it.
    mkfifo(at("pipe").c_str(), 0666);
  }
  std::string at(const std::string& name) const { return folder.file(name); }
  // A depth of 1 lists the direct children, 0 lists nothing and -1 sets no limit. With the masks
  // used here, 2 gives folders, 9 gives files and 11 gives both.
  entry_ptr walk(int depth, int mask, bool flat, bool show_hidden) {
    auto root =
        std::make_shared<oglui::file_browser_entry>("", folder.path(), true, 0, 0, "", 0, 0);
    fill_file_tree(root, folder.path(), depth, mask, flat, show_hidden);
    return root;
  }
  test::temp_folder folder;
};

using list = std::vector<std::string>;

TEST_F(folder_walk, files_only_mask_lists_files_in_name_order_without_hidden_ones) {
  EXPECT_EQ(names_of(walk(1, 9, false, false)), (list{"A.png", "b.txt"}));
  EXPECT_EQ(names_of(walk(1, 9, false, true)), (list{".hidden", "A.png", "b.txt"}));
}

TEST_F(folder_walk, depth_one_lists_folders_without_walking_them) {
  const auto root = walk(1, 11, false, false);
  EXPECT_EQ(names_of(root), (list{"A.png", "b.txt", "c"}));
  EXPECT_TRUE(child_named(root, "c")->children.empty());
  EXPECT_EQ(names_of(walk(1, 2, false, false)), (list{"c"}));
  EXPECT_TRUE(walk(0, 11, false, false)->children.empty());
}

TEST_F(folder_walk, unlimited_depth_builds_the_tree_and_hides_deeper_hidden_entries) {
  const auto root = walk(-1, 11, false, true);
  // show_hidden applies to the folder first walked: .hidden and .hdir appear, and .hdir is
  // entered, but .deep_hidden inside c stays out.
  EXPECT_EQ(names_of(root), (list{".hdir", ".hidden", "A.png", "b.txt", "c"}));
  const auto& c = root->children.back();
  EXPECT_EQ(names_of(c), (list{"d.txt", "e"}));
  EXPECT_EQ(names_of(root->children.front()), (list{"x.txt"}));
  // Five entries at the top, two in c and one in .hdir.
  EXPECT_EQ(count_descendants(*root), 8u);
}

TEST_F(folder_walk, flat_walk_puts_a_folders_content_before_the_folder) {
  // d.txt and e come from inside c and stand just before it in the root's own list.
  EXPECT_EQ(names_of(walk(-1, 11, true, false)), (list{"A.png", "b.txt", "d.txt", "e", "c"}));
  // Folders outside the mask are neither listed nor walked.
  EXPECT_EQ(names_of(walk(-1, 9, true, false)), (list{"A.png", "b.txt"}));
}

TEST_F(folder_walk, entries_carry_their_paths_types_sizes_and_times) {
  ASSERT_TRUE(test::set_write_time(at("b.txt"), 1200000000, 0));
  const auto root = walk(-1, 11, false, false);
  const auto* b = child_named(root, "b.txt");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->folder, folder.path());
  EXPECT_FALSE(b->is_folder);
  EXPECT_EQ(b->type_text, "TXT File");
  EXPECT_EQ(b->size, 5u);
  EXPECT_EQ(b->modification_time, file_time_from_unix(1200000000, 0));
  EXPECT_EQ(b->get_path(), at("b.txt"));
  const auto* c = child_named(root, "c");
  ASSERT_NE(c, nullptr);
  // For a folder entry this field is the folder's own path, while for b.txt above it is the path
  // of the folder that holds it.
  EXPECT_EQ(c->folder, at("c"));
  EXPECT_TRUE(c->is_folder);
  EXPECT_EQ(c->type_text, "File folder");
  EXPECT_EQ(c->size, 0u);
  EXPECT_EQ(c->children.front()->folder, at("c")) << "a file's folder is the folder walked";
}

TEST_F(folder_walk, links_to_folders_are_listed_but_not_walked) {
  // loop points back to the root, so following it with no depth limit would lead round in circles;
  // root_link would take the walk through the whole file system.
  ASSERT_EQ(symlink(folder.path().c_str(), at("c/loop").c_str()), 0);
  ASSERT_EQ(symlink("/", at("root_link").c_str()), 0);
  const auto root = walk(-1, 11, false, false);
  const auto* link = child_named(root, "root_link");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->is_folder);
  EXPECT_TRUE(link->children.empty());
  const auto* c = child_named(root, "c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(names_of(*c), (list{"d.txt", "e", "loop"}));
  // A.png, b.txt, c and root_link at the top, plus d.txt, e and loop in c.
  EXPECT_EQ(count_descendants(*root), 7u);
}

TEST_F(folder_walk, a_folder_that_cannot_be_read_yields_nothing_and_says_so) {
  // With the escapes resolved, the second path is a network server name without a share.
  for (const std::string& path : {at("missing"), std::string("\\\\server")}) {
    auto root = std::make_shared<oglui::file_browser_entry>("", path, true, 0, 0, "", 0, 0);
    ::testing::internal::CaptureStdout();
    fill_file_tree(root, path, 1, 11, false, false);
    // The log's writer thread may print lines of earlier cases meanwhile.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No files found\n"), std::string::npos) << path << ": " << out;
    EXPECT_TRUE(root->children.empty());
  }
  EXPECT_FALSE(has_network_shares("\\\\server"));
  fill_file_tree(nullptr, folder.path(), 1, 11, false, false);  // no entry: nothing happens
}

TEST(folder_walk_kinds, kinds_follow_the_entry_type_and_name) {
  detail::file_status file;
  file.exists = file.is_regular = true;
  detail::file_status folder;
  folder.exists = folder.is_directory = true;
  detail::file_status pipe;
  pipe.exists = true;
  // This one exists as a link, but its target gave neither a file nor a folder; it counts as a
  // file, unlike the pipe.
  detail::file_status dangling;
  dangling.exists = dangling.is_symlink = true;
  EXPECT_EQ(detail::get_walk_kind(file, "a.txt"), walk_archive);
  EXPECT_EQ(detail::get_walk_kind(file, ".a"), walk_archive | walk_hidden);
  EXPECT_EQ(detail::get_walk_kind(folder, ".git"), walk_folder | walk_hidden);
  EXPECT_EQ(detail::get_walk_kind(pipe, "p"), walk_system);
  EXPECT_EQ(detail::get_walk_kind(dangling, "l"), walk_archive);
}

// The text after the last dot is put in capitals; without a dot, or with nothing after it, the
// type is plain File.
TEST(folder_walk_kinds, type_names_come_from_the_extension) {
  EXPECT_EQ(detail::get_file_type_name("clip.Mov"), "MOV File");
  EXPECT_EQ(detail::get_file_type_name("a.tar.gz"), "GZ File");
  EXPECT_EQ(detail::get_file_type_name("README"), "File");
  EXPECT_EQ(detail::get_file_type_name("trailing."), "File");
}

class folder_moves : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return folder.file(name); }
  // A failed assertion in here leaves only this function, and the test goes on. Parents must be
  // made before what they hold.
  void make(const std::string& name) { ASSERT_EQ(mkdir(at(name).c_str(), 0777), 0) << name; }
  test::temp_folder folder;
};

TEST_F(folder_moves, collect_files_lists_files_below_every_folder) {
  make("one");
  make("one/sub");
  make("one/empty");
  make("two");
  test::write_text_file(at("one/a.txt"), "a");
  test::write_text_file(at("one/sub/b.txt"), "b");
  test::write_text_file(at("two/c.txt"), "c");
  test::write_text_file(at("two/.hidden"), "h");
  const auto files = collect_files({at("one"), at("two")});
  // The list also holds folders: one/empty, one/sub and two, which have no subfolders, come after
  // any files they hold, while one, which has subfolders, is absent. The hidden file is left out.
  EXPECT_EQ(files, (list{at("one/a.txt"), at("one/empty"), at("one/sub/b.txt"), at("one/sub"),
                         at("two/c.txt"), at("two")}));
}

TEST_F(folder_moves, move_folder_contents_flattens_into_the_destination) {
  make("src");
  make("src/sub");
  make("src/sub/deeper");
  make("dst");
  test::write_text_file(at("src/a.txt"), "new a");
  test::write_text_file(at("src/sub/b.txt"), "b");
  test::write_text_file(at("src/sub/deeper/c.txt"), "c");
  test::write_text_file(at("dst/a.txt"), "old a");
  EXPECT_TRUE(move_folder_contents(at("src"), at("dst")));
  EXPECT_EQ(test::read_text_file(at("dst/a.txt")), "new a");
  EXPECT_EQ(test::read_text_file(at("dst/b.txt")), "b");
  EXPECT_EQ(test::read_text_file(at("dst/c.txt")), "c");
  struct stat status {};
  // src/sub/deeper turns up as dst/deeper, and its file c.txt lies in dst itself.
  EXPECT_EQ(stat(at("dst/sub").c_str(), &status), 0);
  EXPECT_EQ(stat(at("dst/deeper").c_str(), &status), 0);
  EXPECT_FALSE(test::path_exists(at("src/a.txt")));
  EXPECT_FALSE(test::path_exists(at("src/sub")));
}

TEST_F(folder_moves, move_folder_contents_moves_links_not_what_they_reach) {
  make("outside");
  test::write_text_file(at("outside/keep.txt"), "K");
  make("src");
  make("dst");
  ASSERT_EQ(symlink(at("outside").c_str(), at("src/link").c_str()), 0);
  EXPECT_TRUE(move_folder_contents(at("src"), at("dst")));
  // The link itself is moved; had the move gone through it, keep.txt would have left outside and
  // landed in dst.
  EXPECT_TRUE(test::is_symlink(at("dst/link")));
  EXPECT_EQ(test::read_text_file(at("outside/keep.txt")), "K");
  EXPECT_FALSE(test::path_exists(at("dst/keep.txt")));
}

}  // namespace
}  // namespace oxel::win32
