// The import and conversion flow of the media manager window: which task
// chain each file gets, image sequences among the chosen files, what a name
// the library already holds asks, the Convert command and the random names.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_utils.h"
#include "oxel/media/media_view.h"
#include "oxel/system/file_sequence_impl.h"
#include "tests/oxel/media/media_panel_helpers.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

using oxel::media::panel_helpers::base;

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
    controller().register_commands(base);
  }
  std::string file(const std::string& name, const std::string& bytes = "1234") {
    std::ofstream(folder_.file(name)) << bytes;
    return folder_.file(name);
  }
  media_library& library() { return system_.get_media_library(); }
  media_system& system() { return system_; }
  media_controller& controller() { return system_.get_controller(); }
  media_view_dialogs& dialogs() { return system_.get_view().dialogs; }
  void set_preferences(void (*change)(media_system_preferences&)) {
    media_system_preferences preferences = system_.get_system_preferences();
    change(preferences);
    system_.set_system_preferences(preferences);
  }
  std::string path(const std::string& name) const { return folder_.file(name); }
  // The tasks posted since the last look, which leave the queue; each must
  // have been sent to the other servers too.
  std::vector<std::shared_ptr<media_task>> take_posted() {
    std::vector<std::shared_ptr<media_task>> posted = system_.get_task_manager().get_pending_tasks();
    system_.get_task_manager().release();
    std::size_t sent = 0;
    for (const std::string& text : system_.get_network_manager().get_sent_messages())
      sent += text.rfind("<task>", 0) == 0 ? 1 : 0;
    EXPECT_EQ(sent - forwarded_, posted.size()) << "each posted task is forwarded";
    forwarded_ = sent;
    return posted;
  }
  // The import event the file dialog sends for the chosen paths.
  void choose(const std::vector<std::string>& paths) {
    oglui::event chosen(0, base + media_controller::import_files_offset);
    chosen.event_type = 0;
    chosen.b_value = true;
    for (std::size_t i = 0; i < paths.size(); ++i) chosen.s_value += (i ? "|" : "") + paths[i];
    EXPECT_TRUE(controller().dispatch(chosen));
  }

 private:
  test::temp_folder folder_;
  media_system system_;
  std::size_t forwarded_ = 0;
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
    setup.controller().import_files({k.path}, sequences, true);
    const auto posted = setup.take_posted();
    if (k.chain.empty()) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(chain(*posted[0]), k.chain);
    EXPECT_EQ(posted[0]->get_excluded_ip_addresses(), std::vector<std::string>{"far"});
  }

  // The movie's chain in detail.
  setup.controller().import_files({setup.path("clip.mov")}, {}, true);
  const auto posted = setup.take_posted();
  ASSERT_EQ(posted.size(), 1u);
  auto& import = static_cast<media_task_import&>(*posted[0]);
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
  setup.controller().import_files({setup.file("clip.mov"), setup.file("box.obj"), setup.file("tone.wav")}, {}, true);
  auto posted = setup.take_posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(chain(*posted[0]), "0[1[4]]");
  EXPECT_EQ(chain(*posted[1]), "0");
  setup.set_preferences([](media_system_preferences& p) { p.auto_convert = false; });
  setup.controller().import_files({setup.file("clip.mov")}, {}, true);
  posted = setup.take_posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(chain(*posted[0]), "0");
}

