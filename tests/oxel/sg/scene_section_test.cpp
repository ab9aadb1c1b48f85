// The scene's <sg> section of the project file.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/notification_center.h"
#include "oxel/notification_listener.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/support/expect_assertions.h"

namespace oxel::sg {
namespace {

// Counts the texts sent under "SCENE_GRAPH" on the sender's thread.
class scene_listener : public notification_listener {
 public:
  scene_listener() : notification_listener("SCENE_GRAPH") {}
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
  std::string data = "<data> <virtual_camera> x y </virtual_camera>";
  if (parent != -2) data += " <parent_id> " + std::to_string(parent) + " </parent_id>";
  return "<sg_list_iter> <key> " + std::to_string(key) + " </key> <type> " + std::to_string(type) + " </type> " +
         data + " </data> </sg_list_iter>\n";
}

// The subnet number of the machine's loopback record (the adapter list
// always holds one).
std::uint32_t loopback_subnet() {
  for (const socket::Socket::Adapter& a : singleton<socket::network_adapter_manager>::get_instance()->get_adapters())
    if (a.address == "127.0.0.1") return a.subnet;
  return 0;
}

TEST(scene_section, a_stream_not_at_the_section_leaves_scene_and_position) {
  scene_graph scene;
  scene.add_primitive("Camera", nullptr);
  std::istringstream in("  <scene_graph> <sg> </sg>");
  scene.read_xml(in);
  EXPECT_EQ(in.tellg(), std::streampos(0));
  EXPECT_TRUE(in.good());
  EXPECT_EQ(scene.get_primitive_list().size(), 1u);
}

TEST(scene_section, the_writer_emits_its_pieces_in_order_and_non_finite_sizes_as_zero) {
  scene_graph scene;
  scene.set_world_size({std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 3.5});
  const std::string text = written(scene);
  const char* pieces[] = {"<sg>\n<root_primitive>\n", "\n</root_primitive>\n<world_size>\n0 0 3.5\n</world_size>\n",
                          "\n<automation>\n", "\n</automation>\n", "\n<sg_ui>\n", "\n</sg_ui>\n",
                          "\n<sg_animation_key_interface>\n", "\n</sg_animation_key_interface>\n",
                          "\n<next_ad_id>\n", "\n</next_ad_id>\n", "\n<next_primitive_id>\n1\n</next_primitive_id>\n",
                          "</sg>\n"};
  std::size_t at = 0;
  for (const char* piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << " after " << at << " in\n" << text;
    at = found + std::string(piece).size();
  }
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(text.find("sg_ui_view_control"), std::string::npos);
}

TEST(scene_section, tags_come_in_any_order_and_each_read_notifies_once) {
  auto* slac = singleton<calibration::structured_light_auto_calibration>::get_instance();
  scene_graph scene;
  scene_listener listener;
  const int refreshes = slac->get_panel_refresh_count();
  std::istringstream in(
      "<sg>\n<next_primitive_id>\n9\n</next_primitive_id>\n<unknown> 1 2 </unknown>\n"
      "<sg_ui_view_control> <view_control> 1 2 3 </view_control> </sg_ui_view_control>\n"
      "<automation>\n<automation>\n<mode> 15 </mode>\n<network_id> " + std::to_string(loopback_subnet()) +
      " </network_id>\n<port> 7000 </port>\n</automation>\n</automation>\n"
      "<world_size>\n1 2 3\n</world_size>\n"
      "<sg_ui>\n<sg_ui_data>\n<selected_sg_model>\n4\n</selected_sg_model>\n</sg_ui_data>\n</sg_ui>\n"
      "</sg>\nafter");
  scene.read_xml(in);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "after");
  EXPECT_EQ(scene.get_world_size(), (std::array<double, 3>{1.0, 2.0, 3.0}));
  EXPECT_EQ(scene.get_next_primitive_id(), 9);
  EXPECT_EQ(scene.get_automation().port, 7000);
  EXPECT_EQ(scene.get_automation().mode, 15);
  EXPECT_EQ(scene.sg_ui_.get_automation_panel_interface(), "127.0.0.1") << "the adapter of the network id";
  EXPECT_EQ(listener.texts, (std::vector<std::string>{"DIRTY_NOTIFICATION_MESSAGE"}));
  EXPECT_EQ(slac->get_panel_refresh_count(), refreshes + 1);
  EXPECT_TRUE(scene.is_coverage_dirty());

  // The editor read its block (primitive 4 does not exist: no selection) and
  // writes its own record in the scene's pair.
  EXPECT_EQ(scene.sg_ui_.selected_sg_model, -1);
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

TEST(scene_section, the_id_counter_is_never_below_an_id_of_the_tree) {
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
  EXPECT_TRUE(scene.get_primitive(5)->is_type_of(projector_type));
  EXPECT_EQ(scene.add_primitive("Camera", nullptr)->get_id(), 8);
}

TEST(scene_section, a_section_cut_short_still_finishes_its_read) {
  scene_graph scene;
  scene_listener listener;
  std::istringstream in("<sg> <world_size> 4 5 6 </world_size>");
  {
    test::expect_assertions expected;
    scene.read_xml(in);
  }
  EXPECT_EQ(scene.get_world_size(), (std::array<double, 3>{4.0, 5.0, 6.0}));
  EXPECT_EQ(listener.texts.size(), 1u);
}

}  // namespace
}  // namespace oxel::sg
