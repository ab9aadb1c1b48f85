// The import and folder pickers on the toolkit's file dialog, and showing a
// file in the desktop's file manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_level.h"
#include "oxel/media/media.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_pickers.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

namespace fs = std::filesystem;

// One recorded opening of the file dialog. The fields stand in the order of the runner's
// parameters, because the recorder fills the struct by position.
struct dialog_call {
  int id = 0;
  std::vector<oglui::file_filter> filters;
  std::string start_folder;
  int mode = -1;
  std::string title;
  std::string confirm;
  bool import_folders = false;
};

// Records the dialogs the pickers open instead of opening them.
class picker_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The runner captures this fixture, so it has to be taken out again before the fixture is
    // destroyed.
    set_file_dialog_runner([this](int id, const std::vector<oglui::file_filter>& filters, const std::string& start,
                                  int mode, const std::string& title, const std::string& confirm, bool folders) {
      calls.push_back({id, filters, start, mode, title, confirm, folders});
    });
  }
  void TearDown() override { set_file_dialog_runner(nullptr); }
  std::vector<dialog_call> calls;
};

TEST_F(picker_test, the_import_picker_opens_the_toolkit_dialog_with_the_filter_entries) {
  const oglui::event trigger(0, 40);
  // An empty filter text opens no dialog at all, so nothing is recorded.
  import_files(trigger, "", 40);
  EXPECT_TRUE(calls.empty());
  import_files(trigger, get_file_dialog_filter(), 40);
  ASSERT_EQ(calls.size(), 1u);
  const dialog_call& call = calls[0];
  // The dialog gets an id two above the one passed in: 40 gives 42.
  EXPECT_EQ(call.id, 42);
  EXPECT_EQ(call.mode, oglui::file_dialog::open_files);
  EXPECT_EQ(call.title, "Import file(s)");
  EXPECT_EQ(call.confirm, "Open");
  EXPECT_TRUE(call.import_folders);
  EXPECT_EQ(call.start_folder, fs::current_path().string());
  ASSERT_EQ(call.filters.size(), 6u);
  EXPECT_EQ(call.filters[0].name, "All Files");
  EXPECT_EQ(call.filters[0].patterns, std::vector<std::string>{"*.*"});
  // Only the first 11 characters, the length of "Video Files", are compared, so the rest of the
  // label may vary.
  EXPECT_EQ(call.filters[1].name.substr(0, 11), "Video Files");
  EXPECT_EQ(call.filters[1].patterns.front(), "*.vci");
}

TEST_F(picker_test, filter_texts_parse_into_entries_up_to_an_empty_name) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded nulls; a plain C string would end after "Clips". Names and
  // pattern lists alternate: the empty pieces after "*.mp4" are dropped, and the empty name after
  // "*.png" ends the parse before "Ignored".
  const auto entries = parse_dialog_filter("Clips\0*.mov;*.mp4;;\0Pictures\0*.png\0\0Ignored\0*.x\0"s);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].patterns, (std::vector<std::string>{"*.mov", "*.mp4"}));
  EXPECT_EQ(entries[1].name, "Pictures");
  // A name with no pattern text after it still makes an entry, with an empty pattern list.
  EXPECT_EQ(parse_dialog_filter("Cut\0"s).size(), 1u);
  EXPECT_TRUE(parse_dialog_filter("Cut\0"s)[0].patterns.empty());
  EXPECT_TRUE(parse_dialog_filter("").empty());
}

TEST_F(picker_test, the_folder_picker_starts_inside_its_root_and_answers_only_folders_inside_it) {
  test::temp_folder root;
  test::temp_folder elsewhere;
  const std::string inside = root.file("shows");
  fs::create_directory(inside);
  struct row {
    std::string start, root, expected;
  };
  // The start folder wins if it exists inside the root, otherwise the root if it exists. With a
  // missing root any existing start is kept, and with neither usable the result is empty.
  const row rows[] = {
      {inside, root.path(), inside},           {elsewhere.path(), root.path(), root.path()},
      {root.file("missing"), root.path(), root.path()}, {elsewhere.path(), root.file("missing"), elsewhere.path()},
      {"", "", ""},                           {root.file("missing"), "", ""},
  };
  for (const row& r : rows) EXPECT_EQ(choose_start_folder(r.start, r.root), r.expected) << r.start << " | " << r.root;

  select_directory(inside, root.path(), 77);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id, 77);
  EXPECT_EQ(calls[0].mode, oglui::file_dialog::choose_folder);
  EXPECT_EQ(calls[0].title, "Select Directory");
  EXPECT_EQ(calls[0].start_folder, inside);
  EXPECT_FALSE(calls[0].import_folders);

  oglui::event answer(0, 77, true);
  answer.s_value = inside;
  EXPECT_EQ(directory_choice(answer, root.path()), inside);
  answer.s_value = elsewhere.path();
  EXPECT_EQ(directory_choice(answer, root.path()), "");
  // An empty root lifts the restriction, so the folder refused just above is now accepted.
  EXPECT_EQ(directory_choice(answer, ""), elsewhere.path());
  // This path begins with the root's text but climbs out to its sibling, so comparing prefixes
  // alone would accept it. It relies on both temp folders having the same parent.
  answer.s_value = root.path() + "/../" + fs::path(elsewhere.path()).filename().string();
  EXPECT_EQ(directory_choice(answer, root.path()), "");
  // With b_value false even a folder inside the root gives an empty answer.
  answer.b_value = false;
  answer.s_value = inside;
  EXPECT_EQ(directory_choice(answer, root.path()), "");
}

