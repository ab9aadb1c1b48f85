// The conversion, refresh and library executors against a recording stand-in
// for the conversion helper on loopback: what the helper is asked, what lands
// in the media folder and the library, and the inverse task of each library
// operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <chrono>

#include "oxel/log_level.h"
#include "tests/support/log_capture.h"
#include "oxel/media/converter.h"
#include "oxel/media/media_library.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "tests/support/fake_conversion_helper.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

namespace hm = helper_message;
using test::fake_helper;

constexpr std::int32_t content_id = 81;
constexpr std::int32_t source_id = 82;
constexpr std::int32_t extra_id = 83;

system::folder_registry* registry() { return singleton<system::folder_registry>::get_instance(); }

// A media folder, a source folder, a second media folder and the project's
// tmp folder (id 11), with a media system whose library saves its thumbnail
// cache in the root.
class execution_folders {
 public:
  execution_folders() {
    for (const char* name : {"content", "source", "extra", "tmp"}) std::filesystem::create_directories(root_.file(name));
    registry()->set_folder(content_id, root_.file("content") + "/");
    registry()->set_folder(source_id, root_.file("source") + "/");
    registry()->set_folder(extra_id, root_.file("extra") + "/");
    registry()->set_folder(11, root_.file("tmp") + "/");
    system_.get_media_library().set_folder(root_.path());
    media_32_bits_task_manager::set_program_folder("");
  }
  ~execution_folders() {
    for (std::int32_t id : {content_id, source_id, extra_id, 11}) registry()->unregister_folder(id);
  }
  std::string file(const std::string& name) const { return root_.file(name); }
  media_system& system() { return system_; }
  media_library& library() { return system_.get_media_library(); }
  // Puts the file facts of a file of the folder into the library.
  void add_known(const std::string& name, std::int32_t folder) {
    media item;
    ASSERT_TRUE(fill_file_properties(item, name, static_cast<std::uint32_t>(folder))) << name;
    library().put_media(item);
  }

 private:
  test::temp_folder root_;
  media_system system_;
};

// The text between a tag's lines in a request's value.
std::string tagged(const std::string& value, const std::string& tag) {
  const std::string open = "<" + tag + ">\n";
  const std::size_t at = value.find(open);
  if (at == std::string::npos) return {};
  const std::size_t start = at + open.size();
  return value.substr(start, value.find('\n', start) - start);
}

// Answers media information with file facts only and a full thumbnail.
void answer_media_info(const hm::message& r, fake_helper& h) {
  if (r.type == hm::media_info_request)
    h.send(r.id, hm::media_info_reply, "<media>\n\n</media>\n",
           std::string(media_32_bits_task_manager::thumbnail_bytes, '\x40'));
}

template <typename T>
std::shared_ptr<media_task> borrowed(T& task) {
  return std::shared_ptr<media_task>(&task, [](media_task*) {});
}

