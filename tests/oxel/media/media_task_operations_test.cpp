// Task executors' ends and recycling, the task factories and accessors, and
// the media system's records, callbacks and cluster link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_operations.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_communication.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

// Ends every run with the result it was given.
class scripted_executor : public media_task_executor {
 public:
  // The result is fixed per executor, so one class can drive each end the tests below need.
  explicit scripted_executor(int result) : result_(result) {}
  std::int32_t get_category() const override { return 6; }
  int execute(const std::shared_ptr<media_task>&) override {
    // Leaves a mark below 100, so a test can tell a progress kept from the run from one set when
    // the run ended.
    set_progress(40.0);
    return result_;
  }

 private:
  int result_;
};

// Runs one executor per result, then tries to recycle it. Recycling depends on the state the run
// left behind, not on whether execute has returned.
TEST(media_task_executor_ends, results_give_their_states_and_only_an_ended_executor_is_recycled) {
  struct row {
    int result;
    int state;
    double progress;
  };
  // Each row is result, state, progress. Result 0 ends in state 3 and lifts the 40 from execute to
  // 100; results 1 and 2 end in states 4 and 5 and keep the 40. Result 7 matches none of these
  // ends, so the state stays 1 although the run is over.
  for (const row r : {row{0, 3, 100.0}, row{1, 4, 40.0}, row{2, 5, 40.0}, row{7, 1, 40.0}}) {
    scripted_executor executor(r.result);
    const auto task = std::make_shared<media_task_pause_task>();
    executor.start_task(task);
    // The state and progress are read only after this wait, so they are the values the finished
    // run left.
    executor.wait_until_finished();
    EXPECT_EQ(executor.get_state(), r.state) << r.result;
    EXPECT_DOUBLE_EQ(executor.get_progress(), r.progress) << r.result;
    if (r.state < 3) {
      // Still running as far as its state says: recycling is refused.
      test::log_capture log;
      {
        // This scope covers the refused call alone, while the log capture around it lives on so
        // that the message can be counted afterwards.
        test::expect_assertions expected;
        executor.recycle();
      }
      EXPECT_EQ(log.count(ERROR, "Cannot recycle task executor : state_ != media_task_executor_state_done"), 1);
      EXPECT_EQ(executor.get_state(), r.state);
      // A refused recycle changes nothing: the executor keeps both its state and its task.
      EXPECT_EQ(executor.get_task(), task);
    } else {
      // States 3, 4 and 5 all allow recycling, which puts the state back to 0 and lets go of the
      // task.
      executor.recycle();
      EXPECT_EQ(executor.get_state(), 0);
      EXPECT_EQ(executor.get_task(), nullptr);
    }
  }
  // Progress is clamped to the range 0 to 100, here on an executor that never ran: 150 is stored
  // as 100 and -3 as 0.
  scripted_executor executor(0);
  executor.set_progress(150.0);
  EXPECT_DOUBLE_EQ(executor.get_progress(), 100.0);
  executor.set_progress(-3.0);
  EXPECT_DOUBLE_EQ(executor.get_progress(), 0.0);
}

