// Plug-in modules against the test plug-in library (tests/support/plugins).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/graph_module_plugins.h"
#include "oxel/graph/plugin/graph_plugin_module_impl.h"
#include "oxel/log_level.h"
#include "oxel/singleton.h"
#include "oxel/system/shared_library.h"
#include "tests/support/graph_module_types.h"
#include "tests/support/log_capture.h"

#ifndef OXEL_TEST_GRAPH_PLUGIN_FOLDER
#error "the tests need the folder of the test plug-ins"
#endif

namespace oxel::graph {
namespace {

class plugin_modules : public ::testing::Test {
 protected:
  void SetUp() override {
    scan_graph_plugins(OXEL_TEST_GRAPH_PLUGIN_FOLDER);
    ASSERT_TRUE(counter_library.open(singleton<graph_module_plugins>::get_instance()->get_path("noise")));
    live = reinterpret_cast<int (*)()>(counter_library.symbol("graph_test_plugin_live_instances"));
    ASSERT_NE(live, nullptr);
  }
  void TearDown() override { scan_graph_plugins(""); }
  graph_plugin_module& make(const std::string& name) {
    return *static_cast<graph_plugin_module*>(
        graph_manager::create_graph_module(g, graph_plugin_module::plugin_type, name));
  }

  system::shared_library counter_library;
  int (*live)() = nullptr;
  graph g{"g", 0};
};

TEST_F(plugin_modules, a_bound_module_takes_its_slots_and_parameters_from_its_own_instance) {
  const int before = live();
  graph_plugin_module& m = make("noise");
  ASSERT_TRUE(m.is_bound());
  EXPECT_EQ(m.get_plugin_file_name(), "noise.pgr");
  ASSERT_EQ(m.input_slots.size() >= 2, true);
  EXPECT_EQ(m.input_slots[0].label, "(term 1)");
  EXPECT_EQ(m.input_slots[0].name, "Numeric") << "the description's name";
  EXPECT_EQ(m.input_slots[0].data_type, graph_data_type::numeric);
  EXPECT_EQ(m.input_slots[1].slot_id, 1);
  ASSERT_EQ(m.output_slots.size(), 1u) << "direction 2 is an output; id -1 is skipped";
  EXPECT_EQ(m.output_slots[0].slot_id, 2);
  EXPECT_EQ(m.output_slots[0].label, std::string(512, 'x')) << "a field without NUL ends with the field";
  EXPECT_TRUE(m.output_slots[0].multiple_links);
  ASSERT_NE(m.get_auto_parameter_float(0), nullptr);
  EXPECT_EQ(m.get_auto_parameter_float(0)->value, 1.0f);
  EXPECT_EQ(m.find_auto_parameter(5), nullptr) << "a kind that does not exist is skipped";

  graph_plugin_module& second = make("noise");
  EXPECT_EQ(live(), before + 2) << "one instance per module";
  g.remove_module(&second);
  EXPECT_EQ(live(), before + 1);
}

TEST_F(plugin_modules, values_cross_as_texts_and_a_change_reaches_the_plugin) {
  graph_plugin_module& m = make("noise");
  ASSERT_TRUE(m.is_bound());
  m.find_slot(0)->value = std::make_shared<graph_numeric_data>(2.0f);
  m.find_slot(1)->value = std::make_shared<graph_numeric_data>(3.0f);
  m.get_auto_parameter_float(0)->value = 0.5f;
  m.on_editable_parameter_change(0);
  m.process(0.016f);
  EXPECT_EQ(get_slot_numbers(m.find_slot(2)), (std::vector<float>{5.5f}));
  m.get_auto_parameter_float(0)->value = 4.0f;
  m.update_editable_parameter(0);
  EXPECT_EQ(m.get_auto_parameter_float(0)->value, 0.5f) << "read back from the plug-in";
  m.get_auto_parameter_float(0)->value = -1.0f;
  m.on_editable_parameter_change(0);
  m.process(0.016f);
  EXPECT_EQ(m.find_slot(2)->value, nullptr) << "the type Any empties the output";
}

TEST_F(plugin_modules, a_plugin_lacking_one_entry_point_or_a_file_the_scan_did_not_register_stays_unbound) {
  graph_plugin_module& partial = make("unbindable");
  EXPECT_FALSE(partial.is_bound());
  EXPECT_TRUE(partial.input_slots.empty());
  EXPECT_TRUE(partial.get_auto_parameters().empty());

  // A saved module naming a file by a path: only its file name counts, and
  // that file is not among the registered ones.
  const oxel::test::log_capture log;
  graph_plugin_module& other = make("");
  std::istringstream in(
      "<graph_plugin_module>\n<plugin_file_name>\n/elsewhere/missing.pgr\n</plugin_file_name>\n"
      "<graph_module_base>\n<graph_module>\n<module_name>\nMy noise\n</module_name>\n</graph_module>\n"
      "\n</graph_module_base>\n</graph_plugin_module>\n");
  other.read(in);
  EXPECT_FALSE(other.is_bound());
  EXPECT_EQ(other.get_plugin_file_name(), "missing.pgr");
  EXPECT_EQ(log.count(WARNING, "missing.pgr"), 1);
  std::ostringstream out;
  other.write(out);
  EXPECT_NE(out.str().find("<plugin_file_name>\nmissing.pgr\n</plugin_file_name>"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("My noise"), std::string::npos);
}

TEST_F(plugin_modules, a_saved_bound_module_reads_back_bound_with_its_values) {
  graph_plugin_module& m = make("noise");
  m.get_auto_parameter_float(0)->value = 2.5f;
  m.on_editable_parameter_change(0);
  std::ostringstream out;
  m.write(out);
  graph_plugin_module& copy = make("");
  std::istringstream in(out.str());
  copy.read(in);
  ASSERT_TRUE(copy.is_bound());
  EXPECT_EQ(copy.output_slots.size(), 1u);
  copy.update_editable_parameter(0);
  EXPECT_EQ(copy.get_auto_parameter_float(0)->value, 2.5f) << "the saved value was sent to the new instance";
}

}  // namespace
}  // namespace oxel::graph