// A conversion writes the converted clip where the helper is told; after a
// project load (mode 1) the helper gets the preview pixel limit as its limit.
// The clip lands in the media folder, the library (with its thumbnail) and
// the user playlist, and the task keeps the converted name. A clip of that
// name already there is replaced.
TEST(media_task_execution, a_conversion_asks_the_helper_moves_the_clip_and_records_it) {
  execution_folders folders;
  { std::ofstream(folders.file("source/clip.mov")) << "source"; }
  { std::ofstream(folders.file("content/clip.vci")) << "older"; }
  folders.library().set_user_playlist(media_playlist("Show"));
  fake_helper helper([](const hm::message& r, fake_helper& h) {
    if (r.type == hm::convert_request) {
      std::ofstream(tagged(r.value, "destination_path")) << "converted";
      h.send(r.id, hm::convert_progress, "100");
      h.send(r.id, hm::convert_end);
    }
    answer_media_info(r, h);
  });
  media_32_bits_task_manager::set_next_port(helper.port());
  media_convert_task_executor lane;
  lane.set_media_system(&folders.system());
  media_system_callbacks callbacks;
  callbacks.mode = 1;
  folders.system().set_callbacks(callbacks);

  converter params;
  params.video.max_mega_pixels = 20.0;
  params.video.preview_max_mega_pixels = 0.25;
  media_task_convert task("clip.mov", params, "Show");
  task.set_source_directory_key(source_id);
  task.set_destination_directory_key(content_id);
  task.set_converted_media_name("clip.vci");
  ASSERT_EQ(lane.execute(borrowed(task)), 0) << task.get_error_message();

  ASSERT_EQ(helper.count(hm::convert_request), 1);
  const hm::message request = helper.requests().front();
  EXPECT_EQ(tagged(request.value, "source_path"), folders.file("source/clip.mov"));
  converter sent;
  std::istringstream payload(request.payload);
  converter::read(payload, sent);
  EXPECT_DOUBLE_EQ(sent.video.max_mega_pixels, 0.25);
  std::ifstream landed(folders.file("content/clip.vci"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(landed), {}), "converted");
  EXPECT_TRUE(std::filesystem::is_empty(folders.file("tmp")));
  ASSERT_TRUE(folders.library().has_media("clip.vci"));
  EXPECT_EQ(folders.library().get_thumbnail("clip.vci").width(), 256);
  EXPECT_TRUE(folders.library().get_playlist_medias("Show").count("clip.vci"));
  EXPECT_EQ(task.get_converted_media_name(), "clip.vci");

  // Before a project load the task's own limit goes out.
  folders.system().set_callbacks(media_system_callbacks());
  media_task_convert second("clip.mov", params, "Show");
  second.set_source_directory_key(source_id);
  second.set_destination_directory_key(content_id);
  second.set_converted_media_name("clip.vci");
  ASSERT_EQ(lane.execute(borrowed(second)), 0) << second.get_error_message();
  converter unchanged;
  std::istringstream second_payload(helper.requests()[2].payload);
  converter::read(second_payload, unchanged);
  EXPECT_DOUBLE_EQ(unchanged.video.max_mega_pixels, 20.0);
}

// A cancel before the helper reports 100 % ends the task with result 1 and
// nothing in the media folder; an end reported below 100 % otherwise fails
// with "Unknown error". A task that excludes this server ends at once.
TEST(media_task_execution, a_conversion_cancelled_or_cut_short_leaves_nothing_behind) {
  execution_folders folders;
  { std::ofstream(folders.file("source/clip.mov")) << "source"; }
  fake_helper helper([](const hm::message& r, fake_helper& h) {
    if (r.type == hm::convert_request) {
      std::ofstream(tagged(r.value, "destination_path")) << "partial";
      h.send(r.id, hm::convert_progress, "40");
    }
    if (r.type == hm::convert_abort) h.send(r.id, hm::convert_end);
  });
  media_32_bits_task_manager::set_next_port(helper.port());
  media_convert_task_executor lane;
  lane.set_media_system(&folders.system());
  folders.system().get_network_manager().set_local_name("here");

  media_task_convert cancelled("clip.mov", converter(), "");
  cancelled.set_source_directory_key(source_id);
  cancelled.set_destination_directory_key(content_id);
  cancelled.set_converted_media_name("clip.vci");
  cancelled.set_state(4);
  EXPECT_EQ(lane.execute(borrowed(cancelled)), 1);
  EXPECT_EQ(cancelled.get_error_message(), "");
  EXPECT_TRUE(std::filesystem::is_empty(folders.file("content")));
  EXPECT_TRUE(std::filesystem::is_empty(folders.file("tmp")));

  fake_helper short_end([](const hm::message& r, fake_helper& h) {
    if (r.type != hm::convert_request) return;
    h.send(r.id, hm::convert_progress, "40");
    h.send(r.id, hm::convert_end);
  });
  media_32_bits_task_manager::set_next_port(short_end.port());
  media_convert_task_executor second_lane;
  second_lane.set_media_system(&folders.system());
  media_task_convert cut("clip.mov", converter(), "");
  cut.set_source_directory_key(source_id);
  cut.set_destination_directory_key(content_id);
  cut.set_converted_media_name("clip.vci");
  cut.set_state(1);
  EXPECT_EQ(second_lane.execute(borrowed(cut)), 2);
  EXPECT_EQ(cut.get_error_message(), "Converting 'clip.mov' failed with error : Unknown error");
  EXPECT_TRUE(std::filesystem::is_empty(folders.file("content")));

  // A helper that goes silent (killed) fails the conversion with its reason.
  fake_helper silent([](const hm::message&, fake_helper&) {});
  media_32_bits_task_manager::set_next_port(silent.port());
  media_convert_task_executor third_lane;
  third_lane.set_media_system(&folders.system());
  third_lane.get_helper().set_sleep_function([](int) { std::this_thread::sleep_for(std::chrono::microseconds(20)); });
  media_task_convert killed("clip.mov", converter(), "");
  killed.set_source_directory_key(source_id);
  killed.set_destination_directory_key(content_id);
  killed.set_converted_media_name("clip.vci");
  killed.set_state(1);
  EXPECT_EQ(third_lane.execute(borrowed(killed)), 2);
  EXPECT_EQ(killed.get_error_message(),
            "Converting 'clip.mov' failed with error : Tavix Media Task Manager (32 bits) failed to convert the media.");
  EXPECT_TRUE(std::filesystem::is_empty(folders.file("content")));
  EXPECT_TRUE(std::filesystem::is_empty(folders.file("tmp")));

  media_task_convert skipped("clip.mov", converter(), "");
  skipped.set_excluded_ip_addresses({"here"});
  EXPECT_EQ(second_lane.execute(borrowed(skipped)), 0);
  EXPECT_EQ(short_end.count(hm::convert_request), 1);
}

