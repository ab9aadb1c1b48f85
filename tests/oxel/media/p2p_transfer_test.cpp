// The ring transfer of imported files between servers, three of them on the
// loopback addresses 127.0.0.1, .2 and .3 of one machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/media/p2p_transfer.h"
#include "oxel/log_manager.h"
#include "oxel/timing/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/oxel/socket/loopback.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::media {
namespace {

const std::string mark = helper_message::message_terminator;

// A port free on all three loopback addresses right now.
int free_ring_port() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7f000001);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    const int port = ntohs(address.sin_port);
    bool free = true;
    for (std::uint32_t host : {0x7f000002u, 0x7f000003u}) {
      int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port));
      a.sin_addr.s_addr = htonl(host);
      free = free && ::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      ::close(other);
    }
    if (free) return port;
  }
  return 0;
}

struct memory_file {
  std::string bytes;
  p2p_transfer::chunk_writer writer() {
    return [this](std::uint64_t offset, const char* data, std::size_t length) {
      if (bytes.size() < offset + length) bytes.resize(offset + length);
      bytes.replace(offset, length, data, length);
      return true;
    };
  }
};

TEST(p2p_transfer, the_ring_follows_text_order_of_the_addresses) {
  EXPECT_EQ(p2p_transfer::successor_of("10.0.0.2", {"10.0.0.9", "10.0.0.10"}), "10.0.0.9");
  EXPECT_EQ(p2p_transfer::successor_of("10.0.0.9", {"10.0.0.2", "10.0.0.10"}), "10.0.0.10");
  EXPECT_EQ(p2p_transfer::successor_of("10.0.0.10", {"10.0.0.2", "10.0.0.9"}), "10.0.0.2");
  EXPECT_EQ(p2p_transfer::successor_of("10.0.0.10", {}), "");
  EXPECT_EQ(transfer_hash(""), 0u);
  EXPECT_EQ(transfer_hash("media_network_manager"), 0x64859E03u);
  EXPECT_NE(transfer_hash("\xe9t\xe9"), transfer_hash("ete"));  // bytes above 127 count as negative
}

TEST(p2p_transfer, alone_each_chunk_is_written_at_its_place) {
  p2p_transfer alone("127.0.0.1", 0);
  ASSERT_TRUE(alone.is_listening());
  memory_file file;
  ASSERT_EQ(alone.initialize(7, 3, 4, {}, file.writer()).code, 0);
  EXPECT_EQ(alone.get_successor(), "");
  EXPECT_TRUE(alone.send_chunk(2, "ij", 2));
  EXPECT_TRUE(alone.send_chunk(0, "abcd", 4));
  EXPECT_TRUE(alone.send_chunk(0, "abcd", 4));  // again: counted once
  EXPECT_TRUE(alone.send_chunk(1, "efgh", 4));
  EXPECT_FALSE(alone.send_chunk(3, "x", 1));
  EXPECT_FALSE(alone.send_chunk(1, "toolong", 7));
  EXPECT_EQ(file.bytes, "abcdefghij");
  EXPECT_EQ(alone.get_written_count(), 3u);
}

// `count` ports free on 127.0.0.1 right now.
std::vector<int> free_loopback_ports(int count) {
  std::vector<int> ports;
  std::vector<int> held;
  for (int i = 0; i < count; ++i) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7f000001);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ports.push_back(ntohs(address.sin_port));
    held.push_back(probe);
  }
  for (int fd : held) ::close(fd);
  return ports;
}

