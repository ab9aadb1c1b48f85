// The application commands beside the menus, one table: each row posts one
// event and names what must follow (the event consumed or not, the text sent
// to the other servers, and the state the command leaves).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "header/varelo_controller.h"
#include "header/varelo_model.h"
#include "oxel/gl/ui/oglui/message_box.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"
#include "oxel/undo_manager.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "platform/window/events.h"

namespace {

namespace fs = std::filesystem;
using oxel::varelo_model;

// Looks the toolkit up on each call rather than keeping a reference: TearDown and the file-menu
// test destroy the instance while the process goes on, and a reference stored earlier would then
// dangle.
oxel::oglui::oglui_interface& ui() { return *oxel::singleton<oxel::oglui::oglui_interface>::get_instance(); }

// Puts one model between a show and recording hooks: texts for other servers go to forwarded,
// program starts to launched, restarts to a counter. A test hands an event to the model and then
// reads these records, the model's state or the modal boxes. The members are public because the
// lambdas in the command table reach them through a plain app_commands&, which protected access
// would refuse even inside a TEST_F body.
class app_commands : public ::testing::Test {
 public:
  void SetUp() override {
    // Right only after a matching TearDown: a second SetUp without one would save the temporary
    // folder as the directory to go back to. The directory and the time source change before the
    // model is built, so relative paths such as config/two and the model's clock belong to the
    // test from the start.
    previous = fs::current_path();
    fs::current_path(folder.path());
    oxel::timing::set_time_source(clock.function());
    model = std::make_unique<varelo_model>();
    model->attach_show(&show);
    model->set_cluster_hook([this](const std::string& text) { forwarded.push_back(text); });
    model->set_program_launcher([this](const std::string& program, const std::vector<std::string>& argv) {
      launched.push_back(program);
      launched.insert(launched.end(), argv.begin(), argv.end());
      return true;
    });
    model->set_restart_action([this](const std::string&) { ++restarts; });
    // The table relies on these names: "other" can be removed, and "third" has exactly one output,
    // so "third 0" addresses it and a successful add-output makes the count 2. The key list is
    // refreshed last, once both stations exist, since the station list row picks from it by index.
    Varelo::data& data = model->get_data();
    data.add_station("other");
    data.add_station("third").add_output();
    data.update_station_keys();
  }
  // Also called by the command table between rows, so it has to leave a state SetUp can start
  // from. The show is detached before the model goes, and the working directory is restored before
  // the folder member is destroyed with the fixture. The undo manager is cleared but not
  // destroyed, so a test that registers the model there unregisters it itself.
  void TearDown() override {
    model->attach_show(nullptr);
    model.reset();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
    oxel::timing::set_time_source(nullptr);
    oxel::singleton<oxel::undo_manager>::get_instance()->clear();
    oxel::singleton<oxel::mapping::mapping_manager>::destroy_instance();
    fs::current_path(previous);
  }
  // The message of the modal box on top; empty when none.
  static std::string top_box_title() {
    if (ui().get_modal_containers().empty()) return {};
    return ui().get_modal_containers().back()->get_label();
  }