// Of 1000 files whose facts the library holds, the 10 with another date are
// measured again (exactly 10 requests); items whose files are gone leave and
// the thumbnail cache is saved. A cancelled refresh ends with 1 and removes
// nothing; an empty folder list empties the library.
TEST(media_task_execution, a_library_refresh_measures_only_changed_files_and_drops_vanished_ones) {
  execution_folders folders;
  fake_helper helper(answer_media_info);
  media_32_bits_task_manager::set_next_port(helper.port());
  media_refresh_task_executor lane;
  lane.set_media_system(&folders.system());
  char name[32];
  for (int i = 0; i < 1000; ++i) {
    std::snprintf(name, sizeof name, "still%04d.png", i);
    std::ofstream(folders.file(std::string("content/") + name)).put('x');
    folders.add_known(name, content_id);
  }
  for (int i = 0; i < 1000; i += 100) {
    std::snprintf(name, sizeof name, "still%04d.png", i);
    media item = folders.library().get_media(name);
    item.set_property_value(media_property_modification_date, date_time(2001, 1, 1, 1, 0, 0, 0, 0));
    folders.library().put_media(item);
  }
  { std::ofstream(folders.file("extra/notes.txt")) << "not a media"; }
  { std::ofstream(folders.file("extra/vanished.png")) << "x"; }
  folders.add_known("vanished.png", extra_id);
  std::filesystem::remove(folders.file("extra/vanished.png"));

  media_task_refresh_library cancelled({content_id, extra_id});
  cancelled.set_state(4);
  EXPECT_EQ(lane.execute(borrowed(cancelled)), 1);
  EXPECT_TRUE(folders.library().has_media("vanished.png"));

  media_task_refresh_library task({extra_id, content_id});
  task.set_state(1);
  ASSERT_EQ(lane.execute(borrowed(task)), 0);
  EXPECT_EQ(helper.count(hm::media_info_request), 10);
  EXPECT_EQ(folders.library().get_media_count(), 1000u);
  EXPECT_FALSE(folders.library().has_media("vanished.png"));
  EXPECT_FALSE(folders.library().has_media("notes.txt"));
  EXPECT_TRUE(folders.library().has_thumbnail("still0100.png"));
  EXPECT_FALSE(folders.library().has_thumbnail("still0101.png"));
  std::ifstream cache(folders.library().get_thumbnail_cache_path());
  const std::vector<media_library::thumbnail_record> saved = media_library::read_thumbnail_records(cache);
  EXPECT_EQ(saved.size(), 10u);
  EXPECT_DOUBLE_EQ(lane.get_progress(), 100.0);

  media_task_refresh_library nothing(std::vector<std::int32_t>{});
  ASSERT_EQ(lane.execute(borrowed(nothing)), 0);
  EXPECT_EQ(folders.library().get_media_count(), 0u);
}

