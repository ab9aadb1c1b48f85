#include "oxel/io/midi_interface.h"

#include <string>
#include <utility>

#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::io {

namespace {

constexpr unsigned char quarter_frame_status = 0xF1;
// The frame rates of the time code's rate bits: 24, 25, 29.97 drop-frame
// (counted as 30) and 30.
constexpr std::array<int, 4> rate_frames = {24, 25, 30, 30};

struct time_code_fields {
  int hours, minutes, seconds, frames, rate;
};

bool in_range(const time_code_fields& t) {
  return t.hours < 24 && t.minutes < 60 && t.seconds < 60 &&
         t.frames < rate_frames[static_cast<std::size_t>(t.rate)];
}

std::int64_t to_code(const time_code_fields& t) {
  return ((static_cast<std::int64_t>(t.hours) * 100 + t.minutes) * 100 + t.seconds) * 100 + t.frames;
}

// The code a number of frames later, wrapping after 23:59:59.
time_code_fields advance(time_code_fields t, int frames) {
  const int per_second = rate_frames[static_cast<std::size_t>(t.rate)];
  t.frames += frames;
  t.seconds += t.frames / per_second;
  t.frames %= per_second;
  t.minutes += t.seconds / 60;
  t.seconds %= 60;
  t.hours += t.minutes / 60;
  t.minutes %= 60;
  t.hours %= 24;
  return t;
}

void log(const std::string& text, int level) {
  singleton<log_manager>::get_instance()->add_message(text, level, "io.midi");
}

}  // namespace

std::int64_t midi_time_code::get_code() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return code_;
}

void midi_time_code::set_code(std::int64_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  code_ = code;
}

bool midi_time_code::receive(const std::vector<unsigned char>& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (m.size() == 2 && m[0] == quarter_frame_status && m[1] < 0x80) return take_quarter_frame(m[1]);
  const bool full_frame = m.size() == 10 && m[0] == 0xF0 && m[1] == 0x7F && m[3] == 0x01 && m[4] == 0x01 &&
                          m[9] == 0xF7;
  if (!full_frame) return false;
  const time_code_fields t{m[5] & 0x1F, m[6], m[7], m[8], (m[5] >> 5) & 0x03};
  if (!in_range(t)) return false;
  code_ = to_code(t);
  next_piece_ = -1;  // a full frame is a locate: quarter frames start a fresh run
  return true;
}

bool midi_time_code::take_quarter_frame(unsigned char data) {
  const int piece = data >> 4;
  const int value = data & 0x0F;
  if (piece == 0) {
    next_piece_ = 0;
  } else if (piece != next_piece_) {
    next_piece_ = -1;
    return false;
  }
  pieces_[static_cast<std::size_t>(piece)] = value;
  if (piece < 7) {
    next_piece_ = piece + 1;
    return true;
  }
  next_piece_ = -1;
  const time_code_fields t{pieces_[6] | ((pieces_[7] & 0x01) << 4), pieces_[4] | ((pieces_[5] & 0x03) << 4),
                           pieces_[2] | ((pieces_[3] & 0x03) << 4), pieces_[0] | ((pieces_[1] & 0x01) << 4),
                           (pieces_[7] >> 1) & 0x03};
  if (!in_range(t)) return false;
  // The run took two frames to arrive: the code it names was current at its first piece.
  code_ = to_code(advance(t, 2));
  return true;
}

midi_interface::~midi_interface() {
  // The inputs close before the system they belong to.
  devices_.clear();
}

void midi_interface::set_system(std::unique_ptr<platform::midi::midi_system> system) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.clear();
  reported_.clear();
  system_ = std::move(system);
  system_tried_ = false;
}

void midi_interface::open_system() {
  if (system_tried_) return;
  system_tried_ = true;
  if (!system_) system_ = platform::midi::make_sequencer_system();
  std::string error;
  if (!system_->open(error)) {
    log(std::string(no_system_message) + error, WARNING);
    return;
  }
  const std::vector<std::string> names = system_->list_input_ports();
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    io_device_info info;
    info.model_name = names[static_cast<std::size_t>(i)];
    info.id = std::to_string(i);
    devices_.push_back(std::make_unique<midi_input_device>(std::move(info), i));
  }
  log("midi_interface : " + std::to_string(names.size()) + " input device(s)", INFO);
}

std::vector<io_device*> midi_interface::get_input_devices() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_system();
  std::vector<io_device*> devices;
  for (const auto& device : devices_) devices.push_back(device.get());
  return devices;
}

midi_time_code* midi_interface::get_time_code(int device) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_system();
  midi_input_device* input =
      device >= 0 && device < static_cast<int>(devices_.size()) ? devices_[static_cast<std::size_t>(device)].get()
                                                                : nullptr;
  // A port that failed to open is not tried again on every frame.
  if (input != nullptr && !input->is_open() && !reported_[device]) {
    std::string error;
    midi_time_code* target = &input->get_time_code();
    input->set_input(system_->open_input(
        input->get_port(), [target](const std::vector<unsigned char>& message) { target->receive(message); },
        error));
    if (!input->is_open()) {
      reported_[device] = true;
      log(std::string(open_failed_message) + std::to_string(device) + ": " + error, WARNING);
    }
  }
  if (input != nullptr && input->is_open()) return &input->get_time_code();
  if (input == nullptr && !reported_[device]) {
    reported_[device] = true;
    log(std::string(no_device_message) + " for input " + std::to_string(device), INFO);
  }
  return nullptr;
}

}  // namespace oxel::io