  oxel::test::temp_folder folder;
  fs::path previous;
  oxel::test::fake_clock clock;
  oxel::show::show_interface show;
  std::unique_ptr<varelo_model> model;
  std::vector<std::string> forwarded;
  std::vector<std::string> launched;
  std::vector<std::string> calls;
  int restarts = 0;
};

// One row of the table. The loop copies id, i_value, s_value and string_id into an event, runs
// before, hands the event to the model, compares consumed and forwarded_part, and runs check last.
// before and check may be null and are then skipped.
struct command_case {
  const char* name;
  int id;
  int i_value;
  std::string s_value;
  std::string string_id;
  bool remote;
  bool consumed;                // the item id ends as the anonymous id
  // In this table the expected part is the sent id plus 1,000,000,000: 273 gives 1000000273 and
  // 10003032 gives 1010003032. Commit and reboot is posted as 39224 but sent as 39221, hence
  // 1000039221.
  const char* forwarded_part;   // a part of the one text sent to the servers; null: nothing sent
  std::function<void(app_commands&)> before;
  std::function<void(app_commands&)> check;
};

TEST_F(app_commands, table_of_commands) {
  using t = app_commands;
  const command_case table[] = {
      {"restart asks first", 273, 0, "", "", false, false, "1000000273",
       nullptr, [](t&) { EXPECT_EQ(top_box_title(), "Confirmation Box"); }},
      {"restart from another server asks nobody", 273, 0, "", "", true, false, nullptr,
       nullptr, [](t&) { EXPECT_EQ(top_box_title(), ""); }},
      {"restart answer waits for the fade", 327, 1, "", "", false, false, "1000000327", nullptr,
       [](t& f) {
         EXPECT_EQ(f.restarts, 0);
         EXPECT_TRUE(f.model->has_pending_command());
       }},
      {"restart answer 0 does nothing", 327, 0, "", "", false, false, "1000000327", nullptr,
       [](t& f) { EXPECT_FALSE(f.model->has_pending_command()); }},
      {"a typed name from another server is kept out", 334, 0, "remote", "", true, false, nullptr, nullptr,
       [](t& f) { EXPECT_EQ(f.model->get_project_name(), "default"); }},
      {"the network assistant starts without a shell", 307, 0, "", "", false, false, "1000000307", nullptr,
       [](t& f) {
         EXPECT_EQ(f.launched, (std::vector<std::string>{"network_assistant", "network_assistant"}));
       }},
      {"a control panel of another system is consumed", 279, 0, "", "", false, true, nullptr, nullptr, nullptr},
      {"commit and reboot all goes out as 39221", 39224, 1, "", "", false, true, "1000039221", nullptr,
       nullptr},
      {"commit and reboot all from another server is dropped", 39224, 1, "", "", true, true, nullptr, nullptr,
       nullptr},
      {"sync from server asks with the server's name", 340, 0, "", "", false, false, "1000000340", nullptr,
       [](t&) { EXPECT_EQ(top_box_title(), "Confirmation Box"); }},
      {"undo participation by name", 602, 0, "", "Global", false, false, "1000000602",
       [](t& f) { oxel::singleton<oxel::undo_manager>::get_instance()->register_object(f.model.get()); },
       [](t& f) {
         // The name "Global" in string_id selects the model that before registered. It is
         // unregistered here because TearDown destroys the model but keeps the undo manager.
         EXPECT_FALSE(f.model->is_undo_enabled());
         oxel::singleton<oxel::undo_manager>::get_instance()->unregister_object(f.model.get());
       }},
      {"another server is removed from the list", 10003032, 0, "", "other", false, false, "1010003032", nullptr,
       [](t& f) {
         EXPECT_EQ(f.model->find_station("other"), nullptr);
         EXPECT_FALSE(f.model->has_pending_command());
       }},
      {"removing the local station quits after the fade", 10003032, 0, "", "localhost", false, false, "1010003032",
       [](t& f) { f.model->get_data().set_local_station("localhost"); },
       [](t& f) { EXPECT_TRUE(f.model->has_pending_command()); }},
      {"an output's link", 41005, 77, "", "third 0", false, false, "1000041005", nullptr,
       [](t& f) { EXPECT_EQ(f.model->find_station("third")->get_output(0)->linked_output, 77); }},
      {"a negative output offset is -1", 40046, 0, "-20", "third", false, false, "1000040046",
       [](t& f) { f.model->find_station("third")->selected_output = 0; },
       [](t& f) { EXPECT_EQ(f.model->find_station("third")->get_output(0)->o_x, -1); }},
      {"typed projector width goes to the output and the station", 40019, 0, "1600", "third", false, false,
       "1000040019", [](t& f) { f.model->find_station("third")->selected_output = 0; },
       [](t& f) {
         EXPECT_EQ(f.model->find_station("third")->get_output(0)->c_width, 1600);
         EXPECT_EQ(f.model->find_station("third")->ui.projector_resolution_x, 1600);
       }},
      {"a local add-output asks first and is consumed", 10003017, 0, "", "third", false, true, nullptr, nullptr,
       [](t& f) {
         // Only the question is up: the count is still the 1 output from SetUp, and the null
         // forwarded_part requires that no other server heard of it. The next row sends the yes,
         // id 10003400 with value 1, and gets the second output.
         EXPECT_EQ(top_box_title(), "Confirmation Box");
         EXPECT_EQ(f.model->find_station("third")->get_output_count(), 1);
       }},
      {"yes links a new projector to the new output", 10003400, 1, "", "third", false, false, "1010003400", nullptr,
       [](t& f) {
         varelo_data* station = f.model->find_station("third");
         // Stops this lambda before output 1 is read if it is not there. An ASSERT here returns
         // from the lambda alone, so the loop goes on with the next row.
         ASSERT_EQ(station->get_output_count(), 2);
         const int link = station->get_output(1)->linked_output;
         oxel::sg::primitive* p = f.model->get_data().get_scene_graph().get_primitive(link);
         ASSERT_NE(p, nullptr);
         EXPECT_TRUE(p->is_type_of(oxel::sg::projector_type));
       }},
      {"the station list selects by index", 43000, 0, "", "", false, false, "1000043000",
       nullptr, [](t& f) {
         // The row's own event 43000 comes first; this second one makes the choice. It carries 1
         // as caller_id, and the key at index 1, the second in the list, must become the selected
         // one. The loop has already compared forwarded by now, so what this event sends is not
         // checked.
         oxel::oglui::event pick(0, 43001);
         pick.caller_id = 1;
         f.model->oglui_callback(pick);
         ASSERT_GE(f.model->get_data().get_station_keys().size(), 3u);
         EXPECT_EQ(f.model->get_selected_station_key(), f.model->get_data().get_station_keys()[1]);
       }},
  };
  // GoogleTest has already run SetUp once, so each pass begins with TearDown; the SetUp of the
  // last row is paired with the framework's own TearDown after the test.
  for (const command_case& row : table) {
    SCOPED_TRACE(row.name);
    // Every row starts from a fresh model and toolkit.
    TearDown();
    // These records belong to the fixture and survive TearDown. They are emptied once the old
    // model is gone and before the new one exists, so the rows do not mix.
    forwarded.clear();
    launched.clear();
    restarts = 0;
    SetUp();
    if (row.before) row.before(*this);
    calls.clear();
    oxel::oglui::event e(0, row.remote ? row.id + varelo_model::remote_offset : row.id, row.i_value);
    e.s_value = row.s_value;
    e.string_id = row.string_id;
    e.caller_string_id = row.string_id;
    model->oglui_callback(e);
    // The callback takes the event by reference and marks it consumed by replacing its id, so the
    // same object is read after the call.
    EXPECT_EQ(e.id == varelo_model::anonymous_id, row.consumed);
    if (row.forwarded_part == nullptr) {
      EXPECT_TRUE(forwarded.empty()) << (forwarded.empty() ? "" : forwarded[0]);
    } else {
      ASSERT_FALSE(forwarded.empty());
      EXPECT_NE(forwarded.back().find(row.forwarded_part), std::string::npos) << forwarded.back();
    }
    if (row.check) row.check(*this);
  }
}

TEST_F(app_commands, override_all_clips_recolours_only_the_kinds_with_a_default) {
  oxel::show::sub_sequence* root = show.get_sequence_interface().get_current_sequence()->sub_sequences.front();
  oxel::show::layer* row = root->add_layer(false);
  auto media_clip = row->create_container(row->id, oxel::timing::time(0), 0);
  auto other_clip = row->create_container(row->id, oxel::timing::time(0, 0, 10, 0), 2);
  const oxel::show::clip_color marked{0.1, 0.2, 0.3};
  media_clip->state.cc_v2 = marked;
  other_clip->state.cc_v2 = marked;
  auto& defaults = show.get_show_data().default_clips_color;
  // Kind 2 gets a default as well, so the last check shows that the kind decides: the clip of kind
  // 0 goes from 0.1 to 0.9 in red, while the clip of kind 2 stays at 0.1 and does not take 0.6.
  defaults[0] = {0.9, 0.8, 0.7};
  defaults[2] = {0.6, 0.5, 0.4};
  oxel::oglui::event e(0, 404);
  model->oglui_callback(e);
  EXPECT_DOUBLE_EQ(media_clip->state.cc_v2.r, 0.9);
  EXPECT_DOUBLE_EQ(media_clip->state.cc_v2.b, 0.7);
  EXPECT_DOUBLE_EQ(other_clip->state.cc_v2.r, 0.1) << "kind 2 keeps its own colour";
}

TEST_F(app_commands, toggle_fullscreen_flips_and_display_scale_is_at_least_one) {
  const bool start = ui().is_fullscreen();
  oxel::oglui::event e(0, 19);
  model->oglui_callback(e);
  EXPECT_NE(ui().is_fullscreen(), start);
  // Built anew because the model may have replaced the id of the event it was given.
  e = oxel::oglui::event(0, 19);
  model->oglui_callback(e);
  EXPECT_EQ(ui().is_fullscreen(), start);
  oxel::oglui::event remote(0, 19 + varelo_model::remote_offset);
  model->oglui_callback(remote);
  EXPECT_EQ(ui().is_fullscreen(), start) << "another server's request does nothing here";

  varelo_controller controller;
  controller.set_model(model.get());
  oxel::oglui::event scale(0, 337, 2.5);
  scale.d_value = 2.5;
  controller.on_event(scale);
  EXPECT_FLOAT_EQ(ui().get_display_scale(), 2.5f);
  scale.d_value = 0.4;
  controller.on_event(scale);
  EXPECT_FLOAT_EQ(ui().get_display_scale(), 1.0f);
}

}  // namespace

