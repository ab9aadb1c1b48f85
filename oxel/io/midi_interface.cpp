/*
 * Connects MIDI ports to the mapping system: it opens the ports, decodes time code from the
 * inputs, turns channel messages into mapping events and sends values back to the outputs. An
 * incoming message goes through the callback set in open_input to handle_input, which looks up the
 * port's slot; outgoing ones go through send_locked to the slots of their universe. mutex_ guards
 * the devices, slots and captured messages, and state_mutex_ the busy, closing and reopen flags.
 * Assigning a device just requests a reopen, which update carries out through open_devices. Inputs
 * are closed without mutex_, because a delivery may be waiting for it.
 */
#include "oxel/io/midi_interface.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/log_manager.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "oxel/xml_utils.h"
#include "platform/midi/midi_replay.h"

namespace oxel::io {

namespace {

constexpr unsigned char quarter_frame_status = 0xF1;
// The frame rates of the time code's rate bits: 24, 25, 29.97 drop-frame
// (counted as 30) and 30.
constexpr std::array<int, 4> rate_frames = {24, 25, 30, 30};

// rate is the two-bit rate code from 0 to 3, used as an index into rate_frames, and not a number
// of frames per second.
struct time_code_fields {
  int hours, minutes, seconds, frames, rate;
};

// Upper limits are enough, since the fields are taken from unsigned bytes. The frame limit depends
// on the rate: frame 24 is refused at rate 0 and accepted at rate 1.
bool in_range(const time_code_fields& t) {
  return t.hours < 24 && t.minutes < 60 && t.seconds < 60 &&
         t.frames < rate_frames[static_cast<std::size_t>(t.rate)];
}

// Packs the fields as decimal digit pairs: 1 h 2 min 3 s frame 4 gives 1020304. The difference of
// two codes is therefore not a duration.
std::int64_t to_code(const time_code_fields& t) {
  return ((static_cast<std::int64_t>(t.hours) * 100 + t.minutes) * 100 + t.seconds) * 100 + t.frames;
}

// A channel message (status 0x80 to 0xEF) whose data bytes, where present, have the high bit clear.
bool is_channel_message(const std::vector<unsigned char>& message) {
  if (message.empty() || message[0] < 0x80 || message[0] >= 0xF0) return false;
  // Looks at two data bytes at most. A shorter message passes too, and the callers put 0 in place
  // of the missing bytes.
  for (std::size_t i = 1; i < message.size() && i < 3; ++i)
    if (message[i] >= 0x80) return false;
  return true;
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

// Takes a time code from a quarter-frame message or a ten-byte full-frame message, and returns
// false for other input, which leaves the code alone. The lock is needed because messages are
// delivered while other threads may read the code.
bool midi_time_code::receive(const std::vector<unsigned char>& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (m.size() == 2 && m[0] == quarter_frame_status && m[1] < 0x80) return take_quarter_frame(m[1]);
  const bool full_frame = m.size() == 10 && m[0] == 0xF0 && m[1] == 0x7F && m[3] == 0x01 && m[4] == 0x01 &&
                          m[9] == 0xF7;
  if (!full_frame) return false;
  // The hours byte also contains the rate in bits 5 and 6: 0x61 is hour 1 at rate 3.
  const time_code_fields t{m[5] & 0x1F, m[6], m[7], m[8], (m[5] >> 5) & 0x03};
  if (!in_range(t)) return false;
  code_ = to_code(t);
  return true;
}

// Collects a code that arrives in eight pieces of four bits. The caller holds the mutex and has
// checked that data is below 0x80. The code changes just with piece 7, so readers do not see a
// half-assembled time.
bool midi_time_code::take_quarter_frame(unsigned char data) {
  // Piece 0 starts a code afresh; each piece's nibble goes to its place in
  // the four bytes (frames, seconds, minutes, hours with the rate bits), and
  // piece 7 names the code they hold.
  if (data < 16) accumulator_ = 0;
  // The high nibble is the piece number and the low one its value: 0x35 is piece 3 with value 5,
  // and goes to bits 12 to 15, the upper half of the seconds byte.
  const int shift = 4 * ((data >> 4) & 7);
  accumulator_ = (accumulator_ & ~(0xFu << shift)) | (static_cast<std::uint32_t>(data & 0x0F) << shift);
  // Values above 111, which is 0x6F, belong to piece 7. Its nibble contains the top hour bit and
  // the rate: 0x76 gives rate 3 and leaves that hour bit clear.
  if (data > 111) {
    // The bits past each field's width carry nothing (the rate bits above the
    // hours); a code out of range is a garbled one and changes nothing.
    const time_code_fields t{static_cast<int>((accumulator_ >> 24) & 0x1F), static_cast<int>((accumulator_ >> 16) & 0x3F),
                             static_cast<int>((accumulator_ >> 8) & 0x3F), static_cast<int>(accumulator_ & 0x1F),
                             static_cast<int>((accumulator_ >> 29) & 0x03)};
    if (!in_range(t)) return false;
    code_ = to_code(t);
  }
  return true;
}

midi_interface::midi_interface() = default;

midi_interface::~midi_interface() {
  // A scan reads the system: it ends before the system goes.
  wait_for_scan();
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    // From here on handle_input turns new deliveries away at its start, so just those already past
    // that test have to finish.
    closing_ = true;
  }
  // The ports close before the system they belong to, the inputs without
  // the device mutex (as in open_devices): a delivery that holds it, going
  // through the devices, ends first.
  std::vector<std::unique_ptr<midi_input_device>> closing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing.swap(devices_);
    outputs_.clear();
  }
  closing.clear();
}

// Replaces the MIDI system and closes the ports of the former one. The new system is not opened
// here; clearing system_tried_ lets the next call of open_system do that. With a null system,
// open_system creates the sequencer's own.
void midi_interface::set_system(std::unique_ptr<platform::midi::midi_system> system) {
  std::vector<std::unique_ptr<midi_input_device>> closed;
  std::unique_ptr<platform::midi::midi_system> former;
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    closing_ = true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed.swap(devices_);
    outputs_.clear();
    reported_.clear();
    former = std::move(system_);
    system_ = std::move(system);
    system_tried_ = false;
  }
  // Closed without the device mutex: a delivery waiting for it ends first.
  closed.clear();
  // The former system goes after its ports have been closed, since they belong to it.
  former.reset();
  std::lock_guard<std::mutex> state(state_mutex_);
  closing_ = false;
}

