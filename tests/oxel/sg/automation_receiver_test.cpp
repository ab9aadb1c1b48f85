// The receiver's socket rules, its settings block applied on reading, and
// datagrams that reach it over the loopback interface.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/sg/automation.h"
#include "oxel/singleton.h"
#include "oxel/socket/network_adapter_manager.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"

namespace oxel::sg {
namespace {

std::uint32_t loopback_id() {
  for (const socket::Socket::Adapter& a : singleton<socket::network_adapter_manager>::get_instance()->get_adapters())
    if (a.address == "127.0.0.1") return a.subnet;
  return 0;
}

std::string cod_datagram(std::uint32_t counter, std::uint32_t thousandths) {
  std::string out;
  // Three words of four bytes, high byte first: the COD magic 41135 (0xA0AF), the counter and one
  // position. These 12 bytes are the shortest datagram that moves axis 0.
  for (const std::uint32_t v : {41135u, counter, thousandths})
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 255));
  return out;
}

TEST(automation_sockets, calbrin_stores_its_port_and_leaves_the_socket_alone) {
  automation receiver;
  // Choosing the protocol still stores its default port, although no socket is made for it.
  receiver.set_protocol({automation_mode_calbrin, "Calbrin"});
  EXPECT_EQ(receiver.get_port(), 56565);
  EXPECT_EQ(receiver.get_socket(), nullptr);
  receiver.set_port(0);
  receiver.set_multicast_enabled(true);
  receiver.set_multicast_addr("239.195.0.2");
  receiver.set_network_id(loopback_id());
  EXPECT_EQ(receiver.get_socket(), nullptr) << "no setter binds in this mode";
  EXPECT_EQ(receiver.get_port(), 0);
  EXPECT_TRUE(receiver.get_multicast_enabled());
  EXPECT_EQ(receiver.get_multicast_addr(), "239.195.0.2");
  EXPECT_EQ(receiver.get_protocol().protocol_name, "Calbrin");
}

// A port outside 0..65535 would bind a truncated one (70000 listened on 4464).
TEST(automation_sockets, a_port_outside_the_port_range_is_refused_set_or_read) {
  automation receiver;
  receiver.set_port(0);
  // The port the system chose, while get_port goes on giving the 0 that was asked for. It is kept
  // to show that a refused port causes no new bind.
  const int bound = receiver.get_socket()->get_bound_port();
  // 65536 is the first value above the range and -1 the first below it. The capture inside the
  // loop is new for each value, so each must log its own single warning.
  for (const std::int32_t refused : {65536, 70000, -1}) {
    SCOPED_TRACE(refused);
    test::log_capture log;
    EXPECT_FALSE(receiver.set_port(refused));
    EXPECT_EQ(receiver.get_port(), 0);
    EXPECT_EQ(receiver.get_socket()->get_bound_port(), bound) << "the socket is left as it was";
    EXPECT_EQ(log.count(WARNING, "is outside 0..65535; the port stays 0"), 1);
  }

  // A saved port out of range gives way to the mode's own port.
  automation loaded;
  test::log_capture log;
  // The port in the text cannot be used, so the result must come from the mode that was read, here
  // mode 0.
  std::istringstream in("<automation> <mode> 0 </mode> <port> 70000 </port> </automation>");
  loaded.read(in);
  EXPECT_EQ(loaded.get_port(), get_automation_default_port(automation_mode_none));
  EXPECT_EQ(log.count(WARNING, "the saved port 70000 is outside 0..65535"), 1);
}

TEST(automation_sockets, multicast_changes_touch_the_socket_only_when_they_change_something) {
  automation receiver;
  receiver.set_network_id(loopback_id());
  receiver.set_port(0);
  // The pointer and the bound port are both kept: a rebind inside the same object would leave the
  // pointer alone but could change the port.
  socket::SOCKET_UDP_V3* const first = receiver.get_socket();
  ASSERT_NE(first, nullptr);
  const int bound = first->get_bound_port();
  receiver.set_multicast_enabled(true);
  // The repeated call must do nothing, and so must the address below, which is already the
  // receiver's group before any address is set.
  receiver.set_multicast_enabled(true);
  receiver.set_multicast_addr("239.195.0.1");
  EXPECT_EQ(receiver.get_socket(), first);
  EXPECT_EQ(receiver.get_socket()->get_bound_port(), bound) << "the same port: the socket and its group stay";
  receiver.set_multicast_enabled(false);
  EXPECT_FALSE(receiver.get_multicast_enabled());
}

TEST(automation_sockets, network_id_0_selects_any_interface) {
  automation receiver;
  test::log_capture log;
  receiver.set_network_id(0);
  EXPECT_EQ(log.count(INFO, "Selected Automation IP : "), 1);
  EXPECT_EQ(receiver.get_interface_address(), "");
  // An index with no filter parameter gives -1, above the range as well as below it.
  EXPECT_EQ(receiver.get_filter_parameter(9), -1);
  EXPECT_EQ(receiver.get_filter_parameter(-1), -1);
}

TEST(automation_sockets, reading_a_block_binds_by_its_mode) {
  struct row {
    const char* what;
    std::int32_t mode;
    bool binds;
  };
  const row rows[] = {
      {"mode 0 receives nothing", automation_mode_none, false},
      {"a protocol receives on the port read", automation_mode_cod, true},
      {"Calbrin never binds", automation_mode_calbrin, false},
  };
  for (const row& r : rows) {
    automation receiver;
    // Port 0 is saved in the block, so the COD row binds a port of the system's choice and not
    // 25100, and get_port must still give 0 afterwards.
    std::istringstream in("<automation> <port> 0 </port> <mode> " + std::to_string(r.mode) +
                          " </mode> </automation>");
    receiver.read(in);
    EXPECT_EQ(receiver.get_socket() != nullptr, r.binds) << r.what;
    EXPECT_EQ(receiver.get_port(), 0) << r.what;
  }
}