namespace {

TEST_F(app_commands, import_show_data_only_takes_the_show_and_leaves_the_stations) {
  // Another project whose show holds two sequences and which knows no "other" station.
  {
    oxel::show::show_interface other_show;
    varelo_model other;
    other.attach_show(&other_show);
    other_show.get_sequence_interface().add_sequence();
    ASSERT_TRUE(other.save("config/two"));
    other.attach_show(nullptr);
  }
  const std::size_t before = show.get_sequence_interface().get_sequences().size();
  // If the current show already had two sequences, the final count of 2 would prove nothing about
  // the import.
  ASSERT_NE(before, 2u);

  // The dialog's answer from another station: nothing; its cancel: nothing.
  oxel::oglui::event remote(0, varelo_model::remote_offset + varelo_model::import_show_dialog_item);
  // The refused events each differ from the accepted one in a single field: this one in the id
  // offset, the cancelled one in b_value, which it leaves unset.
  remote.s_value = "config/two.vrx";
  remote.b_value = true;
  model->oglui_callback(remote);
  oxel::oglui::event cancelled(0, varelo_model::import_show_dialog_item);
  cancelled.s_value = "config/two.vrx";
  model->oglui_callback(cancelled);
  EXPECT_EQ(show.get_sequence_interface().get_sequences().size(), before);

  oxel::oglui::event chosen(0, varelo_model::import_show_dialog_item);
  chosen.s_value = "config/two.vrx";
  chosen.b_value = true;
  model->oglui_callback(chosen);
  EXPECT_EQ(show.get_sequence_interface().get_sequences().size(), 2u);
  EXPECT_NE(model->find_station("other"), nullptr) << "the stations stay";

  // Without a path the entry opens the toolkit's file dialog.
  oxel::oglui::event entry(0, 130001009);
  model->oglui_callback(entry);
  EXPECT_EQ(ui().get_modal_containers().size(), 1u);
}

}  // namespace