// Feeds the simulated system from the script file named in the environment. An unset or empty
// variable means there is nothing to replay, and a script that cannot be read or parsed is
// reported and not replayed at all.
void midi_interface::replay_simulated_messages(platform::midi::simulated_system& system) {
  const char* path = std::getenv(platform::midi::replay_script_variable);
  if (path == nullptr || *path == '\0') return;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<platform::midi::replay_step> steps;
  std::string error;
  // A file that could not be opened leaves the stream failed without the end-of-file flag.
  if (!in.good() && !in.eof()) error = "it cannot be read";
  if (error.empty() && !platform::midi::parse_replay_script(text, steps, error)) steps.clear();
  if (!error.empty()) {
    log(std::string(replay_refused_message) + path + ": " + error, WARNING);
    return;
  }
  system.replay(std::move(steps));
}

// Opens the system on first need and fills the device lists. The caller holds mutex_. A failed
// attempt counts too, so the methods that call this often do not repeat it; set_system is what
// allows another try.
void midi_interface::open_system() {
  if (system_tried_) return;
  system_tried_ = true;
  // Noted before the system is created, because simulated ports may stand in just for the
  // sequencer made here and not for a system handed to set_system.
  const bool own_system = !system_;
  if (own_system) system_ = platform::midi::make_sequencer_system();
  std::string error;
  if (!system_->open(error)) {
    port_count_ = 0;
    if (system_->is_absent())
      log(std::string(absent_system_message) + error, INFO);
    else
      log(std::string(no_system_message) + error, WARNING);
    // Without a sequencer the machine may name simulated ports (inputs and
    // outputs alike), comma-separated.
    const char* named = own_system ? std::getenv(simulated_ports_variable) : nullptr;
    if (named == nullptr || *named == '\0') return;
    std::vector<std::string> ports;
    std::string text = named;
    for (std::size_t from = 0; from <= text.size();) {
      // A missing comma makes the end of the text the end of the name, and the next start then
      // lies past the text, which ends the loop. Empty names are dropped: "A,,B" gives A and B.
      const std::size_t comma = std::min(text.find(',', from), text.size());
      if (comma > from) ports.push_back(text.substr(from, comma - from));
      from = comma + 1;
    }
    auto simulated = std::make_unique<platform::midi::simulated_system>(ports, "", ports);
    replay_simulated_messages(*simulated);
    system_ = std::move(simulated);
    if (!system_->open(error)) {
      port_count_ = 0;
      return;
    }
  }
  take_ports(list_ports());
  // The count that update compares with later to notice ports coming and going.
  port_count_ = system_->count_input_ports() + system_->count_output_ports();
  log("midi_interface : " + std::to_string(devices_.size()) + " input device(s), " +
          std::to_string(outputs_.size()) + " output device(s)",
      INFO);
}

