// The projector manager: creating by type, address ranges, polling on a fake
// clock, sorting for the status table and the record in the I/O file.
#include "oxel/io/projector/projector_device_manager.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "oxel/io/projector/viewsonic_projector_device.h"
#include "oxel/log_level.h"
#include "oxel/timing/clock.h"
#include "tests/oxel/device/projector_peer.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

namespace oxel::io::projector {
namespace {

io_device_info info(int type, const std::string& model) {
  io_device_info i;
  i.type = type;
  i.model_name = model;
  return i;
}

// A manager on a fake clock whose boxes are recorded, its type list taken in.
class projector_manager : public ::testing::Test {
 protected:
  void SetUp() override {
    timing::set_time_source([this] { return now_ms * 1000.0; });
    manager = std::make_unique<projector_device_manager>();
    manager->show_message = [this](const std::string& text) { boxes.push_back(text); };
    ASSERT_TRUE(oxel::test::eventually([this] {
      manager->update();
      return !manager->is_refresh_requested();
    }));
  }
  void TearDown() override {
    manager.reset();
    timing::set_time_source({});
  }
  std::vector<std::string> addresses() const {
    std::vector<std::string> list;
    for (const auto& d : manager->get_devices()) list.push_back(d->get_tcp_address());
    return list;
  }
  projector_device& add(const std::string& address, int type = 504) {
    projector_device* device = manager->add_projector(info(type, "P"));
    device->set_tcp_address(address);
    return *device;
  }

