// Packet rates on the loopback interface, one sender and one receiver: the
// framework's marker-framed TCP peer link (256-byte packets, and messages of
// 64 KiB and 1 MiB queued as shared texts, and copied) and its datagram
// socket, each beside plain sockets moving the same bytes. The "ratio" counters are framework rate over plain rate
// (goal: above 0.8); the receiving side checks each large message as it takes
// it and lets it go, as the cluster's delivery does. The large messages also
// show the rate over plain sockets held to the call and buffer sizes the link
// once kept ("ratio_to_fixed_sizes"), and, with a receiving side that keeps
// every message until all are in, over plain sockets whose reader keeps every
// message in memory of its own ("ratio_to_kept").

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/socket/identity_marker.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/socket/tcp_client.h"
#include "oxel/socket/tcp_server.h"
#include "platform/os/heap.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr std::size_t packet_size = 256;
// Packets per burst stay under the peer queue limit, which drops beyond it.
constexpr int burst = 500;
constexpr int bursts = 20;
constexpr int datagrams = 20000;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int local_port(int fd) {
  sockaddr_in a{};
  socklen_t size = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  return ntohs(a.sin_port);
}

// The framework's link: a tcp_client linked to a tcp_server's peer socket,
// ready once the peer's timer runs.
struct framework_link {
  oxel::socket::tcp_server server{0};
  oxel::socket::tcp_client client{"127.0.0.1", server.get_listening_port(),
                                  std::string(oxel::socket::identity_marker)};
  framework_link() {
    client.set_line_mode(false);
    for (int i = 0; i < 5000 && server.get_client_addresses().empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the peer's timer starts after 500 ms
  }
};

// Plain sockets: a sender connected to a receiver on loopback.
struct plain_link {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int sender = socket(AF_INET, SOCK_STREAM, 0);
  int receiver = -1;
  plain_link() {
    sockaddr_in a = loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener, 1);
    sockaddr_in to = loopback(local_port(listener));
    connect(sender, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    receiver = accept(listener, nullptr, nullptr);
  }
  ~plain_link() {
    close(sender);
    close(receiver);
    close(listener);
  }
  plain_link(const plain_link&) = delete;
  plain_link& operator=(const plain_link&) = delete;
};

// Framework: tcp_client -> tcp_server peer socket, packets gathered by the server.
double framework_tcp_rate() {
  framework_link link;
  oxel::socket::tcp_server& server = link.server;
  oxel::socket::tcp_client& client = link.client;
  const std::string packet(packet_size, 'p');
  int received = 0;
  const auto start = clock_type::now();
  for (int b = 0; b < bursts; ++b) {
    for (int i = 0; i < burst; ++i) client.queue_line(packet);
    const int target = (b + 1) * burst;
    for (int spin = 0; spin < 100000 && received < target; ++spin) {
      received += static_cast<int>(server.take_received_texts().size());
      if (received < target) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  return received / seconds_since(start);
}

// Plain: the same bytes through a connected socket pair, read as they come.
double plain_tcp_rate() {
  const plain_link link;
  const int sender = link.sender;
  const int receiver = link.receiver;
  const std::string framed = std::string(packet_size, 'p') + std::string(oxel::socket::identity_marker);
  const std::size_t total = framed.size() * burst * bursts;
  std::thread reader([&] {
    std::string buffer(65536, '\0');
    for (std::size_t got = 0; got < total;) {
      const ssize_t n = recv(receiver, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  });
  const auto start = clock_type::now();
  for (int i = 0; i < burst * bursts; ++i) send(sender, framed.data(), framed.size(), MSG_NOSIGNAL);
  reader.join();
  return burst * bursts / seconds_since(start);
}

// Large messages: 64 MiB in messages of `size` bytes through the framework's
// link, queued as the peer has room and checked once they are in, and the
// same framed bytes through plain sockets, one send per message. Bytes per
// second of each.
constexpr std::size_t large_total_bytes = 64 << 20;

struct large_rates {
  double framework = 0.0;
  double framework_copied = 0.0;
  double framework_kept = 0.0;
  double plain = 0.0;
  double plain_framework_sizes = 0.0;
  double plain_kept = 0.0;
};

// With `shared`, every message is queued as one shared text, as a cluster
// queues one frame on every link; otherwise each is copied into the queue.
// The receiving side either checks each message as it takes it and lets it
// go, as the cluster's delivery does with each batch it takes, or
// (`keep_all`) keeps every message until all are in and checks them then.
double framework_tcp_large_rate(std::size_t size, bool shared = true, bool keep_all = false) {
  framework_link link;
  oxel::socket::tcp_server& server = link.server;
  oxel::socket::tcp_client& client = link.client;
  std::string message(size, '\0');
  for (std::size_t i = 0; i < size; ++i) message[i] = static_cast<char>(i * 13 + (i >> 10));
  const auto shared_message = std::make_shared<const std::string>(message);
  const int count = static_cast<int>(large_total_bytes / size);
  std::vector<oxel::socket::peer_socket::shared_text> kept;
  int arrived = 0;
  bool intact = true;
  // The server's peer drops the oldest messages beyond its queue limit: as a
  // sender that must lose nothing would, at most that many are on their way
  // (queued and not yet taken) at once, and the rest are queued as room is made.
  constexpr int most_on_the_way = oxel::socket::tcp_server::default_peer_queue_limit;
  const auto take_arrived = [&] {
    for (auto& text : server.take_received_texts()) {
      ++arrived;
      if (keep_all)
        kept.push_back(std::move(text));
      else
        intact = intact && text && *text == message;
    }
  };
  const auto start = clock_type::now();
  int queued = 0;
  for (int spin = 0; spin < 2000000 && arrived < count; ++spin) {
    for (; queued < count && queued - arrived < most_on_the_way; ++queued) {
      if (shared)
        client.queue_line(shared_message);
      else
        client.queue_line(message);
    }
    take_arrived();
    if (arrived < count) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const double seconds = seconds_since(start);
  intact = intact && arrived == count &&
           std::all_of(kept.begin(), kept.end(), [&](const auto& text) { return text && *text == message; });
  return intact ? static_cast<double>(count) * static_cast<double>(size) / seconds : 0.0;
}

// How plain sockets move the framed messages: in one call per message and
// reads of 1 MiB with the kernel's own buffer sizes, or (`framework_sizes`)
// with the sizes the framework's link kept until it let the kernel size its
// buffers: 7168 bytes per send and recv call, and the accepted side's send and
// receive buffers asked as 65535. The second is the floor those sizes left.
//
// With `keep`, the reader keeps every message in memory of its own, as the
// link's receiver hands each one on (the others reuse one buffer).
double plain_tcp_large_rate(std::size_t size, bool framework_sizes = false, bool keep = false) {
  const plain_link link;
  const int sender = link.sender;
  const int receiver = link.receiver;
  constexpr std::size_t framework_piece = 7168;
  if (framework_sizes) {
    const int buffer_size = 65535;
    setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof(buffer_size));
    setsockopt(receiver, SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof(buffer_size));
  }
  const std::size_t most_per_call = framework_sizes ? framework_piece : std::size_t{1} << 20;
  const std::string framed = std::string(size, 'p') + std::string(oxel::socket::identity_marker);
  const std::size_t count = large_total_bytes / size;
  const std::size_t total = framed.size() * count;
  std::vector<std::string> kept;
  std::thread reader([&] {
    if (keep) {
      kept.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        std::string& message = kept.emplace_back();
        message.resize(framed.size());
        for (std::size_t got = 0; got < message.size();) {
          const ssize_t n = recv(receiver, message.data() + got, message.size() - got, 0);
          if (n <= 0) return;
          got += static_cast<std::size_t>(n);
        }
      }
      return;
    }
    std::string buffer(most_per_call, '\0');
    for (std::size_t got = 0; got < total;) {
      const ssize_t n = recv(receiver, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  });
  const std::size_t piece = framework_sizes ? framework_piece : framed.size();
  const auto start = clock_type::now();
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t sent = 0; sent < framed.size();) {
      const ssize_t n = send(sender, framed.data() + sent, std::min(piece, framed.size() - sent), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  reader.join();
  return static_cast<double>(count * size) / seconds_since(start);
}

void BM_peer_link_large_messages(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  large_rates rates;
  for (auto _ : state) {
    rates.framework = framework_tcp_large_rate(size);
    rates.framework_copied = framework_tcp_large_rate(size, false);
    rates.framework_kept = framework_tcp_large_rate(size, true, true);
    rates.plain = plain_tcp_large_rate(size);
    rates.plain_framework_sizes = plain_tcp_large_rate(size, true);
    rates.plain_kept = plain_tcp_large_rate(size, false, true);
  }
  if (rates.framework == 0.0 || rates.framework_copied == 0.0 || rates.framework_kept == 0.0)
    state.SkipWithError("messages were lost or changed on the way");
  state.counters["framework_MBps"] = rates.framework / 1e6;
  // The same messages, each copied into the client's queue by the caller.
  state.counters["framework_copied_MBps"] = rates.framework_copied / 1e6;
  state.counters["plain_MBps"] = rates.plain / 1e6;
  state.counters["ratio"] = rates.plain > 0 ? rates.framework / rates.plain : 0;
  // The same plain sockets held to the link's sizes: what is left for the framework's own code.
  state.counters["plain_fixed_sizes_MBps"] = rates.plain_framework_sizes / 1e6;
  state.counters["ratio_to_fixed_sizes"] =
      rates.plain_framework_sizes > 0 ? rates.framework / rates.plain_framework_sizes : 0;
  // A receiving side that keeps every message until all are in, over plain
  // sockets whose reader keeps every message as well.
  state.counters["framework_kept_MBps"] = rates.framework_kept / 1e6;
  state.counters["plain_kept_MBps"] = rates.plain_kept / 1e6;
  state.counters["ratio_to_kept"] = rates.plain_kept > 0 ? rates.framework_kept / rates.plain_kept : 0;
}
BENCHMARK(BM_peer_link_large_messages)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->Unit(benchmark::kMillisecond);

// Framework datagrams: SOCKET_UDP_V3 to SOCKET_UDP_V3; counts what arrived.
double framework_udp_rate() {
  oxel::socket::SOCKET_UDP_V3 receiver(oxel::socket::SOCKET::non_blocking_mode);
  std::string text;
  receiver.receive(text, 0, "", 0, "127.0.0.1");
  receiver.set_receive_buffer_size_quiet(8 << 20);
  const int port = receiver.get_local_port();
  std::atomic<bool> sending{true};
  int received = 0;
  std::thread reader([&] {
    for (;;) {
      if (receiver.receive(text, 0, "", 0, "127.0.0.1") > 0) {
        ++received;
      } else if (!sending) {
        break;
      }
    }
  });
  oxel::socket::SOCKET_UDP_V3 sender(oxel::socket::SOCKET::non_blocking_mode);
  const std::string datagram(packet_size, 'd');
  const auto start = clock_type::now();
  for (int i = 0; i < datagrams; ++i) sender.send_string(datagram, port, "127.0.0.1");
  sending = false;
  reader.join();
  return received / seconds_since(start);
}

double plain_udp_rate() {
  const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = loopback(0);
  bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  const int big = 8 << 20;
  setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
  const int sender = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = loopback(local_port(receiver));
  std::atomic<bool> sending{true};
  int received = 0;
  std::thread reader([&] {
    char buffer[65536];
    for (;;) {
      if (recv(receiver, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
        ++received;
      } else if (!sending) {
        break;
      }
    }
  });
  const std::string datagram(packet_size, 'd');
  const auto start = clock_type::now();
  for (int i = 0; i < datagrams; ++i)
    sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  sending = false;
  reader.join();
  const double rate = received / seconds_since(start);
  close(sender);
  close(receiver);
  return rate;
}

void BM_peer_link_packets(benchmark::State& state) {
  double framework = 0, plain = 0;
  for (auto _ : state) {
    framework = framework_tcp_rate();
    plain = plain_tcp_rate();
  }
  state.counters["framework_packets_per_s"] = framework;
  state.counters["plain_packets_per_s"] = plain;
  state.counters["ratio"] = plain > 0 ? framework / plain : 0;
}
// A shared machine makes single runs noisy: read the medians.
BENCHMARK(BM_peer_link_packets)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_udp_datagrams(benchmark::State& state) {
  double framework = 0, plain = 0;
  for (auto _ : state) {
    framework = framework_udp_rate();
    plain = plain_udp_rate();
  }
  state.counters["framework_datagrams_per_s"] = framework;
  state.counters["plain_datagrams_per_s"] = plain;
  state.counters["ratio"] = plain > 0 ? framework / plain : 0;
}
BENCHMARK(BM_udp_datagrams)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

// As the program does at its start: the link's receiver hands each message on
// in memory of its own, which then comes from the blocks freed before it.
int main(int argc, char** argv) {
  platform::os::keep_freed_blocks_for_reuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
