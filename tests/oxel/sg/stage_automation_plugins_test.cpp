// The registry of stage-automation protocol plug-ins, over the probe
// libraries the build makes: "probe" (both entry points), "lonely" (get_name
// only), one that reports an empty name, one with a ".QXV" file name that
// claims a name longer than the buffer, and "other" in a ".qxv2" file.
#include "oxel/sg/stage_automation_plugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/sg/automation.h"
#include "oxel/singleton.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::sg {
namespace {

// Loads the probe libraries into a plug-in registry and checks which are kept, what they decode
// and how the protocol list and a receiver use them. Some cases fill a registry of their own;
// others call load_automation_plugins, whose result get_automation_protocols and
// automation::decode pick up, and pair it with unload_automation_plugins so that later cases start
// without plug-ins. This helper sends a datagram to "probe": the first byte picks a behaviour of
// the probe, and after "A" the second gives the number of output bytes.
std::vector<automation_plugin_value> decoded(stage_automation_plugins& plugins, const std::string& datagram,
                                             bool* accepted = nullptr) {
  std::vector<automation_plugin_value> values;
  const bool ok = plugins.process_packet("probe", reinterpret_cast<const std::uint8_t*>(datagram.data()),
                                         datagram.size(), values);
  if (accepted != nullptr) *accepted = ok;
  return values;
}

TEST(stage_automation_plugins, keeps_qxv_files_in_any_case_with_both_entries_and_a_name) {
  stage_automation_plugins plugins;
  // The count is what stays in the registry, not what lies in the folder. The long name shows the
  // cut: its 31 characters and an ending zero fill the 32 bytes.
  EXPECT_EQ(plugins.load(AUTOMATION_PROBE_FOLDER), 2);
  // The ".QXV" file claims 200 bytes for its name: it ends at the 32-byte buffer.
  EXPECT_EQ(plugins.get_names(), (std::vector<std::string>{"boastful_probe_with_a_long_name", "probe"}))
      << "no .qxv2 file, no plug-in without process_packet, none with an empty name";
  plugins.release();
  EXPECT_EQ(plugins.count(), 0u);
  EXPECT_EQ(plugins.load(AUTOMATION_PROBE_FOLDER), 2) << "loading again loads each once";
}

TEST(stage_automation_plugins, whole_records_become_axis_values) {
  stage_automation_plugins plugins;
  plugins.load(AUTOMATION_PROBE_FOLDER);
  struct row {
    int output_bytes;
    std::size_t values;
  };
  // The row sizes pin a record to 48 bytes: 96 gives two values, 100 gives two and drops the 4
  // left over, and 47 is one byte short of the first.
  for (const row& r : {row{96, 2}, row{100, 2}, row{47, 0}, row{0, 0}}) {
    bool accepted = false;
    const auto values = decoded(plugins, std::string("A") + static_cast<char>(r.output_bytes), &accepted);
    EXPECT_TRUE(accepted);
    ASSERT_EQ(values.size(), r.values) << r.output_bytes << " bytes";
    for (std::size_t k = 0; k < values.size(); ++k) {
      EXPECT_EQ(values[k].id, static_cast<std::int32_t>(k));
      EXPECT_EQ(values[k].name, "Probe " + std::to_string(k));
      EXPECT_DOUBLE_EQ(values[k].position, k + 0.5);
    }
  }
  const auto unended = decoded(plugins, "N?");
  ASSERT_EQ(unended.size(), 1u);
  EXPECT_EQ(unended[0].name, std::string(36, 'x')) << "a name without its zero ends with its field";
}

TEST(stage_automation_plugins, rejected_datagrams_are_logged_and_unknown_plugins_decode_nothing) {
  stage_automation_plugins plugins;
  plugins.load(AUTOMATION_PROBE_FOLDER);
  test::log_capture log;
  bool accepted = true;
  EXPECT_TRUE(decoded(plugins, "B1", &accepted).empty());
  EXPECT_FALSE(accepted);
  EXPECT_EQ(log.count(ERROR, "Automation plugin invalid packet"), 1);
  std::vector<automation_plugin_value> values;
  // This library is in the folder but was not kept, so its name is unknown: the call fails like a
  // rejected packet, yet adds no second error to the one from "B1".
  EXPECT_FALSE(plugins.process_packet("lonely", reinterpret_cast<const std::uint8_t*>("A0"), 2, values));
  EXPECT_EQ(log.count(ERROR), 1) << "a plug-in not loaded says nothing";
}

TEST(stage_automation_plugins, the_protocol_list_starts_with_the_plugins) {
  load_automation_plugins(AUTOMATION_PROBE_FOLDER);
  const std::vector<automation_protocol> list = get_automation_protocols();
  // The names are read after the unload, so the list must own its strings instead of pointing into
  // a library.
  unload_automation_plugins();
  std::vector<std::string> names;
  for (const automation_protocol& p : list) names.push_back(std::to_string(p.mode) + " " + p.protocol_name);
  // Both plug-ins share mode 13 and differ by name; the 11 built-in entries follow in a fixed
  // order that is not sorted by mode.
  EXPECT_EQ(names, (std::vector<std::string>{"13 boastful_probe_with_a_long_name", "13 probe", "14 Kinesys Net",
                                             "5 Tavix", "15 Calbrin", "1 Stage-Tech COD", "2 Stage-One QPOS",
                                             "6 Stage-Tech MJ-One", "11 Stage-Tech CT", "12 TAIT eChameleon",
                                             "10 ExMac Aiguilles", "8 ExMac Mironov", "9 Stagehands SpikeMark"}));
  EXPECT_EQ(get_automation_protocols().size(), 11u) << "unloaded: the built-in protocols";
}

TEST(stage_automation_plugins, a_receiver_in_plugin_mode_decodes_through_its_plugin) {
  load_automation_plugins(AUTOMATION_PROBE_FOLDER);
  {
    // The inner block destroys the receiver before the plug-ins it decodes with are unloaded.
    automation receiver;
    receiver.set_port(0);
    {
      const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
      receiver.mode = automation_mode_plugin;
      receiver.protocol_name = "probe";
    }
    receiver.decode(std::string("A") + static_cast<char>(96));
    const auto axes = receiver.get_axes();
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(axes.at(1).name, "Probe 1");
    EXPECT_DOUBLE_EQ(axes.at(1).position, 1.5);
    {
      const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
      receiver.protocol_name = "gone";
    }
    // 48 bytes would be one whole record for axis 0, so a second history entry would appear if the
    // old plug-in were still used.
    receiver.decode(std::string("A") + static_cast<char>(48));
    EXPECT_EQ(receiver.get_axes().at(0).position_history.size(), 1u) << "a plug-in not loaded decodes nothing";
  }
  unload_automation_plugins();
}

TEST(stage_automation_plugins, an_empty_folder_loads_nothing) {
  test::temp_folder folder;
  stage_automation_plugins plugins;
  EXPECT_EQ(plugins.load(folder.path()), 0);
  EXPECT_TRUE(plugins.get_names().empty());
}

}  // namespace
}  // namespace oxel::sg
