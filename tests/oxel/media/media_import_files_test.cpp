// The import of selected files: which task chain each file gets, what a name
// the library already holds does, the conflict dialog's choices, and the
// pause and resume of the import and conversion queues.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/media_conflict_panel.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_system_module.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/system/file_sequence_impl.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

// The type of a task and, in brackets, of its follow-ups, depth first:
// "0[1[17[15],4]]" is an import, then a conversion, then a deletion (then a
// removal from the playlist) and a refresh.
std::string chain(const media_task& task) {
  std::string text = std::to_string(task.get_type());
  const auto follow_ups = task.get_follow_ups();
  if (follow_ups.empty()) return text;
  text += "[";
  for (std::size_t i = 0; i < follow_ups.size(); ++i) text += (i ? "," : "") + chain(*follow_ups[i]);
  return text + "]";
}

class import_setup {
 public:
  import_setup() {
    media_system_preferences preferences;
    preferences.prefered_import_directories = {{1, 71}, {2, 72}, {3, 73}, {4, 74}, {5, 75}, {8, 78}};
    preferences.monitored_directories = {71, 72};
    preferences.auto_convert = true;
    preferences.auto_delete = true;
    preferences.auto_load_3d_models = true;
    preferences.excluded_ip_addresses = {"far"};
    system_.set_system_preferences(preferences);
    library().set_user_playlist(media_playlist("Show"));
    library().select_playlist("Show");
  }
  std::string file(const std::string& name, const std::string& bytes = "1234") {
    std::ofstream(folder_.file(name)) << bytes;
    return folder_.file(name);
  }
  media_library& library() { return system_.get_media_library(); }
  media_system& system() { return system_; }
  media_system_module& module() { return system_.get_module(); }
  void set_preferences(void (*change)(media_system_preferences&)) {
    media_system_preferences preferences = system_.get_system_preferences();
    change(preferences);
    system_.set_system_preferences(preferences);
  }
  std::string path(const std::string& name) const { return folder_.file(name); }

 private:
  test::temp_folder folder_;
  media_system system_;
};

// Each file on its own, every option on: the chain posted (forwarded), or
// nothing.
TEST(media_import_files, each_kind_of_file_gets_its_task_chain) {
  import_setup setup;
  for (const char* still : {"shot0001.png", "shot0002.png"}) setup.file(still);
  std::vector<file_sequence> sequences = file_sequence::find_sequences(std::filesystem::path(setup.path("x")).parent_path());
  ASSERT_EQ(sequences.size(), 1u);
  const std::string sequence_path = sequences[0].get_directory() + "/" + sequences[0].get_sequence_name();
  struct import_case {
    std::string path;
    std::string chain;  // empty: nothing posted
  };
  const import_case cases[] = {
      {setup.file("clip.vci"), "0"},
      {setup.file("clip.mov", "123456"), "0[1[17[15],4]]"},
      {setup.file("still.png"), "0[1[17[15],4]]"},
      {sequence_path, "0[1[17[15],4]]"},
      {setup.file("tone.wav"), "0[1[17[15],4]]"},
      {setup.file("box.obj"), "0[3]"},
      {setup.file("app.apk"), "0[2]"},
      {setup.path("lonely.seq"), ""},
      {setup.file("notes.txt"), ""},
      {setup.file("song.mp3"), "0[1[17[15],4]]"},
  };
  for (const import_case& k : cases) {
    SCOPED_TRACE(k.path);
    setup.module().import_files({k.path}, sequences, true);
    const auto posted = setup.module().take_posted_tasks();
    if (k.chain.empty()) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].forward);
    EXPECT_EQ(chain(*posted[0].task), k.chain);
    EXPECT_EQ(posted[0].task->get_excluded_ip_addresses(), std::vector<std::string>{"far"});
  }

  // The movie's chain in detail.
  setup.module().import_files({setup.path("clip.mov")}, {}, true);
  const auto posted = setup.module().take_posted_tasks();
  ASSERT_EQ(posted.size(), 1u);
  auto& import = static_cast<media_task_import&>(*posted[0].task);
  EXPECT_EQ(import.get_size(), 6u);
  EXPECT_EQ(import.get_destination_directory(), 72);
  EXPECT_EQ(import.get_user_playlist(), "Show");
  auto& convert = static_cast<media_task_convert&>(*import.get_follow_ups()[0]);
  EXPECT_EQ(convert.get_media_name(), "clip.mov");
  EXPECT_EQ(convert.get_converted_media_name(), "clip.vci");
  EXPECT_EQ(convert.get_source_directory_key(), 72);
  auto& remove = static_cast<media_task_delete_medias&>(*convert.get_follow_ups()[0]);
  EXPECT_EQ(remove.get_media_names(), std::set<std::string>{"clip.mov"});
  auto& refresh = static_cast<media_task_refresh_library&>(*convert.get_follow_ups()[1]);
  EXPECT_EQ(refresh.get_directories(), (std::vector<std::int32_t>{71, 72}));
}

