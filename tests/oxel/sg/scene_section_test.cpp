// The scene's <sg> section of the project file.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_level.h"
#include "oxel/notification_center.h"
#include "oxel/notification_listener.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/view_control.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

// Counts the texts sent under "SCENE_GRAPH" on the sender's thread.
class scene_listener : public notification_listener {
 public:
  scene_listener() : notification_listener("SCENE_GRAPH") {}
  // Unsubscribing in this class's own destructor ends delivery while texts still exists; the
  // members are destroyed only after this body has run.
  ~scene_listener() override { unsubscribe(); }
  void on_notification(const notifier*, const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

std::string written(scene_graph& scene) {
  std::ostringstream out;
  scene.write_xml(out);
  return out.str();
}

// An older flat list entry: key, type and, optionally, the parent's id.
std::string legacy_entry(int key, int type, int parent = -2) {
  // A parent of -2 means that no <parent_id> is written at all, which differs from naming a parent
  // that does not exist.
  std::string data = "<data> <virtual_camera> x y </virtual_camera>";
  if (parent != -2) data += " <parent_id> " + std::to_string(parent) + " </parent_id>";
  return "<sg_list_iter> <key> " + std::to_string(key) + " </key> <type> " + std::to_string(type) + " </type> " +
         data + " </data> </sg_list_iter>\n";
}

// The subnet number of the machine's loopback record (the adapter list
// always holds one).
std::uint32_t loopback_subnet() {
  // Gives 0 if no record has the loopback address.
  for (const socket::Socket::Adapter& a : singleton<socket::network_adapter_manager>::get_instance()->get_adapters())
    if (a.address == "127.0.0.1") return a.subnet;
  return 0;
}

TEST(scene_section, a_stream_not_at_the_section_leaves_scene_and_position) {
  scene_graph scene;
  scene.add_primitive("Camera", nullptr);
  // The first tag is <scene_graph>, so the <sg> nested in it does not count. Even the leading
  // spaces must be given back, hence position 0 below, and the stream has to stay usable for
  // another reader.
  std::istringstream in("  <scene_graph> <sg> </sg>");
  scene.read_xml(in);
  EXPECT_EQ(in.tellg(), std::streampos(0));
  EXPECT_TRUE(in.good());
  EXPECT_EQ(scene.get_primitive_list().size(), 1u);
}

TEST(scene_section, the_writer_emits_its_pieces_in_order_and_non_finite_sizes_as_zero) {
  scene_graph scene;
  // NaN and infinity have no useful text form in the file and are written as 0, while the finite
  // 3.5 beside them is kept.
  scene.set_world_size({std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 3.5});
  const std::string text = written(scene);
  // The counter is 1 in an empty scene, the first id it would hand out.
  const char* pieces[] = {"<sg>\n<root_primitive>\n", "\n</root_primitive>\n<world_size>\n0 0 3.5\n</world_size>\n",
                          "\n<automation>\n", "\n</automation>\n", "\n<sg_ui>\n", "\n</sg_ui>\n",
                          "\n<sg_animation_key_interface>\n", "\n</sg_animation_key_interface>\n",
                          "\n<next_ad_id>\n", "\n</next_ad_id>\n", "\n<next_primitive_id>\n1\n</next_primitive_id>\n",
                          "</sg>\n"};
  // Each search starts where the last match ended, so a piece in the wrong place is not found.
  // Text between two pieces is allowed, because the inner blocks have contents of their own.
  std::size_t at = 0;
  for (const char* piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " after " << at << " in\n" << text;
    at = found + std::string(piece).size();
  }
  // The closing tag and its line break must be the very end of the text.
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(text.find("sg_ui_view_control"), std::string::npos);
}

TEST(scene_section, tags_come_in_any_order_and_each_read_notifies_once) {
  auto* slac = singleton<calibration::structured_light_auto_calibration>::get_instance();
  scene_graph scene;
  scene_listener listener;
  // The singleton outlives this test and may have been refreshed before, so only the increase is
  // checked.
  const int refreshes = slac->get_panel_refresh_count();
  std::istringstream in(
      "<sg>\n<next_primitive_id>\n9\n</next_primitive_id>\n<unknown> 1 2 </unknown>\n"
      "<sg_ui_view_control> <view_control> 1 2 3 </view_control> </sg_ui_view_control>\n"
      "<automation>\n<automation>\n<mode> 3 </mode>\n<network_id> " + std::to_string(loopback_subnet()) +
      " </network_id>\n<port> 7000 </port>\n</automation>\n</automation>\n"
      "<world_size>\n1 2 3\n</world_size>\n"
      "<sg_ui>\n<sg_ui_data>\n<selected_sg_model>\n4\n</selected_sg_model>\n</sg_ui_data>\n</sg_ui>\n"
      "</sg>\nafter");
  // The section starts with the id counter, an unknown tag and an older tag whose contents are
  // bare numbers; none of them may stop the tags that follow from being read.
  scene.read_xml(in);
  std::string rest;
  in >> rest;
  // Reading ends directly after </sg>, which leaves the next word for whoever reads on.
  EXPECT_EQ(rest, "after");
  EXPECT_EQ(scene.get_world_size(), (std::array<double, 3>{1.0, 2.0, 3.0}));
  // The stored 9 is kept even though the tree is empty, since no id reaches it.
  EXPECT_EQ(scene.get_next_primitive_id(), 9);
  EXPECT_EQ(scene.get_automation().port, 7000);
  EXPECT_EQ(scene.get_automation().mode, 3);
  EXPECT_EQ(scene.sg_ui_.get_automation_panel_interface(), "127.0.0.1") << "the adapter of the network id";
  // One message for the whole section, not one for each tag.
  EXPECT_EQ(listener.texts, (std::vector<std::string>{"DIRTY_NOTIFICATION_MESSAGE"}));
  EXPECT_EQ(slac->get_panel_refresh_count(), refreshes + 1);
  EXPECT_TRUE(scene.is_coverage_dirty());

  // The editor read its block (primitive 4 does not exist: no selection) and
  // writes its own record in the scene's pair.
  EXPECT_EQ(scene.sg_ui_.selected_sg_model, -1);
  // The missing primitive 4 became -1 on reading, and -1 is what gets written.
  const std::string text = written(scene);
  EXPECT_NE(text.find("\n<sg_ui>\n<sg_ui_data>\n<selected_sg_model> -1 </selected_sg_model>\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("</sg_ui_data>\n\n</sg_ui>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n<automation>\n<automation>\n<port> 7000 </port>\n"), std::string::npos)
      << "the receiver's block inside the scene's pair";

  // Written and read again: the same values, one more notification.
  scene_graph again;
  std::istringstream back(text);
  again.read_xml(back);
  EXPECT_EQ(again.get_world_size(), scene.get_world_size());
  EXPECT_EQ(again.get_automation().get_network_id(), loopback_subnet());
  EXPECT_EQ(again.get_automation().get_interface_address(), "127.0.0.1");
  EXPECT_EQ(written(again), text);
  EXPECT_EQ(listener.texts.size(), 2u);
}

// An older project kept the editor's view in <sg_ui_view_control>: it is read
// into the view the editor looks through (its free view here).
TEST(scene_section, an_older_projects_editor_view_reaches_the_editors_view) {
  scene_graph scene;
  std::istringstream in(
      "<sg>\n<sg_ui_view_control>\n<view_control>\n<view_fovy> 33 </view_fovy>\n<pan> 0.5 </pan>\n"
      "</view_control>\n</sg_ui_view_control>\n</sg>\n");
  // Capturing starts before the read, so that an error logged while reading the older tag would be
  // counted.
  const test::log_capture log;
  scene.read_xml(in);
  EXPECT_EQ(log.count(ERROR), 0);
  EXPECT_EQ(scene.sg_ui_.get_active_view_control().get_view_fovy(), 33.0);
  // Comparing addresses shows that the active view is the editor's own one and not a copy with
  // equal values.
  EXPECT_EQ(&scene.sg_ui_.get_active_view_control(), &scene.sg_ui_.view_control);
}

// Saving is idempotent: a scene edited in the program (poses, keys and views
// set to values no short decimal holds) is written, read and written again
// to the same text.
TEST(scene_section, a_scene_written_read_and_written_again_gives_the_same_text) {
  scene_graph scene;
  primitive* wall = scene.add_primitive("wall", nullptr);
  // Thirds and sevenths have no finite decimal form. They come back unchanged only if enough
  // digits are written and reading does not alter them by recalculating.
  wall->set_translation({0.1234567891, 2.0 / 3.0, -1.0 / 7.0}, true);
  wall->set_rotation({10.0 / 3.0, 47.123456789, -13.0 / 7.0}, true);
  wall->set_scale({1.0 / 3.0, 1.25, 2.0 / 7.0}, true);
  auto* device = static_cast<projector*>(scene.add_primitive("Projector", nullptr));
  device->set_translation({1.0 / 3.0, 1.0 / 7.0, 5.0 / 9.0}, true);
  device->set_rotation({20.0 / 3.0, 11.0 / 7.0, 3.0 / 11.0}, true);
  view_control& view = device->get_current_view_control();
  view.set_frame_rotation_euler(0.31, 1.13, -0.77);
  view.set_position({1.0 / 3.0, 2.0 / 7.0, 3.0 / 11.0});
  view.set_pan_tilt(0.123456789, 0.987654321);
  view.set_view_fovy(100.0 / 3.0);
  // A second key, a frozen transformation and a second scene preset make the text cover more than
  // one entry of each list.
  device->get_animation_keys().add_key("second");
  device->freeze_transformation();
  scene.sg_ui_.view_control.set_frame_rotation_euler(0.3, 1.1, -0.7);
  scene.get_scene_presets().add_scene_preset("second");
  const std::string first = written(scene);
  scene_graph again;
  std::istringstream in(first);
  // The texts are compared only after the read has reported no error, so a difference cannot be
  // put down to a section that was read in part.
  EXPECT_EQ(again.read_xml(in), scene_graph::read_error::none);
  EXPECT_EQ(written(again), first);
}

TEST(scene_section, the_id_counter_is_never_below_an_id_of_the_tree) {
  // Three entries out of order: 3 without a parent, 7 below 3, and 5 below 99, which is not in the
  // list. The largest id is 7, so the lowest valid counter is 8.
  const std::string list = "<sg_size> 3 </sg_size> <sg_list>\n" + legacy_entry(3, 0) + legacy_entry(7, 1, 3) +
                           legacy_entry(5, 4, 99) + "</sg_list>\n";
  struct row {
    const char* what;
    std::string section;
    int counter;
  };
  const row rows[] = {
      {"no stored counter: the largest id + 1", "<sg> " + list + "</sg>", 8},
      {"an empty scene starts at 1", "<sg> </sg>", 1},
      {"a stored counter above every id", "<sg> " + list + "<next_primitive_id> 42 </next_primitive_id> </sg>", 42},
      {"a stored counter at or below an id", "<sg> <next_primitive_id> 2 </next_primitive_id> " + list + "</sg>", 8},
  };
  // A stored 42 is above 7 and stays. A stored 2 is raised to 8 although it comes before the list,
  // so the counter can be settled only once the whole tree is known.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scene_graph scene;
    std::istringstream in(r.section);
    scene.read_xml(in);
    EXPECT_EQ(scene.get_next_primitive_id(), r.counter);
  }
  // The older list's hierarchy: 7 under 3, 5 (missing parent) under the root.
  scene_graph scene;
  std::istringstream in("<sg> " + list + "</sg>");
  scene.read_xml(in);
  ASSERT_NE(scene.get_primitive(7), nullptr);
  EXPECT_EQ(scene.get_primitive(7)->get_parent(), scene.get_primitive(3));
  EXPECT_EQ(scene.get_primitive(5)->get_parent(), &scene.get_root());
  // The older list gives types as numbers, and its 4 becomes a projector.
  EXPECT_TRUE(scene.get_primitive(5)->is_type_of(projector_type));
  // The new camera gets 8, not one of the unused ids 4 or 6: gaps below the counter are not
  // filled.
  EXPECT_EQ(scene.add_primitive("Camera", nullptr)->get_id(), 8);
}

TEST(scene_section, a_section_cut_short_still_finishes_its_read) {
  scene_graph scene;
  scene_listener listener;
  // The section ends without </sg>.
  std::istringstream in("<sg> <world_size> 4 5 6 </world_size>");
  const test::log_capture log;
  // The missing end is reported, yet the size read before it stays, the scene still notifies once,
  // and a single error line names the tag that was expected.
  EXPECT_EQ(scene.read_xml(in), scene_graph::read_error::cut_short);
  EXPECT_EQ(scene.get_world_size(), (std::array<double, 3>{4.0, 5.0, 6.0}));
  EXPECT_EQ(listener.texts.size(), 1u);
  EXPECT_EQ(log.count(ERROR, "</sg>"), 1);
}

// Broken sections: each read gives its typed error and one log line of the
// section reader, never an assertion, and keeps what came before the fault.
TEST(scene_section, a_broken_section_gives_a_typed_error_and_one_log_line) {
  // Two faults in one section still give one error and one log line. Text that ends where an inner
  // closing tag is due counts as a mismatched tag; cut_short is for a section that lacks only its
  // own end. The wrong size is an <sg_size> of 3 followed by a single entry.
  const struct {
    const char* what;
    std::string text;
    scene_graph::read_error error;
  } cases[] = {
      {"whole", "<sg> <world_size> 1 2 3 </world_size> </sg>", scene_graph::read_error::none},
      {"a wrong closing tag", "<sg> <world_size> 1 2 3 </world> <next_ad_id> 4 </next_ad_id> </sg>",
       scene_graph::read_error::mismatched_tag},
      {"two wrong closing tags", "<sg> <world_size> 1 2 3 </world> <next_ad_id> 4 </next> </sg>",
       scene_graph::read_error::mismatched_tag},
      {"cut inside a value", "<sg> <next_primitive_id> 12", scene_graph::read_error::mismatched_tag},
      {"an older list of the wrong size",
       "<sg> <sg_size> 3 </sg_size> <sg_list> <sg_list_iter> <key> 2 </key> <type> 0 </type> <data> </data> "
       "</sg_list_iter> </sg_list> </sg>",
       scene_graph::read_error::legacy_count},
      {"an older list cut short", "<sg> <sg_list> <sg_list_iter> <key> 2", scene_graph::read_error::mismatched_tag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scene_graph scene;
    std::istringstream in(c.text);
    // A new capture for each case, so the count starts from zero every time.
    const test::log_capture log;
    // The assertion counter runs on through the whole process, so it is compared with its value
    // just before the read.
    const std::uint64_t assertions = reported_assertion_count();
    EXPECT_EQ(scene.read_xml(in), c.error);
    EXPECT_EQ(reported_assertion_count(), assertions);
    // Only error lines that contain this path are counted; the sound section must produce none.
    EXPECT_EQ(log.count(ERROR, "oxel/sg/scene_graph"), c.error == scene_graph::read_error::none ? 0 : 1);
  }
}

}  // namespace
}  // namespace oxel::sg
