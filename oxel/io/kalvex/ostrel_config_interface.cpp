#include "oxel/io/kalvex/ostrel_config_interface.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "oxel/io/kalvex/ostrel_line_rate.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::io::kalvex {

namespace {

constexpr const char* log_channel_name = "io.kalvex.ostrel";
constexpr std::uint8_t start_byte = 0x7E;
constexpr std::uint8_t escape_byte = 0x7D;
// The longest pause between two bytes of one read.
constexpr std::int64_t read_interval_timeout_ms = 2;

void warn(const std::string& text) {
  singleton<log_manager>::get_instance()->add_message(text, WARNING, log_channel_name);
}

bool needs_escape(std::uint8_t b) { return b == 0x7E || b == 0x7D || b == 0x11 || b == 0x13; }

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// The USB device above a tty's device: the first ancestor folder with an idVendor file.
bool is_cp210x(const std::filesystem::path& tty) {
  std::error_code error;
  std::filesystem::path device = std::filesystem::canonical(tty / "device", error);
  if (error) return false;
  for (int depth = 0; depth < 8 && !device.empty() && device != device.root_path(); ++depth) {
    if (std::filesystem::exists(device / "idVendor", error)) {
      const std::string product = read_text(device / "idProduct");
      return read_text(device / "idVendor") == "10c4" && (product == "ea60" || product == "ea70" || product == "ea71");
    }
    device = device.parent_path();
  }
  return false;
}

// One open serial port; closes itself.
class serial_line {
 public:
  explicit serial_line(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ >= 0) ::ioctl(fd_, TIOCEXCL);
  }
  ~serial_line() {
    if (fd_ >= 0) ::close(fd_);
  }
  serial_line(const serial_line&) = delete;
  serial_line& operator=(const serial_line&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Waits with poll() for the whole count; true when it all came. The call
  // ends at `total_ms`, or when no byte has come `first_byte_ms` after the
  // start, or, once a byte came, `interval_ms` after the last one.
  bool read_data(std::uint8_t* buffer, std::size_t count, std::size_t& read, std::int64_t total_ms,
                 std::int64_t first_byte_ms, std::int64_t interval_ms) {
    return transfer(buffer, count, read, total_ms, first_byte_ms, interval_ms, POLLIN);
  }
  bool write_data(const std::uint8_t* buffer, std::size_t count, std::size_t& written, std::int64_t total_ms) {
    return transfer(const_cast<std::uint8_t*>(buffer), count, written, total_ms, total_ms, total_ms, POLLOUT);
  }

 private:
  bool transfer(std::uint8_t* buffer, std::size_t count, std::size_t& done, std::int64_t total_ms,
                std::int64_t first_byte_ms, std::int64_t interval_ms, short event) {
    using clock = std::chrono::steady_clock;
    done = 0;
    const auto start = clock::now();
    const auto deadline = start + std::chrono::milliseconds(total_ms);
    auto next_byte_deadline = std::min(deadline, start + std::chrono::milliseconds(first_byte_ms));
    while (done < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(next_byte_deadline - clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, event, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, std::numeric_limits<int>::max())));
      if (ready < 0) {
        if (errno == EINTR) continue;
        warn(std::string(event == POLLIN ? "read_data" : "write_data") + "() : GetLastError() returned : " +
             std::to_string(errno));
        return false;
      }
      if (ready == 0) return false;
      const ssize_t n = event == POLLIN ? ::read(fd_, buffer + done, count - done) : ::write(fd_, buffer + done, count - done);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        warn(std::string(event == POLLIN ? "read_data" : "write_data") + "() : GetLastError() returned : " +
             std::to_string(errno));
        return false;
      }
      if (n == 0 && event == POLLIN) return false;
      done += static_cast<std::size_t>(n);
      next_byte_deadline = std::min(deadline, clock::now() + std::chrono::milliseconds(interval_ms));
    }
    return true;
  }

  int fd_;
};

bool set_standard_rate(termios& t, int rate);

// Raw mode with the settings' size, parity, stop bits and rate, no flow control.
bool apply_settings(int fd, const termios& saved, const ostrel_serial_settings& s) {
  termios t = saved;
  ::cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  switch (s.byte_size) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default:
      warn("Serial byte size " + std::to_string(s.byte_size) + " is not available on this system");
      return false;
  }
  switch (s.parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (s.stop_bits != 0) t.c_cflag |= CSTOPB;  // one and a half or two
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const bool standard = set_standard_rate(t, s.baud_rate);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return false;
  if (!standard && !set_custom_rate(fd, s.baud_rate)) return false;
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);  // a pty refuses it: nothing to clear there
  return true;
}