// Options off leave their tasks out; a kind without a destination folder is
// skipped.
TEST(media_import_files, options_off_and_missing_folders_shorten_or_skip_the_chain) {
  import_setup setup;
  setup.set_preferences([](media_system_preferences& p) {
    p.auto_delete = false;
    p.auto_load_3d_models = false;
    p.prefered_import_directories.erase(3);
  });
  setup.module().import_files({setup.file("clip.mov"), setup.file("box.obj"), setup.file("tone.wav")}, {}, true);
  auto posted = setup.module().take_posted_tasks();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(chain(*posted[0].task), "0[1[4]]");
  EXPECT_EQ(chain(*posted[1].task), "0");
  setup.set_preferences([](media_system_preferences& p) { p.auto_convert = false; });
  setup.module().import_files({setup.file("clip.mov")}, {}, true);
  posted = setup.module().take_posted_tasks();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(chain(*posted[0].task), "0");
}

// A name the library holds posts nothing: the conflict dialog gets the import
// and an Add Media to Playlist task naming the ".vci" counterpart too. Without
// the conflict check the import is posted.
TEST(media_import_files, a_known_name_goes_to_the_conflict_dialog) {
  import_setup setup;
  for (const char* name : {"clip.mov", "clip.vci"}) {
    media item;
    item.create_property(media_property_name);
    item.set_property_value(media_property_name, std::string(name));
    setup.library().put_media(item);
  }
  setup.module().import_files({setup.file("clip.mov")}, {}, true);
  EXPECT_TRUE(setup.module().get_posted_tasks().empty());
  const auto& conflicts = setup.module().get_conflict_panel().get_conflicts();
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0].message,
            "The media 'clip.mov' already exists in the library. Do you want to overwrite it ?");
  EXPECT_EQ(conflicts[0].actions[0].task->get_type(), media_task_import::type);
  auto playlist = std::dynamic_pointer_cast<media_task_add_medias_to_playlist>(conflicts[0].actions[1].task);
  ASSERT_TRUE(playlist);
  EXPECT_EQ(playlist->get_media_names(), (std::set<std::string>{"clip.mov", "clip.vci"}));
  EXPECT_EQ(playlist->get_playlist_name(), "Show");

  // Keeping the existing media posts only the playlist task.
  setup.module().get_conflict_panel().resolve_conflict(1);
  auto posted = setup.module().take_posted_tasks();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].task, playlist);

  setup.module().import_files({setup.path("clip.mov")}, {}, false);
  posted = setup.module().take_posted_tasks();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].task->get_type(), media_task_import::type);
}

media_conflict make_conflict(const std::string& kind, std::vector<std::string>& calls) {
  media_conflict conflict;
  conflict.kind = kind;
  for (int i = 0; i < 4; ++i) {
    auto task = std::make_shared<media_task_select_playlist>();
    task->set_playlist_name(kind + std::to_string(i));
    conflict.actions[static_cast<std::size_t>(i)] = {"", [&calls, kind, i] { calls.push_back(kind + std::to_string(i)); },
                                                     task};
  }
  return conflict;
}