// A name the library holds posts nothing but asks "Import Media" with three
// buttons (Enter overwrites, Escape cancels): Overwrite posts the import, Keep
// Existing an Add Media to Playlist task naming the ".vci" counterpart too.
// A sequence asks "Import Image Sequence" with four, and Overwrite clears the
// merge flag before the import is posted. Without the check the import is
// posted at once.
TEST(media_import_files, a_known_name_asks_the_conflict_question) {
  import_setup setup;
  for (const char* name : {"clip.mov", "clip.vci", "shot.seq"}) setup.library().put_media(media::make_named(name));
  setup.controller().import_files({setup.file("clip.mov")}, {}, true);
  EXPECT_TRUE(setup.take_posted().empty());
  ASSERT_EQ(setup.dialogs().get_queue().size(), 1u);
  const media_dialog& question = setup.dialogs().get_queue()[0];
  EXPECT_EQ(question.kind, "Import");
  EXPECT_EQ(question.title, "Import Media");
  EXPECT_EQ(question.message, "The media 'clip.mov' already exists in the library. Do you want to overwrite it ?");
  const std::pair<std::string, int> three[] = {{"Overwrite", 13}, {"Keep Existing", -1}, {"Cancel", 27}, {"", -1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(question.buttons[i].label, three[i].first) << i;
    EXPECT_EQ(question.buttons[i].key, three[i].second) << i;
  }
  EXPECT_EQ(question.buttons[0].task->get_type(), media_task_import::type);
  auto playlist = std::dynamic_pointer_cast<media_task_add_medias_to_playlist>(question.buttons[1].task);
  ASSERT_TRUE(playlist);
  EXPECT_EQ(playlist->get_media_names(), (std::set<std::string>{"clip.mov", "clip.vci"}));
  EXPECT_EQ(playlist->get_playlist_name(), "Show");
  setup.dialogs().answer(1);
  auto posted = setup.take_posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], playlist);

  for (const char* frame : {"shot_001.png", "shot_002.png"}) setup.file(frame);
  std::vector<std::string> files = {setup.path("shot_001.png"), setup.path("shot_002.png")};
  const std::vector<file_sequence> sequences = file_sequence::group_sequences(files);
  ASSERT_EQ(sequences.size(), 1u);
  ASSERT_EQ(sequences[0].get_sequence_name(), "shot.seq");
  setup.controller().import_files({"shot.seq"}, sequences, true);
  ASSERT_EQ(setup.dialogs().get_queue().size(), 1u);
  const media_dialog& sequence = setup.dialogs().get_queue()[0];
  EXPECT_EQ(sequence.title, "Import Image Sequence");
  const std::pair<std::string, int> four[] = {{"Merge", 13}, {"Overwrite", -1}, {"Keep Existing", -1}, {"Cancel", 27}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sequence.buttons[i].label, four[i].first) << i;
    EXPECT_EQ(sequence.buttons[i].key, four[i].second) << i;
  }
  auto import = std::static_pointer_cast<media_task_import>(sequence.buttons[1].task);
  EXPECT_TRUE(import->get_merge_sequence());
  setup.dialogs().answer(1);
  posted = setup.take_posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], import);
  EXPECT_FALSE(import->get_merge_sequence());

  setup.controller().import_files({setup.path("clip.mov")}, {}, false);
  posted = setup.take_posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0]->get_type(), media_task_import::type);
}