TEST(automation_wire, cod_datagrams_from_the_loopback_move_an_axis_that_stays) {
  automation receiver;
  receiver.set_port(0);
  {
    // The mode is changed in place because set_protocol would move the receiver to the protocol's
    // own port, and the port read below would no longer be the system's choice.
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.mode = automation_mode_cod;
  }
  const int port = receiver.get_socket()->get_bound_port();
  socket::SOCKET_UDP_V3 desk(0);
  std::uint32_t counter = 1;
  // Datagrams may be lost before the timer's first cycle: send until one lands.
  ASSERT_TRUE(test::eventually([&] {
    // The counter must rise with each datagram: the first one to arrive only records its counter
    // and a repeated one changes nothing, so at least two have to get through.
    const std::string d = cod_datagram(++counter, 2500);
    desk.send(d.data(), static_cast<int>(d.size()), port, "127.0.0.1");
    const auto axes = receiver.get_axes();
    return axes.count(0) == 1 && axes.at(0).position == 2.5;
  }));
  receiver.set_protocol({automation_mode_calbrin, ""});
  EXPECT_EQ(receiver.get_axes().count(0), 1u) << "a mode change keeps the axes";
}

// The timer thread matches the receiver's mappings while the main thread
// files and removes them (the thread checker watches the mapping lists).
TEST(automation_wire, received_axes_reach_the_mappings_that_the_main_thread_changes) {
  mapping::mapping_manager& manager = *singleton<mapping::mapping_manager>::get_instance();
  // The manager is one object for the whole process, so mappings and matches left by other tests
  // are cleared first, and this test clears its own at the end.
  manager.remove_all_mappings();
  manager.take_matched_mappings();
  automation receiver;
  receiver.set_port(0);
  {
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.mode = automation_mode_cod;
  }
  const int port = receiver.get_socket()->get_bound_port();
  socket::SOCKET_UDP_V3 desk(0);
  std::uint32_t counter = 1;
  const auto send = [&] {
    const std::string d = cod_datagram(++counter, 2500);
    desk.send(d.data(), static_cast<int>(d.size()), port, "127.0.0.1");
  };
  // Waits for the axis to exist, because the mapping below needs its name and at(0) would throw on
  // an empty map.
  ASSERT_TRUE(test::eventually([&] {
    send();
    return receiver.get_axes().count(0) == 1;
  }));
  mapping::mapping_data m;
  m.external_device_type = "Automation";
  m.external_event = automation::describe_external_events();
  // Parameter 1 takes the axis name, which ties the mapping to this axis. The cast to a reference
  // throws std::bad_cast if the parameter is of another kind.
  dynamic_cast<auto_parameter_text&>(*m.external_event.parameters.at(1)).text = receiver.get_axes().at(0).name;
  const std::int32_t id = manager.add_mapping(m);
  // Another mapping of the source comes and goes while datagrams arrive.
  mapping::mapping_data other = m;
  other.local_event.string_id = "passing";
  // Each round files the passing mapping, sends a datagram and takes the mapping out again, so the
  // lists keep changing while the timer may be matching against them.
  EXPECT_TRUE(test::eventually([&] {
    manager.add_mapping(other);
    send();
    std::string removed;
    manager.write_object_mappings(removed, "passing");
    const std::map<std::int32_t, double> matched = manager.get_matched_mappings();
    // Only the lasting mapping's id is looked up, so a match of the passing one cannot end the
    // wait.
    return matched.count(id) == 1 && matched.at(id) == 2.5;
  })) << "the axis position reaches its mapping";
  manager.remove_all_mappings();
  manager.take_matched_mappings();
}

TEST(automation_wire, a_datagram_to_the_multicast_group_reaches_a_receiver_on_the_loopback) {
  automation receiver;
  // The interface is chosen before the group is switched on, so that the group is joined on the
  // loopback.
  receiver.set_network_id(loopback_id());
  receiver.set_port(0);
  receiver.set_multicast_enabled(true);
  {
    const std::lock_guard<std::recursive_mutex> lock(receiver.mutex);
    receiver.mode = automation_mode_cod;
  }
  const int port = receiver.get_socket()->get_bound_port();
  socket::SOCKET_UDP_V3 desk(0);
  // The sender needs the same interface. Left to its routing table, the system could send the
  // group's datagrams out through another adapter, where this receiver does not listen.
  desk.set_multicast_interface("127.0.0.1");
  std::uint32_t counter = 1;
  ASSERT_TRUE(test::eventually([&] {
    const std::string d = cod_datagram(++counter, 1000);
    // No group address was set on the receiver, so this is the one it uses by default.
    desk.send(d.data(), static_cast<int>(d.size()), port, "239.195.0.1");
    return receiver.get_axes().count(0) == 1;
  })) << "the group's datagrams arrive";
}

// The protocols' own ports; this suite takes the lock on them.
TEST(automation_default_ports, choosing_a_protocol_binds_its_port) {
  automation receiver;
  EXPECT_EQ(receiver.get_socket(), nullptr) << "a new receiver binds nothing";
  // Starts from no socket at all, so the bind must come from this call. With a fixed port the
  // stored and the bound number agree, unlike with port 0.
  receiver.set_protocol({automation_mode_cod, "Stage-Tech COD"});
  ASSERT_NE(receiver.get_socket(), nullptr);
  EXPECT_EQ(receiver.get_socket()->get_bound_port(), 25100);
  EXPECT_EQ(receiver.get_port(), 25100);
}

}  // namespace
}  // namespace oxel::sg
