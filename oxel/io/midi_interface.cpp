#include "oxel/io/midi_interface.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/log_manager.h"
#include "oxel/mapping/mapping_manager.h"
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
  // The ports close before the system they belong to.
  devices_.clear();
  outputs_.clear();
}

void midi_interface::set_system(std::unique_ptr<platform::midi::midi_system> system) {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.clear();
  outputs_.clear();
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
    info.type = input_port_type;
    info.model_name = names[static_cast<std::size_t>(i)];
    info.id = std::to_string(i);
    devices_.push_back(std::make_unique<midi_input_device>(std::move(info), i));
  }
  const std::vector<std::string> output_names = system_->list_output_ports();
  for (int i = 0; i < static_cast<int>(output_names.size()); ++i) {
    io_device_info info;
    info.type = output_port_type;
    info.model_name = output_names[static_cast<std::size_t>(i)];
    info.id = std::to_string(i);
    outputs_.push_back(std::make_unique<midi_output_device>(std::move(info), i));
  }
  log("midi_interface : " + std::to_string(names.size()) + " input device(s), " +
          std::to_string(output_names.size()) + " output device(s)",
      INFO);
}

void midi_interface::open_input(midi_input_device& input) {
  std::string error;
  midi_time_code* target = &input.get_time_code();
  input.set_input(system_->open_input(
      input.get_port(),
      [this, target](const std::vector<unsigned char>& message) {
        target->receive(message);
        dispatch_message(message);
      },
      error));
  if (!input.is_open()) log(std::string(open_failed_message) + std::to_string(input.get_port()) + ": " + error, WARNING);
}

void midi_interface::dispatch_message(const std::vector<unsigned char>& message) {
  if (message.empty() || message[0] < 0x80 || message[0] >= 0xF0) return;
  // Every input plays virtual universe 0 until devices carry a setting of their own.
  constexpr std::int32_t universe = 1;
  const auto command = static_cast<unsigned char>(message[0] & 0xF0);
  const auto channel = static_cast<unsigned char>(message[0] & 0x0F);
  const unsigned char key = message.size() > 1 ? message[1] : 0;
  const double value = message.size() > 2 ? message[2] : 0.0;
  message_callbacks_.call(universe, command, channel, key, value);
}

std::vector<io_device*> midi_interface::get_output_devices() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_system();
  std::vector<io_device*> devices;
  for (const auto& device : outputs_) devices.push_back(device.get());
  return devices;
}

void midi_interface::set_configured_devices(std::vector<io_device_info> devices) {
  std::lock_guard<std::mutex> lock(mutex_);
  configured_ = std::move(devices);
}

std::vector<io_device_info> midi_interface::get_configured_devices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configured_;
}

bool midi_interface::is_busy() const {
  std::lock_guard<std::mutex> lock(state_mutex_);
  return busy_;
}

namespace {

// The position of the port's description among the records of its
// direction; -1 when none holds it.
int find_configured(const std::vector<io_device_info>& records, const io_device_info& port) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    io_device_info record = records[i];
    if (record.type == midi_interface::any_port_type) record.type = port.type;
    if (record == port) return static_cast<int>(i);
  }
  return -1;
}

std::vector<io_device_info> of_direction(const std::vector<io_device_info>& records, int type) {
  std::vector<io_device_info> out;
  for (const io_device_info& record : records)
    if (record.type == midi_interface::any_port_type || record.type == type) out.push_back(record);
  return out;
}

}  // namespace

void midi_interface::open_devices() {
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    busy_ = true;
  }
  bool output_opened = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_system();
    const std::vector<io_device_info> inputs = of_direction(configured_, input_port_type);
    const std::vector<io_device_info> outputs = of_direction(configured_, output_port_type);
    for (const auto& input : devices_) {
      input->set_input(nullptr);
      reported_.erase(input->get_port());
      if (find_configured(inputs, input->get_device_info()) >= 0) open_input(*input);
    }
    for (const auto& output : outputs_) {
      output->set_output(nullptr);
      if (find_configured(outputs, output->get_device_info()) < 0) continue;
      std::string error;
      output->set_output(system_->open_output(output->get_port(), error));
      if (output->is_open())
        output_opened = true;
      else
        log("midi_interface : cannot open output " + std::to_string(output->get_port()) + ": " + error, WARNING);
    }
  }
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    busy_ = false;
  }
  if (output_opened) singleton<mapping::mapping_manager>::get_instance()->request_refresh();
}

std::vector<io_device*> midi_interface::get_input_devices() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_system();
  std::vector<io_device*> devices;
  for (const auto& device : devices_) devices.push_back(device.get());
  return devices;
}

int midi_interface::get_input_time_code(int index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_system();
    if (index < 0 || index >= static_cast<int>(devices_.size())) return 0;
  }
  const midi_time_code* code = get_time_code(index);
  return code != nullptr ? static_cast<int>(code->get_code()) : 0;
}

midi_time_code* midi_interface::get_time_code(int device) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_system();
  midi_input_device* input =
      device >= 0 && device < static_cast<int>(devices_.size()) ? devices_[static_cast<std::size_t>(device)].get()
                                                                : nullptr;
  // A port that failed to open is not tried again on every frame.
  if (input != nullptr && !input->is_open() && !reported_[device]) {
    open_input(*input);
    if (!input->is_open()) reported_[device] = true;
  }
  if (input != nullptr && input->is_open()) return &input->get_time_code();
  if (input == nullptr && !reported_[device]) {
    reported_[device] = true;
    log(std::string(no_device_message) + " for input " + std::to_string(device), INFO);
  }
  return nullptr;
}

namespace {

constexpr const char* midi_fields[] = {"Uni", "Cmd", "Chan", "Key"};
constexpr const char* midi_tags[] = {"UNI", "CMD", "CHAN", "KEY"};

void add_midi_parameters(mapping::external_event_data& event, const int (&values)[4]) {
  for (int key = 0; key < 4; ++key)
    event.add_parameter(std::make_shared<auto_parameter_int>(midi_fields[key], key, values[key], 0, 0, 511));
}

}  // namespace

mapping::external_event_data midi_interface::get_default_external_event() const {
  mapping::external_event_data event;
  event.max_value = 256.0;
  event.rescale_max = 256.0;
  add_midi_parameters(event, {0, 0, 0, 0});
  return event;
}

void midi_interface::convert_legacy_tags(mapping::external_event_data& event) {
  int values[4] = {};
  for (int key = 0; key < 4; ++key) {
    const auto found = event.tags.find(midi_tags[key]);
    values[key] = found == event.tags.end() ? 0 : std::atoi(found->second.c_str());
  }
  add_midi_parameters(event, values);
}

bool midi_interface::match_message(mapping::external_event_data& event, int universe, int command, int channel,
                                   int key, double value) {
  const int expected[4] = {universe, command, channel, key};
  for (int k = 0; k < 4; ++k) {
    const auto_parameter_int* p = event.get_int_parameter(k);
    if (p == nullptr || p->value != expected[k]) return false;
  }
  event.value = value;
  return true;
}

}  // namespace oxel::io
