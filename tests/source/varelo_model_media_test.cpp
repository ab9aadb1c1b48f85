// The application model's media duties: the library's built-in playlists and
// their membership tests, the media tasks held while the auto-calibration is
// busy, and an import posted to the started media system as the program does.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "header/program_folders.h"
#include "header/varelo_media_setup.h"
#include "header/varelo_model.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/media/media.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/media_library.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/picture/picture.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/fake_calendar.h"
#include "tests/support/free_ports.h"
#include "tests/support/temp_folder.h"

namespace {

using oxel::media::media;
using oxel::test::free_port;

// The calendar the library's "Recently Added" reads: 30 s into a year (UTC), so a
// recent item of a minute ago is of the day, the month and the year before.
constexpr std::int64_t library_now = 1798761630;

media item(const std::string& name, oxel::timing::time duration, bool recent) {
  media m = media::make_named(name);
  m.create_property(oxel::media::media_property_duration);
  m.set_property_value(oxel::media::media_property_duration, duration);
  m.create_property(oxel::media::media_property_modification_date);
  const std::time_t when = static_cast<std::time_t>(library_now - (recent ? 60 : 3 * 24 * 60 * 60));
  m.set_property_value(oxel::media::media_property_modification_date, oxel::date_time::from_time_point(when, 0));
  return m;
}

TEST(varelo_model_media, the_system_playlists_are_registered_and_file_each_item_by_its_test) {
  const oxel::test::fake_calendar calendar(library_now);
  oxel::varelo_model model;
  model.set_media_use_check([](const std::string& name) { return name == "used.png"; });
  oxel::media::media_library& library = model.get_data().get_media_system().get_media_library();
  const std::vector<std::string> expected_names = {"All Media", "All Playback Media", "Image",  "Video",
                                                   "Audio",     "3D Object",          "Plugin", "Used",
                                                   "Unused",    "Not converted",      "Recently Added"};
  const std::vector<std::string> names = library.get_system_playlist_names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            std::set<std::string>(expected_names.begin(), expected_names.end()));

  const oxel::timing::time two_seconds(0, 0, 2, 0);
  const oxel::timing::time one_frame(0, 0, 0, 1);
  library.add_media(item("long.mov", two_seconds, true));
  library.add_media(item("still.mov", one_frame, false));
  library.add_media(item("used.png", one_frame, false));
  library.add_media(item("song.wav", two_seconds, false));
  library.add_media(item("stage.obj", {}, false));
  library.add_media(item("converted.mov", two_seconds, false));
  library.add_media(item("converted.vci", two_seconds, false));
  library.refresh_system_playlists();  // "converted.mov" has its counterpart now

  const struct {
    const char* playlist;
    std::set<std::string> members;
  } cases[] = {
      {"All Media",
       {"long.mov", "still.mov", "used.png", "song.wav", "stage.obj", "converted.mov", "converted.vci"}},
      {"Image", {"still.mov", "used.png"}},
      {"Video", {"long.mov", "converted.mov", "converted.vci"}},
      {"Audio", {"song.wav"}},
      {"3D Object", {"stage.obj"}},
      {"Plugin", {}},
      {"Used", {"used.png"}},
      {"Unused", {"long.mov", "still.mov", "song.wav", "stage.obj", "converted.mov", "converted.vci"}},
      {"Not converted", {"long.mov", "still.mov", "used.png", "song.wav"}},
      {"Recently Added", {"long.mov"}},
  };
  for (const auto& k : cases) EXPECT_EQ(library.get_playlist_medias(k.playlist), k.members) << k.playlist;
  const std::set<std::string> playback = library.get_playlist_medias("All Playback Media");
  EXPECT_FALSE(playback.count("stage.obj"));
  EXPECT_TRUE(playback.count("song.wav") && playback.count("used.png") && playback.count("long.mov"));
}

TEST(varelo_model_media, a_busy_auto_calibration_holds_the_media_tasks_until_it_ends) {
  oxel::varelo_model model;
  bool busy = true;
  model.set_auto_calibration_busy_check([&busy] { return busy; });
  oxel::media::media_task_manager& tasks = model.get_data().get_media_system().get_task_manager();
  model.timer_update();
  EXPECT_TRUE(tasks.is_paused());
  model.timer_update();
  EXPECT_TRUE(tasks.is_paused());
  busy = false;
  model.timer_update();
  EXPECT_FALSE(tasks.is_paused());
}