// Describes the ports of both directions. The list starts with a default description, so it has an
// entry even without a system, and take_ports makes a device just from the entries of a port type.
std::vector<io_device_info> midi_interface::list_ports() const {
  std::vector<io_device_info> found{io_device_info{}};
  if (!system_) return found;
  const auto add = [&found](const std::vector<std::string>& names, int type) {
    const std::vector<std::string> unique = unique_names(names);
    for (std::size_t i = 0; i < unique.size(); ++i) {
      io_device_info info;
      info.type = type;
      info.model_name = unique[i];
      // The id is the position within the direction, so inputs and outputs both count from 0.
      info.id = std::to_string(i);
      found.push_back(std::move(info));
    }
  };
  add(system_->list_input_ports(), input_port_type);
  add(system_->list_output_ports(), output_port_type);
  return found;
}

// Makes new, closed devices from the descriptions. The caller holds mutex_, so inputs that may be
// open have to be taken out of devices_ beforehand, as on_devices_found does. Clearing reported_
// gives failed ports another attempt.
void midi_interface::take_ports(const std::vector<io_device_info>& found) {
  devices_.clear();
  outputs_.clear();
  reported_.clear();
  // The port of a description is its place among those of its direction.
  int inputs = 0, outputs = 0;
  // Ports are numbered by their order in the list: two inputs followed by one output become inputs
  // 0 and 1 and output 0. The list must therefore keep the order that list_ports gave it.
  for (const io_device_info& info : found) {
    if (info.type == input_port_type)
      devices_.push_back(std::make_unique<midi_input_device>(info, inputs++));
    else if (info.type == output_port_type)
      outputs_.push_back(std::make_unique<midi_output_device>(info, outputs++));
  }
}

// Lists the ports that are present now. The devices in use are not replaced here; on_devices_found
// does that with the result.
void midi_interface::find_devices(std::vector<io_device_info>& found) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_system();
  found = list_ports();
}

// Replaces the devices with those of the last scan and opens the ones in use. closing_ stays set
// from here until open_devices has finished, so channel messages are dropped in between.
void midi_interface::on_devices_found() {
  const std::vector<io_device_info> found = available_devices_;
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    closing_ = true;
  }
  {
    // The former ports close without the device mutex: a delivery waiting
    // for it ends before its port goes.
    std::vector<std::unique_ptr<midi_input_device>> closing;
    std::vector<std::unique_ptr<midi_output_device>> closing_outputs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing.swap(devices_);
      closing_outputs.swap(outputs_);
    }
    closing.clear();
    closing_outputs.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    take_ports(found);
  }
  log("midi_interface : " + std::to_string(get_input_devices().size()) + " input device(s), " +
          std::to_string(get_output_devices().size()) + " output device(s)",
      INFO);
  open_devices();
  request_ui_update();
}

// Opens one input and connects its messages to the time code and to handle_input. The caller holds
// mutex_ and the system has been opened. A failure is logged and leaves the device closed.
void midi_interface::open_input(midi_input_device& input) {
  std::string error;
  // The callback keeps this pointer, so the port must be closed before its device is destroyed.
  // Moving the device between vectors does not matter, as it is held by a unique_ptr.
  midi_time_code* target = &input.get_time_code();
  const int port = input.get_port();
  input.set_input(system_->open_input(
      port,
      [this, target, port](const std::vector<unsigned char>& message) {
        // Time code is taken before the channel test, and also while handle_input is turning
        // messages away.
        target->receive(message);
        if (!is_channel_message(message)) return;
        // The status byte is split into command and channel, and missing bytes become 0: 0xC5 0x07
        // arrives as command 0xC0, channel 5, data 7 and 0.
        handle_input(port, message[0] & 0xF0, message[0] & 0x0F, message.size() > 1 ? message[1] : 0,
                     message.size() > 2 ? message[2] : 0);
      },
      error));
  if (!input.is_open()) log(std::string(open_failed_message) + std::to_string(input.get_port()) + ": " + error, WARNING);
}