TEST(media_task_factories, a_conversion_takes_its_kind_from_the_extension_and_its_folder_from_the_preferences) {
  media_system_preferences preferences;
  // Only videos and images get a folder here, so the .seq and .wav rows below expect -1 as their
  // destination.
  preferences.set_prefered_import_directory(media_kind_video, 4);
  preferences.set_prefered_import_directory(media_kind_image, 5);
  // This index is looked up among the regions passed to the factory; the pair {2, region} matches
  // it, so every task made in the loop carries that region.
  preferences.split_obj_id = 2;
  const math::quad region = math::quad::from_origin_size({0.5, 0.0}, {0.5, 1.0});
  converter params;
  params.video.codec = 8;  // VC4
  params.audio.codec = 6;
  struct row {
    const char* path;
    bool made;
    const char* output;
    std::int32_t destination;
  };
  const row rows[] = {
      {"/in/show.mov", true, "show.vc4", 4},       {"/in/Logo.PNG", true, "Logo.vc4", 5},
      {"/in/shot.seq", true, "shot.vc4", -1},      {"/in/voice.wav", true, "voice.aci", -1},
      {"/in/clip.vci", true, "clip.vc4", 4},       {"/in/model.obj", false, "", 0},
      {"/in/readme.txt", false, "", 0},            {"/in/noextension", false, "", 0},
  };
  // The extension alone decides whether a task is made, and its case does not matter: Logo.PNG is
  // taken as an image. A path with an unknown extension or none gives null.
  for (const row& r : rows) {
    const auto task = make_conversion_task(params, r.path, "source text", preferences, {{2, region}}, 9);
    ASSERT_EQ(task != nullptr, r.made) << r.path;
    // A row without a task has nothing more to check, so its output and destination columns are
    // never read.
    if (!task) continue;
    EXPECT_EQ(task->get_converted_media_name(), r.output) << r.path;
    EXPECT_EQ(task->get_destination_directory_key(), r.destination) << r.path;
    EXPECT_EQ(task->get_source_directory_key(), 9);
    // The media name keeps its source extension. Dropping the four characters of "/in/" turns
    // "/in/show.mov" into "show.mov".
    EXPECT_EQ(task->get_media_name(), std::string(r.path).substr(4));
    EXPECT_EQ(task->get_conversion_parameters().video.split_bb.get_vertices(), region.get_vertices());
  }
  // A split index without an active configuration gives the empty region.
  preferences.split_obj_id = 7;
  const auto task = make_conversion_task(params, "/in/show.mov", "", preferences, {{2, region}}, 9);
  ASSERT_TRUE(task);
  EXPECT_FALSE(task->get_conversion_parameters().video.split_bb.is_valid());
}

// An empty playlist name means a delete without follow-up; a given one adds a single task that
// takes the same media names out of that playlist.
TEST(media_task_factories, deletes_carry_the_playlist_follow_up_and_imports_need_a_folder) {
  const auto plain = make_delete_media_task("a.mov", "");
  EXPECT_EQ(plain->get_media_names(), std::set<std::string>{"a.mov"});
  EXPECT_TRUE(plain->get_follow_ups().empty());
  const auto listed = make_delete_media_task(std::set<std::string>{"a.mov", "b.png"}, "Evening");
  ASSERT_EQ(listed->get_follow_ups().size(), 1u);
  // The static cast checks nothing at run time; the name and playlist compared next show that the
  // follow-up is the expected kind.
  const auto& follow_up = static_cast<const media_task_playlist_base&>(*listed->get_follow_ups()[0]);
  EXPECT_EQ(follow_up.get_name(), "Remove Media from Playlist");
  EXPECT_EQ(follow_up.get_playlist_name(), "Evening");
  EXPECT_EQ(follow_up.get_media_names(), (std::set<std::string>{"a.mov", "b.png"}));
  EXPECT_EQ(get_first_text(follow_up), "Evening");

  test::temp_folder folder;
  { std::ofstream(folder.file("clip.mov")) << "123456"; }
  // The stream above was a temporary, so the file is closed and its six bytes can be measured.
  // Folder key -1 gives no task even though the file exists.
  EXPECT_EQ(make_import_task(folder.file("clip.mov"), "", -1, {}, {}), nullptr);
  const auto import = make_import_task(folder.file("clip.mov"), "Evening", 94, {"10.0.0.2"}, {"10.0.0.9"});
  ASSERT_TRUE(import);
  EXPECT_EQ(import->get_name(), "Import Media");
  EXPECT_EQ(import->get_size(), 6u);
  EXPECT_EQ(import->get_destination_directory(), 94);
  EXPECT_EQ(import->get_excluded_ip_addresses(), std::vector<std::string>{"10.0.0.2"});
  EXPECT_EQ(import->get_system_excluded_ip_addresses(), std::vector<std::string>{"10.0.0.9"});
  // The task stores only key 94; the path comes from the registry when asked for, as
  // "/media/main/" plus "clip.mov". The registry is shared by the whole process, so the key is
  // taken out again at the end.
  singleton<system::folder_registry>::get_instance()->set_folder(94, "/media/main/");
  EXPECT_EQ(get_destination_path(*import), "/media/main/clip.mov");

  // Each file holds its own name, and "shot001.png" has 11 characters, hence the three sizes of 11
  // expected below. The clip.mov already in the folder must not count as a sequence.
  for (const char* name : {"shot001.png", "shot002.png", "shot003.png"}) std::ofstream(folder.file(name)) << name;
  const std::vector<file_sequence> sequences = file_sequence::find_sequences(folder.path());
  ASSERT_EQ(sequences.size(), 1u);
  const std::string sequence_name = sequences[0].get_sequence_name();
  EXPECT_EQ(make_sequence_import_task(folder.path(), sequences, sequence_name, -1, {}, {}), nullptr);
  // A name that is not among the found sequences gives no task, even with a valid folder.
  EXPECT_EQ(make_sequence_import_task(folder.path(), sequences, "other", 94, {}, {}), nullptr);
  const auto sequence = make_sequence_import_task(folder.path(), sequences, sequence_name, 94, {}, {"10.0.0.9"});
  ASSERT_TRUE(sequence);
  EXPECT_EQ(sequence->get_sequence_files_size(), (std::vector<std::uint64_t>{11, 11, 11}));
  EXPECT_EQ(get_destination_path(*sequence), "/media/main/" + sequence_name);
  singleton<system::folder_registry>::get_instance()->unregister_folder(94);
}