// Puts a recording "xdg-open" first on the PATH for the test.
class explorer_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    previous_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    bin_ = tools.file("bin");
    fs::create_directory(bin_);
    record_ = tools.file("opened");
    {
      std::ofstream script(bin_ + "/xdg-open");
      // The script writes one argument per line to a ".part" file and then renames it, so the
      // record appears only once it is complete and a waiting test cannot read half of it.
      script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << record_ << ".part && mv " << record_ << ".part " << record_
             << "\n";
    }
    // A file made by ofstream is not executable, and the PATH search needs it to be.
    fs::permissions(bin_ + "/xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (bin_ + ":" + previous_path_).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", previous_path_.c_str(), 1); }

  // Polls for at most 400 times 5 ms, about 2 seconds. On a timeout the file does not open and the
  // result is empty, so the comparison fails instead of hanging.
  std::vector<std::string> wait_for_record() {
    for (int wait = 0; wait < 400 && !fs::exists(record_); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(record_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Kept apart from the media folder, which one test uses as a PATH without any opener.
  test::temp_folder tools;
  test::temp_folder media;
  std::string previous_path_, bin_, record_;
};

TEST_F(explorer_test, the_file_manager_opens_the_folder_of_an_existing_file_without_a_shell) {
  // A shell would split or interpret the spaces, ampersand and quotes; a single recorded line
  // equal to the folder shows it arrived as one argument.
  const std::string folder = media.file("a b & 'c'");
  fs::create_directory(folder);
  { std::ofstream(folder + "/clip.mov") << "x"; }
  show_in_explorer(folder + "/missing.mov");
  // A launch that must not happen cannot be waited for, so a wrong one gets a short time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(record_));
  show_in_explorer(folder + "/clip.mov");
  EXPECT_EQ(wait_for_record(), std::vector<std::string>{folder});
}

// "Show In Folder" opens the folder of the first selected media, or says the
// file was not found.
TEST_F(explorer_test, show_in_folder_opens_the_first_selected_media_folder_or_says_it_is_missing) {
  // A fresh interface holds no boxes from earlier tests, which the count of one below depends on.
  singleton<oglui::oglui_interface>::destroy_instance();
  singleton<oglui::oglui_interface>::get_instance()->set_surface_size(1920, 1080);
  auto* registry = singleton<system::folder_registry>::get_instance();
  registry->set_folder(97, media.path() + "/");
  { std::ofstream(media.file("here.mov")) << "x"; }
  media_system system;
  media_library& library = system.get_media_library();
  for (const char* name : {"here.mov", "gone.mov"}) {
    // The fixture's member named media hides the type, so the declaration needs the class keyword.
    // Before "::" only types and namespaces are looked up, so the call needs none.
    class media item = media::make_named(name);
    item.create_property(media_property_directory);
    item.set_property_value(media_property_directory, std::uint32_t{97});
    library.add_media(item);
  }
  media_controller& controller = system.get_controller();
  controller.register_commands(1000);
  oglui::event show(0, 1000 + media_view::show_in_folder_offset);
  show.event_type = 0;

  // The existing here.mov is selected too, yet its folder must not open: only the first selected
  // media counts.
  library.select_medias({"gone.mov", "here.mov"});
  // Each dispatch gets its own copy, so changes made to one event cannot reach the next.
  oglui::event missing = show;
  EXPECT_TRUE(controller.dispatch(missing));
  const auto& boxes = singleton<oglui::oglui_interface>::get_instance()->get_modal_containers();
  ASSERT_EQ(boxes.size(), 1u);
  const auto* box = dynamic_cast<const oglui::message_box*>(boxes[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->get_title(), "File not found");
  EXPECT_EQ(box->get_message(), "The file : " + media.path() + "/gone.mov was not found on the local system");
  EXPECT_EQ(box->get_buttons()[0].label, "Ok");
  EXPECT_FALSE(fs::exists(record_));

  library.select_medias({"here.mov"});
  oglui::event found = show;
  EXPECT_TRUE(controller.dispatch(found));
  // The folder was registered with a trailing slash, but the opener receives it without one.
  EXPECT_EQ(wait_for_record(), std::vector<std::string>{media.path()});
  // The registry outlives this test, while the folder behind id 97 is deleted with the fixture.
  registry->unregister_folder(97);
  singleton<oglui::oglui_interface>::destroy_instance();
}

TEST_F(explorer_test, without_an_opener_on_the_path_one_info_line_is_written) {
  ::setenv("PATH", media.path().c_str(), 1);
  { std::ofstream(media.file("clip.mov")) << "x"; }
  // The capture has to exist before the call whose line it counts.
  test::log_capture log;
  show_in_explorer(media.file("clip.mov"));
  EXPECT_EQ(log.count(INFO, "no xdg-open on the PATH"), 1);
}

}  // namespace
}  // namespace oxel::media
