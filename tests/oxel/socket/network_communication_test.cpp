/*
 * Drives the cluster's network service from its configuration text up to two running services that
 * exchange messages over loopback. The fixture gives each of its tests a working folder of its
 * own, because the configuration path is relative; a test that needs certain settings writes the
 * file first and then builds the service, whose constructor reads it. A log capture has to exist
 * before the action whose lines it counts. The parser, packet and frame checks call functions
 * directly and need no thread. The tests that start a service wait for a state to be reached,
 * since links and datagrams come about on other threads or in the kernel.
 */
#include "oxel/socket/network_communication.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "oxel/notification_center.h"
#include "oxel/notification_listener.h"
#include "oxel/socket/identity_marker.h"
#include "oxel/socket/network_config.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::socket {
namespace {

// A file that cannot be opened reads as empty text rather than failing here, so it shows up in the
// caller's comparison.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Gives the name the service is expected to put in a new host list: lower case, as the service
// stores its hosts, and "localhost" when the machine reports no name.
std::string own_host_name() {
  // The zeroed buffer and the length of one less keep a terminating zero even if the name is cut
  // or the call fails.
  char name[256] = {};
  ::gethostname(name, sizeof(name) - 1);
  std::string text = name[0] ? name : "localhost";
  // Taking the character as unsigned char matters: std::tolower is undefined for negative values,
  // which plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Runs each test in a fresh folder with a "config" folder, as the program's install folder has.
class network_communication_test : public ::testing::Test {
 protected:
  // The old folder is remembered before the change, and "config" is created relative to the new
  // one. All this has to happen before a service is built, since the service looks for its file
  // from the current folder.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    std::filesystem::create_directory("config");
  }
  // Runs before folder_ is destroyed, so the process has already left the temporary folder by
  // then.
  void TearDown() override { std::filesystem::current_path(previous_); }

  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a service built on the next line reads it.
  void write_config_text(const std::string& text) { std::ofstream(network_communication::config_path) << text; }

  test::temp_folder folder_;
  std::filesystem::path previous_;
};

// With no file present the constructor both falls back to defaults and writes them out, so one
// construction is checked on standard output, in the log, in the getters and on disk.
TEST_F(network_communication_test, missing_file_is_written_with_own_name_and_default_ports) {
  test::log_capture log;
  ::testing::internal::CaptureStdout();
  // Standard output is captured only around the construction, because the message about the
  // missing file is printed from there.
  network_communication service(55504);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("error: \nunable to find file : config/network_config.dat\n"), std::string::npos);
  // A new project has no file yet: told, without a warning.
  EXPECT_EQ(log.count(INFO, "unable to find file : config/network_config.dat"), 1);
  EXPECT_EQ(log.count(WARNING), 0);
  const std::string host = own_host_name();
  EXPECT_EQ(service.get_hosts(), std::vector<std::string>{host});
  // The whole text is compared, so the order of the sections and the blank line after each are
  // part of the check.
  EXPECT_EQ(read_text(network_communication::config_path),
            "<hosts_list>\n" + host +
                "\n</hosts_list>\n\n"
                "<udp_port>\n55502\n</udp_port>\n\n"
                "<tcp_port>\n55501\n</tcp_port>\n\n"
                "<udp_show_control_port>\n55503\n</udp_show_control_port>\n\n");
  EXPECT_EQ(service.get_tcp_port(), 55501);
  EXPECT_EQ(service.get_udp_port(), 55502);
  EXPECT_EQ(service.get_udp_show_control_port(), 55503);
  EXPECT_EQ(service.get_multicast_group(), "236.11.11.8");
  // The constructor's number is only handed back here; it does not replace any of the three ports,
  // which keep their defaults 55501 to 55503.
  EXPECT_EQ(service.get_construction_value(), 55504);
}

// Duplicates are found after lower-casing: ServerA and serverA become one "servera", so three
// lines give two hosts. SERVERC and serverc then add one more, for three.
TEST_F(network_communication_test, hosts_are_lower_cased_without_duplicates) {
  write_config_text("<hosts_list>\nServerA\nserverA\nSERVERB\n</hosts_list>\n");
  network_communication service(55504);
  EXPECT_EQ(service.get_hosts(), (std::vector<std::string>{"servera", "serverb"}));
  service.add_host("SERVERC");
  service.add_host("serverc");
  EXPECT_EQ(service.get_hosts().size(), 3u);
  service.clear_hosts();
  EXPECT_TRUE(service.get_hosts().empty());
}