// Three servers either on three loopback addresses and one port, or on
// 127.0.0.1 with a port each (named "address:port").
TEST(p2p_transfer, three_servers_receive_the_same_file_even_when_it_holds_the_token) {
  const int port = free_ring_port();
  ASSERT_NE(port, 0);
  const std::vector<int> own_ports = free_loopback_ports(3);
  struct layout {
    const char* what;
    std::vector<std::string> endpoints;
    int port;
    std::string first_successor, last_successor;
  };
  const std::vector<std::string> shared = {"127.0.0.1:" + std::to_string(own_ports[0]),
                                           "127.0.0.1:" + std::to_string(own_ports[1]),
                                           "127.0.0.1:" + std::to_string(own_ports[2])};
  std::vector<std::string> sorted = shared;
  std::sort(sorted.begin(), sorted.end());
  const layout layouts[] = {
      {"three addresses, one port", {"127.0.0.1", "127.0.0.2", "127.0.0.3"}, port, "127.0.0.2", "127.0.0.1"},
      {"one address, three ports", sorted, 0, sorted[1], sorted[0]},
  };
  for (const layout& l : layouts) {
    SCOPED_TRACE(l.what);
    std::vector<std::unique_ptr<p2p_transfer>> servers;
    for (const std::string& a : l.endpoints) {
      servers.push_back(std::make_unique<p2p_transfer>(a, l.port));
      ASSERT_TRUE(servers.back()->is_listening());
      EXPECT_EQ(servers.back()->get_endpoint(), a);
    }
    // The file: patterned bytes with the token planted inside chunks and across a chunk boundary.
    const std::uint64_t chunk = 65536;
    std::string source(3 * 1024 * 1024 + 123, '\0');
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>((i * 131) >> 3);
    for (std::size_t at : {std::size_t{100}, std::size_t{chunk - 20}, std::size_t{5 * chunk + 7}})
      source.replace(at, mark.size(), mark);
    const std::uint64_t chunks = (source.size() + chunk - 1) / chunk;

    std::vector<memory_file> files(3);
    std::vector<p2p_transfer::report> reports(3);
    {
      std::vector<std::thread> setup;
      for (int i = 0; i < 3; ++i) {
        setup.emplace_back([&, i] {
          std::vector<std::string> peers;
          for (int j = 0; j < 3; ++j)
            if (j != i) peers.push_back(l.endpoints[j]);
          reports[i] = servers[i]->initialize(42, chunks, chunk, peers, files[i].writer(), 3000);
        });
      }
      for (auto& t : setup) t.join();
    }
    for (int i = 0; i < 3; ++i) ASSERT_EQ(reports[i].code, 0) << reports[i].text;
    EXPECT_EQ(servers[0]->get_successor(), l.first_successor);
    EXPECT_EQ(servers[2]->get_successor(), l.last_successor);

    std::atomic<bool> done{false};
    std::vector<std::thread> receivers;
    for (int i = 1; i < 3; ++i)
      receivers.emplace_back([&, i] {
        while (!done) {
          servers[i]->update();
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      });
    std::uint64_t next = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (servers[0]->get_written_count() < chunks && std::chrono::steady_clock::now() < deadline) {
      // At most 100 chunks in flight, as the import does.
      if (next < chunks && next - servers[0]->get_written_count() < 100) {
        const std::uint64_t length = std::min<std::uint64_t>(chunk, source.size() - next * chunk);
        ASSERT_TRUE(servers[0]->send_chunk(next, source.data() + next * chunk, length));
        ++next;
      }
      servers[0]->update();
    }
    done = true;
    for (auto& t : receivers) t.join();
    // The sender's count reaches the end only once every server wrote every chunk.
    ASSERT_EQ(servers[0]->get_written_count(), chunks);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(servers[i]->get_written_count(), chunks) << i;
      EXPECT_TRUE(files[i].bytes == source) << i;
    }
  }
}