TEST(media_system_setters, callbacks_and_preference_accessors) {
  media_system system;
  int changes = 0;
  media_system_callbacks functions;
  functions.on_change = [&changes] { ++changes; };
  system.set_callbacks(12, functions);
  // Set after the whole group, this must replace just its own callback: mode 12 and on_change are
  // still there below, and get_object_ids stays empty.
  system.set_object_names_callback([] { return std::vector<std::string>{"Screen 1"}; });
  const media_system_callbacks stored = system.get_callbacks();
  EXPECT_EQ(stored.mode, 12);
  ASSERT_TRUE(stored.on_change && stored.get_object_names);
  EXPECT_FALSE(stored.get_object_ids);
  stored.on_change();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(stored.get_object_names(), std::vector<std::string>{"Screen 1"});

  media_system_preferences preferences;
  preferences.excluded_ip_addresses = {"10.0.0.1"};
  preferences.set_system_excluded_ip_addresses({"10.0.0.7"});
  // The getter joins two lists that are set separately, with the directly assigned addresses ahead
  // of the system's.
  EXPECT_EQ(preferences.get_excluded_ip_addresses(), (std::vector<std::string>{"10.0.0.1", "10.0.0.7"}));
  preferences.set_tmp_directory(11);
  preferences.conversion_parameters.video.mp4_gop = 5;
  system.set_system_preferences(preferences);
  EXPECT_TRUE(system.are_preferences_changed());
  EXPECT_EQ(system.get_system_preferences().tmp_directory, 11);
  EXPECT_EQ(system.get_system_preferences().get_conversion_params().video.mp4_gop, 5u);
}

TEST(media_system_setters, the_cluster_link_is_subscribed_once_and_answers_names_and_servers) {
  test::temp_folder folder;
  // The working directory moves into the temporary folder for this test. The inner scope ends the
  // media system before the old directory comes back, and the folder itself goes last.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  std::filesystem::create_directory("config");
  {
    media_system system;
    // Without a network, a text comes back unchanged and the server list is empty.
    EXPECT_EQ(system.translate_server_text("node"), "node");
    EXPECT_TRUE(system.get_server_list().empty());
    socket::network_communication first(55504);
    socket::network_communication second(55504);
    const auto channel = static_cast<std::int32_t>(media_network_manager::get_channel_id());
    system.set_network(&first);
    EXPECT_TRUE(first.has_handler(channel));
    // Switching networks must also remove the handler from the previous one, or both would deliver
    // to the same media system.
    system.set_network(&second);
    EXPECT_FALSE(first.has_handler(channel));
    EXPECT_TRUE(second.has_handler(channel));
    system.get_network_manager().set_local_name("stage-a");
    // Starts from an empty host list so that the result depends on the three names added here. The
    // local name stage-a is left out of the answer, and the others keep their order.
    second.clear_hosts();
    for (const char* host : {"stage-a", "stage-b", "stage-c"}) second.add_host(host);
    EXPECT_EQ(system.get_server_list(), (std::vector<std::string>{"stage-b", "stage-c"}));
    EXPECT_EQ(system.translate_server_text("unknown-text"), "unknown-text");
    EXPECT_EQ(system.translate_server_text_indirect("unknown-text"), "unknown-text");
    // Both networks are declared after the system and so are destroyed before it; unlinking here
    // happens while the second one still exists.
    system.set_network(nullptr);
    EXPECT_FALSE(second.has_handler(channel));
    EXPECT_TRUE(system.get_server_list().empty());
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace oxel::media
