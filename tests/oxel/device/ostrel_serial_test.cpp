// The beacons' serial frames, exchanges over a pseudo-terminal and the
// routing of their replies.
#include "oxel/io/kalvex/ostrel_config_interface.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "oxel/log_level.h"
#include "tests/oxel/device/ostrel_test_support.h"
#include "tests/support/log_capture.h"

namespace oxel::io::kalvex {
namespace {

using bytes = byte_string;
using config = ostrel_config_interface;
using namespace ostrel_test;

// A pseudo-terminal whose slave path stands for the bridge's port, and a
// beacon of our own on the master side that answers one request.
class pty_beacon {
 public:
  pty_beacon() {
    char name[256] = {};
    EXPECT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
  }
  ~pty_beacon() {
    if (peer_.joinable()) peer_.join();
    ::close(slave_);
    ::close(master_);
  }
  const std::string& path() const { return path_; }
  int slave() const { return slave_; }

  // Reads one request (bytes until a pause, the first within `first_wait_ms`) and writes `reply`.
  void answer_with(bytes reply, int first_wait_ms = 2000) {
    peer_ = std::thread([this, reply, first_wait_ms] {
      request_ = read_request(first_wait_ms);
      if (!reply.empty()) {
        EXPECT_EQ(::write(master_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
      }
    });
  }
  bytes request() {
    if (peer_.joinable()) peer_.join();
    return request_;
  }

 private:
  bytes read_request(int first_wait_ms) {
    bytes got;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, got.empty() ? first_wait_ms : 50) <= 0) return got;
      std::uint8_t buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::thread peer_;
  bytes request_;
};

TEST(ostrel_frames, requests_are_framed_escaped_and_summed) {
  // A probe: frame data 81 FF FF 00 02 C1 01 01 and eight 00; L = 16; checksum FF - 0x44 = BB.
  config c(false);
  c.send_command("/dev/x", bytes(8, 0), true, false, false, false, true);
  ASSERT_EQ(c.queued_requests(), 1u);
  EXPECT_EQ(config::wire_frame(of({0x81, 0xFF, 0xFF, 0x00, 0x02, 0xC1, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0})),
            of({0x7E, 0x00, 0x10, 0x81, 0xFF, 0xFF, 0x00, 0x02, 0xC1, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0xBB}));
  // Data 7E 7D 11 13: each escaped, L = 4 counting them once, checksum FF - 0x1F = E0.
  EXPECT_EQ(config::wire_frame(of({0x7E, 0x7D, 0x11, 0x13})),
            of({0x7E, 0x00, 0x04, 0x7D, 0x5E, 0x7D, 0x5D, 0x7D, 0x31, 0x7D, 0x33, 0xE0}));
  // A length byte of 0x11 is escaped too.
  EXPECT_EQ(config::wire_frame(bytes(17, 0)).substr(0, 4), of({0x7E, 0x00, 0x7D, 0x31}));
}

TEST(ostrel_frames, unescaping_and_serial_texts) {
  struct unescape_case {
    bytes in, out;
  };
  const unescape_case cases[] = {
      {of({0x01, 0x7D, 0x5E, 0x02}), of({0x01, 0x7E, 0x02})},
      {of({0x7D, 0x5D, 0x7D, 0x31, 0x7D, 0x33}), of({0x7D, 0x11, 0x13})},
      {of({0x01, 0x7D}), of({0x01, 0x7D})},  // a trailing 7D is kept
      {of({0x7D, 0x41}), of({0x41})},        // any other byte passes through
  };
  for (const unescape_case& c : cases) EXPECT_EQ(config::unescape_frame(c.in), c.out);
  EXPECT_EQ(config::serial_to_string(serial), "1234567890123456");
  EXPECT_EQ(config::serial_to_string(of({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09})), "0102030405060708");
  test::log_capture log;
  EXPECT_EQ(config::serial_to_string(of({'a', 'b', 'c'})), "");
  EXPECT_EQ(log.count(WARNING, "Could not convert serial number : abc"), 1);
}

TEST(ostrel_frames, replies_route_by_block) {
  config c(false);
  c.on_ostrel_message("p", identity_message("AB"));
  ASSERT_EQ(c.records.size(), 1u);
  const ostrel_record& r = c.records.at("p_1234567890123456");
  EXPECT_EQ(r.name, "AB");
  EXPECT_EQ(r.port, "p");
  EXPECT_FALSE(r.registers_valid);
  bytes registers = of({0xC1, 0x00, 0x00});
  registers += serial;
  registers += bytes(16, 0);
  // Neither another block, a byte 1 other than 0, another command nor a short message reaches the record.
  for (const int changed : {2, 1, 0}) {
    bytes wrong = registers;
    wrong[changed] = changed == 0 ? 0xC2 : 0x02;
    c.on_ostrel_message("p", wrong);
  }
  c.on_ostrel_message("p", of({0xC1, 0x00, 0x00}));
  EXPECT_FALSE(r.registers_valid);
  c.on_ostrel_message("p", registers);
  EXPECT_TRUE(r.registers_valid);
}

TEST(ostrel_exchange, an_identity_reply_is_routed_on_the_main_thread) {
  pty_beacon beacon;
  config c(false);
  c.set_sleep([](int) {});
  termios before{};
  ASSERT_EQ(::tcgetattr(beacon.slave(), &before), 0);
  // The name holds 0x7E and 0x11: the reply comes escaped and is read whole.
  beacon.answer_with(reply_frame(identity_message(std::string("B") + char(0x7E) + char(0x11) + "N")));
  c.send_command(beacon.path(), bytes(8, 0), true, false, false, false, true);
  c.process_next_request();
  EXPECT_EQ(beacon.request(),
            of({0x7E, 0x00, 0x10, 0x81, 0xFF, 0xFF, 0x00, 0x02, 0xC1, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0xBB}));
  EXPECT_TRUE(c.records.empty()) << "replies wait for the main thread";
  c.update();
  ASSERT_EQ(c.records.size(), 1u);
  const ostrel_record& r = c.records.begin()->second;
  EXPECT_EQ(r.port, beacon.path());
  EXPECT_EQ(r.serial_bytes, serial);
  EXPECT_EQ(r.name, std::string("B") + char(0x7E) + char(0x11) + "N");
  termios after{};
  ASSERT_EQ(::tcgetattr(beacon.slave(), &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag) << "the line settings are those of before";
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(ostrel_exchange, every_line_setting_of_the_panel_exchanges_and_is_restored) {
  struct line_case {
    int baud_rate, byte_size, parity, stop_bits;
  };
  const line_case cases[] = {{115200, 8, 0, 2}, {128000, 7, 2, 0}, {7200, 6, 3, 1}, {9600, 5, 4, 0}, {14400, 8, 1, 2}};
  for (const line_case& l : cases) {
    SCOPED_TRACE(l.baud_rate);
    pty_beacon beacon;
    config c(false);
    c.set_sleep([](int) {});
    ostrel_serial_settings settings;
    settings.baud_rate = l.baud_rate;
    settings.byte_size = l.byte_size;
    settings.parity = l.parity;
    settings.stop_bits = l.stop_bits;
    c.set_serial_settings(settings);
    termios before{};
    ASSERT_EQ(::tcgetattr(beacon.slave(), &before), 0);
    beacon.answer_with(reply_frame(identity_message("L")));
    c.send_command(beacon.path(), serial, true, false, false, false, false);
    c.process_next_request();
    beacon.request();
    c.update();
    EXPECT_EQ(c.records.size(), 1u);
    termios after{};
    ASSERT_EQ(::tcgetattr(beacon.slave(), &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  }
}

TEST(ostrel_exchange, a_byte_size_of_four_sends_nothing) {
  pty_beacon beacon;
  config c(false);
  c.set_sleep([](int) {});
  ostrel_serial_settings settings;
  settings.byte_size = 4;
  c.set_serial_settings(settings);
  test::log_capture log;
  beacon.answer_with({}, 100);
  c.send_command(beacon.path(), serial, true, false, false, false, false);
  c.process_next_request();
  EXPECT_TRUE(beacon.request().empty());
  EXPECT_EQ(log.count(WARNING, "Serial byte size 4 is not available on this system"), 1);
  EXPECT_EQ(log.count(WARNING, "Could not change serial communication settings on " + beacon.path()), 1);
}

TEST(ostrel_exchange, failures_are_logged_and_queue_nothing) {
  struct failure_case {
    const char* name;
    bytes reply;
    const char* message;
  };
  const failure_case cases[] = {
      {"wrong header", of({0x7F, 0x00, 0x02, 0x01, 0x02}), "Invalid COM packet header on port "},
      {"length 0", of({0x7E, 0x00, 0x00}), "Invalid COM packet format (invalid packet size) on port "},
      {"silent peer", bytes(), "Could not read data on COM port "},
  };
  for (const failure_case& f : cases) {
    SCOPED_TRACE(f.name);
    pty_beacon beacon;
    config c(false);
    c.set_sleep([](int) {});
    ostrel_serial_settings quick = c.get_serial_settings();
    // The silent peer is waited for briefly; a peer that answers is given time
    // to answer on a busy machine (its reply ends the read long before this).
    quick.rx_timeout_ms = f.reply.empty() ? 10 : 5000;
    c.set_serial_settings(quick);
    test::log_capture log;
    beacon.answer_with(f.reply);
    c.send_command(beacon.path(), serial, true, false, false, false, false);
    c.process_next_request();
    beacon.request();
    c.update();
    EXPECT_EQ(log.count(WARNING, f.message + beacon.path()), 1);
    EXPECT_TRUE(c.records.empty());
  }
}

// A beacon that announces a reply and falls silent part-way frees the worker
// within the read time-out and the interval time-out, whatever length it
// announced (the per-byte total for 65535 bytes at 10 s would be 91 hours,
// and more than an int holds).
TEST(ostrel_exchange, a_reply_that_falls_silent_frees_the_worker_within_the_read_time_out) {
  struct silent_case {
    const char* name;
    bytes reply;
    std::int32_t rx_timeout_ms;
  };
  const silent_case cases[] = {
      {"silent after the length", of({0x7E, 0x00, 0x20}), 100},
      {"silent after the start byte", of({0x7E}), 100},
      {"silent after three of 65535 bytes", of({0x7E, 0xFF, 0xFF, 0x01, 0x00, 0x00}), 1000},
      {"silent after three of 65535 bytes at the longest time-out", of({0x7E, 0xFF, 0xFF, 0x01, 0x00, 0x00}), 10000},
      {"silent after an escape byte", of({0x7E, 0x00, 0x08, 0x01, 0x7D}), 100},
  };
  for (const silent_case& f : cases) {
    SCOPED_TRACE(f.name);
    pty_beacon beacon;
    config c(false);
    c.set_sleep([](int) {});
    ostrel_serial_settings settings = c.get_serial_settings();
    settings.rx_timeout_ms = f.rx_timeout_ms;
    c.set_serial_settings(settings);
    beacon.answer_with(f.reply);
    c.send_command(beacon.path(), serial, true, false, false, false, false);
    // The request is written at once; the time runs from the reply.
    const auto start = std::chrono::steady_clock::now();
    c.process_next_request();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(beacon.request().empty());
    // The bound: the first byte's wait (600 ms at 100 ms) when the beacon
    // answers late, then the read time-out and 2 ms; a loaded machine gets
    // a second on top, far below the per-byte total of the long reply.
    const std::int64_t bound_ms = f.rx_timeout_ms == 100 ? 600 + 100 + 2 + 1000 : 3000;
    EXPECT_LT(took, bound_ms);
    c.update();
    EXPECT_TRUE(c.records.empty()) << "a cut reply is dropped";
  }
}

TEST(ostrel_exchange, missing_ports_and_empty_requests_open_nothing) {
  config c(false);
  int sleeps = 0;
  c.set_sleep([&](int) { ++sleeps; });
  test::log_capture log;
  c.send_command("/dev/no-such-bridge", serial, true, false, false, false, false);
  c.process_next_request();
  EXPECT_EQ(log.count(WARNING, "Could not open serial communication port /dev/no-such-bridge"), 1);
  c.queue_serial_frame("", of({1, 2}));
  sleeps = 0;
  c.process_next_request();
  c.process_next_request();  // nothing queued
  EXPECT_EQ(sleeps, 0) << "nothing was opened";
  EXPECT_EQ(c.queued_requests(), 0u);
}

TEST(ostrel_ports, only_cp210x_bridges_are_listed) {
  fake_sysfs sysfs;
  {
    test::log_capture log;
    EXPECT_TRUE(config::find_cp210x_ports(sysfs.root()).empty());
    EXPECT_EQ(log.count(WARNING, "No CP210X ports available"), 1);
  }
  sysfs.add("ttyUSB3", "10c4", "ea60");
  sysfs.add("ttyUSB0", "0403", "6001");
  sysfs.add("ttyUSB1", "10c4", "ea71");
  std::filesystem::create_directories(sysfs.root() + "/class/tty/tty0");  // no device link
  EXPECT_EQ(config::find_cp210x_ports(sysfs.root()), (std::set<std::string>{"/dev/ttyUSB1", "/dev/ttyUSB3"}));
}

}  // namespace
}  // namespace oxel::io::kalvex
