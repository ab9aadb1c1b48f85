// Media import rates, in one run:
// - a local import (chunked copy into a temporary folder, then the rename into
//   the media folder) beside `dd bs=1M oflag=direct` copying the same file on
//   the same disk;
// - one hop of the import ring between two servers on 127.0.0.1 and
//   127.0.0.2 beside a plain TCP copy of the same bytes on loopback.
// The "ratio" counters are import rate over reference rate (goal: 0.5 or
// more for the local import, 0.8 for the ring hop, whose copies are checked
// against the source's checksum). The ring hop also gives the CPU time the
// process spent in the hop and in the plain copy ("hop_cpu_ms",
// "tcp_cpu_ms"): on a busy machine the rates follow the load, the CPU times
// much less. Beside them the same ring done by plain calls, keeping both
// copies ("plain_ring_MBps", "ratio_to_plain_ring"): the plain TCP copy
// neither crosses loopback twice nor writes a file, which the ring must.
// OXEL_BENCH_IMPORT_MB sets the local
// file size (1024 by default), OXEL_BENCH_RING_MB the ring's (256).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_executor.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr std::int32_t media_folder_ids[] = {90, 91};
constexpr std::int32_t temp_folder_id = 92;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The CPU time of every thread of the process so far (user and system), in milliseconds.
double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

std::uint64_t megabytes_from(const char* variable, std::uint64_t fallback) {
  const char* text = std::getenv(variable);
  const long long value = text ? std::atoll(text) : 0;
  return (value > 0 ? static_cast<std::uint64_t>(value) : fallback) * 1024 * 1024;
}

// A work folder beside the benchmark (the disk under test), gone at the end.
struct work_folder {
  std::filesystem::path path = std::filesystem::current_path() / ("media_import_bench_" + std::to_string(getpid()));
  work_folder() {
    for (const char* sub : {"source", "content0", "content1", "tmp"}) std::filesystem::create_directories(path / sub);
    auto* registry = oxel::singleton<oxel::system::folder_registry>::get_instance();
    registry->set_folder(media_folder_ids[0], (path / "content0").string() + "/");
    registry->set_folder(media_folder_ids[1], (path / "content1").string() + "/");
    registry->set_folder(temp_folder_id, (path / "tmp").string() + "/");
  }
  ~work_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // The source file of `bytes`; empty when the disk cannot hold it and the
  // `copies` the benchmark makes of it (the run reports why instead).
  std::string source(std::uint64_t bytes, int copies, std::string& why) const {
    std::error_code error;
    const std::uintmax_t available = std::filesystem::space(path, error).available;
    const std::uint64_t needed = bytes * static_cast<std::uint64_t>(1 + copies) + (64u << 20);
    if (error || available < needed) {
      why = "not enough free disk in " + path.parent_path().string() + ": " + std::to_string(needed >> 20) +
            " MB needed, " + std::to_string(available >> 20) + " MB free";
      return {};
    }
    const std::string file = (path / "source" / "payload.apk").string();
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + (i >> 11));
    for (std::uint64_t written = 0; written < bytes && out; written += block.size())
      out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - written)));
    out.close();
    if (!out) {
      why = "the source file could not be written: " + file;
      return {};
    }
    return file;
  }
};

// A 64-bit sum of a file's bytes, eight at a time (FNV-1a over words); 0
// when it cannot be read.
std::uint64_t file_checksum(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  std::uint64_t sum = 14695981039346656037ull;
  std::vector<std::uint64_t> block(1 << 17);
  while (in) {
    std::fill(block.begin(), block.end(), 0);
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
    const std::size_t words = (static_cast<std::size_t>(in.gcount()) + 7) / 8;
    for (std::size_t i = 0; i < words; ++i) sum = (sum ^ block[i]) * 1099511628211ull;
    sum ^= static_cast<std::uint64_t>(in.gcount());
  }
  return sum;
}

void use_temp_folder(oxel::media::media_system& system) {
  oxel::media::media_system_preferences preferences = system.get_system_preferences();
  preferences.tmp_directory = temp_folder_id;
  system.set_system_preferences(preferences);
}

bool port_free_on(int port, std::uint32_t host) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(host);
  const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return free;
}