// Handles a message that came from no port. Port numbers start at 0, so -1 matches no device and
// the message gets the settings of a default slot.
void midi_interface::dispatch_message(const std::vector<unsigned char>& message) {
  if (!is_channel_message(message)) return;
  handle_input(-1, message[0] & 0xF0, message[0] & 0x0F, message.size() > 1 ? message[1] : 0,
               message.size() > 2 ? message[2] : 0);
}

// The pointers stay owned by outputs_ and become invalid when the ports are replaced, so a caller
// must not keep them.
std::vector<io_device*> midi_interface::get_output_devices() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_system();
  std::vector<io_device*> devices;
  for (const auto& device : outputs_) devices.push_back(device.get());
  return devices;
}

// Just stores the records. They are used the next time open_devices runs, and this call does not
// request that.
void midi_interface::set_configured_devices(std::vector<io_device_info> devices) {
  std::lock_guard<std::mutex> lock(mutex_);
  configured_ = std::move(devices);
}

std::vector<io_device_info> midi_interface::get_configured_devices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return configured_;
}

// Uses the state mutex, so the answer does not have to wait while open_devices holds mutex_ to
// open ports.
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
    // A record without a direction takes that of the port before the comparison. This is done on a
    // copy, so the stored record stays open to both directions.
    if (record.type == midi_interface::any_port_type) record.type = port.type;
    if (record == port) return static_cast<int>(i);
  }
  return -1;
}

std::vector<io_device_info> of_direction(const std::vector<io_device_info>& records, int type) {
  std::vector<io_device_info> out;
  // A record without a direction is kept for inputs as well as outputs.
  for (const io_device_info& record : records)
    if (record.type == midi_interface::any_port_type || record.type == type) out.push_back(record);
  return out;
}

}  // namespace

// Closes the ports and opens those named by a configured record or by a slot. It takes both
// mutexes itself, so it must be called with neither held.
void midi_interface::open_devices() {
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    busy_ = true;
  }
  bool output_opened = false;
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    closing_ = true;
    // Cleared before the slots are read: a slot assigned while the ports are being opened sets it
    // again, and update then runs another pass.
    reopen_requested_ = false;
  }
  {
    // The inputs close without the device mutex: a delivery waiting for it
    // ends before its port goes.
    std::vector<std::unique_ptr<midi_input_device>> closing;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing.swap(devices_);
    }
    // Closes the ports but keeps the devices, which go back into devices_ afterwards with their
    // time codes.
    for (const auto& input : closing) input->set_input(nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    devices_.swap(closing);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_system();
    std::vector<io_device_info> inputs = of_direction(configured_, input_port_type);
    std::vector<io_device_info> outputs = of_direction(configured_, output_port_type);
    // Slots without a device have no port type and are left out, so an empty slot does not open
    // anything.
    for (const midi_slot& slot : inputs_)
      if (slot.device.type == input_port_type) inputs.push_back(slot.device);
    for (const midi_slot& slot : outputs_slots_)
      if (slot.device.type == output_port_type) outputs.push_back(slot.device);
    for (const auto& input : devices_) {
      // Forgets an earlier failure, so get_time_code may try this port again.
      reported_.erase(input->get_port());
      if (find_configured(inputs, input->get_device_info()) >= 0) open_input(*input);
    }
    for (const auto& output : outputs_) {
      // The output is closed before the test, so one that is no longer in use stays closed.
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
    closing_ = false;
  }
  // The outputs opened get every mapped value at the manager's next update,
  // and its panel is built again with the ports now open.
  if (output_opened) {
    // Runs after both mutexes have been released.
    mapping::mapping_manager* mappings = singleton<mapping::mapping_manager>::get_instance();
    mappings->request_sync();
    mappings->request_refresh();
  }
}

std::vector<io_device*> midi_interface::get_input_devices() {
  std::lock_guard<std::mutex> lock(mutex_);
  open_system();
  std::vector<io_device*> devices;
  for (const auto& device : devices_) devices.push_back(device.get());
  return devices;
}

// Returns 0 for an index without a device. The index is checked here first because get_time_code
// would log the missing device.
int midi_interface::get_input_time_code(int index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_system();
    if (index < 0 || index >= static_cast<int>(devices_.size())) return 0;
  }
  // Called outside the block above, since get_time_code takes the same mutex and it is not
  // recursive. A code made of valid fields is at most 23595929, which fits an int.
  const midi_time_code* code = get_time_code(index);
  return code != nullptr ? static_cast<int>(code->get_code()) : 0;
}

