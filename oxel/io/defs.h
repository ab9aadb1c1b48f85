#pragma once

#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>

namespace oxel::io {

// The description of one device of an I/O family: a plain value.
struct io_device_info {
  // The device's kind within its family.
  int type = 0;
  std::string manufacturer;
  // The name families find their hardware again by.
  std::string model_name = "No Device";
  // A further identifier (a port, a channel set, a serial number).
  std::string id;

  friend bool operator==(const io_device_info&, const io_device_info&) = default;
};

// The "<io_device_info>" text form of a description: every field an element
// of its own, texts kept with their line breaks.
void write_io_device_info(std::ostream& out, const io_device_info& info);
// Reads a description from that form. A text that starts with another token
// leaves the description and the stream where they were; a missing closing
// tag is reported and the fields read so far stay.
void read_io_device_info(std::istream& in, io_device_info& info);
std::string to_string(const io_device_info& info);
// The description a text holds, from the default description.
io_device_info from_string(const std::string& text);

// The head of every device object of the I/O families: its own copy of the
// description, read under the device mutex.
class io_device {
 public:
  explicit io_device(io_device_info info) : info_(std::move(info)) {}
  io_device(const io_device&) = delete;
  io_device& operator=(const io_device&) = delete;
  virtual ~io_device() = default;

  io_device_info get_device_info() const {
    std::lock_guard lock(device_mutex_);
    return info_;
  }
  std::string get_model_name() const {
    std::lock_guard lock(device_mutex_);
    return info_.model_name;
  }

 protected:
  mutable std::recursive_mutex device_mutex_;

 private:
  io_device_info info_;
};

}  // namespace oxel::io
