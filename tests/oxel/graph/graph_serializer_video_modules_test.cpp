/*
 * Checks the two modules that turn a blob set into text and back, and the video module that claims
 * a file, answers the media library and drives a player. The serializer tests carry values from
 * slot to slot by hand, so no link or graph update takes part. The video tests write a parameter's
 * value, usually report the change by its id, and then run a process step or a playback update,
 * after which the module's state or the calls it made can be read. Player behaviour is watched
 * through a decoder that records what it is told, while one test opens a real clip and is skipped
 * when ffmpeg is absent. The media system is set for the module class as a whole, so the test that
 * sets it also clears it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_serializer_modules.h"
#include "oxel/graph/graph_base_module/graph_video_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_level.h"
#include "oxel/media/media_system.h"
#include "oxel/video/media_file_decoder.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/main_thread_stand_in.h"
#include "tests/support/media_clips.h"
#include "tests/support/temp_folder.h"

namespace oxel::graph {
namespace {

using vec3 = math::vector<3, double>;

class serializer_modules : public ::testing::Test {
 protected:
  // Dereferences the result at once, so the type has to be one the manager knows: an unknown type
  // gives a null pointer.
  graph_module& make(int type) { return *graph_manager::create_graph_module(g, type, ""); }
  // The serializer's output linked into the deserializer's input.
  void step() {
    serializer.process(0);
    // Handed over after the serializer has run, so the deserializer reads the text of this same
    // step.
    deserializer.find_slot(0)->value = serializer.find_slot(1)->value;
    deserializer.process(0);
  }
  // The reference points into the object held by the output slot. A later step can put a new set
  // there, so the tests call this again after each step instead of keeping the result. The slot
  // has to hold a blob set already; a value of another kind would make the cast throw.
  const std::vector<vision::light_tracker>& rebuilt() const {
    return dynamic_cast<const blobs&>(*deserializer.find_slot(1)->value).blob_list;
  }
  // Declared before the two modules because their initialisers call make(), which creates them in
  // this graph, and members are initialised in declaration order.
  graph g{"g", 0};
  graph_module& serializer = make(1097);
  graph_module& deserializer = make(1098);
};

TEST_F(serializer_modules, a_blob_set_comes_back_as_far_as_its_text_carries_it) {
  std::vector<vision::light_tracker> input(2);
  input[0].id = 3;
  // The fractions in this test are sums of powers of two with short decimal forms, so they can
  // pass through text and still compare exactly equal.
  input[0].pos = vec3(0.25, -1.5, 2);
  input[0].dir = vec3(1, 0, -0.5);
  input[0].rot = vec3(0, 90, 0);
  input[0].val = 0.75f;
  input[0].mat = 0.5f;
  // Only the id and position are set here, so the comparison below also covers fields left at
  // their defaults.
  input[1].id = 8;
  input[1].pos = vec3(1, 2, 3);
  serializer.find_slot(0)->value = std::make_shared<blobs>(input);
  step();
  const std::string text = dynamic_cast<const graph_string_data&>(*serializer.find_slot(1)->value).string;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind("<blobs>\n", 0), 0u) << text;
  ASSERT_EQ(rebuilt().size(), 2u);
  for (std::size_t i = 0; i < input.size(); ++i) {
    EXPECT_EQ(rebuilt()[i].id, input[i].id);
    EXPECT_EQ(rebuilt()[i].pos, input[i].pos);
    EXPECT_EQ(rebuilt()[i].dir, input[i].dir);
    EXPECT_EQ(rebuilt()[i].rot, input[i].rot);
    EXPECT_EQ(rebuilt()[i].val, input[i].val);
    EXPECT_EQ(rebuilt()[i].mat, input[i].mat);
  }
  // Held, so that no later set can take the same memory and pass for it.
  const auto first = deserializer.find_slot(1)->value;
  // Unlinked: an empty text and an empty set, a new one every frame.
  serializer.find_slot(0)->value.reset();
  serializer.process(0);
  EXPECT_EQ(dynamic_cast<const graph_string_data&>(*serializer.find_slot(1)->value).string, "");
  for (int frame = 0; frame < 2; ++frame) {
    deserializer.find_slot(0)->value.reset();
    // Keeps the previous frame's set alive for the pointer comparison. In frame 0 it is the same
    // object as first; in frame 1 it is the empty set that frame 0 made, so two empty sets in a
    // row must still be different objects.
    const auto before = deserializer.find_slot(1)->value;
    deserializer.process(0);
    EXPECT_NE(deserializer.find_slot(1)->value, before);
    EXPECT_NE(deserializer.find_slot(1)->value, first);
    EXPECT_TRUE(rebuilt().empty());
  }
  // Another kind on the serializer's input is no blob set either.
  serializer.find_slot(0)->value = std::make_shared<graph_numeric_data>(1.0f);
  serializer.process(0);
  EXPECT_EQ(dynamic_cast<const graph_string_data&>(*serializer.find_slot(1)->value).string, "");
}

TEST_F(serializer_modules, types_slots_and_saved_form) {
  EXPECT_EQ(serializer.get_type(), 1097);
  EXPECT_EQ(deserializer.get_type(), 1098);
  // 1096 is the family id that both modules answer in addition to their own, while the serializer
  // does not answer the deserializer's id.
  EXPECT_TRUE(serializer.is_type(1096));
  EXPECT_TRUE(deserializer.is_type(1096));
  EXPECT_FALSE(serializer.is_type(1098));
  EXPECT_EQ(serializer.find_slot(0)->data_type, graph_data_type::blobs);
  EXPECT_EQ(serializer.find_slot(1)->data_type, graph_data_type::string);
  EXPECT_EQ(deserializer.find_slot(0)->data_type, graph_data_type::string);
  EXPECT_EQ(deserializer.find_slot(1)->name, "Blobs");

  deserializer.set_module_name("reader");
  std::ostringstream saved;
  deserializer.write(saved);
  // Each class wraps the record of its base in its own element, so the outermost tag names the
  // concrete module and the family's element follows inside its base part.
  EXPECT_EQ(saved.str().rfind("<graph_data_deserializer_module>\n<base>\n<graph_serializer_module>\n<base>\n", 0), 0u)
      << saved.str();
  graph_module& copy = make(1098);
  // The extra word shows where reading stops. read() has to consume its element up to the closing
  // tag and no further, or the extraction below would not yield this word.
  std::istringstream in(saved.str() + "next");
  copy.read(in);
  EXPECT_EQ(copy.get_module_name(), "reader");
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
  // Another type's element is left in the stream.
  std::istringstream other("<graph_data_serializer_module>\n");
  // The opening tag belongs to the other module, so read() must give it back. A caller can then
  // offer the same stream position to another reader.
  copy.read(other);
  other >> rest;
  EXPECT_EQ(rest, "<graph_data_serializer_module>");
}

// The exact texts: an empty list, and a blob whose list is cut off after
// its record (read as far as it goes, the missing closing tags reported).
TEST_F(serializer_modules, an_empty_list_writes_its_bare_tags_and_a_cut_text_keeps_what_it_read) {
  // An empty set is not the same as an unset slot: the unset slot gives an empty text, the empty
  // set gives both tags with a blank line between them.
  serializer.find_slot(0)->value = std::make_shared<blobs>();
  step();
  EXPECT_EQ(dynamic_cast<const graph_string_data&>(*serializer.find_slot(1)->value).string, "<blobs>\n\n</blobs>\n");
  EXPECT_TRUE(rebuilt().empty());

  // The text stops right after the inner record, so the closing tags of both blob_iter and blobs
  // are absent.
  const std::string cut =
      "<blobs>\n<blob_iter>\n\n<LT>\n<id>\n4\n</id>\n<pos>\n1 2 3\n</pos>\n<dir>\n0 0 0\n</dir>\n"
      "<rot>\n0 0 0\n</rot>\n<val>\n1\n</val>\n<mat>\n1\n</mat>\n\n</LT>\n";
  deserializer.find_slot(0)->value = std::make_shared<graph_string_data>(cut);
  // Created before the step so that it catches the warnings logged while parsing.
  const test::log_capture log;
  deserializer.process(0);
  EXPECT_EQ(log.count(WARNING, "graph value <blobs>: the saved record ends before </blob_iter>"), 1)
      << "the missing closing tag is reported";
  // The shorter pattern would also match a second warning for the outer blobs tag. Two closing
  // tags are absent, yet one report is expected.
  EXPECT_EQ(log.count(WARNING, "the saved record"), 1) << "once, for the record";
  ASSERT_EQ(rebuilt().size(), 1u);
  EXPECT_EQ(rebuilt()[0].id, 4);
  EXPECT_EQ(rebuilt()[0].pos, vec3(1, 2, 3));
}

// The class element, the family's element, the base record: nothing else.
TEST_F(serializer_modules, both_modules_save_the_nested_envelope_and_read_back_the_same_bytes) {
  for (graph_module* m : {&serializer, &deserializer}) {
    const std::string tag = m == &serializer ? "graph_data_serializer_module" : "graph_data_deserializer_module";
    std::ostringstream base;
    // The qualified call bypasses the overrides and writes just the base record, which gives the
    // exact text expected in the middle of the envelope.
    m->graph_module::write(base);
    std::ostringstream saved;
    m->write(saved);
    EXPECT_EQ(saved.str(), "<" + tag + ">\n<base>\n<graph_serializer_module>\n<base>\n" + base.str() +
                               "</base>\n</graph_serializer_module>\n</base>\n</" + tag + ">\n");
    graph_module& copy = make(m->get_type());
    std::istringstream in(saved.str());
    copy.read(in);
    // Writing the copy again compares the whole record at once: a field that read() dropped or
    // altered from a non-default value would change these bytes.
    std::ostringstream again;
    copy.write(again);
    EXPECT_EQ(again.str(), saved.str()) << tag;
  }
}

TEST(video_module, a_new_module_has_no_file_asks_for_frame_zero_and_sets_up_audio_at_its_first_step) {
  graph g("g", 0);
  auto& video = static_cast<graph_video_module&>(*graph_manager::create_graph_module(g, 53, ""));
  EXPECT_EQ(video.get_file_name(), "");
  EXPECT_EQ(video.get_seek_frame(), 0.0f);
  EXPECT_TRUE(video.is_audio_setup_pending());
  EXPECT_FALSE(video.has_media_callback());
  // Parameter 10 is the number of audio outputs. The value is written and reported before the
  // first step, so the audio setup done in that step already uses 2.
  video.get_auto_parameter_float(10)->value = 2;
  video.on_editable_parameter_change(10);
  video.process(0);
  EXPECT_FALSE(video.is_audio_setup_pending());
  EXPECT_EQ(video.get_audio_output_count(), 2);
  EXPECT_FALSE(video.has_media_callback()) << "no media system yet";
  // Without a file there is no picture, and the output slot stays null instead of receiving an
  // empty value.
  EXPECT_EQ(video.find_slot(0)->value, nullptr);
}

TEST(video_module, a_media_task_holding_its_file_closes_it_through_the_main_thread) {
  media::media_system system;
  // The pointer is shared by the whole module class and must be in place before the step below,
  // which is where the module registers its callback.
  graph_module::set_media_system(&system);
  media::media_library& library = system.get_media_library();
  {
    // The graph lives in an inner scope so that its module is destroyed while the media system
    // still exists, because the module removes its callback from the library at its end.
    graph g("g", 0);
    auto& video = static_cast<graph_video_module&>(*graph_manager::create_graph_module(g, 53, ""));
    video.get_auto_parameter_text(0)->text = "clip_that_is_missing.mov";
    video.process(0);
    EXPECT_TRUE(video.has_media_callback());
    EXPECT_EQ(library.get_callback_count(), 1u);
    // The file does not exist, but the module still holds its name. The claim on a name is
    // therefore separate from success in opening it, and the lock below has something to take
    // away.
    EXPECT_EQ(video.get_file_name(), "clip_that_is_missing.mov");

    library.lock_media("another.mov");
    EXPECT_EQ(video.get_file_name(), "clip_that_is_missing.mov") << "another item changes nothing";
    {
      // A task's thread locks the file; the main thread does the closing.
      test::main_thread_stand_in main_thread;
      std::thread task([&library] { library.lock_media("clip_that_is_missing.mov"); });
      task.join();
    }
    EXPECT_EQ(video.get_file_name(), "");
    // The parameter still contains the name, so each step could claim the file again; the
    // library's lock is what holds the module back until unlock_media.
    video.process(0);
    EXPECT_EQ(video.get_file_name(), "") << "not taken again while the task holds it";
    library.unlock_media("clip_that_is_missing.mov");
    video.process(0);
    EXPECT_EQ(video.get_file_name(), "clip_that_is_missing.mov");
  }
  EXPECT_EQ(library.get_callback_count(), 0u) << "the module's end removes its callback";
  // The system is a local of this test, so a pointer left behind would dangle for modules made by
  // later tests.
  graph_module::set_media_system(nullptr);
}

// ---- The video module driving its player ----

// A decoder that records what the player hands it.
class recording_decoder : public video::media_file_decoder {
 public:
  int get_type() const override { return 99; }
  bool is_open() override { return true; }
  bool has_video() override { return true; }
  int get_duration_in_frame() override { return 90; }
  double get_position() override { return position; }
  // Moves the position as well as recording the call, so the module sees the effect of its own
  // seek at the next update.
  void seek(double p) override {
    seeks.push_back(p);
    position = p;
  }
  double get_play_speed() override { return speed; }
  void set_play_speed(double s) override { speed = s; }
  int get_loop_mode() override { return loop_mode; }
  void set_loop_mode(int mode) override { loop_mode = mode; }
  double get_volume() override { return volume; }
  void set_volume(double v) override { volume = v; }
  int get_audio_channel_count() override { return 2; }
  void set_channel_map(const video::audio_channel_routing& r) override { routings.push_back(r); }
  void set_output_volumes(const video::audio_channel_gains& g) override { gains.push_back(g); }
  // A constant, whatever the position, so the value that turns up in the Frame Seek parameter can
  // be recognised as coming from here.
  std::int64_t get_current_frame(bool) override { return 12; }

  double position = 0.0, speed = 0.0, volume = 0.0;
  // Starts at a value that none of these tests selects, so a mode of 0 or 1 shows that the module
  // has set it.
  int loop_mode = -1;
  std::vector<double> seeks;
  std::vector<video::audio_channel_routing> routings;
  std::vector<video::audio_channel_gains> gains;
};

class video_playback : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<recording_decoder>();
    // A plain observer: ownership moves to the player in the next statement, so the pointer is
    // usable only as long as the player keeps the decoder.
    decoder = owned.get();
    // The decoder is adopted under the same name that the file parameter receives, and before the
    // change is reported. The update then finds that file already open and keeps the recording
    // decoder; a different name would make it try to open a file.
    video.get_player().adopt_decoder(std::move(owned), "content/fake.vci");
    video.get_auto_parameter_text(0)->text = "content/fake.vci";
    video.on_editable_parameter_change(0);
    video.update_playback();
  }
  // Runs the whole path of an edit: write the value, report the id, then update, which is when the
  // decoder receives the result.
  void set_float(int id, float v) {
    video.get_auto_parameter_float(id)->value = v;
    video.on_editable_parameter_change(id);
    video.update_playback();
  }
  void set_bool(int id, bool v) {
    video.get_auto_parameter_bool(id)->value = v;
    video.on_editable_parameter_change(id);
    video.update_playback();
  }
  graph g{"g", 0};
  graph_video_module& video = static_cast<graph_video_module&>(*graph_manager::create_graph_module(g, 53, ""));
  recording_decoder* decoder = nullptr;
};

TEST_F(video_playback, audio_routing_follows_the_two_switches_and_the_output_count) {
  ASSERT_EQ(video.get_file_name(), "content/fake.vci") << "the adopted file is not opened again";
  ASSERT_FALSE(decoder->gains.empty());
  EXPECT_TRUE(decoder->gains.back().empty()) << "no volume control: an empty level map";
  EXPECT_EQ(decoder->routings.back(), (video::audio_channel_routing{{-1, 1}})) << "no mapping";

  // The output count is reported without an update of its own. The update inside set_bool below
  // then applies the count and the volume switch together.
  video.get_auto_parameter_float(10)->value = 4;
  video.on_editable_parameter_change(10);
  set_bool(11, true);
  // Parameters 12 to 27 are the levels of sixteen possible outputs. With a count of 4, ids 12 to
  // 15 are shown and 16 to 27 are hidden.
  for (int j = 0; j < 16; ++j) EXPECT_EQ(video.get_auto_parameter_float(12 + j)->is_visible, j < 4) << j;
  EXPECT_EQ(decoder->gains.back(), (video::audio_channel_gains{{0, 1.f}, {1, 1.f}, {2, 1.f}, {3, 1.f}}));
  set_bool(29, true);
  // The channel choices start at id 30, one per output. With four outputs, 33 is the last one
  // shown and 34 the first one hidden.
  EXPECT_TRUE(video.get_auto_parameter_selection(33)->is_visible);
  EXPECT_FALSE(video.get_auto_parameter_selection(34)->is_visible);
  // The routing covers all sixteen outputs although four are in use, and by default output 3 takes
  // channel 3.
  EXPECT_EQ(decoder->routings.back().size(), 16u);
  EXPECT_EQ(decoder->routings.back().at(3), 3);

  const std::size_t sent = decoder->routings.size();
  video.update_playback();
  EXPECT_EQ(decoder->routings.size(), sent) << "nothing changed, nothing sent";
  set_float(8, 50);
  EXPECT_EQ(decoder->volume, 50.0);
  EXPECT_EQ(decoder->routings.size(), sent + 1) << "sound switched on: the routing again";
  // The two choices come from the decoder's channel count. Names count from 1 and values from 0,
  // so the second choice is called channel 2 and carries 1.
  const auto& choices = video.get_auto_parameter_selection(30)->items;
  ASSERT_EQ(choices.size(), 2u) << "one choice per media channel";
  EXPECT_EQ(choices[1].name, "Media Channel 2");
  EXPECT_EQ(choices[1].value, 1);
}

TEST_F(video_playback, speed_mode_and_the_once_mode_s_ends) {
  // The mode is written without a report of its own; the update inside set_float below picks it up
  // together with the speed.
  video.get_auto_parameter_selection(1)->value = 1;
  // Positions run from 0.0 at the start to 1.0 at the end. This has to be set before the update,
  // which decides from position and direction whether to seek.
  decoder->position = 1.0;
  set_float(2, 0.5f);
  EXPECT_EQ(decoder->loop_mode, 1);
  EXPECT_EQ(decoder->seeks, (std::vector<double>{0.0})) << "at the end, forwards: from the start";
  EXPECT_EQ(decoder->speed, 0.5);
  // The difference to the current speed is 0.005, below the 0.01 threshold, so the decoder keeps
  // 0.5 and is not disturbed by tiny changes.
  set_float(2, 0.505f);
  EXPECT_EQ(decoder->speed, 0.5) << "within 0.01 the player is left alone";
  decoder->position = 0.0;
  set_float(2, -0.5f);
  EXPECT_EQ(decoder->seeks, (std::vector<double>{0.0, 1.0})) << "at the start, backwards: from the end";
  EXPECT_EQ(decoder->speed, -0.5);
  EXPECT_EQ(video.get_auto_parameter_float(9)->value, 12.0f) << "Frame Seek shows the frame played";

  video.get_auto_parameter_selection(1)->value = 0;
  // The same position and direction that caused the first seek, now in mode 0: the list must stay
  // at its two earlier entries.
  decoder->position = 1.0;
  set_float(2, 0.5f);
  EXPECT_EQ(decoder->seeks.size(), 2u) << "Loop never seeks";

  // Closes the player and gives up the file name. The decoder belonged to that player, so the
  // pointer is not used after this.
  video.release();
  EXPECT_FALSE(video.get_player().is_open());
  EXPECT_EQ(video.get_file_name(), "");
}

TEST(video_module, file_names_open_under_content_and_a_loaded_clip_sets_its_in_and_out_points) {
  const std::string clip = test::media_clip("ten_frames.mov", "-f lavfi -i testsrc2=size=64x48:rate=10 -t 1 -c:v mjpeg");
  if (clip.empty()) GTEST_SKIP() << "no ffmpeg";
  const test::temp_folder folder;
  std::filesystem::create_directories(folder.file("content"));
  std::filesystem::copy_file(clip, folder.file("content/a.mov"));
  graph g("g", 0);
  auto& video = static_cast<graph_video_module&>(*graph_manager::create_graph_module(g, 53, ""));
  const test::log_capture log;
  struct row {
    std::string name, path;
    bool opens;
  };
  // A name without a content folder gets content/ put in front, so clips/a.mov becomes
  // content/clips/a.mov. Names that already contain that folder, relative or absolute, are used as
  // they are. The row that opens comes last, so its clip is still loaded for the checks after the
  // loop.
  const row rows[] = {
      {"clips/a.mov", "content/clips/a.mov", false},
      {"x/content/c.mov", "x/content/c.mov", false},
      {folder.file("content/a.mov"), folder.file("content/a.mov"), true},
  };
  for (const row& r : rows) {
    video.get_auto_parameter_text(0)->text = r.name;
    video.on_editable_parameter_change(0);
    video.update_playback();
    // The capture spans the whole loop, but each row has its own path, so a count of 1 belongs to
    // that row alone.
    EXPECT_EQ(log.count(INFO, "graph_video file open :" + r.path + " - " + (r.opens ? "success" : "failed")), 1)
        << r.name;
    EXPECT_EQ(video.get_player().is_open(), r.opens) << r.name;
  }
  const auto* in = video.get_auto_parameter_float(4);
  const auto* out = video.get_auto_parameter_float(5);
  // One second at 10 frames per second makes 10 frames. The clip's length becomes both the value
  // and the upper limit of the out point, while the in point starts at 0.
  EXPECT_EQ(out->value, 10.0f) << "Time Out: the frame count";
  EXPECT_EQ(out->max_value, 10.0f);
  EXPECT_EQ(out->min_value, 1.0f);
  EXPECT_EQ(in->value, 0.0f);
  EXPECT_EQ(in->max_value, 10.0f);
  EXPECT_EQ(video.get_auto_parameter_float(9)->max_value, 10.0f) << "Frame Seek over the clip";

  // An empty name is a valid edit that closes the open clip.
  video.get_auto_parameter_text(0)->text = "";
  video.on_editable_parameter_change(0);
  video.update_playback();
  EXPECT_FALSE(video.get_player().is_open());
}

TEST(video_module, an_id_without_a_parameter_is_reported) {
  graph g("g", 0);
  graph_module& video = *graph_manager::create_graph_module(g, 53, "");
  // Both observers are created before the call so that they are active when the bad id is
  // reported.
  const oxel::test::expect_assertions expected;
  const test::log_capture log;
  video.on_editable_parameter_change(6);
  EXPECT_EQ(log.count(ERROR, "invalid parameter id"), 1);
}

}  // namespace
}  // namespace oxel::graph