// Gives the time code of an input and opens its port on demand, even when no slot uses it. The
// result is null when there is no such device or its port cannot be opened.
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
  // A missing device is logged once. The mark lasts until the ports are replaced, or a new system
  // is set.
  if (input == nullptr && !reported_[device]) {
    reported_[device] = true;
    log(std::string(no_device_message) + " for input " + std::to_string(device), INFO);
  }
  return nullptr;
}

namespace {

constexpr const char* midi_fields[] = {"Uni", "Cmd", "Chan", "Key"};
constexpr const char* midi_tags[] = {"UNI", "CMD", "CHAN", "KEY"};

// Keys 0 to 3 stand for universe, command, channel and key in this order, which match_message and
// send_feedback rely on.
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

// Turns the tags of an older event into the four parameters. A missing tag and one that does not
// start with a number both give 0.
void midi_interface::convert_legacy_tags(mapping::external_event_data& event) {
  int values[4] = {};
  for (int key = 0; key < 4; ++key) {
    const auto found = event.tags.find(midi_tags[key]);
    values[key] = found == event.tags.end() ? 0 : std::atoi(found->second.c_str());
  }
  add_midi_parameters(event, values);
}

// Writes the value into the event just when all four parameters agree. An event that lacks one of
// them does not match and stays unchanged.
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

// Picks the profile by a part of the model name, without regard to case. The tests run in order,
// so a name containing both "platform" and "xtouch" gets the first profile, and an unknown name
// keeps the current one.
int midi_interface::profile_of(const std::string& model_name, int current) {
  std::string lower = model_name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("platform") != std::string::npos) return platform_profile;
  if (lower.find("xtouch") != std::string::npos) return xtouch_profile;
  if (lower.find("launchpad") != std::string::npos) return launchpad_profile;
  return current;
}

// Numbers repeated names so that ports can be told apart: A, A, A becomes A, A (2), A (3).
// Comparing with the names already given out also covers a port that is really called "A (2)". The
// order is kept because list_ports takes the port's id from the position.
std::vector<std::string> midi_interface::unique_names(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::string unique = name;
    for (int n = 2; std::find(out.begin(), out.end(), unique) != out.end(); ++n)
      unique = name + " (" + std::to_string(n) + ")";
    out.push_back(unique);
  }
  return out;
}

namespace {

bool valid_slot(int slot) { return slot >= 0 && slot < midi_interface::slot_count; }

// Assigns a device and chooses its profile. Two of the profiles turn feedback and high resolution
// on; the others leave both switches as they were.
void apply_device(midi_slot& slot, const io_device_info& device) {
  slot.device = device;
  slot.profile = midi_interface::profile_of(device.model_name, slot.profile);
  if (slot.profile == midi_interface::platform_profile || slot.profile == midi_interface::xtouch_profile) {
    slot.feedback = true;
    slot.high_res = true;
  }
}

}  // namespace

// Returns a copy, and a default slot for an index out of range.
midi_slot midi_interface::get_input_slot(int slot) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return valid_slot(slot) ? inputs_[static_cast<std::size_t>(slot)] : midi_slot{};
}

midi_slot midi_interface::get_output_slot(int slot) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return valid_slot(slot) ? outputs_slots_[static_cast<std::size_t>(slot)] : midi_slot{};
}

// Ignores an invalid slot and a device of the other direction, but requests a reopen in any case.
// The ports themselves change at the next update. The two mutexes are taken one after the other
// and not nested.
void midi_interface::assign_input_device(int slot, const io_device_info& device) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (valid_slot(slot) && (device.type == any_port_type || device.type == input_port_type))
      apply_device(inputs_[static_cast<std::size_t>(slot)], device);
  }
  std::lock_guard<std::mutex> state(state_mutex_);
  reopen_requested_ = true;
}

void midi_interface::assign_output_device(int slot, const io_device_info& device) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (valid_slot(slot) && (device.type == any_port_type || device.type == output_port_type))
      apply_device(outputs_slots_[static_cast<std::size_t>(slot)], device);
  }
  std::lock_guard<std::mutex> state(state_mutex_);
  reopen_requested_ = true;
}

// Universes are stored from 0 to 15, and a value outside that range is ignored. Mapping events
// count them from 1.
void midi_interface::set_input_universe(int slot, int universe) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (valid_slot(slot) && universe >= 0 && universe < 16) inputs_[static_cast<std::size_t>(slot)].universe = universe;
}

void midi_interface::set_output_universe(int slot, int universe) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (valid_slot(slot) && universe >= 0 && universe < 16)
    outputs_slots_[static_cast<std::size_t>(slot)].universe = universe;
}