// A rate with its own speed constant; false for the others.
bool set_standard_rate(termios& t, int rate) {
  static const std::pair<int, speed_t> rates[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
      {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
      {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& [value, speed] : rates)
    if (value == rate) {
      ::cfsetispeed(&t, speed);
      ::cfsetospeed(&t, speed);
      return true;
    }
  return false;
}

}  // namespace

ostrel_config_interface::ostrel_config_interface(bool start_worker) {
  id_manager.set_code_length(14);
  worker_timer_.set_callback([this] { process_next_request(); });
  if (start_worker) worker_timer_.start_timer();
}

ostrel_config_interface::~ostrel_config_interface() { worker_timer_.stop_timer(); }

std::set<std::string> ostrel_config_interface::find_cp210x_ports(const std::string& sysfs_root,
                                                                 const std::string& device_dir) {
  std::set<std::string> ports;
  std::error_code error;
  const std::filesystem::path ttys = std::filesystem::path(sysfs_root) / "class" / "tty";
  for (const auto& entry : std::filesystem::directory_iterator(ttys, error))
    if (is_cp210x(entry.path())) ports.insert(device_dir + entry.path().filename().string());
  if (ports.empty()) warn("No CP210X ports available");
  return ports;
}

void ostrel_config_interface::send_command(const std::string& port, const byte_string& payload, bool request,
                                           bool bit1, bool write, bool bit7, bool identity_block) {
  byte_string message;
  message.push_back(0xC1);
  message.push_back(static_cast<std::uint8_t>((request ? 0x01 : 0) | (bit1 ? 0x02 : 0) | (write ? 0x04 : 0) |
                                              (bit7 ? 0x80 : 0)));
  message.push_back(identity_block ? 1 : 0);
  message += payload;
  send_frame_data(port, message);
}

void ostrel_config_interface::send_frame_data(const std::string& port, const byte_string& message) {
  byte_string data = {0x81, 0xFF, 0xFF, 0x00, 0x02};
  data += message;
  queue_serial_frame(port, data);
}

void ostrel_config_interface::queue_serial_frame(const std::string& port, const byte_string& frame_data) {
  const byte_string wire = wire_frame(frame_data);
  std::lock_guard lock(comm_mutex_);
  requests_.emplace_back(port, wire);
}

byte_string ostrel_config_interface::wire_frame(const byte_string& frame_data) {
  byte_string body;
  body.push_back(static_cast<std::uint8_t>(frame_data.size() >> 8));
  body.push_back(static_cast<std::uint8_t>(frame_data.size() & 0xFF));
  body += frame_data;
  unsigned sum = 0;
  for (const std::uint8_t b : frame_data) sum += b;
  body.push_back(static_cast<std::uint8_t>(0xFF - (sum & 0xFF)));
  byte_string wire(1, start_byte);
  wire += escape_frame(body);
  return wire;
}

byte_string ostrel_config_interface::escape_frame(const byte_string& bytes) {
  byte_string out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (needs_escape(b)) {
      out.push_back(escape_byte);
      out.push_back(static_cast<std::uint8_t>(b ^ 0x20));
    } else {
      out.push_back(b);
    }
  }
  return out;
}

std::uint8_t ostrel_config_interface::unescape_byte(std::uint8_t byte) {
  switch (byte) {
    case 0x31: return 0x11;
    case 0x33: return 0x13;
    case 0x5D: return 0x7D;
    case 0x5E: return 0x7E;
    default: return byte;
  }
}

