#include "oxel/socket/tcp_server.h"

#include <gtest/gtest.h>

#include <memory>

#include "oxel/socket/identity_marker.h"
#include "tests/oxel/socket/identity_marker_text.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/oxel/socket/packet_reader.h"
#include "tests/support/log_capture.h"

namespace oxel::socket {
namespace {

using oxel::socket::marker_text::M;
using packets = std::vector<std::string>;

class tcp_server_test : public ::testing::Test {
 protected:
  tcp_server_test() : server(std::make_unique<tcp_server>(0)), port(server->get_listening_port()) {}

  // A raw client, connected once the server lists `expected_clients` clients.
  test::raw_fd connect_client(std::size_t expected_clients) {
    test::raw_fd client = test::connect_to_loopback(port);
    EXPECT_TRUE(client);
    EXPECT_TRUE(test::wait_until([&] { return server->get_client_addresses().size() == expected_clients; }));
    return client;
  }

  packets take_texts(std::size_t count) {
    packets got;
    test::wait_until([&] {
      for (const auto& text : server->take_received_texts()) got.push_back(*text);
      return got.size() >= count;
    });
    return got;
  }

  test::log_capture log;
  std::unique_ptr<tcp_server> server;
  int port;
};

TEST_F(tcp_server_test, accepted_client_is_listed_with_the_buffer_sizes_granted) {
  ASSERT_GT(port, 0);
  test::raw_fd client = connect_client(1);
  EXPECT_EQ(server->get_client_addresses(), packets{"127.0.0.1"});
  const auto infos = log.texts(INFO);
  const std::string prefix =
      "TCP-server  (" + std::to_string(port) + ") - accepts new client 127.0.0.1 - MAX_SND_BUFFER_SIZE : ";
  auto line = std::find_if(infos.begin(), infos.end(), [&](const auto& t) { return t.rfind(prefix, 0) == 0; });
  ASSERT_NE(line, infos.end());
  int send_size = 0, receive_size = 0;
  ASSERT_EQ(std::sscanf(line->c_str() + prefix.size(), "%d - MAX_RCV_BUFFER_SIZE : %d", &send_size, &receive_size), 2);
  EXPECT_GE(send_size, 65535);
  EXPECT_GE(receive_size, 65535);
}

TEST_F(tcp_server_test, packets_from_clients_are_gathered_in_order) {
  test::raw_fd first = connect_client(1);
  test::raw_fd second = connect_client(2);
  ASSERT_TRUE(test::send_all(first.get(), "a1" + M + "a2" + M));
  EXPECT_EQ(take_texts(2), (packets{"a1", "a2"}));
  ASSERT_TRUE(test::send_all(second.get(), "b1" + M));
  EXPECT_EQ(take_texts(1), packets{"b1"});
}

TEST_F(tcp_server_test, packet_goes_only_to_the_first_client_of_the_address) {
  test::raw_fd first = connect_client(1);
  test::raw_fd second = connect_client(2);
  server->send_to_client("nobody", "10.9.8.7");
  server->send_to_client("for the first", "127.0.0.1");
  test::packet_reader first_reader(first.get()), second_reader(second.get());
  EXPECT_EQ(first_reader.read(1), packets{"for the first"});
  // The second client gets the server's probes only.
  EXPECT_EQ(second_reader.read(1, 1500), packets{});
}

TEST_F(tcp_server_test, departed_client_is_removed_with_its_shutting_down_line) {
  test::raw_fd client = connect_client(1);
  client.reset();
  ASSERT_TRUE(test::wait_until([&] { return server->get_client_addresses().empty(); }, 3000));
  EXPECT_EQ(log.count(INFO, "TCP_server : Client \"127.0.0.1\" is shutting down - done\n"), 1);
}

TEST_F(tcp_server_test, garbage_from_one_client_does_not_disturb_another) {
  test::raw_fd noisy = connect_client(1);
  test::raw_fd quiet = connect_client(2);
  std::string garbage(peer_socket::max_packet_size + 1000, 'g');
  ASSERT_TRUE(test::send_all(noisy.get(), garbage));
  ASSERT_TRUE(test::send_all(quiet.get(), "fine" + M));
  EXPECT_EQ(take_texts(1), packets{"fine"});
  ASSERT_TRUE(test::wait_until([&] { return log.count(WARNING, "packet larger than 2097151 bytes dropped") == 1; }));
  ASSERT_TRUE(test::send_all(noisy.get(), M + "recovered" + M));
  EXPECT_EQ(take_texts(1), packets{"recovered"});
}

TEST_F(tcp_server_test, starting_twice_is_refused) {
  server->start_tcp_server();
  EXPECT_EQ(log.count(ERROR, "tcp_server::start_tcp_server() : thread already running."), 1);
  test::raw_fd client = connect_client(1);  // the one thread still serves
}

TEST_F(tcp_server_test, destruction_closes_every_client) {
  test::raw_fd client = connect_client(1);
  server.reset();
  EXPECT_EQ(log.count(INFO, "TCP-server (" + std::to_string(port) + "): closing all connections "), 1);
  EXPECT_EQ(log.count(INFO, "TCP_server : Client \"127.0.0.1\" is shutting down - done\n"), 1);
  // Probes may come first; then the stream ends.
  test::read_until(client.get(), [](const std::string&) { return false; }, 2000);
  char byte = 0;
  EXPECT_EQ(::recv(client.get(), &byte, 1, MSG_DONTWAIT), 0);  // end of stream
}

TEST_F(tcp_server_test, clients_beyond_the_limit_are_refused) {
  server->set_max_clients(1);
  test::raw_fd first = connect_client(1);
  test::raw_fd second = test::connect_to_loopback(port);
  ASSERT_TRUE(test::wait_until([&] { return log.count(WARNING, "refuses client 127.0.0.1: 1 clients already") == 1; }));
  EXPECT_EQ(server->get_client_addresses().size(), 1u);
  char byte = 0;
  EXPECT_EQ(::recv(second.get(), &byte, 1, 0), 0);
}

TEST_F(tcp_server_test, texts_the_owner_does_not_take_are_bounded) {
  server->set_received_limit(2);
  test::raw_fd client = connect_client(1);
  ASSERT_TRUE(test::send_all(client.get(), "1" + M + "2" + M + "3" + M + "4" + M));
  ASSERT_TRUE(test::wait_until([&] { return log.count(WARNING, "received texts were not taken in time") == 1; }));
  EXPECT_EQ(take_texts(2), (packets{"3", "4"}));
}

TEST(tcp_server_port, taken_port_is_reported_and_the_server_accepts_nothing) {
  test::raw_fd taken = test::listen_on_loopback();
  const int port = test::local_port_of(taken.get());
  test::log_capture log;
  tcp_server server(port);
  EXPECT_EQ(log.count(WARNING, "failed to bind to port : " + std::to_string(port) +
                                   " with error : OXEL_SOCKET_ERROR_ADDRINUSE"),
            1);
  EXPECT_EQ(server.get_listening_port(), 0);
}

}  // namespace
}  // namespace oxel::socket