void midi_interface::set_feedback(int slot, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (valid_slot(slot)) inputs_[static_cast<std::size_t>(slot)].feedback = on;
}

void midi_interface::set_high_res(int slot, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (valid_slot(slot)) inputs_[static_cast<std::size_t>(slot)].high_res = on;
}

bool midi_interface::is_reopen_requested() const {
  std::lock_guard<std::mutex> state(state_mutex_);
  return reopen_requested_;
}

// Switching the capture off also discards what has been collected and not yet taken.
void midi_interface::set_capture_messages(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  capture_ = on;
  if (!on) {
    captured_in_.clear();
    captured_out_.clear();
  }
}

bool midi_interface::is_capturing_messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return capture_;
}

// Empties both lists while handing them over, so a message is returned once.
std::pair<std::vector<midi_message>, std::vector<midi_message>> midi_interface::take_captured_messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return {std::exchange(captured_in_, {}), std::exchange(captured_out_, {})};
}

// Sends to the open outputs whose slot has the message's universe. The caller holds mutex_, which
// lets handle_input echo a message without locking twice. Two slots with the same universe and
// device send the message twice.
void midi_interface::send_locked(const midi_message& message) {
  for (std::size_t i = 0; i < outputs_slots_.size(); ++i) {
    const midi_slot& slot = outputs_slots_[i];
    if (slot.universe != message.universe || slot.device.type != output_port_type) continue;
    for (const auto& output : outputs_) {
      if (!output->is_open() || output->get_device_info() != slot.device) continue;
      int data2 = message.data2;
      // For this profile a second data byte of 0 goes out as 60. The captured message keeps the 0.
      if (slot.profile == launchpad_profile && data2 == 0) data2 = 60;
      // Command and channel are joined again into the status byte, so 0x90 and channel 3 give
      // 0x93. The data bytes are cut to seven bits.
      output->get_output()->send({static_cast<unsigned char>((message.command + message.channel) & 0xFF),
                                  static_cast<unsigned char>(message.data1 & 0x7F),
                                  static_cast<unsigned char>(data2 & 0x7F)});
    }
  }
  // Recorded once per message, whether or not an output took it.
  if (capture_) captured_out_.push_back(message);
}

void midi_interface::send(const midi_message& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  send_locked(message);
}

// Sends a mapped value back in the form in which the event's message came in. An event without all
// four parameters sends nothing.
void midi_interface::send_feedback(const mapping::external_event_data& event, double value) {
  int fields[4] = {};
  for (int key = 0; key < 4; ++key) {
    const auto_parameter_int* p = event.get_int_parameter(key);
    if (p == nullptr) return;
    fields[key] = p->value;
  }
  // The event counts universes from 1 and the slots from 0, hence the - 1.
  midi_message message{fields[0] - 1, fields[1], fields[2], fields[3], static_cast<int>(value)};
  // A range above 127 marks an event in high resolution, whose value is spread over both data
  // bytes: 10000 gives 16 and 78, and handle_input would read them back as 78 * 128 + 16. In other
  // cases the value goes into the second byte alone.
  if (event.rescale_max > 127.0 && fields[1] >= 0xE0 && fields[1] <= 0xEF) {
    const int whole = static_cast<int>(value);
    message.data1 = whole & 0x7F;
    message.data2 = whole / 128;
  }
  send(message);
}

