#pragma once

// A beacon of the tests' own on the master side of a pseudo-terminal whose
// slave stands for the bridge's port, and a sysfs tree that names it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "oxel/io/kalvex/ostrel_config_interface.h"

namespace oxel::io::kalvex::ostrel_test {

using bytes = byte_string;

inline bytes of(std::initializer_list<int> values) {
  bytes b;
  for (const int v : values) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}

inline const bytes serial = of({0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56});

// A reply frame: start byte, length, frame data 01 .. .. .. .. then the message.
inline bytes reply_frame(const bytes& message) {
  bytes data = of({0x01, 0x00, 0x00, 0x00, 0x00});
  data += message;
  return ostrel_config_interface::wire_frame(data);
}

inline bytes identity_message(const std::string& name, const bytes& serial_bytes = serial) {
  bytes m = of({0xC1, 0x00, 0x01});
  m += serial_bytes;
  m.append(name.begin(), name.end());
  return m;
}

// A register answer: the serial, then registers 1 ... `count` high byte first.
inline bytes register_message(const std::array<int, 12>& registers, int count, const bytes& serial_bytes = serial) {
  bytes m = of({0xC1, 0x00, 0x00});
  m += serial_bytes;
  for (int r = 1; r <= count; ++r) {
    m.push_back(static_cast<std::uint8_t>(registers[r] >> 8));
    m.push_back(static_cast<std::uint8_t>(registers[r] & 0xFF));
  }
  return m;
}

// The message of a request as the beacon reads it (from byte 5 of the frame data).
inline bytes request_message(const bytes& wire) {
  if (wire.size() < 4 || wire[0] != 0x7E) return {};
  const bytes body = ostrel_config_interface::unescape_frame(wire.substr(1));
  if (body.size() < 3) return {};
  const std::size_t length = static_cast<std::size_t>(body[0]) * 256 + body[1];
  if (body.size() < 2 + length || length < 5) return {};
  return body.substr(2 + 5, length - 5);
}

// Answers every request like a beacon with one serial: its identity, its
// registers (11, or 8 with `one_id`), and register and name writes, which it
// keeps and applies.
class beacon_peer {
 public:
  beacon_peer() {
    char name[256] = {};
    EXPECT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
    registers = {0, 10928, 254, 255, 4, 19, 0, 101, 419, 0, 0, 0};
  }
  ~beacon_peer() {
    stop();
    ::close(slave_);
    ::close(master_);
  }
  void start() {
    running_ = true;
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  const std::string& path() const { return path_; }
  int slave() const { return slave_; }

  // Register writes received, as (register, value).
  std::vector<std::pair<int, int>> writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  std::string name() {
    std::lock_guard lock(mutex_);
    return name_;
  }

  std::array<int, 12> registers;  // index = register number; set before start()
  bool one_id = false;

 private:
  void run() {
    while (running_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      bytes wire = read_burst();
      const bytes message = request_message(wire);
      if (message.size() < 3 || message[0] != 0xC1) continue;
      const bool write = (message[1] & 0x04) != 0;
      const bool identity = message[2] == 1;
      const bytes payload = message.substr(3);
      bytes reply;
      {
        std::lock_guard lock(mutex_);
        if (identity && write && payload.size() >= 8) {
          const bytes text = payload.substr(8);
          name_.assign(text.begin(), text.end());
          while (!name_.empty() && (name_.back() == ' ' || name_.back() == '\0')) name_.pop_back();
        } else if (!identity && write && payload.size() >= 12) {
          const int reg = payload[8];
          const int value = payload[9] * 256 + payload[10];
          writes_.emplace_back(reg, value);
          if (reg >= 1 && reg <= 11) registers[reg] = value;
        }
        reply = reply_frame(identity ? identity_message(name_) : register_message(registers, one_id ? 8 : 11));
      }
      if (::write(master_, reply.data(), reply.size()) < 0) return;
    }
  }
  // The bytes of one request: until a short pause.
  bytes read_burst() {
    bytes got;
    for (;;) {
      std::uint8_t buffer[256];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) return got;
    }
  }

  int master_ = -1, slave_ = -1;
  std::string path_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::pair<int, int>> writes_;
  std::string name_ = "Beacon";
};

// A sysfs tree: class/tty/<name>/device links into a USB interface whose
// parent holds idVendor and idProduct; and a device folder whose entries
// link to the ports (a pseudo-terminal for the bridge).
class fake_sysfs {
 public:
  explicit fake_sysfs(const std::string& tag = "ostrel")
      : root_(std::filesystem::temp_directory_path() / (tag + "_sysfs_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "class" / "tty");
    std::filesystem::create_directories(root_ / "dev");
  }
  ~fake_sysfs() { std::filesystem::remove_all(root_); }
  void add(const std::string& tty, const std::string& vendor, const std::string& product,
           const std::string& target = "") {
    const auto usb = root_ / "devices" / ("usb_" + tty);
    const auto interface = usb / "1-1:1.0";
    std::filesystem::create_directories(interface / tty);
    std::ofstream(usb / "idVendor") << vendor << "\n";
    std::ofstream(usb / "idProduct") << product << "\n";
    std::filesystem::create_directories(root_ / "class" / "tty" / tty);
    std::filesystem::create_directory_symlink(interface, root_ / "class" / "tty" / tty / "device");
    if (!target.empty()) std::filesystem::create_symlink(target, root_ / "dev" / tty);
  }
  std::string root() const { return root_.string(); }
  std::string device_dir() const { return (root_ / "dev").string() + "/"; }

 private:
  std::filesystem::path root_;
};

}  // namespace oxel::io::kalvex::ostrel_test