// shot_001.png, shot_002.png, shot_003.png and logo.png ask first; each answer
// imports its own way. With image sequences off, or a single numbered file,
// the files go in at once.
TEST(media_import_files, numbered_stills_among_the_chosen_files_ask_how_to_import_them) {
  import_setup setup;
  setup.set_preferences([](media_system_preferences& p) {
    p.image_sequence_enabled = true;
    p.auto_convert = false;
  });
  std::vector<std::string> chosen;
  for (const char* name : {"shot_001.png", "shot_002.png", "shot_003.png", "logo.png"}) chosen.push_back(setup.file(name));
  const auto media_names = [](const std::vector<std::shared_ptr<media_task>>& tasks) {
    std::set<std::string> names;
    for (const auto& task : tasks) names.insert(static_cast<const media_task_import&>(*task).get_media_name());
    return names;
  };
  struct answer_case {
    int button;
    std::set<std::string> imported;
  };
  const answer_case answers[] = {
      {0, {"logo.png", "shot.seq"}},
      {1, {"shot_001.png", "shot_002.png", "shot_003.png", "logo.png"}},
      {2, {}},
  };
  for (const answer_case& a : answers) {
    SCOPED_TRACE(a.button);
    setup.choose(chosen);
    EXPECT_TRUE(setup.take_posted().empty()) << "nothing before the answer";
    ASSERT_EQ(setup.dialogs().get_queue().size(), 1u);
    const media_dialog& question = setup.dialogs().get_queue()[0];
    EXPECT_EQ(question.message, "An image sequence has been detected.\nHow should we import these files?");
    EXPECT_EQ(question.buttons[0].label, "As sequence");
    EXPECT_EQ(question.buttons[1].label, "As separate images");
    EXPECT_EQ(question.buttons[2].label, "Cancel");
    EXPECT_EQ(question.buttons[3].label, "");
    setup.dialogs().answer(a.button);
    EXPECT_EQ(media_names(setup.take_posted()), a.imported);
  }

  setup.set_preferences([](media_system_preferences& p) { p.image_sequence_enabled = false; });
  setup.choose(chosen);
  EXPECT_TRUE(setup.dialogs().get_queue().empty());
  EXPECT_EQ(setup.take_posted().size(), 4u);
  setup.set_preferences([](media_system_preferences& p) { p.image_sequence_enabled = true; });
  setup.choose({setup.path("shot_002.png")});
  EXPECT_TRUE(setup.dialogs().get_queue().empty());
  EXPECT_EQ(setup.take_posted().size(), 1u);
}

// "Convert" posts one convert task per selected convertible media: its
// follow-ups are the deletion of the original (when asked; with the user
// playlist's name, or none while a system playlist is current) and then one
// library refresh.
TEST(media_import_files, convert_posts_one_task_per_convertible_selection) {
  import_setup setup;
  setup.library().set_system_playlist("All", [](const media&) { return true; });
  setup.library().select_medias({"song.mp3", "clip.vci", "box.obj"});
  oglui::event convert(0, base + media_view_toolbar::convert_offset);
  convert.event_type = 0;
  struct convert_case {
    std::string playlist;
    bool delete_original;
    std::string chain;
    std::string deleted_from;
  };
  const convert_case cases[] = {
      {"Show", true, "1[17,4]", "Show"},
      {"All", true, "1[17,4]", ""},
      {"Show", false, "1[4]", ""},
  };
  for (const convert_case& c : cases) {
    SCOPED_TRACE(c.playlist + (c.delete_original ? " deleting" : ""));
    setup.library().select_playlist(c.playlist);
    media_system_preferences preferences = setup.system().get_system_preferences();
    preferences.auto_delete = c.delete_original;
    setup.system().set_system_preferences(preferences);
    oglui::event e = convert;
    EXPECT_TRUE(setup.controller().dispatch(e));
    const auto posted = setup.take_posted();
    ASSERT_EQ(posted.size(), 1u);
    const auto& task = static_cast<const media_task_convert&>(*posted[0]);
    EXPECT_EQ(task.get_media_name(), "song.mp3");
    EXPECT_EQ(task.get_source_directory_key(), 7);
    EXPECT_EQ(task.get_source_directory(), "");
    EXPECT_EQ(task.get_user_playlist(), c.playlist);
    EXPECT_EQ(chain(task), c.chain);
    if (c.delete_original) {
      EXPECT_EQ(static_cast<const media_task_delete_medias&>(*task.get_follow_ups()[0]).get_playlist_name(),
                c.deleted_from);
    }
  }
  setup.library().select_medias({});
  EXPECT_TRUE(setup.controller().dispatch(convert));
  EXPECT_TRUE(setup.take_posted().empty());
}

TEST(media_import_files, random_names_hold_digits_and_ascii_letters) {
  for (int draw = 0; draw < 20; ++draw) {
    const std::string name = make_random_name(8);
    ASSERT_EQ(name.size(), 8u);
    for (const char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
  }
  EXPECT_NE(make_random_name(16), make_random_name(16));
}

}  // namespace
}  // namespace oxel::media