// Each name is measured from the first folder (in list order) that holds it;
// a name no folder holds leaves the library.
TEST(media_task_execution, a_media_refresh_looks_in_folder_order_and_drops_missing_names) {
  execution_folders folders;
  fake_helper helper(answer_media_info);
  media_32_bits_task_manager::set_next_port(helper.port());
  media_refresh_task_executor lane;
  lane.set_media_system(&folders.system());
  { std::ofstream(folders.file("content/a.png")) << "x"; }
  { std::ofstream(folders.file("extra/a.png")) << "xy"; }
  { std::ofstream(folders.file("content/gone.png")) << "x"; }
  folders.add_known("gone.png", content_id);
  std::filesystem::remove(folders.file("content/gone.png"));

  media_task_refresh_media task({"a.png", "gone.png"}, {extra_id, content_id});
  ASSERT_EQ(lane.execute(borrowed(task)), 0);
  ASSERT_EQ(helper.count(hm::media_info_request), 1);
  EXPECT_EQ(helper.requests()[0].value, folders.file("extra/a.png"));
  EXPECT_EQ(folders.library().get_media("a.png").get_property_value<std::uint32_t>(media_property_directory),
            std::uint32_t{extra_id});
  EXPECT_FALSE(folders.library().has_media("gone.png"));
}

// The library operations and the inverse task each stores.
TEST(media_task_execution, library_operations_change_the_playlists_and_store_their_inverse) {
  execution_folders folders;
  media_library& library = folders.library();
  media_library_task_executor lane;
  auto rename = std::make_shared<media_task_rename_playlist>("Show", "Gala");
  EXPECT_EQ(lane.execute(rename), 2);  // no media system
  lane.set_media_system(&folders.system());

  library.set_user_playlist(media_playlist("Show", {"a.png", "b.png"}));
  library.set_user_playlist(media_playlist("Show (2)"));

  auto duplicate = make_duplicate_playlist_task("Show");
  ASSERT_EQ(lane.execute(duplicate), 0);
  EXPECT_EQ(library.get_playlist_medias("Show (3)"), (std::set<std::string>{"a.png", "b.png"}));
  auto undo_duplicate = std::dynamic_pointer_cast<media_task_delete_playlist>(duplicate->get_inverse_task());
  ASSERT_TRUE(undo_duplicate);
  EXPECT_EQ(undo_duplicate->get_playlist_name(), "Show (3)");

  ASSERT_EQ(lane.execute(rename), 0);
  EXPECT_FALSE(library.has_user_playlist("Show"));
  EXPECT_EQ(library.get_playlist_medias("Gala"), (std::set<std::string>{"a.png", "b.png"}));
  auto swapped = std::dynamic_pointer_cast<media_task_rename_playlist>(rename->get_inverse_task());
  ASSERT_TRUE(swapped);
  EXPECT_EQ(swapped->get_old_playlist_name(), "Gala");
  EXPECT_EQ(swapped->get_new_playlist_name(), "Show");

  auto remove = make_remove_medias_from_playlist_task({"A.png"}, "Gala");
  ASSERT_EQ(lane.execute(remove), 0);
  EXPECT_EQ(library.get_playlist_medias("Gala"), std::set<std::string>{"b.png"});
  auto re_add = std::dynamic_pointer_cast<media_task_add_medias_to_playlist>(remove->get_inverse_task());
  ASSERT_TRUE(re_add);
  ASSERT_EQ(lane.execute(re_add), 0);
  EXPECT_EQ(library.get_playlist_medias("Gala"), (std::set<std::string>{"a.png", "b.png"}));
  EXPECT_TRUE(std::dynamic_pointer_cast<media_task_remove_medias_from_playlist>(re_add->get_inverse_task()));

  auto erase = make_delete_playlist_task("Gala");
  ASSERT_EQ(lane.execute(erase), 0);
  EXPECT_FALSE(library.has_playlist("Gala"));
  auto recreate = std::dynamic_pointer_cast<media_task_create_playlist>(erase->get_inverse_task());
  ASSERT_TRUE(recreate);
  ASSERT_EQ(lane.execute(recreate), 0);
  EXPECT_EQ(library.get_playlist_medias("Gala"), (std::set<std::string>{"a.png", "b.png"}));
  EXPECT_TRUE(std::dynamic_pointer_cast<media_task_delete_playlist>(recreate->get_inverse_task()));

  // Reorder changes nothing at all.
  std::ostringstream before;
  library.write(before);
  auto reorder = std::make_shared<media_task_reorder_playlist>();
  reorder->set_indices({1, 0});
  EXPECT_EQ(lane.execute(reorder), 0);
  std::ostringstream after;
  library.write(after);
  EXPECT_EQ(before.str(), after.str());
  EXPECT_FALSE(reorder->get_inverse_task());
}