void BM_local_import_against_dd(benchmark::State& state) {
  const std::uint64_t bytes = megabytes_from("OXEL_BENCH_IMPORT_MB", 1024);
  work_folder work;
  std::string why;
  // The import's copy and dd's.
  const std::string source = work.source(bytes, 2, why);
  if (source.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  double import_seconds = 0.0;
  double dd_seconds = 0.0;
  for (auto _ : state) {
    oxel::media::media_system system;
    use_temp_folder(system);
    oxel::media::media_import_task_executor::reset_lane_count();
    oxel::media::media_import_task_executor::transfer_base_port = 0;
    oxel::media::media_import_task_executor lane;
    lane.set_media_system(&system);
    oxel::media::media_task_import task(source, media_folder_ids[0], bytes, "");
    const auto start = clock_type::now();
    const int result = lane.import_file(task, false, [] { return 1; });
    import_seconds = seconds_since(start);
    if (result != 0) state.SkipWithError(task.get_error_message().c_str());

    const std::string command = "dd if='" + source + "' of='" + (work.path / "content1" / "dd.bin").string() +
                                "' bs=1M oflag=direct status=none";
    const auto dd_start = clock_type::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("dd failed");
    dd_seconds = seconds_since(dd_start);
  }
  const double megabytes = static_cast<double>(bytes) / 1e6;
  state.counters["import_MBps"] = megabytes / import_seconds;
  state.counters["dd_MBps"] = megabytes / dd_seconds;
  state.counters["ratio"] = dd_seconds / import_seconds;
}
BENCHMARK(BM_local_import_against_dd)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A socket listening on a free loopback port.
int listening() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 1);
  return fd;
}

// A socket connected to `listener`; -1 when the connection failed.
int connected(int listener) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
}

// A plain TCP copy of `bytes` on loopback; its time in seconds.
double plain_tcp_copy_seconds(std::uint64_t bytes) {
  const int listener = listening();
  const auto start = clock_type::now();
  std::thread reader([listener, bytes] {
    const int fd = ::accept(listener, nullptr, nullptr);
    std::vector<char> buffer(1 << 20);
    std::uint64_t got = 0;
    while (got < bytes) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      got += static_cast<std::uint64_t>(n);
    }
    ::close(fd);
  });
  const int fd = connected(listener);
  std::vector<char> block(500000, 'x');
  for (std::uint64_t sent = 0; sent < bytes;) {
    const ssize_t n = ::write(fd, block.data(), std::min<std::uint64_t>(block.size(), bytes - sent));
    if (n <= 0) break;
    sent += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  reader.join();
  ::close(listener);
  return seconds_since(start);
}

// The same ring done by plain calls, the least a forwarding server that
// keeps the file has to do: A sends the source with sendfile to B; B reads
// each piece, writes it into its new copy and sends it on to A; A writes
// what comes back into its own copy. Both copies are new files, reserved as
// the import reserves them. Its time in seconds (negative when a call failed
// or a copy differs from the source) and the process's CPU time in it.
struct plain_ring_cost {
  double seconds = -1.0;
  double cpu_ms = 0.0;
};
plain_ring_cost plain_ring(const std::string& source, const std::filesystem::path& folder, std::uint64_t bytes) {
  const auto new_copy = [bytes](const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0 && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes)) != 0) ::ftruncate(fd, static_cast<off_t>(bytes));
    return fd;
  };
  // Reads `bytes` from `from` into `file`, sending each piece on to `onward` when that is open.
  const auto keep = [bytes](int from, int file, int onward) {
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t got = 0; got < bytes;) {
      const ssize_t n = ::read(from, buffer.data(), buffer.size());
      if (n <= 0) return false;
      if (::pwrite(file, buffer.data(), static_cast<std::size_t>(n), static_cast<off_t>(got)) != n) return false;
      for (ssize_t sent = 0; onward >= 0 && sent < n;) {
        const ssize_t m = ::write(onward, buffer.data() + sent, static_cast<std::size_t>(n - sent));
        if (m <= 0) return false;
        sent += m;
      }
      got += static_cast<std::uint64_t>(n);
    }
    return true;
  };
  const int to_b_listener = listening();
  const int to_a_listener = listening();
  const int source_fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  const double cpu_start = process_cpu_ms();
  const auto start = clock_type::now();
  const int a_out = connected(to_b_listener);
  const int b_in = ::accept(to_b_listener, nullptr, nullptr);
  const int b_out = connected(to_a_listener);
  const int a_in = ::accept(to_a_listener, nullptr, nullptr);
  const int copy_a = new_copy(folder / "plain_a");
  const int copy_b = new_copy(folder / "plain_b");
  bool b_done = false;
  std::thread b([&] { b_done = keep(b_in, copy_b, b_out); });
  bool a_sent = true;
  std::thread a_sender([&] {
    for (off_t at = 0; a_sent && static_cast<std::uint64_t>(at) < bytes;)
      a_sent = ::sendfile(a_out, source_fd, &at, static_cast<std::size_t>(bytes - static_cast<std::uint64_t>(at))) > 0;
  });
  const bool a_done = keep(a_in, copy_a, -1);
  a_sender.join();
  b.join();
  const plain_ring_cost cost{seconds_since(start), process_cpu_ms() - cpu_start};
  for (const int fd : {a_out, b_in, b_out, a_in, copy_a, copy_b, source_fd, to_b_listener, to_a_listener}) ::close(fd);
  const std::uint64_t expected = file_checksum(source);
  const bool same = file_checksum(folder / "plain_a") == expected && file_checksum(folder / "plain_b") == expected;
  std::filesystem::remove(folder / "plain_a");
  std::filesystem::remove(folder / "plain_b");
  return a_done && b_done && a_sent && same ? cost : plain_ring_cost{};
}

