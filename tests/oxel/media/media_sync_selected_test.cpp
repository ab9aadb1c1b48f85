// "Sync Selected" of the media list: the selected media are imported again
// (their originals for converted clips) without the conflict question.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_level.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_view.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "tests/support/log_capture.h"

namespace oxel::media {
namespace {

// Selects media in the library, asks the controller to sync them, and reads back the import tasks
// this leaves pending in the task manager. The fixture registers a temporary folder in the
// process-wide folder registry under this id. The fill step then has to run on a system before the
// selection, because it names that folder as the video import directory and lists the clips in the
// library. The same path runs twice, first by a direct call and then through a menu event.
constexpr std::int32_t sync_folder_id = 77;

// A folder holding clip.mov, its conversion clip.vci and lone.vci, whose
// original is gone; a library listing the three.
class sync_selected : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    folder = std::filesystem::temp_directory_path() / ("sync_selected_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    singleton<system::folder_registry>::get_instance()->set_folder(sync_folder_id, folder.string() + "/");
    // Each temporary stream closes at the end of its statement, so the files are complete on disk
    // before a test looks for them. Their content is just their own name.
    for (const char* name : {"clip.mov", "clip.vci", "lone.vci"}) std::ofstream(folder / name) << name;
  }
  // The registry is a singleton that outlives the fixture, so the id is taken out again before its
  // folder is deleted.
  void TearDown() override {
    singleton<system::folder_registry>::get_instance()->unregister_folder(sync_folder_id);
    std::filesystem::remove_all(folder);
  }
  static void fill(media_system& system) {
    media_system_preferences preferences = system.get_system_preferences();
    preferences.auto_convert = false;
    preferences.prefered_import_directories = {{media_kind_video, sync_folder_id}};
    system.set_system_preferences(preferences);
    for (const char* name : {"clip.mov", "clip.vci", "lone.vci"}) {
      media item = media::make_named(name);
      item.create_property(media_property_directory);
      item.set_property_value<std::uint32_t>(media_property_directory, sync_folder_id);
      system.get_media_library().add_media(item);
    }
  }
  // The file names of the import tasks posted.
  static std::vector<std::string> imported(const media_system& system) {
    std::vector<std::string> names;
    // The tasks are only looked at while pending, none is run here. The cast gives null for other
    // kinds of task, which are passed over.
    for (const auto& task : system.get_task_manager().get_pending_tasks())
      if (const auto import = std::dynamic_pointer_cast<media_task_import>(task))
        names.push_back(std::filesystem::path(import->get_source_path()).filename().string());
    return names;
  }

  std::filesystem::path folder;
};

TEST_F(sync_selected, imports_the_originals_of_the_selection_and_leaves_out_vci_clips_without_one) {
  struct sync_case {
    std::set<std::string> selected;
    std::vector<std::string> imported;  // file names of the imports posted
    int warnings;
  };
  // In the last case clip.vci leads to clip.mov, which is selected as well, and the two give one
  // import. With lone.vci that makes one import and one warning from three names.
  const sync_case cases[] = {
      {{"clip.vci"}, {"clip.mov"}, 0},
      {{"lone.vci"}, {}, 1},
      {{}, {}, 0},
      {{"clip.vci", "clip.mov", "lone.vci"}, {"clip.mov"}, 1},
  };
  for (const sync_case& c : cases) {
    SCOPED_TRACE(c.selected.size());
    // A new system for each case starts without pending tasks, so the imports of one case can't
    // count in the next.
    media_system system;
    fill(system);
    test::log_capture log;
    system.get_media_library().select_medias(c.selected);
    system.get_controller().sync_selected_medias();
    EXPECT_EQ(imported(system), c.imported);
    EXPECT_EQ(log.count(WARNING, "The media file 'lone.vci' can not be synchronized because the original media is "
                                 "missing."),
              c.warnings);
    EXPECT_TRUE(system.get_view().dialogs.get_queue().empty()) << "the conflict question is never asked";
  }
  // The media list menu's "Sync Selected" runs it.
  media_system system;
  fill(system);
  system.get_controller().register_commands(51100000);
  system.get_media_library().select_medias({"clip.vci"});
  // The command id is the base given to register_commands plus the menu entry's offset, so both
  // places must use the same base.
  oglui::event click(0, 51100000 + media_view::sync_selected_offset);
  click.event_type = 0;
  ASSERT_TRUE(system.get_controller().dispatch(click));
  EXPECT_EQ(imported(system), std::vector<std::string>{"clip.mov"});
}

}  // namespace
}  // namespace oxel::media