namespace {

TEST_F(app_commands, enter_in_the_file_menu_boxes_posts_the_answer) {
  std::vector<int> posted;
  const std::pair<int, int> boxes[] = {{130001010, 242}, {130001002, 10003069}, {130001003, 130001004}};
  for (const auto& [entry, answer] : boxes) {
    SCOPED_TRACE(entry);
    posted.clear();
    ui().set_event_callback([&posted](oxel::oglui::event& e) {
      posted.push_back(e.id);
      return true;
    });
    oxel::oglui::event e(0, entry);
    model->oglui_callback(e);
    ASSERT_EQ(ui().get_modal_containers().size(), 1u);
    // Enter, key code 13. The box's answer waits in the toolkit until deliver_events passes it to
    // the callback; the count must be 1, so an answer posted twice fails too.
    ui().on_key(13, platform::window::key_phase::first_press);
    ui().deliver_events();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), answer), 1);
    // A fresh toolkit for the next box.
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  }
}

}  // namespace

namespace {

TEST_F(app_commands, the_model_hands_cue_events_to_the_show_and_lets_go_when_it_goes) {
  oxel::cue_interface* cues = oxel::singleton<oxel::cue_interface>::get_instance();
  ASSERT_TRUE(static_cast<bool>(cues->value_request_callback));
  oxel::oglui::event outside(0, 5);
  EXPECT_FALSE(cues->value_request_callback(outside)) << "only the show's cue ranges";
  // Starting by an index outside the list starts nothing.
  oxel::oglui::event by_index(0, 10003033, 7.0);
  model->oglui_callback(by_index);
  model->attach_show(nullptr);
  model.reset();
  EXPECT_FALSE(static_cast<bool>(cues->value_request_callback));
  // TearDown calls attach_show through model, which would dereference a null pointer without this.
  model = std::make_unique<varelo_model>();
}

}  // namespace