  double now_ms = 1'000'000;
  std::unique_ptr<projector_device_manager> manager;
  std::vector<std::string> boxes;
};

TEST_F(projector_manager, types_are_created_by_id_and_unknown_ids_are_refused) {
  std::vector<std::string> models;
  for (const auto& t : manager->get_available_devices()) models.push_back(t.model_name);
  EXPECT_EQ(models, (std::vector<std::string>{"Barco", "Barco JSON", "Christie M Series", "Christie J Series",
                                              "Christie S Series", "Christie H Series", "PJLink", "Panasonic"}));
  struct row {
    int type;
    int port;
    bool created;
  };
  const row rows[] = {{500, 0, false}, {501, 3002, true}, {503, 4661, true}, {504, 4352, true},
                      {506, 43680, true}, {507, 9090, true}, {509, 1024, true}, {510, 0, false}};
  for (const row& r : rows) {
    oxel::test::log_capture log;
    const int before = manager->get_next_generate_device_id();
    projector_device* device = manager->add_projector(info(r.type, "Model " + std::to_string(r.type)));
    EXPECT_EQ(device != nullptr, r.created) << r.type;
    EXPECT_EQ(manager->get_next_generate_device_id(), before + (r.created ? 1 : 0)) << r.type;
    if (device) {
      EXPECT_EQ(device->get_type_id(), r.type);
      EXPECT_EQ(device->get_id(), before);
      EXPECT_FALSE(device->active) << "the next update makes it active";
    } else {
      EXPECT_EQ(log.count(ERROR, "Cannot add this projector : Model " + std::to_string(r.type) + ", type is unknown."),
                1);
    }
    EXPECT_EQ(projector_device_manager::get_default_projector_port(r.type), r.port) << r.type;
  }
  oxel::test::log_capture log;
  EXPECT_EQ(projector_device_manager::get_default_projector_port(0), 0);
  EXPECT_EQ(log.count(WARNING, "get_default_projector_port() : could not retrieve projector default port, returning 0."), 1);
  EXPECT_NE(dynamic_cast<viewsonic_projector_device*>(manager->find_device(1)), nullptr);

  manager->remove_device_by_id(1);
  manager->remove_device_by_id(99);
  EXPECT_EQ(manager->find_device(1), nullptr);
  EXPECT_EQ(manager->get_devices().size(), 5u);
  manager->reset();
  EXPECT_TRUE(manager->get_devices().empty());
  EXPECT_EQ(manager->get_next_generate_device_id(), 6) << "reset keeps the counter";

  add("10.0.0.1");
  std::ostringstream console;
  std::streambuf* const kept = std::cout.rdbuf(console.rdbuf());
  manager.reset();
  std::cout.rdbuf(kept);
  const std::string line = console.str();
  EXPECT_EQ(line.rfind("~projector_device_manager() duration : ", 0), 0u) << line;
  EXPECT_TRUE(line.size() > 4 && line.substr(line.size() - 5) == " sec\n") << line;
}

TEST_F(projector_manager, one_projector_is_polled_kind_after_kind_and_six_share_a_shorter_period) {
  manager->update();
  EXPECT_EQ(manager->get_poll_kind(), 0) << "no projector: nothing polls";
  now_ms += 5000;
  manager->update();
  EXPECT_EQ(manager->get_poll_kind(), 0);

  add("10.0.0.1");
  // Period 1000 ms: a step of 111 ms, taken once more than a step has passed.
  now_ms += 112;
  manager->update();
  EXPECT_EQ(manager->get_poll_kind(), 1) << "the very first cycle starts at kind 1";
  now_ms += 111;
  manager->update();
  EXPECT_EQ(manager->get_poll_kind(), 1);
  now_ms += 1;
  manager->update();
  EXPECT_EQ(manager->get_poll_kind(), 2);
  for (int i = 0; i < 7; ++i) {
    now_ms += 112;
    manager->update();
  }
  EXPECT_EQ(manager->get_poll_kind(), 0) << "after the wrap the next cycle begins at kind 0";
  EXPECT_EQ(manager->get_poll_index(), 0) << "one projector: the index wraps to it";

  for (int i = 0; i < 5; ++i) add("10.0.0." + std::to_string(2 + i));
  // Six projectors: period 5000 / 6 = 833 ms, step 92 ms.
  now_ms += 92;
  manager->update();
  EXPECT_EQ(manager->get_poll_kind(), 0);
  now_ms += 1;
  manager->update();
  EXPECT_EQ(manager->get_poll_kind(), 1);
  for (int i = 0; i < 8; ++i) {
    now_ms += 93;
    manager->update();
  }
  EXPECT_EQ(manager->get_poll_kind(), 0);
  EXPECT_EQ(manager->get_poll_index(), 1);
}

TEST_F(projector_manager, the_active_flag_reaches_every_projector_at_the_next_update) {
  test::projector_peer peer("PJLINK 0\r");
  projector_device& device = add("127.0.0.1");
  device.set_tcp_port(peer.port());
  manager->set_enabled(true);
  EXPECT_TRUE(manager->is_enabled());
  EXPECT_FALSE(device.active);
  manager->update();
  EXPECT_TRUE(device.active);
  ASSERT_NE(device.get_client(), nullptr);
  EXPECT_TRUE(oxel::test::eventually([&] {
    peer.pump();
    return peer.accepted() == 1;
  }));
  manager->set_enabled(false);
  manager->update();
  EXPECT_FALSE(device.active);
  EXPECT_EQ(device.get_client(), nullptr);
}

TEST_F(projector_manager, ranges_skip_taken_addresses_and_bad_input_is_reported) {
  struct row {
    std::string from;
    int count;
    std::vector<std::string> existing;
    std::vector<std::string> expected;
    std::string box;
  };
  const std::string not_all =
      "Not all projectors could be added.\nProjector IP addresses could already exist or IP range is invalid";
  const std::string invalid = "Could not add projector(s) : invalid IP address";
  const row rows[] = {
      {"192.168.0.253", 3, {}, {"192.168.0.253", "192.168.0.254"}, ""},
      {"192.168.0.255", 1, {}, {}, ""},
      {"10.0.0.5", 3, {"10.0.0.6"}, {"10.0.0.6", "10.0.0.5", "10.0.0.7"}, not_all},
      {"127.0.0.1", 1, {}, {"127.0.0.1"}, ""},
      {"127.0.0.1", 1, {"127.0.0.1"}, {"127.0.0.1"}, not_all},
      {"localhost", 2, {}, {}, invalid},
  };
  for (const row& r : rows) {
    manager->delete_all_devices();
    boxes.clear();
    for (const auto& a : r.existing) add(a);
    manager->add_type_index = 6;  // PJLink
    manager->add_address = r.from;
    manager->add_count = r.count;
    manager->add_port = 4352;
    oxel::test::log_capture log;
    manager->add_projectors_from_range(false);
    EXPECT_EQ(addresses(), r.expected) << r.from;
    EXPECT_EQ(boxes, r.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.box}) << r.from;
    const int warnings = log.count(WARNING, "Not all projectors") + log.count(WARNING, "Could not add projector");
    EXPECT_EQ(warnings, r.box.empty() ? 0 : 1) << r.from;
    if (!r.box.empty()) { EXPECT_EQ(log.count(WARNING, r.box), 1) << r.from; }
    for (const auto& d : manager->get_devices()) {
      EXPECT_EQ(d->get_type_id(), 504);
      if (std::find(r.existing.begin(), r.existing.end(), d->get_tcp_address()) == r.existing.end()) {
        EXPECT_EQ(d->get_tcp_port(), 4352);
      }
    }
  }
  // Another server's answer adds without a box; the log still says why.
  manager->delete_all_devices();
  add("10.0.0.6");
  manager->add_address = "10.0.0.5";
  manager->add_count = 3;
  oxel::test::log_capture log;
  boxes.clear();
  manager->add_projectors_from_range(true);
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.6", "10.0.0.5", "10.0.0.7"}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(log.count(WARNING, "Not all projectors could be added."), 1);
}

TEST_F(projector_manager, sorting_by_address_goes_by_numbers_and_a_second_click_reverses) {
  for (const char* a : {"10.0.0.10", "10.0.0.9", "9.1.1.1", "10.0.0.9"}) add(a);
  const projector_device* first_nine = manager->get_devices()[1].get();
  manager->sort_devices(projector_device_manager::column_ip);
  EXPECT_EQ(addresses(), (std::vector<std::string>{"9.1.1.1", "10.0.0.9", "10.0.0.9", "10.0.0.10"}));
  EXPECT_EQ(manager->get_devices()[1].get(), first_nine) << "equal keys keep their order";
  manager->sort_devices(projector_device_manager::column_ip);
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.10", "10.0.0.9", "10.0.0.9", "9.1.1.1"}));
  manager->sort_devices(projector_device_manager::column_ip);
  EXPECT_EQ(addresses().front(), "9.1.1.1") << "a third click sorts ascending again";
  const std::vector<std::string> before = addresses();
  manager->sort_devices(projector_device_manager::column_power);
  EXPECT_EQ(addresses(), before) << "power has no key";

  manager->delete_all_devices();
  add("1.1.1.1").set_name("beta");
  add("1.1.1.2").set_name("alpha");
  add("1.1.1.3").set_name("alph");
  manager->sort_devices(projector_device_manager::column_name);
  EXPECT_EQ(addresses(), (std::vector<std::string>{"1.1.1.3", "1.1.1.2", "1.1.1.1"}));
}

// A closing tag out of place, or a text that ends inside a record, is bad
// input: one warning names the record it was met in (a projector within its
// slot, a slot, the manager's own fields), and what follows is read.
TEST_F(projector_manager, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  projector_device& a = add("10.0.0.5", 504);
  a.set_tcp_port(4352);
  a.set_name("Left");
  add("10.0.0.6", 506).set_tcp_port(43680);
  std::ostringstream out;
  manager->write_xml(out);
  const std::string saved = out.str();
  const auto replaced = [&saved](const std::string& what, const std::string& with) {
    std::string text = saved;
    return text.replace(text.find(what), what.size(), with);
  };
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    std::vector<std::string> addresses;
  };
  const row rows[] = {
      {"a projector's field",
       replaced("4352\n</tcp_port>", "4352\n</tcp_prt>"),
       "projector slot 0 \"P\", projector device <pjlink_projector_device> \"Left\": the saved record has "
       "\"</tcp_prt>\" where </tcp_port> belongs",
       {"10.0.0.5", "10.0.0.6"}},
      {"a slot's description",
       replaced("504\n</type>", "504\n</typ>"),
       "projector slot 0 \"No Device\", device description <io_device_info> \"No Device\": the saved record has "
       "\"</typ>\" where </type> belongs",
       {"10.0.0.5", "10.0.0.6"}},
      {"a slot's own field",
       replaced("0\n</slot_index>", "0\n</slot_idx>"),
       "projector slot 0 \"No Device\": the saved record has \"</slot_idx>\" where </slot_index> belongs",
       {"10.0.0.5", "10.0.0.6"}},
      {"the manager's own field",
       replaced("2\n</next_generate_device_id>", "2\n</next_id>"),
       "projector device manager <projector_device_manager>: the saved record has \"</next_id>\" where "
       "</next_generate_device_id> belongs",
       {"10.0.0.5", "10.0.0.6"}},
      {"a projector cut short, another section after it",
       saved.substr(0, saved.find("4352\n") + 5),
       "projector slot 0 \"P\", projector device <pjlink_projector_device> \"Left\": the saved record has "
       "\"<next>\" where </tcp_port> belongs",
       {"10.0.0.5"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::istringstream in(r.text + "<next>\n");
    const oxel::test::log_capture log;
    manager->read_xml(in);
    EXPECT_EQ(addresses(), r.addresses) << "the projectors before and after the fault are read";
    EXPECT_EQ(manager->get_devices()[0]->get_name(), "Left");
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

TEST_F(projector_manager, the_record_is_written_and_read_back_with_its_counter_last) {
  projector_device& a = add("10.0.0.5", 504);
  a.set_tcp_port(4352);
  a.set_name("Left");
  add("10.0.0.6", 506).set_tcp_port(43680);
  std::ostringstream out;
  manager->write_xml(out);
  const std::string pjlink_base =
      "<projector_device>\n<id>\n0\n</id>\n<name>\nLeft\n</name>\n<tcp_address>\n10.0.0.5\n</tcp_address>\n"
      "<tcp_port>\n4352\n</tcp_port>\n<specific_type>\n\n</specific_type>\n<macros>\n\n</macros>\n"
      "</projector_device>\n";
  const std::string barco_base =
      "<projector_device>\n<id>\n1\n</id>\n<name>\nP\n</name>\n<tcp_address>\n10.0.0.6\n</tcp_address>\n"
      "<tcp_port>\n43680\n</tcp_port>\n<specific_type>\n\n</specific_type>\n<macros>\n\n</macros>\n"
      "</projector_device>\n";
  const auto infos = [](int type) {
    return "\n<io_device_info>\n\n<type>\n" + std::to_string(type) +
           "\n</type>\n\n<manufacturer>\n\n</manufacturer>\n\n<model_name>\nP\n</model_name>\n\n<id>\n\n</id>\n"
           "\n</io_device_info>\n";
  };
  const std::string golden =
      "<projector_device_manager>\n\n<next_generate_device_id>\n2\n</next_generate_device_id>\n"
      "\n<projector_device>\n\n<slot_index>\n0\n</slot_index>\n\n<device_infos>\n" + infos(504) +
      "\n</device_infos>\n\n<device>\n<pjlink_projector_device>\n<base>\n" + pjlink_base +
      "\n</base>\n</pjlink_projector_device>\n\n</device>\n\n</projector_device>\n"
      "\n<projector_device>\n\n<slot_index>\n1\n</slot_index>\n\n<device_infos>\n" + infos(506) +
      "\n</device_infos>\n\n<device>\n<barco_projector_device>\n<base>\n" + barco_base +
      "\n</base>\n</barco_projector_device>\n\n</device>\n\n</projector_device>\n"
      "</projector_device_manager>\n";
  EXPECT_EQ(out.str(), golden);

  // Reading deletes what is there first; the stored ids come back and the
  // stored counter is restored last, so new ids stay unique.
  add("10.9.9.9");
  std::istringstream in(golden);
  oxel::test::log_capture log;
  manager->read_xml(in);
  EXPECT_EQ(addresses(), (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
  EXPECT_EQ(manager->get_devices()[0]->get_name(), "Left");
  EXPECT_EQ(manager->get_devices()[0]->get_id(), 0);
  EXPECT_EQ(manager->get_devices()[1]->get_tcp_port(), 43680);
  EXPECT_EQ(manager->get_next_generate_device_id(), 2);
  EXPECT_EQ(log.count(ERROR), 0);
  std::ostringstream again;
  manager->write_xml(again);
  EXPECT_EQ(again.str(), golden);

  // Another section leaves everything, stream included, where it was.
  std::istringstream other("<something_else>\n");
  manager->read_xml(other);
  EXPECT_EQ(manager->get_devices().size(), 2u);
  std::string token;
  other >> token;
  EXPECT_EQ(token, "<something_else>");

  // A stored type outside the table skips its element and the others load;
  // a Viewsonic (503, never offered for adding) comes back from its record.
  manager->delete_all_devices();
  add("10.0.0.1", 504);
  add("10.0.0.2", 503);
  std::ostringstream two;
  manager->write_xml(two);
  std::string mixed = two.str();
  ASSERT_NE(mixed.find("<type>\n504"), std::string::npos);
  mixed.replace(mixed.find("<type>\n504"), 10, "<type>\n777");
  mixed += "<after>\n";
  std::istringstream mixed_in(mixed);
  oxel::test::log_capture mixed_log;
  manager->read_xml(mixed_in);
  ASSERT_EQ(manager->get_devices().size(), 1u);
  EXPECT_NE(dynamic_cast<viewsonic_projector_device*>(manager->get_devices()[0].get()), nullptr);
  EXPECT_EQ(manager->get_devices()[0]->get_tcp_address(), "10.0.0.2");
  EXPECT_EQ(manager->get_next_generate_device_id(), 4);
  EXPECT_EQ(mixed_log.count(ERROR, "Cannot add this projector"), 1);
  mixed_in >> token;
  EXPECT_EQ(token, "<after>") << "the record ends at its closing tag";
}

}  // namespace
}  // namespace oxel::io::projector