// The stations are the host list in its own order, not sorted, and follow it
// as hosts are added or cleared; this server is one of them also when the
// list leaves it out. Without a name table each is named by its id.
TEST_F(network_communication_test, the_stations_are_the_hosts_in_their_order_and_this_server_each_named_by_its_id) {
  write_config_text("<hosts_list>\nZeta\nalpha\nSelf\n</hosts_list>\n");
  network_communication service(55504);
  service.set_local_host("self");
  // "self" is already listed, so it keeps its third place and is not appended a second time.
  EXPECT_EQ(service.get_stations(), (std::vector<std::string>{"zeta", "alpha", "self"}));
  service.add_host("Mid");
  // "ALPHA" equals the listed "alpha" once lower-cased, so only "mid" joins the stations, at the
  // end.
  service.add_host("ALPHA");
  const std::vector<std::string> stations = service.get_stations();
  EXPECT_EQ(stations, (std::vector<std::string>{"zeta", "alpha", "self", "mid"}));
  for (const std::string& id : stations) EXPECT_EQ(service.lookup_name(id), id);
  service.clear_hosts();
  // Clearing empties the host list but not the stations: the local host is still one of them.
  EXPECT_EQ(service.get_stations(), std::vector<std::string>{"self"});
}

// Each section is found by its own tag, not by position. "junk" and the unknown section, its value
// 1 included, are passed over without an error line.
TEST_F(network_communication_test, sections_in_any_order_with_unknown_tokens_skipped) {
  write_config_text("junk <tcp_port> 6000 </tcp_port> <udp_show_control_port> 7003 </udp_show_control_port>\n"
                    "<other> 1 </other> <udp_port> 7002 </udp_port> <hosts_list> a b </hosts_list>");
  test::log_capture log;
  network_communication service(55504);
  EXPECT_EQ(service.get_tcp_port(), 6000);
  EXPECT_EQ(service.get_udp_port(), 7002);
  EXPECT_EQ(service.get_udp_show_control_port(), 7003);
  EXPECT_EQ(service.get_hosts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(log.count(ERROR), 0);
}

// The scope destroys the first service before the second reads the file, so the values can only
// have come through the file. "Gamma" is stored, and therefore written, as "gamma".
TEST_F(network_communication_test, written_configuration_reads_back) {
  write_config_text("<hosts_list> alpha beta </hosts_list> <udp_port> 1234 </udp_port> <tcp_port> 2345 </tcp_port>"
                    " <udp_show_control_port> 3456 </udp_show_control_port>");
  {
    network_communication service(55504);
    service.add_host("Gamma");
    ASSERT_TRUE(service.write_config(network_communication::config_path));
  }
  network_communication again(55504);
  EXPECT_EQ(again.get_hosts(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(again.get_udp_port(), 1234);
  EXPECT_EQ(again.get_tcp_port(), 2345);
  EXPECT_EQ(again.get_udp_show_control_port(), 3456);
  // A successful write must leave no file with ".tmp" in its name beside the configuration.
  for (const auto& entry : std::filesystem::directory_iterator("config"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(network_communication_test, unwritable_path_is_reported_and_leaves_no_file) {
  network_communication service(55504);
  // The capture starts after the construction, which logs lines of its own about the missing file;
  // from here on only the failed write is recorded.
  test::log_capture log;
  EXPECT_FALSE(service.write_config("no_such_folder/network_config.dat"));
  EXPECT_EQ(log.count(ERROR, "unable to write file : no_such_folder/network_config.dat"), 1);
}

// One row of the table below: the text to parse, then what is expected of it. The three ports are
// the values after defaults are filled in, and error is a piece of the expected log line, not all
// of it.
struct broken_case {
  const char* name;
  const char* text;
  int udp, tcp, show_control;
  std::vector<std::string> hosts;
  const char* error;
  // A refused value is an error; a closing tag out of place is the file's
  // one warning.
  log_level level = ERROR;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the bytes of the struct.
void PrintTo(const broken_case& c, std::ostream* out) { *out << c.name; }

// Parses from a string stream, so it needs neither the temporary folder nor a service.
class network_config_broken : public ::testing::TestWithParam<broken_case> {};

// The parser leaves a port unset both when its section is absent and when its value is refused,
// and the defaults are filled in here. The port alone therefore cannot tell the two apart; the log
// line does.
TEST_P(network_config_broken, keeps_defaults_for_what_is_broken_and_logs) {
  const broken_case& c = GetParam();
  std::istringstream in(c.text);
  test::log_capture log;
  const network_config_values values = read_network_config(in);
  EXPECT_EQ(values.udp_port.value_or(55502), c.udp);
  EXPECT_EQ(values.tcp_port.value_or(55501), c.tcp);
  EXPECT_EQ(values.udp_show_control_port.value_or(55503), c.show_control);
  EXPECT_EQ(values.hosts, c.hosts);
  EXPECT_GE(log.count(c.level, c.error), 1) << ::testing::PrintToString(log.texts(c.level));
  // For a misplaced closing tag exactly one warning may appear; a second would mean that the same
  // spot was reported again as reading went on.
  if (c.level == WARNING) EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
}

// In missing_close_keeps_next_section, 7000 is taken, then "<tcp_port>" stands where the closing
// tag belongs. It is reported but still opens its own section, so 6000 is read too. In
// truncated_value the text ends right after the tag, which is refused like an empty value and
// leaves 55501. In unclosed_hosts the names read before the end are kept. The closing lambda turns
// each row's name into the test's name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    table, network_config_broken,
    ::testing::Values(
        broken_case{"not_a_number",
                    "<udp_port> abc </udp_port> <tcp_port> 6000 </tcp_port>",
                    55502,
                    6000,
                    55503,
                    {},
                    "<udp_port> value \"abc\" refused: a port is a number from 1 to 65535"},
        broken_case{"out_of_range",
                    "<tcp_port> 70000 </tcp_port> <udp_port> 9 </udp_port>",
                    9,
                    55501,
                    55503,
                    {},
                    "<tcp_port> value \"70000\" refused"},
        broken_case{"trailing_characters",
                    "<tcp_port> 6000x </tcp_port>",
                    55502,
                    55501,
                    55503,
                    {},
                    "<tcp_port> value \"6000x\" refused"},
        broken_case{
            "negative", "<udp_show_control_port> -5 </udp_show_control_port>", 55502, 55501, 55503, {}, "refused"},
        broken_case{"missing_close_keeps_next_section",
                    "<udp_port> 7000 <tcp_port> 6000 </tcp_port>",
                    7000,
                    6000,
                    55503,
                    {},
                    "network configuration: the saved record has \"<tcp_port>\" where </udp_port> belongs; "
                    "reading goes on",
                    WARNING},
        broken_case{"empty_value",
                    "<udp_port> </udp_port> <tcp_port> 6001 </tcp_port>",
                    55502,
                    6001,
                    55503,
                    {},
                    "<udp_port> value \"\" refused"},
        broken_case{"truncated_value",
                    "<hosts_list> a </hosts_list> <tcp_port>",
                    55502,
                    55501,
                    55503,
                    {"a"},
                    "<tcp_port> value \"\" refused"},
        broken_case{"unclosed_hosts",
                    "<hosts_list> a b",
                    55502,
                    55501,
                    55503,
                    {"a", "b"},
                    "network configuration: the saved record ends before </hosts_list>; reading goes on",
                    WARNING}),
    [](const ::testing::TestParamInfo<broken_case>& info) { return std::string(info.param.name); });

// The same fallback seen through a whole service: "port" is no number, so 55501 stays, while the
// host read before it is kept. The raw bytes after the last section do not stop the construction.
TEST_F(network_communication_test, broken_file_leaves_defaults_and_logs) {
  write_config_text("<hosts_list> a </hosts_list> <tcp_port> port </tcp_port> \x01\x02\xff garbage");
  test::log_capture log;
  network_communication service(55504);
  EXPECT_EQ(service.get_tcp_port(), 55501);
  EXPECT_EQ(service.get_hosts(), std::vector<std::string>{"a"});
  EXPECT_EQ(log.count(ERROR, "<tcp_port> value \"port\" refused"), 1);
}

// An unknown host has the empty text as its address, but an unknown name answers with itself, so
// callers can show the result of a name look-up without checking it.
TEST_F(network_communication_test, look_ups_of_a_fresh_service_answer_with_the_text_or_nothing) {
  network_communication service(55504);
  EXPECT_EQ(service.lookup_host("AnyHost"), "");
  EXPECT_EQ(service.lookup_name("projector-1"), "projector-1");
  EXPECT_EQ(service.lookup_name_indirect("alias-1"), "alias-1");
  // The file just written lists only this machine, so counting this server among the stations adds
  // nothing.
  EXPECT_EQ(service.get_stations(), service.get_hosts());
  EXPECT_EQ(service.get_subnet(), 0u);
  EXPECT_EQ(service.get_link_count(), 0u);
}

// Handlers are kept by channel id: registering 7 says nothing about 8, and removing 7 takes effect
// at once.
TEST_F(network_communication_test, handlers_are_registered_and_removed_by_id) {
  network_communication service(55504);
  service.register_handler(7, [](const std::string&, const std::string&) {});
  EXPECT_TRUE(service.has_handler(7));
  EXPECT_FALSE(service.has_handler(8));
  service.remove_handler(7);
  EXPECT_FALSE(service.has_handler(7));
}

// Listens to the name a notification sender goes by.
struct text_listener : notification_listener {
  // The name given to the base class selects whose notifications arrive, not what the listener
  // itself is called.
  explicit text_listener(const std::string& name) : notification_listener(name) {}
  void on_notification(const notifier* sender, const std::string& text) override {
    senders.push_back(sender);
    texts.push_back(text);
  }
  // Not owned: the pointers are good only while the senders live, which is why the test below
  // keeps its service alive until the end.
  std::vector<const notifier*> senders;
  std::vector<std::string> texts;
};

TEST_F(network_communication_test, sends_notifications_as_network_comm) {
  network_communication service(55504);
  text_listener cluster("NETWORK_COMM");
  text_listener other("MEDIA_NETWORK_MANAGER");
  // The second listener waits for another name and must stay empty, which shows that delivery goes
  // by the sender's name.
  send_notification_text(&service, "HOSTS_CHANGED");
  EXPECT_EQ(cluster.texts, std::vector<std::string>{"HOSTS_CHANGED"});
  // Stops the test here on a wrong count, because the lines after it read element 0.
  ASSERT_EQ(cluster.senders.size(), 1u);
  EXPECT_EQ(cluster.senders[0], static_cast<const notifier*>(&service));
  EXPECT_EQ(cluster.senders[0]->get_name(), "NETWORK_COMM");
  EXPECT_TRUE(other.texts.empty());
  // The service has two base classes that each carry a name. The cast picks the thread's name,
  // which differs from the "NETWORK_COMM" it sends notifications under.
  EXPECT_EQ(static_cast<const threading::thread&>(service).get_name(), "network_communication");
}

TEST(network_communication_packet, id_little_endian_then_text) {
  // The lowest byte goes first, so 0x01020304 becomes 04 03 02 01, and the three letters bring the
  // length to 7. The literal is split before "abc" because a, b and c are hex digits and would
  // otherwise be read as part of the \x01 escape.
  EXPECT_EQ(network_communication::build_message_packet(0x01020304, "abc"), std::string("\x04\x03\x02\x01" "abc", 7));
  // An id of -1 is four ff bytes; empty text adds nothing, not even a terminator.
  EXPECT_EQ(network_communication::build_message_packet(-1, ""), std::string("\xff\xff\xff\xff", 4));
}

TEST_F(network_communication_test, companion_tool_datagram_is_received_and_answered) {
  {
    // The probe lives in its own scope so that its socket is closed again before the service needs
    // the port. A port held by some other program skips the test instead of failing it.
    test::raw_fd probe = test::bind_udp_on_loopback(network_communication::assistant_receive_port);
    if (!probe) GTEST_SKIP() << "UDP port 56503 of 127.0.0.1 is taken on this machine";
  }
  // The test plays the companion tool: it sends from the reply port and must hold it until the
  // end, since the answer is sent there.
  test::raw_fd tool = test::bind_udp_on_loopback(network_communication::assistant_reply_port);
  if (!tool) GTEST_SKIP() << "UDP port 56504 of 127.0.0.1 is taken on this machine";

  network_communication service(55504);
  // With nothing waiting the result is one empty string, not an empty list, so an emptiness check
  // has to look at the element.
  EXPECT_EQ(service.get_network_assistant_messages(), std::vector<std::string>{""});  // nothing waiting

  sockaddr_in to = test::loopback_address(network_communication::assistant_receive_port);
  const std::string command = "GET_STATUS 12";
  ASSERT_EQ(::sendto(tool.get(), command.data(), command.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
            static_cast<ssize_t>(command.size()));
  std::vector<std::string> got;
  // A datagram is not readable the moment sendto returns, so the service is polled until its
  // single entry is no longer the empty placeholder.
  ASSERT_TRUE(test::wait_until([&] {
    got = service.get_network_assistant_messages();
    return got.size() == 1 && !got[0].empty();
  }));
  EXPECT_EQ(got[0], command);

  service.send_network_assistant_message("STATUS OK");
  // The 9 is the length of "STATUS OK".
  EXPECT_EQ(test::read_bytes(tool.get(), 9, 2000), "STATUS OK");
}

TEST_F(network_communication_test, companion_tool_port_listens_on_loopback_only) {
  {
    test::raw_fd probe = test::bind_udp_on_loopback(network_communication::assistant_receive_port);
    if (!probe) GTEST_SKIP() << "UDP port 56503 of 127.0.0.1 is taken on this machine";
  }
  network_communication service(55504);
  // The messages are asked for once before the port is tested, so that the service has had its
  // occasion to open it.
  service.get_network_assistant_messages();
  // A socket on every interface would conflict with one on the loopback address only if it held it.
  test::raw_fd other(::socket(AF_INET, SOCK_DGRAM, 0));
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(network_communication::assistant_receive_port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // The socket sets no address reuse, so binding every interface fails with the port in use as
  // long as another socket holds it on one address.
  EXPECT_NE(::bind(other.get(), reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0) << "port is held";
  test::raw_fd loopback_again = test::bind_udp_on_loopback(network_communication::assistant_receive_port);
  EXPECT_FALSE(loopback_again);
}

// The service is built and destroyed in one block without start, so the destructor has no running
// thread to end. It must still go through its whole shutdown, each line logged once; the capture
// is declared first so that it outlives the service.
TEST_F(network_communication_test, destroying_a_service_whose_thread_never_ran_returns) {
  test::log_capture log;
  { network_communication service(55504); }
  EXPECT_EQ(log.count(INFO, "Network Communication V3 : shutting down\n"), 1);
  EXPECT_EQ(log.count(INFO, "Network Communication V3 : closing all TCP connection\n"), 1);
  EXPECT_EQ(log.count(INFO, "Network Communication V3 : TCP connection closed\n"), 1);
  EXPECT_EQ(log.count(INFO, "network_com::destructor duration: "), 1);
}

TEST_F(network_communication_test, started_service_reads_its_configuration_and_stops_on_destruction) {
  write_config_text("<hosts_list> remote-a </hosts_list> <tcp_port> 6100 </tcp_port>");
  // Held by pointer so that the destruction happens at a chosen line, while the thread is running.
  auto service = std::make_unique<network_communication>(55504);
  service->start(nullptr);
  ASSERT_TRUE(test::wait_until([&] { return service->is_started(); }));
  EXPECT_EQ(service->get_link_count(), 0u);  // no host is mapped and links are not enabled
  service.reset();
}

// Here nothing waits for is_started, so the destructor may run before the thread has got going.
// The check is that reset returns at all; SUCCEED only marks that this line was reached.
TEST_F(network_communication_test, service_destroyed_right_after_starting_does_not_hang) {
  auto service = std::make_unique<network_communication>(55504);
  service->start(nullptr);
  service.reset();
  SUCCEED();
}


// A TCP port free on 127.0.0.1 right now.
int free_loopback_port() {
  // The system picks the port. The probe closes on return, which frees the number for a service to
  // listen on; 0 means that no socket could be opened, and callers check for it.
  test::raw_fd probe = test::listen_on_loopback();
  return probe ? test::local_port_of(probe.get()) : 0;
}

TEST_F(network_communication_test, host_addresses_and_the_assistant_port_are_read_checked_and_written_back) {
  // Each address entry is a host, an address, a cluster port and a transfer port. Three are bad in
  // different ways: beta's address has a 300, gamma's port is 0, and short ends after its address.
  // Delta stands after two refused entries, so reading it shows that a refusal does not lose the
  // place in the section.
  write_config_text(
      "<hosts_list> alpha beta </hosts_list>\n"
      "<host_addresses>\nAlpha 127.0.0.1 6101 6201\nbeta 127.0.0.300 6102 6202\ngamma 127.0.0.1 0 6203\n"
      "delta 10.1.2.3 6104 6204\nshort 127.0.0.1\n</host_addresses>\n"
      "<network_assistant_port> 57000 </network_assistant_port>\n"
      "<light_point_address> 10.1.2.255 </light_point_address>\n"
      "<rt_calibration_address> tracking-host </rt_calibration_address>\n"
      "<rt_calibration_port> 25300 </rt_calibration_port>");
  test::log_capture log;
  network_communication service(55504);
  struct host_case {
    const char* host;
    const char* address;
    int tcp_port, transfer_port;
  };
  // "ALPHA" is asked for in capitals on purpose, as look-ups ignore case. Delta is found although
  // the host list does not name it.
  const host_case hosts[] = {{"ALPHA", "127.0.0.1", 6101, 6201},
                             {"delta", "10.1.2.3", 6104, 6204},
                             {"beta", "", 55501, 0},  // refused: the service's port, no transfer port
                             {"gamma", "", 55501, 0},
                             {"short", "", 55501, 0}};
  // Used on the service that read the original text and again on one that read the rewritten file,
  // so both must give the same answers, refused entries included.
  const auto check_hosts = [&hosts](const network_communication& read) {
    for (const host_case& h : hosts) {
      EXPECT_EQ(read.lookup_host(h.host), h.address) << h.host;
      EXPECT_EQ(read.get_host_tcp_port(h.host), h.tcp_port) << h.host;
      EXPECT_EQ(read.get_host_transfer_port(h.host), h.transfer_port) << h.host;
    }
    EXPECT_EQ(read.get_network_assistant_port(), 57000);
    EXPECT_EQ(read.get_light_point_address(), "10.1.2.255");
    EXPECT_EQ(read.get_rt_calibration_address(), "tracking-host") << "a host name is taken";
    EXPECT_EQ(read.get_rt_calibration_port(), 25300);
  };
  check_hosts(service);
  EXPECT_EQ(log.count(ERROR, "<host_addresses> entry \"beta 127.0.0.300 6102 6202\" refused: the address"), 1);
  EXPECT_EQ(log.count(ERROR, "<host_addresses> entry \"gamma 127.0.0.1 0 6203\" refused: a port"), 1);
  EXPECT_EQ(log.count(ERROR, "<host_addresses> entry \"short 127.0.0.1\" refused: the entry is cut short"), 1);
  // This server's own entry gives its address.
  EXPECT_EQ(service.get_local_address(), "");
  service.set_local_host("Alpha");
  EXPECT_EQ(service.get_local_host(), "alpha");
  EXPECT_EQ(service.get_local_address(), "127.0.0.1");

  // Written under another name and read through the constructor's second argument, so the text set
  // up at the top cannot supply the answers.
  ASSERT_TRUE(service.write_config("config/again.dat"));
  network_communication again(55504, "config/again.dat");
  check_hosts(again);
  // Delta has an address entry, but that does not make it a host of the cluster.
  EXPECT_EQ(again.get_hosts(), (std::vector<std::string>{"alpha", "beta"}));
  // Without the optional sections, the file keeps the four it always had.
  network_communication plain(55504, "config/plain.dat");
  // This file does not exist yet, so the service writes it. The assistant port then has a default
  // to fall back on, while the three settings below stay unset, which callers must tell apart from
  // a value.
  EXPECT_EQ(plain.get_network_assistant_port(), network_communication::assistant_receive_port);
  EXPECT_EQ(read_text("config/plain.dat").find("host_addresses"), std::string::npos);
  EXPECT_EQ(plain.get_light_point_address(), std::nullopt);
  EXPECT_EQ(read_text("config/plain.dat").find("light_point_address"), std::string::npos);
  EXPECT_EQ(plain.get_rt_calibration_address(), std::nullopt);
  EXPECT_EQ(read_text("config/plain.dat").find("rt_calibration_address"), std::string::npos);
  EXPECT_EQ(plain.get_rt_calibration_port(), std::nullopt);
  EXPECT_EQ(read_text("config/plain.dat").find("rt_calibration_port"), std::string::npos);

  // A light point address that is no dotted IPv4 address is refused; the
  // section after it is still read.
  for (const char* value : {"10.1.2", "my-host", "</light_point_address>"}) {
    SCOPED_TRACE(value);
    write_config_text(std::string("<light_point_address> ") + value + " </light_point_address>\n"
                      "<network_assistant_port> 57002 </network_assistant_port>");
    test::log_capture refusals;
    network_communication refused(55504);
    EXPECT_EQ(refused.get_light_point_address(), std::nullopt);
    EXPECT_EQ(refused.get_network_assistant_port(), 57002);
    EXPECT_EQ(refusals.count(ERROR, "<light_point_address> value"), 1);
  }
}

TEST_F(network_communication_test, frames_carry_the_sender_the_channel_and_the_text) {
  const std::string frame = network_communication::build_frame("alpha", 0x01020304, "hello");
  // Sender, line feed, id with its lowest byte first, then the text: 5 + 1 + 4 + 5 = 15 bytes. The
  // explicit length lets such strings hold zero bytes.
  EXPECT_EQ(frame, std::string("alpha\n\x04\x03\x02\x01hello", 15));
  struct frame_case {
    std::string bytes;
    bool valid;
    std::string sender;
    std::int32_t id;
    std::string text;
  };
  // Only the first line feed ends the sender, and the next four bytes are always the id, so line
  // feeds in the text survive: "a", the feed, the id and "\nline\n" make 12 bytes. An empty text
  // is valid, but an id of three bytes is not.
  const frame_case cases[] = {
      {frame, true, "alpha", 0x01020304, "hello"},
      {network_communication::build_frame("b", -1, ""), true, "b", -1, ""},
      {std::string("a\n\x01\x00\x00\x00\nline\n", 12), true, "a", 1, "\nline\n"},
      {std::string("alpha\n\x01\x02\x03", 9), false, "", 0, ""},          // the id is cut short
      {std::string("\n\x01\x02\x03\x04", 5), false, "", 0, ""},           // no sender
      {"no line feed at all", false, "", 0, ""},
      {std::string(256, 's') + "\n1234", false, "", 0, ""},               // sender too long
      {std::string("al\tpha\n1234", 11), false, "", 0, ""},               // control byte in the sender
  };
  for (const frame_case& c : cases) {
    std::string sender = "kept", text = "kept";
    std::int32_t id = 99;
    EXPECT_EQ(network_communication::parse_frame(c.bytes, sender, id, text), c.valid) << c.bytes;
    // For a refused frame only the result is checked; the outputs are compared for valid ones.
    if (!c.valid) continue;
    EXPECT_EQ(sender, c.sender);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(text, c.text);
  }
}

// Frames are handed in directly with a made-up source address, so no link is needed. The result
// tells whether a handler took the frame.
TEST_F(network_communication_test, a_frame_reaches_its_handler_only_from_another_listed_host_at_its_address) {
  write_config_text(
      "<hosts_list> alpha beta gamma </hosts_list>"
      " <host_addresses> alpha 127.0.0.1 6101 6201 gamma 10.1.2.3 6103 6203 </host_addresses>");
  network_communication service(55504);
  service.set_local_host("beta");
  std::vector<std::pair<std::string, std::string>> received;
  service.register_handler(7, [&received](const std::string& text, const std::string& sender) {
    received.emplace_back(text, sender);
  });
  struct delivery_case {
    const char* why;
    std::string from;
    std::string frame;
    bool delivered;
  };
  const delivery_case cases[] = {
      {"listed, from its address", "127.0.0.1", network_communication::build_frame("alpha", 7, "one"), true},
      {"the sender's name in capitals", "127.0.0.1", network_communication::build_frame("ALPHA", 7, "two"), true},
      {"from another address than its own", "127.0.0.1", network_communication::build_frame("gamma", 7, "x"), false},
      {"signed with this server's name", "127.0.0.1", network_communication::build_frame("beta", 7, "x"), false},
      {"not a host of the cluster", "127.0.0.1", network_communication::build_frame("delta", 7, "x"), false},
      {"a channel without a handler", "127.0.0.1", network_communication::build_frame("alpha", 8, "x"), false},
      {"not a frame", "127.0.0.1", "garbage", false},
  };
  test::log_capture log;
  for (const delivery_case& c : cases) EXPECT_EQ(service.deliver_frame(c.from, c.frame), c.delivered) << c.why;
  // The handler gets the sender in lower case, so "ALPHA" arrives as "alpha".
  EXPECT_EQ(received, (std::vector<std::pair<std::string, std::string>>{{"one", "alpha"}, {"two", "alpha"}}));
  // Refusals are reported, a few seconds apart at most once.
  EXPECT_EQ(log.count(WARNING, "came from 127.0.0.1, not from its address 10.1.2.3; dropped"), 1);
  // Five of the seven frames are refused, but only one such warning appears. Gamma's comes first
  // and is the one logged, so the count depends on the order of the cases and on their running
  // quickly.
  EXPECT_EQ(log.count(WARNING, "dropped"), 1);
}

// Two services, each its own host on 127.0.0.1 and its own port, link to
// each other and hand each other's messages to the handler of their channel.
TEST_F(network_communication_test, two_services_on_loopback_exchange_messages_on_their_channels) {
  const int alpha_port = free_loopback_port();
  const int beta_port = free_loopback_port();
  ASSERT_NE(alpha_port, 0);
  ASSERT_NE(beta_port, 0);
  // Both services read the same text; only set_local_host decides which entry is a service's own
  // port and which is its peer.
  const std::string config = "<hosts_list> alpha beta </hosts_list> <host_addresses> alpha 127.0.0.1 " +
                             std::to_string(alpha_port) + " 6201 beta 127.0.0.1 " + std::to_string(beta_port) +
                             " 6202 </host_addresses>";
  std::ofstream("config/alpha.dat") << config;
  std::ofstream("config/beta.dat") << config;
  // The mutex and the lists are declared before the services and so outlive them, which the
  // handlers need: they hold references and are called while the services run.
  std::mutex mutex;
  std::vector<std::string> at_alpha, at_beta;
  const auto collect = [&mutex](std::vector<std::string>& into) {
    return [&mutex, &into](const std::string& text, const std::string& sender) {
      std::lock_guard lock(mutex);
      into.push_back(sender + ": " + text);
    };
  };
  // Returns a copy made under the lock, so the comparison works on a list no handler is changing.
  const auto got = [&mutex](const std::vector<std::string>& list) {
    std::lock_guard lock(mutex);
    return list;
  };
  network_communication alpha(55504, "config/alpha.dat");
  network_communication beta(55504, "config/beta.dat");
  // Names and handlers are set before start, so the service threads find them in place from the
  // beginning.
  alpha.set_local_host("alpha");
  beta.set_local_host("beta");
  alpha.register_handler(7, collect(at_alpha));
  beta.register_handler(7, collect(at_beta));
  for (network_communication* service : {&alpha, &beta}) {
    // Links are off unless asked for; without this call the services would run but never connect.
    service->enable_links(true);
    service->start(nullptr);
  }
  // Both directions must stand before anything is sent, since each side sends to the other below.
  ASSERT_TRUE(test::wait_until(
      [&] {
        return alpha.get_connected_hosts() == std::vector<std::string>{"beta"} &&
               beta.get_connected_hosts() == std::vector<std::string>{"alpha"};
      },
      15000));
  EXPECT_EQ(alpha.get_listening_port(), alpha_port);
  EXPECT_EQ(beta.get_listening_port(), beta_port);

  test::log_capture log;
  // The two messages that must not arrive go first: one has no handler at beta, the other is
  // refused by the sender for holding the marker. "to beta" follows them, so once it is there, a
  // list of exactly one entry shows that neither got through.
  alpha.send_message(8, "no handler there");
  alpha.send_message(7, std::string("holds the marker ") + std::string(identity_marker));
  alpha.send_message(7, "to beta");
  beta.send_message(7, "to alpha\nwith a second line");
  ASSERT_TRUE(test::wait_until([&] { return !got(at_beta).empty() && !got(at_alpha).empty(); }, 10000));
  EXPECT_EQ(got(at_beta), std::vector<std::string>{"alpha: to beta"});
  EXPECT_EQ(got(at_alpha), std::vector<std::string>{"beta: to alpha\nwith a second line"});
  EXPECT_EQ(log.count(ERROR, "holds the links' marker and cannot be sent"), 1);
}

// A server whose cluster port and assistant port another program holds says
// so once, names them, and reports no link while the others cannot reach it;
// its peer still sees its outgoing link.
TEST_F(network_communication_test, ports_held_by_another_program_are_named_and_no_link_is_reported) {
  // Both sockets stay open until the end of the test and are what keeps alpha from its ports. Port
  // 0 lets the system choose a free one for the second.
  test::raw_fd held_cluster = test::listen_on_loopback();
  test::raw_fd held_assistant = test::bind_udp_on_loopback(0);
  ASSERT_TRUE(held_cluster && held_assistant);
  const int alpha_port = test::local_port_of(held_cluster.get());
  const int assistant_port = test::local_port_of(held_assistant.get());
  const int beta_port = free_loopback_port();
  ASSERT_NE(beta_port, 0);
  const std::string config = "<hosts_list> alpha beta </hosts_list> <host_addresses> alpha 127.0.0.1 " +
                             std::to_string(alpha_port) + " 6201 beta 127.0.0.1 " + std::to_string(beta_port) +
                             " 6202 </host_addresses>";
  // Only alpha is given the held assistant port, so beta has no problem to report.
  std::ofstream("config/alpha.dat") << config << " <network_assistant_port> " << assistant_port
                                    << " </network_assistant_port>";
  std::ofstream("config/beta.dat") << config;
  test::log_capture log;
  network_communication alpha(55504, "config/alpha.dat");
  network_communication beta(55504, "config/beta.dat");
  alpha.set_local_host("alpha");
  beta.set_local_host("beta");
  for (network_communication* service : {&alpha, &beta}) {
    service->enable_links(true);
    service->start(nullptr);
  }
  const std::string cluster_problem = "cluster port " + std::to_string(alpha_port);
  // The cluster port is tried on the service's thread, so its failure has to be waited for.
  // Waiting before the assistant is asked also fixes the order of the two problems in the list
  // below.
  ASSERT_TRUE(test::wait_until([&] { return !alpha.get_port_problems().empty(); }, 10000));
  alpha.get_network_assistant_messages();
  // The second call repeats the failure, yet the problem must be listed once and logged once.
  alpha.get_network_assistant_messages();
  EXPECT_EQ(alpha.get_port_problems(),
            (std::vector<std::string>{cluster_problem, "network assistant port " + std::to_string(assistant_port)}));
  // A listening port of 0 means that the service is not listening, whatever its configuration
  // says.
  EXPECT_EQ(alpha.get_listening_port(), 0);
  // Alpha's link to beta connects (beta sees it), yet alpha reports none.
  ASSERT_TRUE(test::wait_until([&] { return beta.get_client_hosts() == std::vector<std::string>{"alpha"}; }, 15000));
  // Checked only after beta has seen alpha's link, so an empty list here means that the link is
  // held back, not that it has yet to connect.
  EXPECT_TRUE(alpha.get_connected_hosts().empty());
  EXPECT_TRUE(alpha.get_client_hosts().empty());
  EXPECT_TRUE(beta.get_connected_hosts().empty());  // nothing listens for beta's link to alpha
  EXPECT_TRUE(beta.get_port_problems().empty());
  EXPECT_EQ(log.count(ERROR, "cannot listen on the cluster port " + std::to_string(alpha_port)), 1);
  EXPECT_EQ(log.count(ERROR, ":" + std::to_string(assistant_port)), 1);  // the socket's own line, once
  // The log must agree with the lists: no line may call the link to beta connected.
  EXPECT_EQ(log.count(INFO, "the link to beta is connected"), 0);
}

}  // namespace
}  // namespace oxel::socket