namespace {

TEST_F(app_commands, deleting_a_scene_primitive_asks_then_records_the_project_before_it_goes) {
  oxel::sg::scene_graph& scene = model->get_data().get_scene_graph();
  oxel::sg::primitive* p = scene.add_primitive("Projector", nullptr);
  ASSERT_NE(p, nullptr);
  // Kept because p dangles once the primitive is deleted; later lookups go by id, and undo need
  // not bring it back at the same address.
  const int id = p->get_id();
  std::vector<oxel::oglui::event> posted;
  ui().set_event_callback([&posted](oxel::oglui::event& e) {
    posted.push_back(e);
    return true;
  });
  oxel::oglui::event other_key(0, 120000003, 12);
  other_key.event_type = 6;
  model->oglui_callback(other_key);
  EXPECT_TRUE(ui().get_modal_containers().empty()) << "a key other than Delete asks nothing";

  scene.deselect_all();
  p->sel = true;
  oxel::oglui::event remove(0, 120000016);
  model->oglui_callback(remove);
  ASSERT_EQ(ui().get_modal_containers().size(), 1u);
  EXPECT_EQ(top_box_title(), "Message Box");
  EXPECT_NE(scene.get_primitive(id), nullptr) << "nothing goes before the answer";
  ui().on_key(13, platform::window::key_phase::first_press);
  ui().deliver_events();
  ASSERT_FALSE(posted.empty());
  // A copy, because the callback still appends to posted and could move its elements.
  oxel::oglui::event answer = posted.front();
  EXPECT_EQ(answer.id, 120000016);
  EXPECT_TRUE(answer.b_value);
  oxel::undo_manager& undo = *oxel::singleton<oxel::undo_manager>::get_instance();
  // Emptied before the model registers, so that the count of 2 covers this deletion alone. The
  // scene step lies on top, which is why a single undo restores the primitive.
  undo.clear();
  undo.register_object(model.get());
  model->oglui_callback(answer);
  EXPECT_EQ(scene.get_primitive(id), nullptr) << "the editor's Delete";
  ASSERT_EQ(undo.get_undo_count(), 2u) << "save_data, then the editor's scene";
  EXPECT_EQ(undo.get_last_undo_action()->get_name(), "sg_undo_action");
  undo.undo();
  EXPECT_NE(scene.get_primitive(id), nullptr) << "one undo brings it back";
  undo.clear();
  undo.unregister_object(model.get());
}

TEST_F(app_commands, the_remove_server_notice_puts_every_tag_and_value_on_a_line_of_its_own) {
  model->get_data().set_selected_varelo("other");
  const std::string server = model->get_selected_station_key();
  ASSERT_FALSE(server.empty());
  // An empty value keeps its line as well: with no recipients, the two recipients tags enclose one
  // blank line.
  EXPECT_EQ(model->remove_server_text(), "<remove_server_from_ring>\n<server_name>\n" + server +
                                             "\n</server_name>\n<recipients>\n\n</recipients>\n"
                                             "</remove_server_from_ring>\n");
}

}  // namespace