// An import lane part way through its copy. It goes on with the copy when
// the test says so and then, as the real lane does between two chunks, waits
// in pause steps while its task is paused; each pause step is one step the
// test grants, so nothing here sleeps.
class copying_lane : public oxel::media::media_task_executor {
 public:
  explicit copying_lane(std::int32_t category) : category_(category) {}
  ~copying_lane() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    wait_until_finished();
  }
  std::int32_t get_category() const override { return category_; }
  int execute(const std::shared_ptr<oxel::media::media_task>& task) override {
    set_progress(40.0);
    {
      std::unique_lock lock(mutex_);
      started_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return go_on_ || stopping_; });
    }
    while (task->get_state() == 2 && !is_stopping()) wait_while_paused();
    return 0;
  }
  // Runs as the executors' pause wait: counts the step and holds it until
  // the test grants one more.
  void pause_step() {
    std::unique_lock lock(mutex_);
    ++pause_steps_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return granted_ >= pause_steps_ || stopping_; });
  }
  void go_on() { set([this] { go_on_ = true; }); }
  void grant_step() { set([this] { ++granted_; }); }
  // Bounded waits (5 s) for what the executor's thread does.
  bool wait_started() { return wait_for([this] { return started_; }); }
  bool wait_pause_steps(int count) { return wait_for([this, count] { return pause_steps_ >= count; }); }
  int pause_steps() {
    std::lock_guard lock(mutex_);
    return pause_steps_;
  }

 private:
  bool is_stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
  }
  template <typename Change>
  void set(Change change) {
    std::lock_guard lock(mutex_);
    change();
    changed_.notify_all();
  }
  template <typename Predicate>
  bool wait_for(Predicate done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), done);
  }

  std::int32_t category_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool go_on_ = false;
  bool stopping_ = false;
  int pause_steps_ = 0;
  int granted_ = 0;
};

// As wired: the engine's own busy flag; and each frame tells the engine that
// this server owns its cameras. An import already copying when the run
// starts is held in state 2 (paused) for every frame of the run, its lane
// waiting in pause steps, and once the run ends it runs again and completes.
// The manager's 100 ms timer is off: the test runs its periodic step.
TEST(varelo_model_media, the_wired_check_follows_the_auto_calibration_engine) {
  namespace media = oxel::media;
  auto& engine = *oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance();
  engine.set_local_mode(false);
  engine.set_busy(false);
  oxel::varelo_model model;
  media::media_task_manager& tasks = model.get_data().get_media_system().get_task_manager();
  tasks.set_timer_enabled(false);
  auto import = std::make_shared<media::media_task_import>("/nowhere/take.mov", folder_content, 4000000, "");
  ASSERT_GE(import->get_category(), 0);
  ASSERT_LE(import->get_category(), 2) << "an import lane";
  std::vector<std::unique_ptr<media::media_task_executor>> lanes;
  lanes.push_back(std::make_unique<copying_lane>(import->get_category()));
  auto& lane = static_cast<copying_lane&>(*lanes.front());
  tasks.set_executors(std::move(lanes));
  media::media_task_executor::set_pause_wait([&lane](int) { lane.pause_step(); });
  struct pause_wait_back {
    ~pause_wait_back() { oxel::media::media_task_executor::set_pause_wait(nullptr); }
  } restore;

  tasks.post_task(import);
  model.timer_update();
  tasks.run_periodic_step();
  ASSERT_TRUE(lane.wait_started());
  ASSERT_EQ(import->get_state(), 1) << "copying before the run";

  engine.set_busy(true);
  model.timer_update();
  EXPECT_TRUE(tasks.is_paused());
  EXPECT_TRUE(engine.is_local_mode());
  EXPECT_EQ(lane.get_state(), media::media_task_executor::state_paused);
  tasks.run_periodic_step();
  EXPECT_EQ(import->get_state(), 2);
  lane.go_on();  // the copy reaches its next chunk and finds the task paused
  ASSERT_TRUE(lane.wait_pause_steps(1));
  for (int frame = 0; frame < 3; ++frame) {
    lane.grant_step();
    ASSERT_TRUE(lane.wait_pause_steps(frame + 2)) << "still waiting, frame " << frame;
    model.timer_update();
    tasks.run_periodic_step();
    EXPECT_EQ(import->get_state(), 2) << "frame " << frame;
    EXPECT_EQ(lane.get_state(), media::media_task_executor::state_paused) << "frame " << frame;
  }
  EXPECT_TRUE(tasks.get_finished_tasks().empty());

  engine.set_busy(false);
  model.timer_update();
  EXPECT_FALSE(tasks.is_paused());
  EXPECT_EQ(lane.get_state(), media::media_task_executor::state_running);
  tasks.run_periodic_step();
  EXPECT_EQ(import->get_state(), 1) << "running again";
  const int steps = lane.pause_steps();
  lane.grant_step();
  lane.wait_until_finished();
  EXPECT_EQ(lane.get_state(), media::media_task_executor::state_done);
  EXPECT_EQ(lane.pause_steps(), steps) << "no pause step after the run";
  tasks.run_periodic_step();
  EXPECT_EQ(import->get_state(), 3);
  EXPECT_EQ(import->get_progress(), 100.0);
  EXPECT_TRUE(tasks.get_running_tasks().empty());
}