// The delete loop takes the names in ascending order, and one that cannot be
// deleted is logged and left while the loop goes on with the next.
TEST(media_task_execution, the_delete_loop_goes_on_past_a_media_that_cannot_be_deleted) {
  execution_folders folders;
  { std::ofstream(folders.file("content/clip.mov")) << "clip"; }
  folders.add_known("clip.mov", content_id);
  media_library_task_executor lane;
  lane.set_media_system(&folders.system());
  media_task_delete_medias deleted;
  deleted.set_media_names({"clip.mov", "Missing.mov"});
  test::log_capture log;
  ASSERT_EQ(lane.execute(borrowed(deleted)), 0);
  EXPECT_EQ(log.count(ERROR, "Cannot delete media : Missing.mov"), 1);
  EXPECT_FALSE(std::filesystem::exists(folders.file("content/clip.mov")));
  EXPECT_FALSE(folders.library().has_media("clip.mov"));
}

// A model is read on the executor's thread and put into the model library by
// the main thread; a task that excludes this server, like a Delete Media
// task, leaves everything alone.
TEST(media_task_execution, a_model_task_loads_the_model_unless_this_server_is_excluded) {
  execution_folders folders;
  folders.system().get_network_manager().set_local_name("here");
  { std::ofstream(folders.file("content/box.obj")) << "# box\nv 0 0 0\nv 1 2 3\nv 1 0 0\nf 1 2 3\n"; }
  folders.add_known("box.obj", content_id);
  media_library_task_executor lane;
  lane.set_media_system(&folders.system());
  auto* models = singleton<sg::model_library>::get_instance();
  models->remove_model("box.obj");

  media_task_load_model skipped("box.obj");
  skipped.set_excluded_ip_addresses({"here"});
  ASSERT_EQ(lane.execute(borrowed(skipped)), 0);
  media_task_delete_medias kept;
  kept.set_media_names({"box.obj"});
  kept.set_excluded_ip_addresses({"here"});
  ASSERT_EQ(lane.execute(borrowed(kept)), 0);
  threading::main_thread_dispatcher::get_instance().execute();
  EXPECT_FALSE(models->find_model("box.obj"));
  EXPECT_TRUE(std::filesystem::exists(folders.file("content/box.obj")));

  media_task_load_model load("box.obj");
  ASSERT_EQ(lane.execute(borrowed(load)), 0);
  threading::main_thread_dispatcher::get_instance().execute();
  const sg::mesh_model* model = models->find_model("box.obj");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->get_child_count(), 0u) << "one mesh: the model itself";
  EXPECT_EQ(model->get_element_count(), 3);
  EXPECT_EQ(model->get_facet_count(), 1);
  const auto named_box = [models] {
    const std::vector<std::string> names = models->get_model_names();
    return std::count(names.begin(), names.end(), "box.obj");
  };
  EXPECT_EQ(named_box(), 1);
  // Loading again replaces the model of that name.
  ASSERT_EQ(lane.execute(borrowed(load)), 0);
  threading::main_thread_dispatcher::get_instance().execute();
  EXPECT_EQ(named_box(), 1);
  models->remove_model("box.obj");
}

}  // namespace
}  // namespace oxel::media
