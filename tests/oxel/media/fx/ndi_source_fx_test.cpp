/*
 * Drives the NDI sending effect against a simulated NDI runtime and checks which pictures leave
 * it, under which source name and from which machine. A typical test installs a list of servers,
 * selects one by the hash of its id, gives the effect a rectangle texture, calls process a few
 * times and then asks the simulation for the frames sent under the effect's source name. Sending
 * runs one render behind, so three renders give two frames. The host name, the server list source,
 * the simulation and the count of instance numbers are shared by the whole process, so the fixture
 * sets or clears the first three around each test. Other tests feed saved records to read and
 * check the fields, the warnings and where the stream is left.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/media/fx/ndi_source_fx.h"
#include "oxel/media/media_network_manager.h"
#include "platform/ndi/runtime.h"
#include "platform/os/machine.h"
#include "tests/oxel/media/fx/time_fx_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::media::fx {
namespace {

using platform::ndi::simulation::call;
using test::rect_texture;
using test::rgba_f;
using test::shader_target;

// Panel events carry this base plus a parameter id; rename gives the effect the same base so that
// it finds the parameter the event is for.
constexpr int base = 3000;

// Stations known by name only: each name is its own id.
std::vector<ndi_source_fx::station> stations_named(const std::vector<std::string>& names) {
  std::vector<ndi_source_fx::station> stations;
  // With the name doubling as id, station_id_hash(name) is the key that selects the entry.
  for (const std::string& name : names) stations.push_back({name, name});
  return stations;
}

// Each test runs as the machine "Render-Node", with an empty simulation and no server list until
// it installs one.
class ndi_source_test : public test::time_fx_test {
 protected:
  void SetUp() override {
    time_fx_test::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before going on.
    if (HasFatalFailure()) return;
    // The mixed case is deliberate to the checks: the lists hold "render-node", which matches only
    // because the effect lower-cases its own name.
    platform::os::set_host_name("Render-Node");
    platform::ndi::simulation::reset();
  }
  void TearDown() override {
    platform::os::set_host_name("");
    // The source is static and outlives the test body, while some tests install lambdas that refer
    // to their own locals. It is emptied here so that a later test cannot call one of those.
    ndi_source_fx::set_server_list_source({});
    platform::ndi::simulation::reset();
    time_fx_test::TearDown();
  }

  // Lists the servers and selects `name` (its key).
  static void choose(ndi_source_fx& fx, const std::vector<std::string>& servers, const std::string& name) {
    // The list is captured by value because the effect may ask for it again at a later render,
    // after this function has returned.
    ndi_source_fx::set_server_list_source([servers] { return stations_named(servers); });
    fx.refresh_parameter_choices();
    // The parameter's value is the hash of the station's id, not a position in the list.
    fx.set_parameter_value(ndi_source_fx::server_id, station_id_hash(name), true);
  }
  // Types a name as a user would, through the panel event, and expects exactly one parameter to be
  // reported as changed. The event path also replaces blanks and renames a running sender at once.
  static void rename(ndi_source_fx& fx, const std::string& typed) {
    fx.set_ui_id_base(base);
    oglui::event e(oglui::event_type::enter_text, base + ndi_source_fx::source_name_id);
    e.s_value = typed;
    std::vector<fx_parameter*> changed;
    EXPECT_TRUE(fx.on_panel_event(e, changed));
    EXPECT_EQ(changed.size(), 1u);
  }
};

// Two columns and two rows of colours: (column, row from the bottom).
const rgba_f quad_colours[2][2] = {{{1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 0, 1, 1}, {1, 1, 0, 1}}};

TEST_F(ndi_source_test, sends_even_width_frames_of_the_stretched_input_from_the_second_render_on) {
  ndi_source_fx fx;
  // The local machine is second in the list, so a choice that fell back to the first entry would
  // send nothing.
  choose(fx, {"other-node", "render-node"}, "render-node");
  // Texels bottom row first: (0,0) (1,0) (0,1) (1,1).
  const rect_texture input(2, 2, {quad_colours[0][0], quad_colours[1][0], quad_colours[0][1], quad_colours[1][1]});
  fx.set_input(0, test::external_texture(input.name(), 2, 2));
  // An odd width on purpose: the effect draws 1919 pixels a line but has to send 1920.
  constexpr int width = 1919;
  constexpr int height = 4;
  shader_target target(width, height, false);
  const std::string name = fx.get_parameter(ndi_source_fx::source_name_id).s_value;

  fx.process(width, height);
  // The first read-back's partner buffer holds no picture yet: nothing goes out.
  EXPECT_TRUE(platform::ndi::simulation::get_frames(name).empty());
  // The effect's own picture is its input.
  const std::vector<rgba_f> shown = target.read();
  // The target is read bottom row first, so index 0 is the bottom left pixel and the last index
  // the top right one.
  EXPECT_EQ(shown[0], test::bytes_of(quad_colours[0][0]));
  EXPECT_EQ(shown[static_cast<std::size_t>(width * height - 1)], test::bytes_of(quad_colours[1][1]));

  // With the first render these make three, of which the first sent nothing, hence two frames.
  fx.process(width, height);
  fx.process(width, height);
  const auto frames = platform::ndi::simulation::get_frames(name);
  ASSERT_EQ(frames.size(), 2u);
  for (const auto& frame : frames) {
    EXPECT_EQ(frame.width, 1920);
    EXPECT_EQ(frame.height, height);
    // Lines are packed without padding: 1920 x 4 = 7680 bytes each, and 30720 bytes for the four
    // lines.
    EXPECT_EQ(frame.line_stride, 1920 * 4);
    EXPECT_EQ(frame.fourcc, platform::ndi::fourcc_bgra);
    // 30000 / 1001 is about 29.97 frames a second.
    EXPECT_EQ(frame.frame_rate_n, 30000);
    EXPECT_EQ(frame.frame_rate_d, 1001);
    EXPECT_EQ(frame.timecode, platform::ndi::synthesize_timecode);
    ASSERT_EQ(frame.bytes.size(), static_cast<std::size_t>(1920 * 4 * height));
    // Wrong pixels are counted and reported once a frame; a check on each of the 7680 pixels could
    // flood the log.
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      // The first line in memory is the top of the picture.
      const int texel_row = y < height / 2 ? 1 : 0;
      // The colours have to change exactly in the middle of the even width: x = 959 still shows
      // the left texel and x = 960 the right one. Column 1919, which the odd-width render does not
      // have, must hold picture too.
      for (int x = 0; x < 1920; ++x) {
        const rgba_f want = test::bytes_of(quad_colours[x < 960 ? 0 : 1][texel_row]);
        // Each pixel is four bytes in the order blue, green, red, alpha; pixel (1, 1) starts at
        // (1920 + 1) x 4 = 7684. The next line puts red first again to compare with the wanted
        // colour.
        const std::uint8_t* px = &frame.bytes[static_cast<std::size_t>((y * 1920 + x) * 4)];
        const rgba_f bgra{static_cast<float>(px[2]), static_cast<float>(px[1]), static_cast<float>(px[0]),
                          static_cast<float>(px[3])};
        if (bgra != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // Deleting GL objects needs a current context, so the effect gives them up within the test body.
  fx.release_gl_resources();
}

// The texture is made the same way for each row and only the format declared to set_input differs,
// so it is the declared format that decides between BGRX, BGRA and not sending.
TEST_F(ndi_source_test, an_rgb_input_goes_out_as_bgrx_and_another_format_not_at_all) {
  struct row {
    GLint format;
    bool sent;
    std::uint32_t fourcc;
  };
  for (const row& r : {row{GL_RGB8, true, platform::ndi::fourcc_bgrx}, row{GL_RGBA, true, platform::ndi::fourcc_bgra},
                       row{GL_R8, false, 0}}) {
    platform::ndi::simulation::reset();
    ndi_source_fx fx;
    choose(fx, {"render-node"}, "render-node");
    const rect_texture input(2, 2, test::flat(2, 2, {0.2f, 0.4f, 0.6f, 1.0f}));
    fx.set_input(0, gl::texture_rectangle(r.format, input.name(), 2, 2, 0));
    shader_target target(4, 4, false);
    for (int i = 0; i < 3; ++i) fx.process(4, 4);
    // Parameter 1 is the source name, which the simulation files the frames under.
    const auto frames = platform::ndi::simulation::get_frames(fx.get_parameter(1).s_value);
    EXPECT_EQ(frames.size(), r.sent ? 2u : 0u) << r.format;
    if (!frames.empty()) {
      EXPECT_EQ(frames[0].fourcc, r.fourcc) << r.format;
    }
    fx.release_gl_resources();
  }
}

// The count is static and earlier tests have already moved it, so the numbers are compared with
// each other and not with fixed values.
TEST_F(ndi_source_test, new_effects_take_the_next_numbers_and_a_loaded_number_moves_the_count) {
  ndi_source_fx first;
  ndi_source_fx second;
  EXPECT_EQ(second.get_instance_number(), first.get_instance_number() + 1);
  EXPECT_EQ(second.get_parameter(1).s_value, "ndi_source_fx" + std::to_string(second.get_instance_number()));
  EXPECT_EQ(ndi_source_fx::get_last_instance_number(), second.get_instance_number());

  // Five ahead leaves a gap, which shows that the count jumps to the loaded number instead of
  // going up by one.
  const int loaded = second.get_instance_number() + 5;
  std::istringstream saved("<ndi_source_fx>\n<ndi_source_name>\nstage_left\n</ndi_source_name>\n"
                           "<ndi_source_number>\n" +
                           std::to_string(loaded) + "\n</ndi_source_number>\n<ndi_sender_name>\n-77\n</ndi_sender_name>\n"
                           "</ndi_source_fx>\n");
  ndi_source_fx read_back;
  read_back.read(saved);
  EXPECT_EQ(read_back.get_instance_number(), loaded);
  EXPECT_EQ(read_back.get_parameter(1).s_value, "stage_left");
  // The chosen station is saved as its hash, a signed number, so negative values have to survive
  // the reading.
  EXPECT_EQ(read_back.get_parameter(2).value, -77);
  ndi_source_fx next;
  EXPECT_EQ(next.get_instance_number(), loaded + 1);
  // A smaller loaded number does not move the count back.
  std::istringstream older("<ndi_source_fx> <ndi_source_number> 1 </ndi_source_number> </ndi_source_fx>");
  // The constructor takes loaded + 2 before the record is read. If second had number 2, loaded is
  // 7, next is 8 and this one 9; reading number 1 must leave the count at 9.
  ndi_source_fx old;
  old.read(older);
  EXPECT_EQ(ndi_source_fx::get_last_instance_number(), loaded + 2);
}

TEST_F(ndi_source_test, a_record_missing_a_closing_tag_is_reported_and_read_up_to_its_end) {
  struct row {
    const char* saved;
    std::string name;
    int number;
    std::string next;     // the token left after the record
    std::string warning;  // the one warning the record gets
  };
  // An empty name in a row means that the effect keeps the name it was built with. In the second
  // row 42 is kept, but the name "booth" lies in the part that is skipped on the way to the
  // record's end.
  const std::vector<row> rows = {
      // The record's own end is missing: the fields are read up to the end of the text.
      {"<ndi_source_fx>\n<ndi_source_name>\nfoh\n</ndi_source_name>\n<ndi_source_number>\n41\n</ndi_source_number>\n",
       "foh", 41, "", "effect record <ndi_source_fx>: the saved record ends before </ndi_source_fx>"},
      // A field's end is missing: the reader goes on to the record's end and leaves the next block.
      {"<ndi_source_fx> <ndi_source_number> 42 <ndi_source_name> booth </ndi_source_name> </ndi_source_fx> <next>",
       "", 42, "<next>",
       "effect record <ndi_source_fx>: the saved record has \"<ndi_source_name>\" where </ndi_source_number> belongs"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.saved);
    ndi_source_fx fx;
    // Taken before the read, since the default name contains an instance number that depends on
    // the tests run so far.
    const std::string own_name = fx.get_parameter(ndi_source_fx::source_name_id).s_value;
    std::istringstream in(r.saved);
    // Bad input is a warning naming the record, never an assertion.
    const oxel::test::log_capture log;
    fx.read(in);
    EXPECT_EQ(log.count(WARNING, r.warning), 1) << ::testing::PrintToString(log.texts(WARNING));
    // Together with the line above: the expected warning came once, and no other came with it.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(fx.get_parameter(ndi_source_fx::source_name_id).s_value, r.name.empty() ? own_name : r.name);
    EXPECT_EQ(fx.get_instance_number(), r.number);
    // Reading up to the end of the text can leave the stream's end or fail flags set. They are
    // cleared so that the extraction below tells what is really left, which is nothing in the
    // first row.
    in.clear();
    std::string next;
    in >> next;
    EXPECT_EQ(next, r.next);
  }
}

TEST_F(ndi_source_test, typed_blanks_become_underscores_and_the_name_saves_as_one_token) {
  ndi_source_fx fx;
  // Two blanks in a row: each becomes its own underscore, they are not merged into one.
  rename(fx, "main stage  left");
  EXPECT_EQ(fx.get_parameter(1).s_value, "main_stage__left");
  fx.set_parameter_value(2, 1234, false);
  std::ostringstream out;
  fx.write(out);
  ndi_source_fx again;
  std::istringstream in(out.str());
  again.read(in);
  EXPECT_EQ(again.get_parameter(1).s_value, "main_stage__left");
  EXPECT_EQ(again.get_parameter(2).value, 1234);
  // The reader had taken a number of its own when it was built; the saved one replaces it.
  EXPECT_EQ(again.get_instance_number(), fx.get_instance_number());
  // A block of another effect leaves the stream where it was.
  std::istringstream other("<transform_fx> x 1 </transform_fx>");
  again.read(other);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<transform_fx>");
}

TEST_F(ndi_source_test, only_the_machine_named_by_the_selected_entry_sends) {
  const rect_texture input(2, 2, test::flat(2, 2, {1, 1, 1, 1}));
  struct row {
    std::vector<std::string> servers;
    std::string chosen;  // empty: a key no entry has
    bool sends;
  };
  // The last row shows that "localhost" is no alias for a machine whose name is known: the host
  // here answers to "render-node" only.
  const std::vector<row> rows = {
      {{"render-node", "other-node"}, "render-node", true},
      {{"render-node", "other-node"}, "other-node", false},
      {{"render-node"}, "", false},
      {{"localhost", "render-node"}, "localhost", false},
  };
  for (const row& r : rows) {
    platform::ndi::simulation::reset();
    ndi_source_fx fx;
    ndi_source_fx::set_server_list_source([&r] { return stations_named(r.servers); });
    fx.refresh_parameter_choices();
    fx.set_parameter_value(2, r.chosen.empty() ? 99 : station_id_hash(r.chosen), true);
    fx.set_input(0, test::external_texture(input.name(), 2, 2));
    shader_target target(4, 4, false);
    for (int i = 0; i < 3; ++i) fx.process(4, 4);
    // On a machine that is not chosen there is no sender object at all, rather than an idle one.
    EXPECT_EQ(fx.get_sender() != nullptr, r.sends) << r.chosen;
    EXPECT_EQ(platform::ndi::simulation::get_frames(fx.get_parameter(1).s_value).size(), r.sends ? 2u : 0u);
    // Elsewhere the effect draws nothing.
    if (!r.sends) {
      EXPECT_EQ(target.read()[0], (rgba_f{0, 0, 0, 0}));
    }
    fx.release_gl_resources();
  }
}

// Unlike the tests that go through choose, nothing here refreshes the list: the record brings only
// the hash, and the render has to list the servers before it can tell that the hash names this
// machine.
TEST_F(ndi_source_test, a_loaded_effect_lists_the_servers_at_its_first_render_and_streams_from_its_own) {
  ndi_source_fx::set_server_list_source([] { return stations_named({"other-node", "render-node"}); });
  std::istringstream saved("<ndi_source_fx>\n<ndi_source_name>\nfoh\n</ndi_source_name>\n<ndi_sender_name>\n" +
                           std::to_string(station_id_hash("render-node")) +
                           "\n</ndi_sender_name>\n</ndi_source_fx>\n");
  ndi_source_fx fx;
  fx.read(saved);
  EXPECT_TRUE(fx.get_parameter(2).combo_items.empty());
  const rect_texture input(2, 2, test::flat(2, 2, {1, 1, 1, 1}));
  fx.set_input(0, test::external_texture(input.name(), 2, 2));
  shader_target target(2, 2, false);
  for (int i = 0; i < 3; ++i) fx.process(2, 2);
  EXPECT_EQ(fx.get_parameter(2).combo_items.size(), 2u);
  // Still two frames for three renders, so listing the servers in the first render costs no frame.
  EXPECT_EQ(platform::ndi::simulation::get_frames("foh").size(), 2u);
  fx.release_gl_resources();
}

// Saved records hold this hash, so another result for the same id would lose the station chosen in
// them. Whether plain char is signed differs between platforms, which is why an id with bytes
// above 127 is among the rows.
TEST(ndi_source_name, a_station_hashes_its_id_with_signed_bytes) {
  struct row {
    std::string id;
    int hash;
  };
  // "\xc3\xa9" (two bytes above 127) would hash to -1366949649 over unsigned bytes.
  for (const row& r : {row{"", 0}, row{"A", -2113862672}, row{"\xc3\xa9", 26298542}})
    EXPECT_EQ(station_id_hash(r.id), r.hash) << r.id;
}

// A station is written {id, name}, an expected item (name, id). In the rename row the cluster
// lists B before A, yet the items stay in the order A, B; in the replacement row C takes the place
// that A had.
TEST_F(ndi_source_test, the_station_items_follow_the_cluster_and_keep_the_chosen_station) {
  using S = ndi_source_fx::station;
  struct row {
    const char* name;
    std::vector<S> before;
    std::vector<S> after;
    std::vector<std::pair<std::string, std::string>> items;  // (name, id hashed) after the refresh
  };
  const std::vector<row> rows = {
      // Another number of stations: rebuilt in the cluster's order, empty ids dropped.
      {"a station joins", {{"B", "beta"}}, {{"A", "alpha"}, {"", "nameless"}, {"B", "beta"}}, {{"alpha", "A"}, {"beta", "B"}}},
      // As many stations: an item keeps its place and takes its station's new name.
      {"a station is renamed", {{"A", "alpha"}, {"B", "beta"}}, {{"B", "second"}, {"A", "first"}},
       {{"first", "A"}, {"second", "B"}}},
      // An item whose station went takes the first station that has no item.
      {"a station is replaced", {{"A", "alpha"}, {"B", "beta"}}, {{"C", "gamma"}, {"B", "beta"}},
       {{"gamma", "C"}, {"beta", "B"}}},
  };
  for (const row& r : rows) {
    ndi_source_fx fx;
    std::vector<S> current = r.before;
    // Captured by reference, so that assigning to current changes what the next refresh lists.
    ndi_source_fx::set_server_list_source([&current] { return current; });
    fx.refresh_parameter_choices();
    // Station B is in the list before and after in each row, though its place or name may change.
    fx.set_parameter_value(ndi_source_fx::server_id, station_id_hash("B"), true);
    current = r.after;
    fx.refresh_parameter_choices();
    const fx_parameter server = fx.get_parameter(ndi_source_fx::server_id);
    std::vector<std::pair<std::string, int>> got;
    for (const combo_item& item : server.combo_items) got.emplace_back(item.name, item.id);
    std::vector<std::pair<std::string, int>> expected;
    for (const auto& [name, id] : r.items) expected.emplace_back(name, station_id_hash(id));
    // Comparing whole vectors checks the order of the items as well as their names and ids.
    EXPECT_EQ(got, expected) << r.name;
    // The choice stays on station "B" by its hash, wherever its item now is.
    EXPECT_EQ(server.value, station_id_hash("B")) << r.name;
  }
}

TEST(ndi_source_name, the_effect_answers_to_its_lower_case_name_or_to_localhost) {
  struct row {
    std::string read;
    std::string answer;
  };
  // A machine whose name reads as empty answers to "localhost", so there an entry of that name
  // would be its own.
  for (const row& r : {row{"", "localhost"}, row{"Stage-PC", "stage-pc"}, row{"node7", "node7"}})
    EXPECT_EQ(ndi_source_fx::local_name_from(r.read), r.answer);
}

TEST_F(ndi_source_test, a_runtime_that_does_not_start_is_logged_once_per_sender_and_never_called_again) {
  platform::ndi::simulation::set_initialize_fails(true);
  oxel::test::log_capture log;
  const rect_texture input(2, 2, test::flat(2, 2, {0, 1, 0, 1}));
  {
    ndi_source_fx fx;
    choose(fx, {"render-node"}, "render-node");
    fx.set_input(0, test::external_texture(input.name(), 2, 2));
    shader_target target(2, 2, false);
    // Four renders, but the failed start is remembered by the sender and neither tried nor logged
    // again.
    for (int i = 0; i < 4; ++i) fx.process(2, 2);
    // The input is still drawn.
    EXPECT_EQ(target.read()[3], (rgba_f{0, 255, 0, 255}));
    // The sender object exists although the runtime gave it nothing to send with. The check is
    // fatal because the next line uses the pointer.
    ASSERT_NE(fx.get_sender(), nullptr);
    EXPECT_FALSE(fx.get_sender()->has_sender());
    EXPECT_EQ(log.count(ERROR, "NDI initialization failed."), 1);
    // A new name makes a new record: one more attempt and one more line.
    rename(fx, "second");
    // No render lies between the rename and this check: the new attempt is made while the panel
    // event is handled.
    EXPECT_EQ(log.count(ERROR, "NDI initialization failed."), 2);
    fx.release_gl_resources();
  }
  // Read after the effect is gone, so its release is covered too: two failed starts and no create,
  // send or destroy after them.
  const auto events = platform::ndi::simulation::get_events();
  ASSERT_EQ(events.size(), 2u);
  for (const auto& e : events) {
    EXPECT_EQ(e.kind, call::initialize);
    EXPECT_FALSE(e.ok);
  }
}

TEST_F(ndi_source_test, a_rename_orders_create_before_destroy_and_another_machine_drops_the_sender) {
  ndi_source_fx fx;
  choose(fx, {"render-node", "other-node"}, "render-node");
  const rect_texture input(2, 2, test::flat(2, 2, {1, 0, 0, 1}));
  fx.set_input(0, test::external_texture(input.name(), 2, 2));
  shader_target target(2, 2, false);
  fx.process(2, 2);
  const std::string old_name = fx.get_parameter(1).s_value;
  // The new source is created before the old one is destroyed, both within this event and without
  // a render.
  rename(fx, "spare");
  std::vector<std::pair<call, std::string>> seen;
  // Other runtime calls are recorded in between; only creating and destroying matter for the
  // order.
  for (const auto& e : platform::ndi::simulation::get_events())
    if (e.kind == call::create || e.kind == call::destroy) seen.emplace_back(e.kind, e.source);
  const std::vector<std::pair<call, std::string>> expected = {
      {call::create, old_name}, {call::create, "spare"}, {call::destroy, old_name}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(platform::ndi::simulation::get_sources(), std::vector<std::string>{"spare"});

  // Another machine chosen: the source goes at the next render, not before.
  fx.set_parameter_value(2, station_id_hash("other-node"), true);
  EXPECT_EQ(platform::ndi::simulation::get_sources().size(), 1u);
  fx.process(2, 2);
  EXPECT_EQ(fx.get_sender(), nullptr);
  EXPECT_TRUE(platform::ndi::simulation::get_sources().empty());
  // And back: a new source at the next render.
  fx.set_parameter_value(2, station_id_hash("render-node"), true);
  // One render is enough, as the source is created without waiting for a first picture, and it
  // comes back under the typed name.
  fx.process(2, 2);
  EXPECT_EQ(platform::ndi::simulation::get_sources(), std::vector<std::string>{"spare"});
  fx.release_gl_resources();
}

}  // namespace
}  // namespace oxel::media::fx