// Applies the settings of the port's slot to a channel message, then either teaches it to the
// mapping being learned or triggers the events that match it. mutex_ is held to the end, so a
// message callback must not call a method here that takes it.
void midi_interface::handle_input(int port, int command, int channel, int data1, int data2) {
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    // Tested before mutex_ is taken, so new deliveries do not queue up while the ports are being
    // closed.
    if (closing_) return;
  }
  if (command < 0x80 || command > 0xEF) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // The slot of the port: its description among the inputs' slots.
  const midi_slot* slot = nullptr;
  for (const auto& input : devices_) {
    if (input->get_port() != port) continue;
    const io_device_info info = input->get_device_info();
    // The search goes on after a match, so when several slots have the same device the last one
    // counts.
    for (const midi_slot& s : inputs_)
      if (s.device == info) slot = &s;
  }
  const midi_slot none;
  const midi_slot& from = slot != nullptr ? *slot : none;
  const midi_message message{from.universe, command, channel, data1, data2};
  // Captured before the filter below, so the viewer also gets the messages that go no further.
  if (capture_) captured_in_.push_back(message);
  // The scene buttons of that family only switch its own pages.
  if (from.profile == platform_profile && command == 0x90 && channel == 0 && data1 >= 104 && data1 <= 112) return;
  double value = data2;
  double maximum = 127.0;
  int key = data1;
  // In high resolution both data bytes form the value: 64 and 0 give 8192 out of 16383. The key
  // becomes 0 because the first byte is now part of the value, and would otherwise make each
  // position look like a different control.
  if (from.high_res && command == 0xE0) {
    value = data2 * 128 + data1;
    maximum = 16383.0;
    key = 0;
  }
  // The echo uses the message as received, so it goes out with the original two data bytes.
  if (from.feedback) send_locked(message);
  const std::int32_t universe = from.universe + 1;
  message_callbacks_.call(universe, static_cast<unsigned char>(command), static_cast<unsigned char>(channel),
                          static_cast<unsigned char>(key), value);
  if (!singleton<mapping::mapping_manager>::exists()) return;
  if (singleton<mapping::mapping_manager>::get_instance()->is_learning()) {
    mapping::external_event_data event = get_default_external_event();
    const int values[4] = {universe, command, channel, key};
    add_midi_parameters(event, values);
    // The learned range is 0 to 127, or 0 to 16383 in high resolution. send_feedback later tells
    // the two apart by rescale_max.
    event.value = value;
    event.min_value = 0.0;
    event.max_value = maximum;
    event.rescale_min = 0.0;
    event.rescale_max = maximum;
    // That family's knobs send relative turns.
    event.mapping_mode = command == 0xB0 && from.profile == platform_profile ? 2 : 0;
    capture_external_event(event);
  } else {
    send_external_event([=](mapping::external_event_data& event) {
      return match_message(event, universe, command, channel, key, value);
    });
  }
}

// Looks for ports that came or went, then carries out a requested reopen. The work that takes
// mutex_ again, such as open_devices, is called after the blocks that hold it.
void midi_interface::update() {
  io_module::update();
  bool ports_changed = false;
  if (!is_scanning()) {
    // Only once the system was asked for: it is not opened for nothing.
    std::lock_guard<std::mutex> lock(mutex_);
    if (system_tried_ && system_) {
      const int count = system_->count_input_ports() + system_->count_output_ports();
      ports_changed = count != port_count_;
      // Stored before the refresh is started, so one change of the count starts one refresh.
      port_count_ = count;
    }
  }
  if (ports_changed) refresh_device_list();
  update_message_viewer();
  if (!is_reopen_requested()) return;
  bool anything = false;
  {
    // Before the system was first asked for and with no slot assigned there
    // is nothing to close or open: the system is not opened for nothing.
    std::lock_guard<std::mutex> lock(mutex_);
    anything = system_tried_ || !configured_.empty();
    for (const midi_slot& slot : inputs_) anything = anything || slot.device.type != any_port_type;
    for (const midi_slot& slot : outputs_slots_) anything = anything || slot.device.type != any_port_type;
  }
  if (anything) {
    open_devices();
    update_ui();
  } else {
    std::lock_guard<std::mutex> state(state_mutex_);
    // The request is dropped here because open_devices, which would clear it, does not run.
    reopen_requested_ = false;
  }
}

// Puts the slots back to their defaults. The ports in use stay open until the next update handles
// the reopen request.
void midi_interface::reset() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_ = {};
    outputs_slots_ = {};
  }
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    reopen_requested_ = true;
  }
  io_module::reset();
}

// Writes the slots with their index, by which read_xml puts them back. The profile is not written,
// as apply_device finds it again from the model name, and the two switches are written for inputs
// alone.
std::ostream& midi_interface::write_xml(std::ostream& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  out << "<midi_interface_v2>\n";
  for (int i = 0; i < slot_count; ++i) {
    const midi_slot& slot = inputs_[static_cast<std::size_t>(i)];
    out << "<midi_in_device>\n<slot_index>\n" << i << "\n</slot_index>\n<device_infos>";
    write_io_device_info(out, slot.device);
    out << "</device_infos>\n<virtual_universe>\n" << slot.universe << "\n</virtual_universe>\n";
    out << "<midi_feedback> " << (slot.feedback ? 1 : 0) << " </midi_feedback>\n";
    out << "<high_res_faders> " << (slot.high_res ? 1 : 0) << " </high_res_faders>\n";
    out << "</midi_in_device>\n";
  }
  for (int i = 0; i < slot_count; ++i) {
    const midi_slot& slot = outputs_slots_[static_cast<std::size_t>(i)];
    out << "<midi_out_device>\n<slot_index>\n" << i << "\n</slot_index>\n<device_infos>";
    write_io_device_info(out, slot.device);
    out << "</device_infos>\n<virtual_universe>\n" << slot.universe << "\n</virtual_universe>\n";
    out << "</midi_out_device>\n";
  }
  out << "</midi_interface_v2>\n";
  return out;
}