TEST(p2p_transfer, endpoints_are_an_address_with_an_optional_port) {
  struct endpoint_case {
    const char* text;
    bool valid;
    const char* address;
    int port;
  };
  const endpoint_case cases[] = {
      {"10.0.0.2", true, "10.0.0.2", 0},       {"127.0.0.1:6001", true, "127.0.0.1", 6001},
      {"127.0.0.1:65535", true, "127.0.0.1", 65535}, {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},       {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:-5", false, "", 0},          {"stage-a", false, "", 0},
      {"", false, "", 0},                      {"1.2.3.4:5:6", false, "", 0},
  };
  for (const endpoint_case& c : cases) {
    std::string address = "kept";
    int port = -1;
    EXPECT_EQ(p2p_transfer::split_endpoint(c.text, address, port), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  p2p_transfer nowhere("stage-a", 0);
  EXPECT_FALSE(nowhere.is_listening());
}

// Where the peer 127.0.0.2 that a test plays listens for the server's link;
// -1 when the port is taken there.
int listen_as_peer(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  peer.sin_addr.s_addr = htonl(0x7f000002);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    ::close(fd);
    return -1;
  }
  ::listen(fd, 4);
  return fd;
}

// A link from `host` to the server on 127.0.0.1:`port`; `receive_buffer`
// bytes of socket buffer when not 0.
int link_to_server(int port, std::uint32_t host, int receive_buffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(host);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  remote.sin_addr.s_addr = htonl(0x7f000001);
  ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
  return fd;
}

TEST(p2p_transfer, malformed_duplicate_and_stray_traffic_does_not_count) {
  const int port = free_ring_port();
  ASSERT_NE(port, 0);
  p2p_transfer server("127.0.0.1", port);
  // The test plays the peer 127.0.0.2: it listens for the server's link and links to the server.
  const int peer_listener = listen_as_peer(port);
  ASSERT_GE(peer_listener, 0);
  const auto link_from = [port](std::uint32_t host) { return link_to_server(port, host); };
  const int stray = link_from(0x7f000005);
  const int to_server = link_from(0x7f000002);
  // A link's first bytes name the server that made it.
  const std::string hello = "127.0.0.2" + mark;
  ASSERT_EQ(::send(to_server, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));
  // From a peer's address, but naming a server that is no peer.
  const int impostor = link_from(0x7f000002);
  const std::string other = "127.0.0.9" + mark;
  ASSERT_EQ(::send(impostor, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
  memory_file file;
  p2p_transfer::report ready;
  std::thread setup([&] { ready = server.initialize(9, 4, 8, {"127.0.0.2"}, file.writer(), 2000); });
  const int from_server = ::accept(peer_listener, nullptr, nullptr);
  setup.join();
  ASSERT_EQ(ready.code, 0) << ready.text;
  // The stray and the impostor links were closed by the server.
  for (const int closed : {stray, impostor}) {
    for (int i = 0; i < 100; ++i) {
      server.update();
      pollfd p{closed, POLLIN, 0};
      if (::poll(&p, 1, 10) == 1) break;
    }
    char byte = 0;
    EXPECT_EQ(::recv(closed, &byte, 1, MSG_DONTWAIT), 0) << closed;
  }
  // The server's own link names it first.
  std::string named;
  while (named.size() < 9 + mark.size()) {
    char buffer[64];
    pollfd q{from_server, POLLIN, 0};
    if (::poll(&q, 1, 1000) <= 0) break;
    const ssize_t got = ::recv(from_server, buffer, std::min<std::size_t>(sizeof buffer, 9 + mark.size() - named.size()), 0);
    if (got <= 0) break;
    named.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(named, "127.0.0.1" + mark);

  std::string bytes = std::string(19, 'x') + mark;                    // too short: ignored
  bytes += p2p_transfer::build_chunk_message(9, 1, "0123456789", 10).substr(0, 20) + std::string(10, 'y') + mark;
  bytes += p2p_transfer::build_chunk_message(9, 2, "ab", 2);          // written and passed on
  bytes += p2p_transfer::build_chunk_message(9, 2, "ab", 2);          // the same again: counted once
  bytes += p2p_transfer::build_chunk_message(8, 3, "zz", 2);          // another transfer
  bytes += p2p_transfer::build_chunk_message(9, 7, "zz", 2);          // index out of range
  std::string cut = p2p_transfer::build_chunk_message(9, 0, "abcd", 4);
  cut.replace(24, 1, "X");                                             // no token after its bytes
  bytes += cut + "tail" + mark;
  ASSERT_EQ(::send(from_server, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  for (int i = 0; i < 200 && server.get_chunk_state(0) == p2p_transfer::chunk_unseen; ++i) {
    server.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(server.get_written_count(), 1u);
  EXPECT_EQ(server.get_chunk_state(1), p2p_transfer::chunk_rejected);
  EXPECT_EQ(server.get_chunk_state(2), p2p_transfer::chunk_written);
  EXPECT_EQ(server.get_chunk_state(3), p2p_transfer::chunk_unseen);
  EXPECT_EQ(server.get_chunk_state(0), p2p_transfer::chunk_rejected);
  EXPECT_EQ(file.bytes.substr(16, 2), "ab");
  // Chunk 2 went on to the successor once.
  std::string forwarded;
  char buffer[4096];
  while (true) {
    pollfd q{to_server, POLLIN, 0};
    if (::poll(&q, 1, 200) <= 0) break;
    const ssize_t got = ::recv(to_server, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    forwarded.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(forwarded, p2p_transfer::build_chunk_message(9, 2, "ab", 2));
  for (int fd : {stray, impostor, to_server, from_server, peer_listener}) ::close(fd);
}

// The successor reads nothing at first: what its socket cannot take waits
// in order, goes out as it reads, and finish_sending waits for the rest.
TEST(p2p_transfer, a_successor_that_reads_late_gets_every_chunk_in_order) {
  const int port = free_ring_port();
  ASSERT_NE(port, 0);
  p2p_transfer server("127.0.0.1", port);
  const int peer_listener = listen_as_peer(port);
  ASSERT_GE(peer_listener, 0);
  const int to_server = link_to_server(port, 0x7f000002, 4096);
  const std::string hello = "127.0.0.2" + mark;
  ASSERT_EQ(::send(to_server, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));
  memory_file file;
  constexpr std::uint64_t chunk = 65536;
  constexpr std::uint64_t chunks = 48;
  p2p_transfer::report ready;
  std::thread setup([&] { ready = server.initialize(5, chunks, chunk, {"127.0.0.2"}, file.writer(), 2000); });
  const int from_server = ::accept(peer_listener, nullptr, nullptr);
  setup.join();
  ASSERT_EQ(ready.code, 0) << ready.text;

  std::string source(chunks * chunk - 1000, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>((i * 7) ^ (i >> 9));
  std::string expected;
  for (std::uint64_t index = 0; index < chunks; ++index) {
    const std::uint64_t length = std::min<std::uint64_t>(chunk, source.size() - index * chunk);
    ASSERT_TRUE(server.send_chunk(index, source.data() + index * chunk, length));
    expected += p2p_transfer::build_chunk_message(5, index, source.data() + index * chunk, length);
    server.update();
  }
  // Far more than a 4 KiB socket buffer holds is still waiting.
  EXPECT_FALSE(server.finish_sending(0));
  std::string got;
  std::thread reader([&] {
    char buffer[65536];
    while (got.size() < expected.size()) {
      pollfd q{to_server, POLLIN, 0};
      if (::poll(&q, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(to_server, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  });
  EXPECT_TRUE(server.finish_sending(10000));
  reader.join();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  for (int fd : {to_server, from_server, peer_listener}) ::close(fd);
}

// A file on disk that a server reads its chunks from or writes them to.
struct disk_file {
  int fd = -1;
  int writes = 0;  // by the writer, the way through memory
  disk_file(const std::string& path, const std::string& bytes = {}) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (!bytes.empty() && ::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
      ::close(fd);
      fd = -1;
    }
  }
  ~disk_file() { ::close(fd); }
  p2p_transfer::chunk_writer writer() {
    return [this](std::uint64_t offset, const char* data, std::size_t length) {
      ++writes;
      return ::pwrite(fd, data, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
    };
  }
  std::string bytes() const {
    std::string all(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    return ::pread(fd, all.data(), all.size(), 0) == static_cast<ssize_t>(all.size()) ? all : std::string();
  }
};

// Patterned bytes with the token planted inside chunks and across the first boundary.
std::string patterned_source(std::size_t size, std::uint64_t chunk) {
  std::string source(size, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>((i * 131) >> 3);
  for (std::size_t at : {std::size_t{100}, std::size_t{chunk - 20}, std::size_t{5 * chunk + 7}})
    if (at + mark.size() <= size) source.replace(at, mark.size(), mark);
  return source;
}

// The sender's chunks go from its source file, and every server's from its
// copy, through the kernel: each copy ends byte for byte the source, written
// without the writer, and the sender counts a chunk once all wrote it.
TEST(p2p_transfer, three_servers_move_a_file_from_disk_to_disk_through_the_kernel) {
  const int port = free_ring_port();
  ASSERT_NE(port, 0);
  const std::vector<std::string> endpoints = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  // Chunks that start and end inside pages.
  const std::uint64_t chunk = 200000;
  const std::string source = patterned_source(3 * 1024 * 1024 + 123, chunk);
  const std::uint64_t chunks = (source.size() + chunk - 1) / chunk;
  test::temp_folder folder;
  disk_file original(folder.file("source"), source);
  ASSERT_GE(original.fd, 0);
  std::vector<std::unique_ptr<disk_file>> copies;
  std::vector<std::unique_ptr<p2p_transfer>> servers;
  for (int i = 0; i < 3; ++i) {
    copies.push_back(std::make_unique<disk_file>(folder.file("copy" + std::to_string(i))));
    servers.push_back(std::make_unique<p2p_transfer>(endpoints[i], port));
    ASSERT_TRUE(servers.back()->is_listening());
  }
  std::vector<p2p_transfer::report> reports(3);
  {
    std::vector<std::thread> setup;
    for (int i = 0; i < 3; ++i)
      setup.emplace_back([&, i] {
        std::vector<std::string> peers;
        for (int j = 0; j < 3; ++j)
          if (j != i) peers.push_back(endpoints[j]);
        reports[i] = servers[i]->initialize(77, chunks, chunk, peers, copies[i]->writer(), 3000);
        servers[i]->set_files(i == 0 ? original.fd : -1, copies[i]->fd);
      });
    for (auto& t : setup) t.join();
  }
  for (int i = 0; i < 3; ++i) ASSERT_EQ(reports[i].code, 0) << reports[i].text;
  EXPECT_FALSE(servers[1]->send_file_chunk(0, chunk)) << "no source file there";

  std::atomic<bool> done{false};
  std::vector<std::thread> receivers;
  for (int i = 1; i < 3; ++i)
    receivers.emplace_back([&, i] {
      while (!done) {
        if (!servers[i]->update()) servers[i]->wait(1);
      }
    });
  std::uint64_t next = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (servers[0]->get_written_count() < chunks && std::chrono::steady_clock::now() < deadline) {
    if (next < chunks && next - servers[0]->get_written_count() < 100) {
      ASSERT_TRUE(servers[0]->send_file_chunk(next, std::min<std::uint64_t>(chunk, source.size() - next * chunk)));
      ++next;
    }
    if (!servers[0]->update()) servers[0]->wait(1);
  }
  EXPECT_FALSE(servers[0]->send_file_chunk(chunks, 1));
  EXPECT_FALSE(servers[0]->send_file_chunk(0, chunk + 1));
  done = true;
  for (auto& t : receivers) t.join();
  ASSERT_EQ(servers[0]->get_written_count(), chunks);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(servers[i]->get_written_count(), chunks) << i;
    EXPECT_TRUE(copies[i]->bytes() == source) << i;
    EXPECT_EQ(copies[i]->writes, 0) << i;
  }
}

// A server and the peer 127.0.0.2 the test plays, which sends to it and
// reads what it passes on; the server writes into a copy file.
struct played_peer {
  int port = free_ring_port();
  std::unique_ptr<p2p_transfer> server;
  int listener = -1;
  int to_server = -1;    // the server passes chunks on here
  int from_server = -1;  // the test sends chunks here
  p2p_transfer::report ready;

  bool link(std::int32_t id, std::uint64_t chunks, std::uint64_t chunk, p2p_transfer::chunk_writer writer,
            int receive_buffer = 0) {
    if (port == 0) return false;
    server = std::make_unique<p2p_transfer>("127.0.0.1", port);
    listener = listen_as_peer(port);
    if (listener < 0) return false;
    to_server = link_to_server(port, 0x7f000002, receive_buffer);
    const std::string hello = "127.0.0.2" + mark;
    if (::send(to_server, hello.data(), hello.size(), 0) != static_cast<ssize_t>(hello.size())) return false;
    std::thread setup([&] { ready = server->initialize(id, chunks, chunk, {"127.0.0.2"}, std::move(writer), 2000); });
    from_server = ::accept(listener, nullptr, nullptr);
    setup.join();
    // The server's own link names it first.
    std::string named(9 + mark.size(), '\0');
    return ready.code == 0 && ::recv(from_server, named.data(), named.size(), MSG_WAITALL) ==
                                  static_cast<ssize_t>(named.size());
  }
  void send(const std::string& bytes) const {
    ASSERT_EQ(::send(from_server, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    for (int i = 0; i < 5; ++i) {
      server->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // What the server passed on: `size` bytes, or less when it closes the
  // link or rests 2 s; then whether more follows within 20 ms.
  std::string passed_on(std::size_t size) const {
    std::string got;
    char buffer[65536];
    while (true) {
      server->update();
      pollfd q{to_server, POLLIN, 0};
      if (::poll(&q, 1, got.size() < size ? 2000 : 20) <= 0) break;
      const ssize_t n = ::recv(to_server, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  ~played_peer() {
    for (int fd : {to_server, from_server, listener})
      if (fd >= 0) ::close(fd);
  }
};

// Chunks that come in pieces, one whose token is missing after its bytes
// and one whose bytes hold the token: the file gets what the way through
// memory would write, and what goes on is the same bytes as ever.
TEST(p2p_transfer, chunks_moved_by_the_kernel_arrive_in_pieces_and_are_checked_for_their_token) {
  constexpr std::uint64_t chunk = 100000;
  test::temp_folder folder;
  disk_file copy(folder.file("copy"));
  played_peer peer;
  ASSERT_TRUE(peer.link(12, 4, chunk, copy.writer())) << peer.ready.text;
  peer.server->set_files(-1, copy.fd);
  std::string source = patterned_source(4 * chunk, chunk);
  source.replace(3 * chunk, mark.size(), mark);
  const auto message = [&source](std::uint64_t index, std::uint64_t length) {
    return p2p_transfer::build_chunk_message(12, index, source.data() + index * chunk, length);
  };
  // Chunk 0 in six pieces: inside the header, inside the bytes, inside the token.
  const std::string first = message(0, chunk);
  const std::size_t cuts[] = {0, 7, 45, 30000, chunk + 20, chunk + 30, first.size()};
  for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) peer.send(first.substr(cuts[i], cuts[i + 1] - cuts[i]));
  EXPECT_EQ(peer.server->get_chunk_state(0), p2p_transfer::chunk_written);
  // Chunk 1 with one byte of its token changed: rejected, and reading goes on after the next token.
  std::string broken = message(1, chunk);
  broken[20 + chunk + 3] ^= 1;
  peer.send(broken + "tail" + mark + message(2, chunk - 5));
  // Chunk 3, short, whose first bytes are the token.
  peer.send(message(3, 50));
  EXPECT_EQ(peer.server->get_chunk_state(1), p2p_transfer::chunk_rejected);
  EXPECT_EQ(peer.server->get_chunk_state(2), p2p_transfer::chunk_written);
  EXPECT_EQ(peer.server->get_chunk_state(3), p2p_transfer::chunk_written);
  EXPECT_EQ(peer.server->get_written_count(), 3u);
  const std::string written = copy.bytes();
  ASSERT_EQ(written.size(), 3 * chunk + 50);
  EXPECT_TRUE(written.substr(0, chunk) == source.substr(0, chunk));
  EXPECT_TRUE(written.substr(2 * chunk, chunk - 5) == source.substr(2 * chunk, chunk - 5));
  EXPECT_TRUE(written.substr(3 * chunk) == source.substr(3 * chunk, 50));
  const std::string expected = message(0, chunk) + message(2, chunk - 5) + message(3, 50);
  EXPECT_TRUE(peer.passed_on(expected.size()) == expected);
}

// The copy file cannot grow past 1.5 chunks: chunk 1's write stops half way.
// Its bytes come back from the file and the pipe to the writer, which
// writes them as they arrived, or fails as well and the chunk is rejected and
// not passed on; the rest goes through memory.
TEST(p2p_transfer, a_chunk_the_kernel_cannot_write_goes_to_the_writer_whole) {
  constexpr std::uint64_t chunk = 65536;
  struct writer_case {
    const char* what;
    bool writer_works;
  };
  for (const writer_case c : {writer_case{"the writer writes it", true}, writer_case{"the writer fails too", false}}) {
    SCOPED_TRACE(c.what);
    test::temp_folder folder;
    disk_file copy(folder.file("copy"));
    memory_file kept;
    played_peer peer;
    ASSERT_TRUE(peer.link(13, 3, chunk,
                          [&](std::uint64_t offset, const char* bytes, std::size_t length) {
                            return c.writer_works && kept.writer()(offset, bytes, length);
                          }))
        << peer.ready.text;
    peer.server->set_files(-1, copy.fd);
    const std::string source = patterned_source(3 * chunk, chunk);
    const auto message = [&source](std::uint64_t index) {
      return p2p_transfer::build_chunk_message(13, index, source.data() + index * chunk, chunk);
    };
    test::log_capture log;
    {
      test::file_size_limit limit(chunk + chunk / 2);
      peer.send(message(0) + message(1) + message(2));
    }
    EXPECT_EQ(log.count(WARNING, "into the file failed"), 1);
    EXPECT_EQ(peer.server->get_chunk_state(0), p2p_transfer::chunk_written);
    EXPECT_TRUE(copy.bytes().substr(0, chunk) == source.substr(0, chunk));
    if (c.writer_works) {
      EXPECT_EQ(peer.server->get_written_count(), 3u);
      EXPECT_TRUE(kept.bytes.substr(chunk) == source.substr(chunk));
      const std::string expected = message(0) + message(1) + message(2);
      EXPECT_TRUE(peer.passed_on(expected.size()) == expected);
    } else {
      EXPECT_EQ(peer.server->get_written_count(), 1u);
      EXPECT_EQ(peer.server->get_chunk_state(1), p2p_transfer::chunk_rejected);
      EXPECT_EQ(peer.server->get_chunk_state(2), p2p_transfer::chunk_rejected);
      EXPECT_TRUE(peer.passed_on(message(0).size()) == message(0));
    }
  }
}

// A source file shorter than the chunk it is to send: the link is closed
// after the header instead of carrying a message shorter than it says.
TEST(p2p_transfer, a_source_file_that_ends_before_its_chunk_closes_the_link) {
  test::temp_folder folder;
  disk_file source(folder.file("source"), std::string(1000, 's'));
  played_peer peer;
  memory_file unused;
  ASSERT_TRUE(peer.link(14, 2, 4096, unused.writer())) << peer.ready.text;
  peer.server->set_files(source.fd, -1);
  test::log_capture log;
  ASSERT_TRUE(peer.server->send_file_chunk(0, 4096));
  const std::string got = peer.passed_on(p2p_transfer::header_bytes + 4096 + mark.size());
  EXPECT_EQ(got.size(), p2p_transfer::header_bytes + 1000);
  char byte = 0;
  EXPECT_EQ(::recv(peer.to_server, &byte, 1, MSG_DONTWAIT), 0) << "closed";
  EXPECT_EQ(log.count(ERROR, "the file ended before the chunk"), 1);
}

// The successor reads nothing, so a chunk's file bytes wait half sent; then
// it ends its side and goes with bytes unread. Sending the rest from the file
// fails on the link (a broken pipe), which is closed, and no signal ends the
// process.
TEST(p2p_transfer, a_successor_gone_while_a_file_chunk_waits_closes_the_link_and_the_process_lives) {
  test::temp_folder folder;
  constexpr std::uint64_t chunks = 48;
  disk_file source(folder.file("source"), std::string(chunks * 65536, 's'));
  played_peer peer;
  memory_file unused;
  ASSERT_TRUE(peer.link(15, chunks, 65536, unused.writer(), 4096)) << peer.ready.text;
  peer.server->set_files(source.fd, -1);
  for (std::uint64_t index = 0; index < chunks; ++index) ASSERT_TRUE(peer.server->send_file_chunk(index, 65536));
  EXPECT_FALSE(peer.server->finish_sending(0));
  ::shutdown(peer.to_server, SHUT_WR);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::close(peer.to_server);  // with bytes unread: the link is reset
  peer.to_server = -1;
  test::log_capture log;
  for (int i = 0; i < 100 && log.count(ERROR, "sending failed") == 0; ++i) {
    peer.server->update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(log.count(ERROR, "sending failed : Broken pipe"), 1);
  EXPECT_TRUE(peer.server->finish_sending(0)) << "nothing waits on a closed link";
}

// A peer that never links: set-up gives up once 5 s of the clock have passed
// and names the peer that is missing and the one it could not reach.
TEST(p2p_transfer, set_up_names_the_missing_peers_after_five_seconds) {
  const int port = free_ring_port();
  ASSERT_NE(port, 0);
  p2p_transfer server("127.0.0.1", port);
  test::fake_clock clock;
  int readings = 0;
  timing::set_time_source([&clock, &readings] {
    ++readings;
    clock.advance_ms(1000.0);
    return clock.now_us();
  });
  memory_file file;
  const p2p_transfer::report ready = server.initialize(3, 2, 8, {"127.0.0.9"}, file.writer());
  timing::set_time_source(nullptr);
  EXPECT_EQ(ready.code, -2);
  EXPECT_NE(ready.text.find("Missing clients : 127.0.0.9 "), std::string::npos) << ready.text;
  EXPECT_NE(ready.text.find("Unconnected clients : 127.0.0.9 "), std::string::npos) << ready.text;
  EXPECT_LE(readings, 8);
}

// Peers A and B are expected; A links both ways, B never listens. The wait
// tries every 100 ms of the clock and gives up at 5000 ms naming B only.
TEST(p2p_transfer, waiting_for_clients_names_the_peer_whose_link_stays_unconnected) {
  const int port = free_ring_port();
  ASSERT_NE(port, 0);
  p2p_transfer server("127.0.0.1", port);
  p2p_transfer peer_a("127.0.0.2", port);
  ASSERT_TRUE(server.is_listening() && peer_a.is_listening());
  memory_file file;
  // A takes the server as its peer and starts its link, without waiting.
  EXPECT_EQ(peer_a.initialize(3, 2, 8, {"127.0.0.1"}, file.writer(), 0).code, -2);

  test::fake_clock clock;
  timing::set_time_source([&clock] { return clock.now_us(); });
  int tries = 0;
  server.set_client_wait([&](int milliseconds) {
    ++tries;
    clock.advance_ms(milliseconds);
    peer_a.update();
    server.wait(5);  // returns as soon as a link moves
  });
  const double start_ms = clock.now_us() / 1000.0;
  const p2p_transfer::report ready = server.initialize(3, 2, 8, {"127.0.0.3", "127.0.0.2"}, file.writer());
  const double spent_ms = clock.now_us() / 1000.0 - start_ms;
  timing::set_time_source(nullptr);
  EXPECT_EQ(ready.code, -2);
  EXPECT_NE(ready.text.find("Unconnected clients : 127.0.0.3 "), std::string::npos) << ready.text;
  EXPECT_EQ(ready.text.find("127.0.0.2"), std::string::npos) << ready.text;
  EXPECT_EQ(tries, 50);
  EXPECT_EQ(spent_ms, 5000.0);
}

}  // namespace
}  // namespace oxel::media

namespace {

// A transfer port that another program holds is listed for the Network
// Monitor until a transfer server listens on it again.
TEST(p2p_transfer, a_port_held_by_another_program_is_listed_until_it_is_taken) {
  oxel::test::raw_fd held = oxel::test::listen_on_loopback();
  ASSERT_TRUE(held);
  const int port = oxel::test::local_port_of(held.get());
  const auto listed = [port] {
    const std::vector<int> ports = oxel::media::p2p_transfer::get_unlistened_ports();
    return std::find(ports.begin(), ports.end(), port) != ports.end();
  };
  {
    const oxel::test::log_capture log;
    const oxel::media::p2p_transfer refused("127.0.0.1", port);
    EXPECT_FALSE(refused.is_listening());
    EXPECT_EQ(log.count(oxel::ERROR, "cannot listen on 127.0.0.1:" + std::to_string(port)), 1);
  }
  EXPECT_TRUE(listed()) << "the held port";
  held = oxel::test::raw_fd();
  const oxel::media::p2p_transfer taken("127.0.0.1", port);
  ASSERT_TRUE(taken.is_listening());
  EXPECT_FALSE(listed()) << "listened on again";
}

}  // namespace