byte_string ostrel_config_interface::unescape_frame(const byte_string& bytes) {
  byte_string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == escape_byte && i + 1 < bytes.size()) {
      out.push_back(unescape_byte(bytes[++i]));
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

std::string ostrel_config_interface::serial_to_string(const byte_string& bytes) {
  if (bytes.size() < 8) {
    warn("Could not convert serial number : " + std::string(bytes.begin(), bytes.end()));
    return "";
  }
  std::string text;
  for (int i = 0; i < 8; ++i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", (bytes[i] >> 4) * 10 + (bytes[i] & 0x0F));
    text += digits;
  }
  return text;
}

ostrel_serial_settings ostrel_config_interface::get_serial_settings() {
  std::lock_guard lock(comm_mutex_);
  return serial_settings_;
}

void ostrel_config_interface::set_serial_settings(const ostrel_serial_settings& settings) {
  std::lock_guard lock(comm_mutex_);
  serial_settings_ = settings;
}

std::size_t ostrel_config_interface::queued_requests() {
  std::lock_guard lock(comm_mutex_);
  return requests_.size();
}

std::vector<std::pair<std::string, byte_string>> ostrel_config_interface::queued_frames() {
  std::lock_guard lock(comm_mutex_);
  return {requests_.begin(), requests_.end()};
}

void ostrel_config_interface::set_sleep(std::function<void(int ms)> sleep) {
  std::lock_guard lock(comm_mutex_);
  sleep_ = std::move(sleep);
}

void ostrel_config_interface::pause(int ms) {
  std::function<void(int)> sleep;
  {
    std::lock_guard lock(comm_mutex_);
    sleep = sleep_;
  }
  if (sleep)
    sleep(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ostrel_config_interface::process_next_request() {
  std::string port;
  byte_string frame;
  ostrel_serial_settings settings;
  {
    std::lock_guard lock(comm_mutex_);
    if (!requests_.empty()) {
      port = requests_.front().first;
      frame = requests_.front().second;
      requests_.pop_front();
    }
    settings = serial_settings_;
  }
  if (port.empty() || frame.empty()) return;

  serial_line line(port);
  pause(10);
  if (!line.is_open()) {
    warn("Could not open serial communication port " + port);
    return;
  }
  // The total time-out of one call: a constant and a part per byte, in
  // 64 bits (10 s x 5 x 65535 bytes does not fit an int).
  const auto total_timeout = [](std::int32_t constant_ms, std::size_t count) {
    const std::int64_t constant = std::max<std::int32_t>(constant_ms, 0);
    return constant + 5 * constant * static_cast<std::int64_t>(count);
  };
  const auto rx_timeout = [&](std::size_t count) { return total_timeout(settings.rx_timeout_ms, count); };
  const auto tx_timeout = [&](std::size_t count) { return total_timeout(settings.tx_timeout_ms, count); };
  // The first byte of the reply may take the whole read time-out. Once the
  // reply has begun, a read waits at most the constant read time-out for its
  // first byte and the interval time-out between bytes: a beacon that falls
  // silent after announcing a long reply frees the worker at once.
  const std::int64_t reply_wait_ms = std::max<std::int32_t>(settings.rx_timeout_ms, 0);
  const auto read_reply = [&](std::uint8_t* buffer, std::size_t wanted, std::size_t& got) {
    return line.read_data(buffer, wanted, got, rx_timeout(wanted), reply_wait_ms, read_interval_timeout_ms);
  };
  pause(10);
  if (::tcflush(line.fd(), TCIOFLUSH) != 0) {
    warn("Could not purge serial communication resources on port " + port);
    pause(10);
    return;
  }
  pause(10);
  termios saved{};
  const bool have_saved = ::tcgetattr(line.fd(), &saved) == 0;
  pause(10);
  byte_string reply;
  bool received = false;
  if (!have_saved) {
    warn("Could not change serial communication settings on " + port);
  } else if (!apply_settings(line.fd(), saved, settings)) {
    warn("Could not change serial communication settings on " + port);
    if (::tcsetattr(line.fd(), TCSANOW, &saved) != 0) warn("Could not change serial communication settings on " + port);
  } else {
    [&] {
      pause(10);
      std::size_t count = 0;
      if (!line.write_data(frame.data(), frame.size(), count, tx_timeout(frame.size()))) {
        warn("Could not write data on COM port " + port);
        return;
      }
      pause(10);
      std::uint8_t byte = 0;
      if (!line.read_data(&byte, 1, count, rx_timeout(1), rx_timeout(1), read_interval_timeout_ms)) {
        warn("Could not read data on COM port " + port);
        return;
      }
      std::uint8_t high = 0;
      if (byte != start_byte || !read_reply(&high, 1, count)) {
        warn("Invalid COM packet header on port " + port);
        return;
      }
      const auto unescaped = [&](std::uint8_t& b) {
        std::uint8_t next = 0;
        if (b == escape_byte && read_reply(&next, 1, count)) b = unescape_byte(next);
      };
      unescaped(high);
      std::uint8_t low = 0;
      if (!read_reply(&low, 1, count)) return;
      unescaped(low);
      const std::size_t length = static_cast<std::size_t>(high) * 256 + low;
      if (length == 0) {
        warn("Invalid COM packet format (invalid packet size) on port " + port);
        return;
      }
      byte_string data(length, 0);
      const bool whole = read_reply(data.data(), length, count);
      data.resize(count);
      reply = data;
      if (!whole) return;
      std::size_t escapes = 0;
      for (const std::uint8_t b : data) escapes += b == escape_byte;
      if (escapes > 0) {
        byte_string more(escapes, 0);
        read_reply(more.data(), escapes, count);
        more.resize(count);
        reply += more;
      }
      received = true;
    }();
    if (received) {
      std::lock_guard lock(comm_mutex_);
      replies_.emplace_back(port, reply);
    }
    if (::tcsetattr(line.fd(), TCSANOW, &saved) != 0) warn("Could not change serial communication settings on " + port);
  }
  pause(10);
}

void ostrel_config_interface::update() {
  std::vector<std::pair<std::string, byte_string>> replies;
  {
    std::lock_guard lock(comm_mutex_);
    replies.swap(replies_);
  }
  for (const auto& [port, bytes] : replies) route_reply(port, bytes);
}

void ostrel_config_interface::route_reply(const std::string& port, const byte_string& bytes) {
  if (bytes.empty()) return;
  const byte_string data = unescape_frame(bytes);
  if (data.size() < 6 || data[0] != 0x01) return;
  on_ostrel_message(port, data.substr(5));
}

void ostrel_config_interface::on_ostrel_message(const std::string& port, const byte_string& message) {
  if (message.size() < 4 || message[0] != 0xC1 || message[1] != 0) return;
  const byte_string payload = message.substr(3);
  if (message[2] & 1) {
    on_identify_ostrel_reply(port, payload);
  } else if (message[2] == 0) {
    on_refresh_ostrel_reply(port, payload);
  }
}

}  // namespace oxel::io::kalvex