namespace {

// The -1 defaults mark elements absent from the file: a slot without an index is refused as
// invalid, and one without a universe keeps the universe it has.
struct saved_slot {
  int index = -1;
  io_device_info device;
  int universe = -1;
  bool feedback = false;
  bool high_res = false;
};

// One "<midi_in_device>" or "<midi_out_device>" element after its opening tag.
saved_slot read_saved_slot(std::istream& in, const std::string& closing) {
  saved_slot slot;
  // Each slot is a record of its own: a closing tag out of place is one
  // warning naming it, and reading goes on.
  const xml_utils::record_scope record(
      [&slot, &closing] {
        // Cuts "</" and ">" off the closing tag, so "</midi_in_device>" gives "midi_in_device".
        // The slot is captured by reference, so a warning names the index and model read so far.
        return "MIDI slot <" + closing.substr(2, closing.size() - 3) + "> " + std::to_string(slot.index) + " \"" +
               slot.device.model_name + "\"";
      },
      "io.midi");
  std::string token;
  // Tokens that are not recognised are skipped, so an unknown element does not stop the reading of
  // the slot.
  while (in >> token && token != closing) {
    if (token == "<slot_index>") {
      xml_utils::read_field(in, "slot_index", __FILE__, __LINE__, slot.index);
    } else if (token == "<device_infos>") {
      read_io_device_info(in, slot.device);
      xml_utils::expect_closing_tag(in, "</device_infos>", __FILE__, __LINE__);
    } else if (token == "<virtual_universe>") {
      xml_utils::read_field(in, "virtual_universe", __FILE__, __LINE__, slot.universe);
    } else if (token == "<midi_feedback>") {
      xml_utils::read_field(in, "midi_feedback", __FILE__, __LINE__, slot.feedback);
    } else if (token == "<high_res_faders>") {
      xml_utils::read_field(in, "high_res_faders", __FILE__, __LINE__, slot.high_res);
    }
  }
  xml_utils::check_closing_tag(xml_utils::token_met(in, token), closing, __FILE__, __LINE__);
  return slot;
}

}  // namespace

// Reads the slots from either form of the element. When the next token is something else, the
// stream is put back to where it was, so another reader can try it.
std::istream& midi_interface::read_xml(std::istream& in) {
  const std::streampos start = in.tellg();
  std::string token;
  if (!(in >> token) || (token != "<midi_interface>" && token != "<midi_interface_v2>")) {
    // Has to come before the seek: a read that failed at the end of the input leaves flags set,
    // with which seekg would fail.
    in.clear();
    in.seekg(start);
    return in;
  }
  const xml_utils::record_scope record(
      [tag = token.substr(1, token.size() - 2)] { return "MIDI interface <" + tag + ">"; }, "io.midi");
  if (token == "<midi_interface>") {
    // The older form: nothing of it is taken.
    while (in >> token && token != "</midi_interface>") {
    }
    xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</midi_interface>", __FILE__, __LINE__);
  } else {
    while (in >> token && token != "</midi_interface_v2>") {
      const bool input = token == "<midi_in_device>";
      if (!input && token != "<midi_out_device>") continue;
      const saved_slot saved = read_saved_slot(in, input ? "</midi_in_device>" : "</midi_out_device>");
      if (input) {
        // Comes before the switches because assigning a device may turn them on through its
        // profile. A switch absent from the file was read as off.
        assign_input_device(saved.index, saved.device);
        if (saved.universe != -1) set_input_universe(saved.index, saved.universe);
        // The saved switches win over the profile's.
        set_feedback(saved.index, saved.feedback);
        set_high_res(saved.index, saved.high_res);
      } else {
        assign_output_device(saved.index, saved.device);
        if (saved.universe != -1) set_output_universe(saved.index, saved.universe);
      }
    }
    xml_utils::check_closing_tag(xml_utils::token_met(in, token), "</midi_interface_v2>", __FILE__, __LINE__);
  }
  std::lock_guard<std::mutex> state(state_mutex_);
  // Requested for the older form too, although no slot was changed by it.
  reopen_requested_ = true;
  return in;
}

}  // namespace oxel::io