void BM_ring_hop_against_plain_tcp(benchmark::State& state) {
  const std::uint64_t bytes = megabytes_from("OXEL_BENCH_RING_MB", 256);
  work_folder work;
  std::string why;
  // The two servers' copies.
  const std::string source = work.source(bytes, 2, why);
  if (source.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  int port = 0;
  for (int candidate = 47000; candidate < 48000 && port == 0; candidate += 7)
    if (port_free_on(candidate, 0x7f000001u) && port_free_on(candidate, 0x7f000002u)) port = candidate;
  if (port == 0) {
    state.SkipWithError("no port free on both addresses");
    return;
  }
  double ring_seconds = 0.0;
  double ring_cpu_ms = 0.0;
  for (auto _ : state) {
    const std::string names[] = {"benchA", "benchB"};
    const std::string addresses[] = {"127.0.0.1", "127.0.0.2"};
    std::vector<std::unique_ptr<oxel::media::media_system>> systems;
    std::vector<std::unique_ptr<oxel::media::media_import_task_executor>> lanes;
    std::vector<std::unique_ptr<oxel::media::media_task_import>> tasks;
    oxel::media::media_import_task_executor::transfer_base_port = port;
    for (int i = 0; i < 2; ++i) {
      systems.push_back(std::make_unique<oxel::media::media_system>());
      use_temp_folder(*systems[i]);
      oxel::media::media_network_manager& network = systems[i]->get_network_manager();
      network.set_local_name(names[i]);
      network.set_local_address(addresses[i]);
      network.set_remotes({names[1 - i]}, {addresses[1 - i]});
      oxel::media::media_import_task_executor::reset_lane_count();
      lanes.push_back(std::make_unique<oxel::media::media_import_task_executor>());
      lanes[i]->set_media_system(systems[i].get());
      tasks.push_back(std::make_unique<oxel::media::media_task_import>(source, media_folder_ids[i], bytes, ""));
      tasks[i]->set_id(names[0] + "1");
    }
    int results[2] = {-1, -1};
    const double cpu_start = process_cpu_ms();
    const auto start = clock_type::now();
    std::thread receiver([&] { results[1] = lanes[1]->import_file(*tasks[1], false, [] { return 1; }); });
    results[0] = lanes[0]->import_file(*tasks[0], false, [] { return 1; });
    receiver.join();
    ring_seconds = seconds_since(start);
    ring_cpu_ms = process_cpu_ms() - cpu_start;
    if (results[0] != 0 || results[1] != 0) state.SkipWithError("the ring import failed");
    // Both servers' copies hold the source's bytes.
    const std::uint64_t expected = file_checksum(source);
    for (const char* copy : {"content0", "content1"})
      if (file_checksum(work.path / copy / "payload.apk") != expected)
        state.SkipWithError((std::string("the copy in ") + copy + " differs from the source").c_str());
  }
  const double tcp_cpu_start = process_cpu_ms();
  const double tcp_seconds = plain_tcp_copy_seconds(bytes);
  const double tcp_cpu_ms = process_cpu_ms() - tcp_cpu_start;
  const plain_ring_cost floor = plain_ring(source, work.path / "tmp", bytes);
  if (floor.seconds <= 0) state.SkipWithError("the plain ring failed or its copies differ from the source");
  const double megabytes = static_cast<double>(bytes) / 1e6;
  // The same ring by plain calls: what is left for the import's own code.
  state.counters["plain_ring_MBps"] = megabytes / floor.seconds;
  state.counters["plain_ring_cpu_ms"] = floor.cpu_ms;
  state.counters["ratio_to_plain_ring"] = floor.seconds / ring_seconds;
  state.counters["hop_cpu_ms"] = ring_cpu_ms;
  state.counters["tcp_cpu_ms"] = tcp_cpu_ms;
  state.counters["hop_MBps"] = megabytes / ring_seconds;
  state.counters["tcp_MBps"] = megabytes / tcp_seconds;
  state.counters["ratio"] = tcp_seconds / ring_seconds;
}
BENCHMARK(BM_ring_hop_against_plain_tcp)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
