#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_base_module/graph_serializer_modules.h"
#include "oxel/graph/graph_base_module/graph_video_modules.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/log_level.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/main_thread_stand_in.h"

namespace oxel::graph {
namespace {

using vec3 = math::vector<3, double>;

class serializer_modules : public ::testing::Test {
 protected:
  graph_module& make(int type) { return *graph_manager::create_graph_module(g, type, ""); }
  // The serializer's output linked into the deserializer's input.
  void step() {
    serializer.process(0);
    deserializer.find_slot(0)->value = serializer.find_slot(1)->value;
    deserializer.process(0);
  }
  const std::vector<vision::light_tracker>& rebuilt() const {
    return dynamic_cast<const blobs&>(*deserializer.find_slot(1)->value).blob_list;
  }
  graph g{"g", 0};
  graph_module& serializer = make(1097);
  graph_module& deserializer = make(1098);
};

TEST_F(serializer_modules, a_blob_set_comes_back_as_far_as_its_text_carries_it) {
  std::vector<vision::light_tracker> input(2);
  input[0].id = 3;
  input[0].pos = vec3(0.25, -1.5, 2);
  input[0].dir = vec3(1, 0, -0.5);
  input[0].rot = vec3(0, 90, 0);
  input[0].val = 0.75f;
  input[0].mat = 0.5f;
  input[1].id = 8;
  input[1].pos = vec3(1, 2, 3);
  serializer.find_slot(0)->value = std::make_shared<blobs>(input);
  step();
  const std::string text = dynamic_cast<const graph_string_data&>(*serializer.find_slot(1)->value).string;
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
  const auto* first = deserializer.find_slot(1)->value.get();
  // Unlinked: an empty text and an empty set, a new one every frame.
  serializer.find_slot(0)->value.reset();
  serializer.process(0);
  EXPECT_EQ(dynamic_cast<const graph_string_data&>(*serializer.find_slot(1)->value).string, "");
  for (int frame = 0; frame < 2; ++frame) {
    deserializer.find_slot(0)->value.reset();
    const auto* before = deserializer.find_slot(1)->value.get();
    deserializer.process(0);
    EXPECT_NE(deserializer.find_slot(1)->value.get(), before);
    EXPECT_NE(deserializer.find_slot(1)->value.get(), first);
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
  EXPECT_EQ(saved.str().rfind("<graph_data_deserializer_module>\n<base>\n<graph_serializer_module>\n<base>\n", 0), 0u)
      << saved.str();
  graph_module& copy = make(1098);
  std::istringstream in(saved.str() + "next");
  copy.read(in);
  EXPECT_EQ(copy.get_module_name(), "reader");
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "next");
  // Another type's element is left in the stream.
  std::istringstream other("<graph_data_serializer_module>\n");
  copy.read(other);
  other >> rest;
  EXPECT_EQ(rest, "<graph_data_serializer_module>");
}

// The exact texts: an empty list, and a blob whose list is cut off after
// its record (read as far as it goes, the missing closing tags reported).
TEST_F(serializer_modules, an_empty_list_writes_its_bare_tags_and_a_cut_text_keeps_what_it_read) {
  serializer.find_slot(0)->value = std::make_shared<blobs>();
  step();
  EXPECT_EQ(dynamic_cast<const graph_string_data&>(*serializer.find_slot(1)->value).string, "<blobs>\n\n</blobs>\n");
  EXPECT_TRUE(rebuilt().empty());

  const std::string cut =
      "<blobs>\n<blob_iter>\n\n<LT>\n<id>\n4\n</id>\n<pos>\n1 2 3\n</pos>\n<dir>\n0 0 0\n</dir>\n"
      "<rot>\n0 0 0\n</rot>\n<val>\n1\n</val>\n<mat>\n1\n</mat>\n\n</LT>\n";
  deserializer.find_slot(0)->value = std::make_shared<graph_string_data>(cut);
  const test::log_capture log;
  deserializer.process(0);
  EXPECT_GE(log.count(ERROR, "</blob_iter>"), 1) << "the missing closing tag is reported";
  ASSERT_EQ(rebuilt().size(), 1u);
  EXPECT_EQ(rebuilt()[0].id, 4);
  EXPECT_EQ(rebuilt()[0].pos, vec3(1, 2, 3));
}

// The class element, the family's element, the base record: nothing else.
TEST_F(serializer_modules, both_modules_save_the_nested_envelope_and_read_back_the_same_bytes) {
  for (graph_module* m : {&serializer, &deserializer}) {
    const std::string tag = m == &serializer ? "graph_data_serializer_module" : "graph_data_deserializer_module";
    std::ostringstream base;
    m->graph_module::write(base);
    std::ostringstream saved;
    m->write(saved);
    EXPECT_EQ(saved.str(), "<" + tag + ">\n<base>\n<graph_serializer_module>\n<base>\n" + base.str() +
                               "</base>\n</graph_serializer_module>\n</base>\n</" + tag + ">\n");
    graph_module& copy = make(m->get_type());
    std::istringstream in(saved.str());
    copy.read(in);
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
  video.get_auto_parameter_float(10)->value = 2;
  video.process(0);
  EXPECT_FALSE(video.is_audio_setup_pending());
  EXPECT_EQ(video.get_audio_output_count(), 2);
  EXPECT_FALSE(video.has_media_callback()) << "no media system yet";
  EXPECT_EQ(video.find_slot(0)->value, nullptr);
}

TEST(video_module, a_media_task_holding_its_file_closes_it_through_the_main_thread) {
  media::media_system system;
  graph_module::set_media_system(&system);
  media::media_library& library = system.get_media_library();
  {
    graph g("g", 0);
    auto& video = static_cast<graph_video_module&>(*graph_manager::create_graph_module(g, 53, ""));
    video.get_auto_parameter_text(0)->text = "clip_that_is_missing.mov";
    video.process(0);
    EXPECT_TRUE(video.has_media_callback());
    EXPECT_EQ(library.get_callback_count(), 1u);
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
    video.process(0);
    EXPECT_EQ(video.get_file_name(), "") << "not taken again while the task holds it";
    library.unlock_media("clip_that_is_missing.mov");
    video.process(0);
    EXPECT_EQ(video.get_file_name(), "clip_that_is_missing.mov");
  }
  EXPECT_EQ(library.get_callback_count(), 0u) << "the module's end removes its callback";
  graph_module::set_media_system(nullptr);
}

}  // namespace
}  // namespace oxel::graph
