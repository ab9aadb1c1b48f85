/*
 * Checks particle modules through their saved text, their editable parameters and the sprite
 * sheets they load. The base fixture provides a GL window, a compute context and one graph in
 * which the tests make modules; a second fixture adds a media library over a temporary folder of
 * generated clips. Most record tests write a module to text, alter the text or not, read it into a
 * fresh module of the same type and compare the two written forms. The sprite tests change a
 * parameter as the editor would, then look at slots, sheets, stored names and logged errors.
 * Reloads caused by library changes are queued, so those tests run the main thread dispatcher
 * before they look.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_data.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/log_level.h"
#include "oxel/media/media.h"
#include "oxel/media/media_playlist.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_manager.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/notification_center.h"
#include "oxel/notifier.h"
#include "oxel/physics/particle/particle_collisions.h"
#include "oxel/physics/particle/particle_conditions_module.h"
#include "oxel/physics/particle/particle_data.h"
#include "oxel/physics/particle/particle_emit_rules_module.h"
#include "oxel/physics/particle/particle_emitter.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/physics/particle/particle_module_types.h"
#include "oxel/physics/particle/particle_renderers.h"
#include "oxel/physics/particle/particle_spawners.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/system/folder_registry.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "platform/cuda/context.h"
#include "platform/cuda/device.h"
#include "tests/oxel/gl/shader_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::physics::particle {
namespace {

namespace pc = platform::cuda;

// A GL window and a compute context, and a graph that makes modules with
// their parameters as the editor does.
class particle_records : public gl::test::shader_test {
 protected:
  void SetUp() override {
    shader_test::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // compute context would be asked for with no GL context behind it.
    if (HasFatalFailure()) return;
    pc::present_default_devices();
    ASSERT_EQ(pc::init(0), pc::result::success);
    // The compute context is created from the current GL context, which is why the base SetUp has
    // to come first.
    ASSERT_EQ(pc::gl_ctx_create(ctx_, pc::ctx_sched_blocking_sync, 0), pc::result::success);
    register_particle_modules();
  }
  // googletest runs this even after a fatal failure in SetUp, so ctx_ may still be null here. The
  // compute context goes before the GL context it was made from.
  void TearDown() override {
    if (ctx_ != nullptr) pc::ctx_destroy(ctx_);
    shader_test::TearDown();
  }
  // The module is made inside g_, so the returned pointer is only borrowed and the tests never
  // delete it.
  graph::graph_module* add(int type) { return graph::graph_manager::create_graph_module(g_, type, ""); }
  template <class M>
  M* add_as(int type) {
    // The cast gives null both for a module that was not made and for one of another class, so a
    // single ASSERT_NE after the call covers both cases.
    return dynamic_cast<M*>(add(type));
  }

  pc::context ctx_ = nullptr;
  // The name shows up in warnings as graph "records", and the test of cut records counts warnings
  // by that text.
  graph::graph g_{"records", 1};
};

// The written record is also how the tests compare modules: equal text stands for equal saved
// state.
std::string text_of(const graph::graph_module& m) {
  std::ostringstream out;
  m.write(out);
  return out.str();
}

// Gives one string for each parameter in the module's own order, so comparing two results checks
// values, count and order together.
std::vector<std::string> parameter_texts(const graph::graph_module& m) {
  std::vector<std::string> texts;
  for (const auto_parameter* p : m.get_auto_parameters()) {
    std::ostringstream out;
    p->write(out);
    texts.push_back(out.str());
  }
  return texts;
}

// The text after the class's own base element.
std::string own_fields(const std::string& text, const std::string& base_close) {
  // Searches from the end, because a nested base record may hold the same closing text earlier.
  // When the text is absent the result is empty, which makes the caller's comparison fail instead
  // of throwing.
  const std::size_t at = text.rfind(base_close);
  return at == std::string::npos ? std::string() : text.substr(at + base_close.size());
}

// Every concrete particle module of the factory.
std::vector<int> concrete_types() {
  std::vector<int> types;
  // Tries the 38 ids from 95 to 132 and keeps those the factory answers with a module. A kind with
  // an id outside this range would go untested until the bounds are widened.
  for (int t = 95; t <= 132; ++t)
    if (create_particle_module(t) != nullptr) types.push_back(t);
  return types;
}

TEST_F(particle_records, every_module_kind_written_read_into_a_fresh_one_and_written_again_gives_the_same_bytes) {
  const std::vector<int> types = concrete_types();
  // Fixes the number of kinds, so a new or lost one is noticed here, and an empty list cannot let
  // the loop below pass without checking anything.
  ASSERT_EQ(types.size(), 26u);
  for (int type : types) {
    graph::graph_module* m = add(type);
    ASSERT_NE(m, nullptr) << type;
    // The spaces show that a name is read back whole and not just up to its first blank; the id
    // makes each name different.
    m->set_module_name("Module " + std::to_string(type) + " with spaces");
    m->set_position(12, 34);
    const std::string text = text_of(*m);
    // Taken from the written module before the reading starts, as the reference for the parameters
    // of the second module.
    const std::vector<std::string> before = parameter_texts(*m);
    graph::graph_module* back = add(type);
    std::istringstream in(text);
    back->read(in);
    // read fills the working fields; this call carries them into the parameters, which are
    // compared separately below.
    back->update_all_parameters();
    EXPECT_EQ(text_of(*back), text) << get_particle_module_type_name(type);
    // The parameters read back from the working fields give their values unchanged.
    EXPECT_EQ(parameter_texts(*back), before) << get_particle_module_type_name(type);
  }
}

TEST_F(particle_records, module_records_hold_the_files_exact_texts) {
  auto* emitter = add_as<particle_emitter>(particle_module_type::emitter);
  ASSERT_NE(emitter, nullptr);
  // The layout is uneven on purpose of the format: pool_size has a line break before its closing
  // tag and rate has none. Changing either breaks this comparison.
  EXPECT_EQ(own_fields(text_of(*emitter), "\n</base>\n"),
            "<pool_size>\n128000\n</pool_size>\n<rate>\n1000</rate>\n</particle_emitter>\n");

  auto* rules = add_as<particle_emit_rules_module>(particle_module_type::emit_rules);
  ASSERT_NE(rules, nullptr);
  // With the default velocity mode the spherical_blaster element is part of the record; in mode 1,
  // set next, the whole element is left out.
  EXPECT_NE(text_of(*rules).find("\n</velocity>\n\n</spherical_blaster>\n"), std::string::npos);
  rules->rules.velocity_mode = 1;
  EXPECT_EQ(text_of(*rules).find("<spherical_blaster>"), std::string::npos);

  auto* conditions = add_as<particle_conditions_module>(particle_module_type::conditions);
  ASSERT_NE(conditions, nullptr);
  EXPECT_EQ(own_fields(text_of(*conditions), "\n</base_v3>\n"),
            "<verify_conditions_mode>\n0\n</verify_conditions_mode>\n</particle_conditions_module>\n");

  // The plane collision nests the branch record directly, the primitive
  // collision a whole collision record.
  EXPECT_EQ(text_of(*add(particle_module_type::plane_collision)).rfind("<particle_plane_collision>\n<base>\n"
                                                                      "<particle_branch_module>\n",
                                                                      0),
            0u);
  // rfind with start position 0 can match only at index 0, so a result of 0 means that the text
  // begins with this prefix.
  EXPECT_EQ(text_of(*add(particle_module_type::primitive_collision))
                .rfind("<particle_primitive_collision>\n<base>\n<particle_collision>\n<base_v2>\n"
                       "<particle_branch_module>\n",
                       0),
            0u);

  auto* sprites = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  ASSERT_NE(sprites, nullptr);
  // Values that are not finite are written as 0, so the record stays readable as numbers: NaN,
  // 0.25, infinity, 1 becomes "0 0.25 0 1".
  sprites->rendering_viewport = {std::numeric_limits<float>::quiet_NaN(), 0.25f,
                                 std::numeric_limits<float>::infinity(), 1.0f};
  const std::string sprite_text = text_of(*sprites);
  // An empty name still takes up its own line, which accounts for the blank line between the name
  // tags.
  EXPECT_NE(sprite_text.find("<sprite>\n<index>\n0\n</index>\n<name>\n\n</name>\n\n</sprite>\n"), std::string::npos);
  EXPECT_NE(sprite_text.find("<rendering_viewport>\n0 0.25 0 1\n</rendering_viewport>\n"), std::string::npos);
  // This renderer stands outside the graph, so reading a record does not depend on belonging to
  // one.
  particle_sprite_renderer back;
  std::istringstream in(sprite_text);
  back.read(in);
  EXPECT_EQ(back.rendering_viewport, (std::array<float, 4>{0.0f, 0.25f, 0.0f, 1.0f}));
}

// Damage is bad input, never a failed assertion (the test main fails a test
// on any): a record cut between its opening line and its closing tag gets
// one warning naming it, however many levels the cut ends.
TEST_F(particle_records, a_cut_or_garbled_record_keeps_what_was_read_so_far_and_never_crashes) {
  for (int type : concrete_types()) {
    graph::graph_module* written = add(type);
    ASSERT_NE(written, nullptr);
    const std::string text = text_of(*written);
    const std::string open = text.substr(0, text.find('\n'));
    // Cuts at about every quarter of the text: 1000 characters give 0, 250, 500 and 750. The lower
    // bound of 1 keeps the loop moving if the text is shorter than four characters.
    const std::size_t step = std::max<std::size_t>(1, text.size() / 4);
    for (std::size_t cut = 0; cut < text.size(); cut += step) {
      for (const bool garbled : {false, true}) {
        // The plain variant ends at the cut. The garbled one puts junk there and then goes on with
        // the rest of the record, so the reader meets wrong tags instead of an early end.
        const std::string broken = text.substr(0, cut) + (garbled ? "garbage </nope> 12x\n" + text.substr(cut) : "");
        // A new capture for each variant keeps the counts below to the messages of one read.
        const oxel::test::log_capture log;
        graph::graph_module* fresh = add(type);
        std::istringstream in(broken);
        fresh->read(in);
        fresh->update_all_parameters();
        // The module still writes a whole record of its kind.
        const std::string again = text_of(*fresh);
        const std::string tag = again.substr(0, again.find('\n'));
        // The closing tag has one character more than the opening one, and a line break follows
        // it, hence the 2. For "<particle_emitter>", 18 characters long, the closing tag must
        // begin 20 characters before the end.
        EXPECT_EQ(again.rfind("</" + tag.substr(1)), again.size() - tag.size() - 2) << type << " cut " << cut;
        // Cuts inside the opening line are left out, and so is one that drops only the final line
        // break, since the record is then still complete.
        if (!garbled && cut > open.size() && cut + 1 < text.size()) {
          // The module, or the element of it whose own values were cut.
          EXPECT_EQ(log.count(WARNING, "graph \"records\", module \"") + log.count(WARNING, "particle record <"), 1)
              << type << " cut " << cut << ::testing::PrintToString(log.texts(WARNING))
              << ::testing::PrintToString(log.texts(ERROR));
          // Together with the check above this means that the one warning is the only one: outer
          // levels ended by the same cut add none of their own.
          EXPECT_EQ(log.count(WARNING), 1) << type << " cut " << cut << ::testing::PrintToString(log.texts(WARNING));
        }
      }
    }
  }
}

// A wrong closing tag of a module's own value, whichever reader of the
// family takes it, is a warning naming the element, and the rest is read.
TEST_F(particle_records, a_wrong_closing_tag_of_an_own_value_is_a_warning_naming_the_element) {
  // close is the tag that gets damaged, and element is the name the warning must give for it.
  struct row {
    int type;
    std::string close, element;
  };
  for (const row& r : std::vector<row>{{particle_module_type::emitter, "</rate>", "particle_emitter"},
                                       {particle_module_type::sphere_locator, "</radius>", "particle_sphere_locator"},
                                       {particle_module_type::gravity_force, "</gravity_force>", "particle_gravity_force"},
                                       {particle_module_type::emit_rules, "</channel>", "particle_emit_rules_module"},
                                       {particle_module_type::sprite_renderer, "</rendering_viewport>",
                                        "particle_sprite_renderer"}}) {
    SCOPED_TRACE(r.element + " " + r.close);
    graph::graph_module* written = add(r.type);
    ASSERT_NE(written, nullptr);
    // A position other than the default makes it visible that the base fields were read too.
    written->set_position(5, 6);
    std::string text = text_of(*written);
    // The last occurrence belongs to the module's own value, not to a nested record.
    // "</gravity_force>" does not match inside "</particle_gravity_force>", because the slash
    // there is followed by "particle".
    const std::size_t at = text.rfind(r.close);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, r.close.size(), "</wrong>");
    graph::graph_module* fresh = add(r.type);
    const oxel::test::log_capture log;
    std::istringstream in(text);
    fresh->read(in);
    EXPECT_EQ(log.count(WARNING, "particle record <" + r.element + ">: the saved record has \"</wrong>\" where " +
                                     r.close + " belongs"),
              1)
        << ::testing::PrintToString(log.texts(WARNING));
    // Exactly one warning in total: the reader carries on after the wrong tag without stumbling
    // over what follows.
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(fresh->get_position(), (std::array<int, 2>{5, 6}));
    EXPECT_EQ(text_of(*fresh), text_of(*written)) << "the value before the wrong tag and the rest are read";
  }
}

TEST_F(particle_records, parameter_side_effects_follow_the_table) {
  auto* emitter = add_as<particle_emitter>(particle_module_type::emitter);
  ASSERT_NE(emitter, nullptr);
  // A negative rate is raised to 0: the parameter is set to -30 and the working field ends up at
  // 0.
  emitter->get_auto_parameter_float(1)->value = -30.0f;
  emitter->on_editable_parameter_change(1);
  EXPECT_EQ(emitter->rate, 0.0f);
  {
    const oxel::test::log_capture log;
    // The unknown id also trips an assertion, which would otherwise fail the test; this object
    // announces that it is expected.
    const oxel::test::expect_assertions expected;
    const std::string before = text_of(*emitter);
    emitter->on_editable_parameter_change(7);
    EXPECT_EQ(log.count(ERROR, "particle_emitter::on_editable_parameter_change : invalid parameter id"), 1);
    // An unknown id must leave the saved state exactly as it was.
    EXPECT_EQ(text_of(*emitter), before);
  }

  auto* spawner = add_as<particle_continuous_spawner>(particle_module_type::continuous_spawner);
  ASSERT_NE(spawner, nullptr);
  ASSERT_EQ(spawner->get_pool().capacity, 8000);
  // The capacity is cut to a whole number, not rounded: 7999.7 gives 7999. Rounding would give
  // 8000, the capacity it already had, and show no change.
  spawner->get_auto_parameter_float(0)->value = 7999.7f;
  spawner->on_editable_parameter_change(0);
  EXPECT_EQ(spawner->get_pool().capacity, 7999);
  // Remembers the address of one pool array. 7999.2 also comes to 7999, so an unchanged address
  // shows that the pool was not allocated again.
  const auto* arrays = spawner->get_pool().life;
  spawner->get_auto_parameter_float(0)->value = 7999.2f;
  spawner->on_editable_parameter_change(0);
  EXPECT_EQ(spawner->get_pool().capacity, 7999);
  EXPECT_EQ(spawner->get_pool().life, arrays) << "the same size keeps the pool";

  // Removing condition 0 of three keeps the others in order under the names 0 and 1.
  auto* conditions = add_as<particle_conditions_module>(particle_module_type::conditions);
  ASSERT_NE(conditions, nullptr);
  // Each change of parameter 1 adds one condition, so three calls make three.
  for (int k = 0; k < 3; ++k) conditions->on_editable_parameter_change(1);
  for (int k = 0; k < 3; ++k) {
    // Each condition takes six parameter ids starting at 100, so the conditions themselves sit at
    // 100, 106 and 112.
    auto* c = dynamic_cast<auto_parameter_condition*>(conditions->find_auto_parameter(100 + 6 * k));
    ASSERT_NE(c, nullptr) << k;
    // The low values 1, 2 and 3 mark the conditions, so the survivors can be told apart after the
    // removal whatever their names are.
    c->condition.low_value = static_cast<float>(k + 1);
    conditions->on_editable_parameter_change(100 + 6 * k);
  }
  auto* first = dynamic_cast<auto_parameter_condition*>(conditions->find_auto_parameter(100));
  // Removal is asked for by a flag on the parameter and carried out by the change handler of that
  // same id.
  first->remove_requested = true;
  // Cleared first, because adding the conditions may have set it; a true value later then comes
  // from the removal.
  conditions->layout_changed = false;
  conditions->on_editable_parameter_change(100);
  ASSERT_EQ(conditions->get_conditions().size(), 2u);
  EXPECT_EQ(conditions->get_conditions()[0].low_value, 2.0f);
  EXPECT_EQ(conditions->get_conditions()[1].low_value, 3.0f);
  EXPECT_TRUE(conditions->layout_changed);
  EXPECT_EQ(conditions->find_auto_parameter(100)->s_value, "Condition 0");
  EXPECT_EQ(conditions->find_auto_parameter(106)->s_value, "Condition 1");
  // The remaining conditions are numbered again from 100, so it is the last id that disappears and
  // not the first.
  EXPECT_EQ(conditions->find_auto_parameter(112), nullptr);

  // The vortex force's handlers change nothing: its parameters act by their values.
  graph::graph_module* vortex = add(particle_module_type::vortex_force);
  ASSERT_NE(vortex, nullptr);
  vortex->get_auto_parameter_float(6)->value = 4.0f;
  const oxel::test::log_capture quiet;
  vortex->on_editable_parameter_change(6);
  vortex->update_editable_parameter(6);
  // Unlike the emitter, this module accepts an id it does not have without an error.
  vortex->on_editable_parameter_change(99);
  EXPECT_EQ(vortex->get_auto_parameter_float(6)->value, 4.0f);
  EXPECT_EQ(quiet.count(ERROR), 0);
}

// ---- Sprite sheets ----

TEST(sprite_sheet_layout, columns_follow_the_frames_aspect_and_tiles_fit_the_resolution) {
  // The layout's four expected numbers are columns, rows, tile width and tile height.
  struct row {
    int w, h, frames, resolution;
    sprite_sheet_layout expected;
  };
  // For 1920 x 1080 and 100 frames, columns are ceil(sqrt(100 x 1080 / 1920)) = ceil(7.5) = 8 and
  // rows ceil(8 x 1920 / 1080) = 15. Tiles are 1024 / 8 = 128 by 1024 / 15 = 68, cut to whole
  // pixels. A tile never exceeds the frame, so 32 x 32 stays 32 at 1024. Too many frames give
  // tiles of 0, and a zero width or frame count gives an empty layout.
  for (const row& r : std::vector<row>{{1920, 1080, 100, 1024, {8, 15, 128, 68}},
                                       {1920, 1080, 200, 64, {11, 20, 5, 3}},
                                       {1920, 1080, 10000, 64, {75, 134, 0, 0}},
                                       {32, 32, 1, 1024, {1, 1, 32, 32}},
                                       {16, 16, 4, 64, {2, 2, 16, 16}},
                                       {0, 16, 4, 64, {}},
                                       {16, 16, 0, 64, {}}}) {
    const sprite_sheet_layout l = plan_sprite_sheet(r.w, r.h, r.frames, r.resolution);
    EXPECT_EQ(l.columns, r.expected.columns) << r.w << "x" << r.h << " " << r.frames;
    EXPECT_EQ(l.rows, r.expected.rows) << r.w << "x" << r.h << " " << r.frames;
    EXPECT_EQ(l.tile_width, r.expected.tile_width) << r.frames;
    EXPECT_EQ(l.tile_height, r.expected.tile_height) << r.frames;
  }
  const sprite_sheet_layout big = plan_sprite_sheet(1920, 1080, 100, 1024);
  // The sheet is measured from its tiles, not from the resolution: 8 x 128 = 1024 wide but 15 x 68
  // = 1020 high.
  EXPECT_EQ(big.sheet_width(), 1024);
  EXPECT_EQ(big.sheet_height(), 1020);
}

// A clip of flat frames in `colours` (red, green, blue bytes).
bool write_clip(const std::string& path, int width, int height, const std::vector<std::array<int, 3>>& colours) {
  video::uncompressed_vci_encoder encoder;
  if (!encoder.open(path, 1)) return false;
  encoder.set_frame_rate(25.0);
  encoder.set_expected_frame_count(static_cast<int>(colours.size()));
  encoder.set_source_size(width, height);
  // Three bytes a pixel with no padding between rows; one buffer is refilled for each frame.
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width * height * 3));
  for (const auto& c : colours) {
    for (std::size_t i = 0; i < bgr.size(); i += 3) {
      // The encoder takes blue first, so the red, green, blue input is stored in reverse order.
      bgr[i] = static_cast<std::uint8_t>(c[2]);
      bgr[i + 1] = static_cast<std::uint8_t>(c[1]);
      bgr[i + 2] = static_cast<std::uint8_t>(c[0]);
    }
    if (!encoder.write_frame(width, height, bgr.data(), 0, false)) return false;
  }
  encoder.close();
  return true;
}

// A media library of clips in a folder of their own, given to the modules.
class sprite_media : public particle_records {
 protected:
  // Links the two halves of a clip's location: the registry maps this id to the temporary folder,
  // and each media item holds the id as its directory.
  static constexpr std::int32_t folder_id = 7301;
  void SetUp() override {
    particle_records::SetUp();
    if (HasFatalFailure()) return;
    // The test's own name is part of the path, so cases of one run do not find each other's clips.
    folder_ = std::filesystem::temp_directory_path() /
              ("sprite_media_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    singleton<system::folder_registry>::get_instance()->set_folder(folder_id, folder_.string() + "/");
    // The predicate accepts everything, so each clip added later appears in this playlist without
    // further work.
    library().set_system_playlist("All Playback Media", [](const media::media&) { return true; });
    graph::graph_module::set_media_system(&system_);
  }
  void TearDown() override {
    // The media system is set for the module class as a whole, while system_ lives only as long as
    // this fixture. Without the reset, later tests would be left with a dangling pointer.
    graph::graph_module::set_media_system(nullptr);
    singleton<system::folder_registry>::get_instance()->unregister_folder(folder_id);
    std::filesystem::remove_all(folder_);
    particle_records::TearDown();
  }
  media::media_library& library() { return system_.get_media_library(); }
  // Writes the file before the library learns of the item. An ASSERT in here ends only this
  // helper, so the calling test still runs on after a failure.
  void add_clip(const std::string& name, int width, int height, const std::vector<std::array<int, 3>>& colours) {
    ASSERT_TRUE(write_clip((folder_ / name).string(), width, height, colours));
    media::media item = media::media::make_named(name);
    item.create_property(media::media_property_directory);
    item.set_property_value(media::media_property_directory, static_cast<std::uint32_t>(folder_id));
    ASSERT_TRUE(library().put_media(item));
  }
  // The sheet's pixels, RGBA bytes, bottom row first.
  static std::vector<std::uint8_t> pixels_of(const gl::texture_rectangle& sheet) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(sheet.get_width() * sheet.get_height() * 4));
    glBindTexture(GL_TEXTURE_RECTANGLE, sheet.get_id());
    // Rows are packed without padding, which the index arithmetic of the callers relies on. The
    // setting is not put back afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return out;
  }
  // On the sprite renderer, ids 1 to 8 choose the clips of slots 0 to 7, id 9 the texture
  // resolution and id 10 the playlist. So id 2 fills slot 1.
  void choose(graph::graph_module& m, int id, const std::string& name) {
    auto* s = m.get_auto_parameter_selection(id);
    ASSERT_NE(s, nullptr);
    // As the editor does: the chosen item's value and text.
    s->value = -1;
    for (const auto& item : s->items)
      if (item.name == name) s->value = item.value;
    s->selected_name = name;
    m.on_editable_parameter_change(id);
  }

  std::filesystem::path folder_;
  media::media_system system_;
};

TEST_F(sprite_media, a_chosen_clip_becomes_a_sheet_of_its_frames_and_the_same_one_again_is_not_reloaded) {
  add_clip("red dots.vci", 16, 8, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
  auto* sprites = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  ASSERT_NE(sprites, nullptr);
  // The resolution is set before the clip, so the sheet is planned for 64 from the start.
  choose(*sprites, 9, "64");
  choose(*sprites, 1, "red dots.vci");
  // 3 frames of 2:1: c = ceil(sqrt(1.5)) = 2, r = ceil(2 x 2) = 4, tiles 16 x 8.
  const cuda_kernels::particle_sprite_data& slot = sprites->get_sprite_slot(0);
  // Two columns of 16 pixels and four rows of 8 make 32 x 32.
  EXPECT_EQ(slot.sheet_width, 32);
  EXPECT_EQ(slot.sheet_height, 32);
  EXPECT_EQ(slot.frame_width, 16);
  EXPECT_EQ(slot.frame_height, 8);
  EXPECT_EQ(slot.frame_count, 3);
  EXPECT_EQ(sprites->get_device_sprite_slots()[0].frame_count, 3) << "the device table follows";
  EXPECT_EQ(sprites->get_sprite_names()[0], "red dots.vci");
  const gl::texture_rectangle& sheet = sprites->get_sprite_sheet(0);
  ASSERT_TRUE(sheet.is_valid());
  const std::vector<std::uint8_t> px = pixels_of(sheet);
  // Reads red, green and blue of one pixel; the row length 32 is the sheet width checked above.
  // For x 24, y 4 the offset is (4 x 32 + 24) x 4 = 608.
  const auto at = [&](int x, int y) {
    const std::size_t k = static_cast<std::size_t>((y * 32 + x) * 4);
    return std::array<int, 3>{px[k], px[k + 1], px[k + 2]};
  };
  // Frame k at column k % 2 of row k / 2; the fourth tile stays clear.
  EXPECT_EQ(at(8, 4), (std::array<int, 3>{255, 0, 0}));
  // The sample points are tile centres: with 16 x 8 tiles, x 24 and y 4 lie in the middle of the
  // second tile of the bottom row.
  EXPECT_EQ(at(24, 4), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(at(8, 12), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(at(24, 12), (std::array<int, 3>{0, 0, 0}));

  // The same name again keeps the sheet even when its file is gone.
  std::filesystem::remove(folder_ / "red dots.vci");
  // With the file gone, another attempt to load it would log an error, so the count of 0 below
  // shows that none was made.
  const oxel::test::log_capture log;
  choose(*sprites, 1, "red dots.vci");
  EXPECT_TRUE(sprites->get_sprite_sheet(0).is_valid());
  EXPECT_EQ(log.count(ERROR), 0);
}

TEST_F(sprite_media, bad_clips_and_small_resolutions_leave_the_slot_cleared_with_its_name) {
  add_clip("good.vci", 8, 8, {{255, 0, 0}});
  add_clip("thin.vci", 130, 2, {{0, 255, 0}});
  auto* sprites = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  ASSERT_NE(sprites, nullptr);
  sprites->set_module_name("Sparks");
  // A good sheet is loaded first, so that the missing clip has something to clear.
  choose(*sprites, 2, "good.vci");
  ASSERT_TRUE(sprites->get_sprite_sheet(1).is_valid());
  const oxel::test::log_capture log;
  choose(*sprites, 2, "missing.vci");
  EXPECT_EQ(log.count(ERROR, "Unable to initialize sprite for the particle sprite renderer 'Sparks' : Invalid sprite "
                             "media file 'missing.vci'."),
            1);
  EXPECT_FALSE(sprites->get_sprite_sheet(1).is_valid());
  EXPECT_EQ(sprites->get_sprite_slot(1).frame_count, 0);
  // The name is kept although the load failed, so the choice is not lost with the sheet.
  EXPECT_EQ(sprites->get_sprite_names()[1], "missing.vci");
  // 130 x 2 at 64: one column of 65 rows, tiles 0 pixels high.
  choose(*sprites, 9, "64");
  choose(*sprites, 3, "thin.vci");
  EXPECT_EQ(log.count(ERROR, "Unable to initialize sprite for the particle sprite renderer 'Sparks' : Texture "
                             "Resolution too small for media."),
            1);
  EXPECT_FALSE(sprites->get_sprite_sheet(2).is_valid());
  EXPECT_EQ(sprites->get_sprite_names()[2], "thin.vci");
  for (const auto& m : log.messages())
    if (m.level == ERROR) { EXPECT_NE(m.channel.find("Particle System"), std::string::npos) << m.text; }
  // A clip a media task holds is left until later.
  library().lock_media("good.vci");
  // The slot takes the name and is marked as pending, but gets no sheet while the clip is locked.
  choose(*sprites, 4, "good.vci");
  EXPECT_FALSE(sprites->get_sprite_sheet(3).is_valid());
  EXPECT_EQ(sprites->get_sprite_names()[3], "good.vci");
  EXPECT_TRUE(sprites->is_sprite_pending(3));
  // Letting go calls the library's callbacks, which load it on the main thread.
  library().unlock_media("good.vci");
  // The callback only queues the load, so the sheet appears once the queue has been run.
  threading::main_thread_dispatcher::get_instance().execute();
  EXPECT_TRUE(sprites->get_sprite_sheet(3).is_valid()) << "loaded once the task let it go";
  EXPECT_FALSE(sprites->is_sprite_pending(3));
}

TEST_F(sprite_media, a_new_texture_resolution_rebuilds_every_sheet_from_the_stored_names) {
  add_clip("a.vci", 64, 64, {{255, 0, 0}});
  add_clip("b.vci", 64, 64, {{0, 255, 0}});
  auto* sprites = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  ASSERT_NE(sprites, nullptr);
  choose(*sprites, 1, "a.vci");
  choose(*sprites, 8, "b.vci");
  EXPECT_EQ(sprites->get_sprite_slot(0).sheet_width, 64);
  choose(*sprites, 9, "128");
  // One frame means one tile, and the smaller of 64 and 128 is the frame's own 64.
  EXPECT_EQ(sprites->get_sprite_slot(0).sheet_width, 64) << "a tile is never larger than a frame";
  // Moves away from 128, so that choosing it again below is a real change.
  choose(*sprites, 9, "64");
  std::filesystem::remove(folder_ / "b.vci");
  const oxel::test::log_capture log;
  choose(*sprites, 9, "128");
  // Both slots were loaded again: the one whose file went is now empty.
  EXPECT_TRUE(sprites->get_sprite_sheet(0).is_valid());
  EXPECT_FALSE(sprites->get_sprite_sheet(7).is_valid());
  // A single error fits one reload of the slot whose file is gone; the other slot still finds its
  // clip.
  EXPECT_EQ(log.count(ERROR, "Invalid sprite media file 'b.vci'"), 1);
  EXPECT_EQ(sprites->get_sprite_names()[0], "a.vci");
  EXPECT_EQ(sprites->get_sprite_names()[7], "b.vci");
}

TEST_F(sprite_media, choices_list_the_playlists_and_the_chosen_playlists_media_and_follow_its_rename) {
  add_clip("one.vci", 8, 8, {{255, 0, 0}});
  add_clip("two.vci", 8, 8, {{0, 0, 255}});
  library().set_user_playlist(media::media_playlist("Sprites", {"two.vci"}));
  auto* sprites = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  ASSERT_NE(sprites, nullptr);
  sprites->update_editable_parameters();
  // Besides collecting the names, this checks that each item has the value -1. The value therefore
  // cannot identify a choice; only the text does.
  const auto names = [](const auto_parameter_selection& s) {
    std::vector<std::string> out;
    for (const auto& item : s.items) {
      out.push_back(item.name);
      EXPECT_EQ(item.value, -1) << item.name;
    }
    return out;
  };
  EXPECT_EQ(names(*sprites->get_auto_parameter_selection(10)),
            (std::vector<std::string>{"All Playback Media", "Sprites"}));
  EXPECT_EQ(names(*sprites->get_auto_parameter_selection(1)), (std::vector<std::string>{"one.vci", "two.vci"}));
  // Cleared so that the check after the choice sees only what the new playlist caused.
  sprites->layout_changed = false;
  choose(*sprites, 10, "Sprites");
  EXPECT_EQ(sprites->playlist, "Sprites");
  EXPECT_TRUE(sprites->layout_changed);
  // The clip lists follow the new playlist after this update, which leaves slot 7 with "two.vci"
  // as its only choice.
  sprites->update_editable_parameters();
  EXPECT_EQ(names(*sprites->get_auto_parameter_selection(8)), (std::vector<std::string>{"two.vci"}));

  // A finished rename of its playlist moves the renderer to the new name; other
  // playlists' renames and unfinished tasks change nothing.
  const notifier sender(media::media_task_manager::notifier_name);
  // Sends one rename message and then processes the renderer once, so its effect can be checked
  // right after the call.
  const auto send = [&](int code, const std::string& from, const std::string& to) {
    send_notification(&sender, std::make_shared<media::media_task_notification>(
                                   code, std::make_shared<media::media_task_rename_playlist>(from, to)));
    sprites->process(0.0f);
  };
  // The right playlist with an unfinished task, then a finished task with another playlist: each
  // message fails just one of the two conditions.
  send(media::media_task_notification::code_started, "Sprites", "Early");
  send(media::media_task_notification::code_done, "Other", "Elsewhere");
  EXPECT_EQ(sprites->playlist, "Sprites");
  // The message only reports a rename, so the library's own playlist has to be renamed separately
  // for the choice list to show the new name.
  library().rename_user_playlist("Sprites", "Renamed Sprites");
  send(media::media_task_notification::code_done, "Sprites", "Renamed Sprites");
  EXPECT_EQ(sprites->playlist, "Renamed Sprites");
  EXPECT_EQ(sprites->get_auto_parameter_selection(10)->selected_name, "Renamed Sprites");
  EXPECT_EQ(names(*sprites->get_auto_parameter_selection(10)),
            (std::vector<std::string>{"All Playback Media", "Renamed Sprites"}));
}

// The media library calls its callbacks when an item changes (a task locks
// or lets go of it): the slots naming that item are loaded again on the main
// thread, the others keep their sheets; a renderer gone leaves no callback.
TEST_F(sprite_media, a_changed_media_reloads_only_the_slots_that_name_it) {
  // Sizes no other case of this program decodes (the GL layer pools its
  // pixel buffers by size across the cases' contexts).
  add_clip("a.vci", 10, 10, {{255, 0, 0}});
  add_clip("b.vci", 6, 6, {{0, 255, 0}});
  // Counted before the renderer exists, so the checks measure only what it adds and removes.
  const std::size_t callbacks_before = library().get_callback_count();
  auto* sprites = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  ASSERT_NE(sprites, nullptr);
  EXPECT_EQ(library().get_callback_count(), callbacks_before + 1);
  // Slots 0 and 2 share a.vci and slot 1 between them holds b.vci, so a reload has to go by name
  // and not by position.
  choose(*sprites, 1, "a.vci");
  choose(*sprites, 2, "b.vci");
  choose(*sprites, 3, "a.vci");
  ASSERT_EQ(sprites->get_sprite_slot(0).frame_width, 10);
  // a.vci is made again at another size; b.vci's file goes, which only a
  // reload of its slot would notice.
  ASSERT_TRUE(write_clip((folder_ / "a.vci").string(), 20, 20, {{0, 0, 255}, {0, 0, 255}}));
  std::filesystem::remove(folder_ / "b.vci");
  const oxel::test::log_capture log;
  library().notify_media_changed("a.vci");
  threading::main_thread_dispatcher::get_instance().execute();
  for (const int slot : {0, 2}) {
    // The new clip differs in size and in frame count, so old data cannot pass for a reload.
    EXPECT_EQ(sprites->get_sprite_slot(slot).frame_width, 20) << slot;
    EXPECT_EQ(sprites->get_sprite_slot(slot).frame_count, 2) << slot;
  }
  EXPECT_EQ(sprites->get_sprite_slot(1).frame_width, 6);
  EXPECT_TRUE(sprites->get_sprite_sheet(1).is_valid());
  // Reading slot 1 again would have logged an error for its deleted file.
  EXPECT_EQ(log.count(ERROR), 0);
  // A task holding the clip clears its slots until it lets go.
  library().lock_media("a.vci");
  threading::main_thread_dispatcher::get_instance().execute();
  EXPECT_FALSE(sprites->get_sprite_sheet(0).is_valid());
  // The lock empties the sheet but leaves the name, which is what the reload after unlocking goes
  // by.
  EXPECT_EQ(sprites->get_sprite_names()[0], "a.vci");
  library().unlock_media("a.vci");
  threading::main_thread_dispatcher::get_instance().execute();
  EXPECT_TRUE(sprites->get_sprite_sheet(0).is_valid());
  EXPECT_TRUE(sprites->get_sprite_sheet(2).is_valid());
  // Taking the module out of the graph must also withdraw its callback; the count returns to its
  // starting value.
  g_.remove_module(sprites);
  EXPECT_EQ(library().get_callback_count(), callbacks_before);
  // Changes the clip once more with the renderer gone: neither the call nor the queue may reach
  // it.
  library().notify_media_changed("a.vci");
  threading::main_thread_dispatcher::get_instance().execute();
}

TEST_F(sprite_media, a_read_renderer_loads_its_named_sprites) {
  add_clip("red.vci", 12, 6, {{255, 0, 0}, {255, 0, 0}});
  auto* sprites = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  ASSERT_NE(sprites, nullptr);
  choose(*sprites, 10, "All Playback Media");
  choose(*sprites, 1, "red.vci");
  const std::string text = text_of(*sprites);
  auto* back = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  std::istringstream in(text);
  // read alone brings the sheet back; nothing is processed or dispatched before the checks.
  back->read(in);
  EXPECT_EQ(back->get_sprite_names()[0], "red.vci");
  EXPECT_TRUE(back->get_sprite_sheet(0).is_valid());
  EXPECT_EQ(back->get_sprite_slot(0).frame_count, 2);
  EXPECT_EQ(text_of(*back), text);

  // A project's graphs read before its media: the sheet comes once the
  // library holds the clip, after one error for the name it did not know.
  library().remove_media("red.vci");
  auto* early = add_as<particle_sprite_renderer>(particle_module_type::sprite_renderer);
  {
    const oxel::test::log_capture log;
    std::istringstream again(text);
    early->read(again);
    // Reading and processing both meet the unknown name, yet together they may log only one error.
    early->process(0.0f);
    EXPECT_EQ(log.count(ERROR, "Invalid sprite media file 'red.vci'"), 1);
  }
  EXPECT_FALSE(early->get_sprite_sheet(0).is_valid());
  media::media item = media::media::make_named("red.vci");
  item.create_property(media::media_property_directory);
  item.set_property_value(media::media_property_directory, static_cast<std::uint32_t>(folder_id));
  ASSERT_TRUE(library().put_media(item));
  // The sheet arrives through processing alone, without the name being chosen or read again.
  early->process(0.0f);
  EXPECT_TRUE(early->get_sprite_sheet(0).is_valid());
  EXPECT_EQ(early->get_sprite_slot(0).frame_count, 2);
}

}  // namespace
}  // namespace oxel::physics::particle

namespace oxel::physics::particle {
namespace {

TEST_F(particle_records, a_camera_without_output_size_leaves_the_output_while_the_kernels_still_run) {
  auto* points = add_as<particle_point_renderer>(particle_module_type::point_renderer);
  ASSERT_NE(points, nullptr);
  // Two clusters of different size, 1000 and 500, so that the total of 1500 shows both were
  // handled.
  std::vector<cuda_kernels::particle_cluster> clusters(2);
  ASSERT_TRUE(allocate_particle_cluster(clusters[0], 1000));
  ASSERT_TRUE(allocate_particle_cluster(clusters[1], 500));
  sg::virtual_camera camera("lens");
  camera.projector_resolution = {0, 0};
  // Slot 2 takes the camera and slot 1 holds the output. The data is built from the camera's
  // address, so the camera must outlive both apply calls.
  points->find_slot(2)->value = std::make_shared<graph::graph_virtual_camera_data>(&camera);
  // A marker placed in the output slot: finding the same pointer later means that nothing was
  // stored there.
  const auto kept = std::make_shared<graph::graph_texture_data>();
  points->find_slot(1)->value = kept;
  points->apply(clusters, 0.0f, 0.1f);
  EXPECT_EQ(points->get_particle_count(), 1500) << "the vertices were written for both clusters";
  EXPECT_EQ(points->find_slot(1)->value, kept);
  // Only the camera's size changes between the two calls, so the new output and the target of 64 x
  // 36 come from it.
  camera.projector_resolution = {64, 36};
  points->apply(clusters, 0.0f, 0.1f);
  const auto* drawn = dynamic_cast<const graph::graph_texture_data*>(points->find_slot(1)->value.get());
  ASSERT_NE(drawn, nullptr);
  EXPECT_NE(points->find_slot(1)->value, kept);
  EXPECT_EQ(points->get_target().get_width(), 64);
  EXPECT_EQ(points->get_target().get_height(), 36);
  // The clusters were allocated by hand and belong to no module, so the test releases them itself
  // while the fixture's compute context still exists.
  for (auto& c : clusters) release_particle_cluster(c);
}

}  // namespace
}  // namespace oxel::physics::particle