TEST(varelo_model_media, the_3d_editor_classifies_dropped_files_by_the_media_library) {
  oxel::varelo_model model;
  oxel::show::show_interface show;
  model.attach_show(&show);
  const auto& link = model.get_data().get_scene_graph().sg_ui_.media_link;
  ASSERT_TRUE(static_cast<bool>(link));
  media stage;
  stage.set_name("stage.obj");
  model.get_data().get_media_system().get_media_library().add_media(stage);
  EXPECT_EQ(link("stage.obj"), 5);
  EXPECT_NE(link("elsewhere.obj"), 5) << "a file the library does not hold is no model";
  model.attach_show(nullptr);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's way: the project's folders registered, the media system
// started with its own timers, the helper's folder taken from the install's
// bin32 by the frame's timer update, and the import posted through the media
// system's module to every server. Nothing here ticks the task manager.
TEST(varelo_model_media, an_import_posted_after_start_lands_in_content_and_in_the_library) {
  namespace media = oxel::media;
  oxel::test::temp_folder root;
  std::filesystem::create_directories(root.file("content"));
  std::filesystem::create_directories(root.file("tmp"));
  oxel::picture<3> still(48, 32);
  for (int i = 0; i < 48 * 32 * 3; ++i) still.data()[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(oxel::picture<3>::write_png(root.file("still frame.png"), still));
  const std::uint64_t size = std::filesystem::file_size(root.file("still frame.png"));

  auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
  registry->set_folder(folder_bin32, std::string(MEDIA_TASK_MANAGER_FOLDER) + "/");
  registry->set_folder(folder_content, root.file("content") + "/");
  registry->set_folder(folder_tmp, root.file("tmp") + "/");
  // Ports of this run instead of the fixed helper and lane ports.
  media::media_32_bits_task_manager::set_next_port(free_port(10));
  const int lane_base_port = media::media_import_task_executor::transfer_base_port;
  media::media_import_task_executor::transfer_base_port = 0;
  {
    oxel::varelo_model model;
    media::media_system& system = model.get_data().get_media_system();
    media::media_system_preferences preferences = system.get_system_preferences();
    preferences.tmp_directory = folder_tmp;
    system.set_system_preferences(preferences);
    system.get_media_library().set_user_playlist(media::media_playlist("Stage"));
    system.start();
    model.timer_update();
    ASSERT_EQ(media::media_32_bits_task_manager::get_program_folder(), std::string(MEDIA_TASK_MANAGER_FOLDER) + "/");

    auto task = std::make_shared<media::media_task_import>(root.file("still frame.png"), folder_content, size, "Stage");
    system.get_task_manager().post_task(task, true);
    for (int i = 0; i < 1000 && task->get_state() < 3; ++i) {
      model.timer_update();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(task->get_state(), 3) << task->get_error_message();
    EXPECT_EQ(file_bytes(root.file("content/still frame.png")), file_bytes(root.file("still frame.png")));
    EXPECT_TRUE(std::filesystem::is_empty(root.file("tmp")));
    const media::media_library& library = system.get_media_library();
    ASSERT_TRUE(library.has_media("still frame.png"));
    const media::media item = library.get_media("still frame.png");
    EXPECT_EQ(item.get_property_value<media::resolution>(media::media_property_resolution), media::resolution(48, 32));
    EXPECT_EQ(item.get_property_value<std::uint64_t>(media::media_property_size), size);
    EXPECT_TRUE(library.get_playlist_medias("Stage").count("still frame.png"));
    // Every server was told: the task went out on the media channel.
    EXPECT_FALSE(system.get_network_manager().get_sent_messages().empty());
  }
  media::media_import_task_executor::transfer_base_port = lane_base_port;
  media::media_32_bits_task_manager::set_program_folder("");
  registry->unregister_folder(folder_bin32);
  registry->unregister_folder(folder_content);
  registry->unregister_folder(folder_tmp);
}

// The program's media set-up: preferences, the library's folder with its
// thumbnail cache read again (thumbnails survive a restart), an icon per
// kind (a missing file gives black 64 x 64), "All Playback Media" selected,
// and mode 1 once a project is loaded.
TEST(varelo_media_setup, the_media_system_is_configured_with_folders_icons_and_cached_thumbnails) {
  oxel::test::temp_folder root;
  std::filesystem::create_directories(root.file("skin"));
  std::filesystem::create_directories(root.file("content"));
  auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
  const std::string old_skin = registry->get_folder(2);
  const std::string old_content = registry->get_folder(7);
  registry->set_folder(2, root.file("skin") + "/");
  registry->set_folder(7, root.file("content") + "/");
  oxel::picture<4> red(4, 2);
  for (std::size_t i = 0; i < red.byte_count(); i += 4) {
    red.data()[i] = 200;
    red.data()[i + 3] = 255;
  }
  ASSERT_TRUE(oxel::picture<4>::write_png(root.file("skin/image.png"), red));

  {  // An earlier run leaves its thumbnail cache in the content folder.
    oxel::media::media_system before;
    before.get_media_library().set_folder(root.file("content") + "/");
    before.get_media_library().add_media_with_thumbnail(media::make_named("clip.mov"), oxel::picture<3>(2, 1));
    before.get_media_library().save_thumbnail_cache();
  }
  oxel::media::media_system system;
  system.get_media_library().put_media(media::make_named("clip.mov"));
  varelo_media::configure_media_system(system, true);

  const oxel::media::media_system_preferences p = system.get_system_preferences();
  EXPECT_EQ(p.monitored_directories, (std::vector<std::int32_t>{7, 9, 10}));
  EXPECT_EQ(p.import_base_directory, 5);
  EXPECT_EQ(p.prefered_import_directories,
            (std::map<std::int32_t, std::int32_t>{{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 9}, {7, 10}}));
  EXPECT_EQ(p.tmp_directory, 11);
  oxel::media::media_library& library = system.get_media_library();
  EXPECT_EQ(library.get_folder(), root.file("content") + "/");
  EXPECT_EQ(library.get_thumbnail("clip.mov").width(), 2);
  const oxel::picture<3> image = library.get_media_type_icon(1);
  ASSERT_EQ(image.width(), 64);
  EXPECT_EQ(image.get_value(10, 10), 200);
  for (const int kind : {-1, 2, 3, 4, 5, 6, 7}) {
    const oxel::picture<3> icon = library.get_media_type_icon(kind);
    EXPECT_EQ(icon.width(), 64) << kind;
    EXPECT_EQ(icon.height(), 64) << kind;
    EXPECT_EQ(icon.get_value(10, 10), 0) << kind;
  }
  EXPECT_EQ(library.get_current_playlist(), "All Playback Media");
  EXPECT_EQ(system.get_callbacks().mode, 1);
  registry->set_folder(2, old_skin);
  registry->set_folder(7, old_content);
}

// The station's media progress follows the first task of the first import
// lane, else of the second, else the first task; -1 without any.
TEST(varelo_media_setup, the_reported_task_progress_prefers_the_first_import_lanes) {
  oxel::media::media_task_manager tasks;
  EXPECT_EQ(varelo_media::get_media_task_progress(tasks), -1.0);
  auto refresh = std::make_shared<oxel::media::media_task_refresh_library>(std::vector<std::int32_t>{});
  refresh->set_progress(10.0);
  tasks.post_task(refresh);
  EXPECT_EQ(varelo_media::get_media_task_progress(tasks), 10.0);
  // Three imports (of three names: one name is imported once) fill the three
  // lanes (categories 0, 1 and 2).
  std::shared_ptr<oxel::media::media_task_import> lane[3];
  for (int i = 0; i < 3; ++i) {
    auto import = std::make_shared<oxel::media::media_task_import>("/x/a" + std::to_string(i) + ".png", 7, 1, "");
    import->set_progress(20.0 + import->get_category());
    lane[import->get_category()] = import;
  }
  ASSERT_TRUE(lane[0] && lane[1] && lane[2]);
  tasks.post_task(lane[2]);
  EXPECT_EQ(varelo_media::get_media_task_progress(tasks), 10.0);
  tasks.post_task(lane[1]);
  EXPECT_EQ(varelo_media::get_media_task_progress(tasks), 21.0);
  tasks.post_task(lane[0]);
  EXPECT_EQ(varelo_media::get_media_task_progress(tasks), 20.0);
}

}  // namespace

// A reset gives the model a fresh project; its library gets the same built-in
// playlists.
TEST(varelo_model_media, a_reset_project_keeps_the_system_playlists) {
  oxel::varelo_model model;
  const std::vector<std::string> before = model.get_data().get_media_system().get_media_library().get_system_playlist_names();
  model.reset_project();
  const std::vector<std::string> after = model.get_data().get_media_system().get_media_library().get_system_playlist_names();
  EXPECT_EQ(after.size(), 11u);
  EXPECT_EQ(after, before);
}