// Conflicts A, B, A with apply-to-next: action 1 goes to both A conflicts
// (callback, then its task posted with forwarding) and B stays; a choice of 5
// takes the first conflict away without posting; an empty list does nothing.
TEST(media_conflict_panel, a_choice_applies_to_the_first_conflict_and_to_later_ones_of_its_kind) {
  std::vector<std::pair<std::string, bool>> posted;
  std::vector<std::string> calls;
  media_conflict_panel panel([&posted](std::shared_ptr<media_task> task, bool forward) {
    posted.emplace_back(static_cast<media_task_select_playlist&>(*task).get_playlist_name(), forward);
  });
  panel.add_conflict(make_conflict("A", calls));
  panel.add_conflict(make_conflict("B", calls));
  panel.add_conflict(make_conflict("A", calls));
  EXPECT_EQ(panel.get_apply_to_next_text(), "Apply this action to next (1) conflicts");
  panel.apply_to_next = true;
  panel.dialog_open = true;
  panel.refresh_needed = false;
  panel.resolve_conflict(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"A1", "A1"}));
  EXPECT_EQ(posted, (std::vector<std::pair<std::string, bool>>{{"A1", true}, {"A1", true}}));
  ASSERT_EQ(panel.get_conflicts().size(), 1u);
  EXPECT_EQ(panel.get_conflicts()[0].kind, "B");
  EXPECT_FALSE(panel.dialog_open);
  EXPECT_TRUE(panel.refresh_needed);

  panel.refresh_needed = false;
  panel.resolve_conflict(5);
  EXPECT_TRUE(panel.get_conflicts().empty());
  EXPECT_EQ(posted.size(), 2u);
  EXPECT_FALSE(panel.refresh_needed);
  panel.resolve_conflict(0);
  EXPECT_EQ(calls.size(), 2u);
}

// Resuming posts four forwarded resume tasks for categories 0 to 3 and clears
// the paused flag; the "Task List" command posts the pause tasks, another page
// nothing.
TEST(media_import_files, pausing_and_resuming_post_one_task_per_queue) {
  media_system system;
  media_system_module& module = system.get_module();
  module.pause_all_tasks("Media");
  EXPECT_TRUE(module.get_posted_tasks().empty());
  module.pause_all_tasks("Task List");
  module.resume_all_tasks();
  const auto posted = module.take_posted_tasks();
  ASSERT_EQ(posted.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(posted[i].forward);
    EXPECT_EQ(posted[i].task->get_type(), i < 4 ? media_task_pause_task::type : media_task_resume_task::type);
    EXPECT_EQ(static_cast<media_task_category_base&>(*posted[i].task).get_target_category(), i % 4);
  }
}

// Once the media system runs, an import event of its item imports the file
// with its chain (here: import, then conversion and refresh).
TEST(media_import_files, an_import_event_of_a_started_system_posts_the_import_chain) {
  import_setup setup;
  setup.set_preferences([](media_system_preferences& p) { p.auto_delete = false; });
  media_system& system = setup.system();
  system.ui_id_base = 7000;
  system.start(false);
  oglui::event import(0, 7000 + media_system::import_file_offset);
  import.s_value = setup.file("clip.mov");
  EXPECT_TRUE(system.on_event(import));
  const auto pending = system.get_task_manager().get_pending_tasks();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(chain(*pending[0]), "0[1[4]]");
  EXPECT_FALSE(system.get_media_library().has_media("clip.mov"));

  // Several files chosen at once: one import chain each.
  import.s_value = setup.file("second.mov") + "|" + setup.file("third.mov");
  EXPECT_TRUE(system.on_event(import));
  EXPECT_EQ(system.get_task_manager().get_pending_tasks().size(), 3u);
}

}  // namespace
}  // namespace oxel::media
