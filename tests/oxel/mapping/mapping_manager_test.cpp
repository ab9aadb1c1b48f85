#include <gtest/gtest.h>

#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/singleton.h"
#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"

namespace {

using oxel::mapping::mapping_manager;

class named_source : public oxel::mappable_object {
 public:
  explicit named_source(std::string name) : name_(std::move(name)) {}
  std::string get_name() const override { return name_; }

 private:
  std::string name_;
};

// Calls of the named section in the profiler's trees.
int section_calls(const oxel::monitoring::profiler_row& row, const std::string& name) {
  int calls = row.name == name ? row.call_count : 0;
  for (const auto& child : row.children) calls += section_calls(child, name);
  return calls;
}

class mapping_manager_test : public ::testing::Test {
 protected:
  void SetUp() override {
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  }
  void TearDown() override {
    oxel::singleton<mapping_manager>::destroy_instance();
    oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  }
  mapping_manager& manager() { return *oxel::singleton<mapping_manager>::get_instance(); }
};

}  // namespace

TEST_F(mapping_manager_test, sources_register_once_while_they_exist) {
  named_source* midi = new named_source("MIDI");
  {
    named_source artnet("Art-Net");
    ASSERT_EQ(manager().get_objects().size(), 2u);
    manager().register_object(midi);
    manager().register_object(nullptr);
    ASSERT_EQ(manager().get_objects().size(), 2u);
    EXPECT_EQ(manager().get_objects()[0], midi);
    EXPECT_EQ(manager().get_objects()[1], &artnet);
  }
  ASSERT_EQ(manager().get_objects().size(), 1u);
  EXPECT_EQ(manager().get_objects()[0]->get_name(), "MIDI");
  delete midi;
  EXPECT_TRUE(manager().get_objects().empty());
}

TEST_F(mapping_manager_test, panel_update_rebuilds_the_editor_only_when_the_toolkit_holds_it) {
  manager().set_base_id(5000);
  manager().update_oglui();  // no toolkit yet
  EXPECT_EQ(manager().get_panel_revision(), 0u);

  auto& ui = *oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  auto* panel = new oxel::oglui::container("Mappings", 5000, true, true, false, {0, 0});
  panel->add_item(new oxel::oglui::test::probe_item("editor", 5002, oxel::oglui::type_widget));
  ui.add_container(panel);
  manager().update_oglui();
  EXPECT_EQ(manager().get_panel_revision(), 1u);

  manager().set_base_id(7000);
  manager().update_oglui();
  EXPECT_EQ(manager().get_panel_revision(), 1u);
}

TEST_F(mapping_manager_test, panel_update_is_measured_as_its_profiler_section) {
  auto* profiler = oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
  profiler->set_enabled(true);
  profiler->reset();
  manager().update_oglui();
  int calls = 0;
  for (const auto& [thread, root] : profiler->take_snapshot())
    calls += section_calls(root, "mapping_manager::update_oglui()");
  profiler->set_enabled(false);
  EXPECT_EQ(calls, 1);
}

TEST_F(mapping_manager_test, a_mapping_bound_to_no_device_is_never_listed_or_matched) {
  using oxel::mapping::mapping_data;
  const mapping_data fresh;
  EXPECT_EQ(fresh.id, -1);
  EXPECT_EQ(fresh.external_device_type, oxel::mapping::no_external_device_type);
  EXPECT_EQ(oxel::mapping::no_external_device_type, "No Type");

  mapping_data unbound;
  unbound.local_event.string_id = "</cid> 7 ";
  manager().add_mapping(unbound);
  mapping_data midi = unbound;
  midi.external_device_type = "MIDI";
  manager().add_mapping(midi);
  ASSERT_EQ(manager().get_mapping_count(), 2u);

  EXPECT_TRUE(manager().get_device_mappings("No Type").empty());
  EXPECT_FALSE(manager().has_equal_mapping(unbound));
  ASSERT_EQ(manager().get_device_mappings("MIDI").size(), 1u);
  EXPECT_TRUE(manager().has_equal_mapping(midi));
  EXPECT_TRUE(manager().get_device_mappings("DMX").empty());
  midi.local_event.string_id = "</cid> 8 ";
  EXPECT_FALSE(manager().has_equal_mapping(midi)) << "another local item";
}
