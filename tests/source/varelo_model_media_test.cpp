// The application model's media duties: the library's built-in playlists and
// their membership tests, and the media tasks held while the auto-calibration
// is busy.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "header/varelo_model.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_manager.h"

namespace {

using oxel::media::media;

media item(const std::string& name, oxel::timing::time duration, bool recent) {
  media m = media::make_named(name);
  m.create_property(oxel::media::media_property_duration);
  m.set_property_value(oxel::media::media_property_duration, duration);
  m.create_property(oxel::media::media_property_modification_date);
  const std::time_t when = std::time(nullptr) - (recent ? 60 : 3 * 24 * 60 * 60);
  m.set_property_value(oxel::media::media_property_modification_date, oxel::date_time::from_time_point(when, 0));
  return m;
}

TEST(varelo_model_media, the_system_playlists_are_registered_and_file_each_item_by_its_test) {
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
