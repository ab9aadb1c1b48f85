#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/callback_list.h"
#include "oxel/io/defs.h"
#include "oxel/io/io_module.h"
#include "oxel/mapping/mappable_object.h"
#include "platform/midi/midi_system.h"

namespace oxel::io {

// The MIDI time code received from one input device.
class midi_time_code {
 public:
  // The last full code as the number HHMMSSFF; 0 until one was received.
  std::int64_t get_code() const;
  void set_code(std::int64_t code);
  // Takes one MIDI message: a quarter frame (F1 0nnn dddd; the eighth of a
  // run 0 to 7 completes a code, two frames later than its first piece) or a
  // full-frame message (F0 7F id 01 01 hh mm ss ff F7). Anything else, a
  // run out of order and a code out of range change nothing (false).
  bool receive(const std::vector<unsigned char>& message);

 private:
  bool take_quarter_frame(unsigned char data);

  mutable std::mutex mutex_;
  std::int64_t code_ = 0;
  std::array<int, 8> pieces_{};
  // The piece the run expects next; -1 until a piece 0 starts one.
  int next_piece_ = -1;
};

// One MIDI input port: its name is the model name, its position in the
// system's list the id text. Its time code fills while it is open.
class midi_input_device : public io_device {
 public:
  midi_input_device(io_device_info info, int port) : io_device(std::move(info)), port_(port) {}
  int get_port() const { return port_; }
  midi_time_code& get_time_code() { return time_code_; }
  bool is_open() const { return input_ != nullptr; }
  void set_input(std::unique_ptr<platform::midi::input_port> input) { input_ = std::move(input); }

 private:
  int port_;
  midi_time_code time_code_;
  // Declared last: closed before the time code it delivers to goes.
  std::unique_ptr<platform::midi::input_port> input_;
};

// One MIDI output port, described as the inputs are.
class midi_output_device : public io_device {
 public:
  midi_output_device(io_device_info info, int port) : io_device(std::move(info)), port_(port) {}
  int get_port() const { return port_; }
  bool is_open() const { return output_ != nullptr; }
  void set_output(std::unique_ptr<platform::midi::output_port> output) { output_ = std::move(output); }
  platform::midi::output_port* get_output() const { return output_.get(); }

 private:
  int port_;
  std::unique_ptr<platform::midi::output_port> output_;
};

// The MIDI I/O module, reached through its singleton. Its inputs and outputs
// are the ports of the MIDI system (the ALSA sequencer unless replaced),
// listed when first asked for; where there is no sequencer the lists stay
// empty and the reason is logged once. An input opens when its time code is
// first asked for, or when the configured devices are opened.
class midi_interface : public io_module, public mappable_object {
 public:
  // Device types of the configured records: either direction, inputs, outputs.
  static constexpr int any_port_type = 0;
  static constexpr int input_port_type = 100;
  static constexpr int output_port_type = 101;
  static constexpr const char* no_device_message = "midi_interface : no device";
  static constexpr const char* no_system_message = "midi_interface : the MIDI sequencer cannot be opened: ";
  static constexpr const char* open_failed_message = "midi_interface : cannot open input ";

  // Every channel message of an open input: the device's universe (its
  // virtual universe + 1), the status byte without its channel bits, the
  // channel, the first data byte and the second (0 to 127, not scaled; 0
  // for a message without one). Called on the input's delivery thread;
  // system messages are not passed on.
  using message_callbacks =
      callback_list<void(std::int32_t universe, unsigned char command, unsigned char channel, unsigned char key,
                         double value)>;

  midi_interface() = default;
  int get_type() const override { return 18; }

  // Mapping source "MIDI": events are Uni, Cmd, Chan and Key.
  std::string get_name() const override { return io_module::get_name(); }
  mapping::external_event_data get_default_external_event() const override;
  void convert_legacy_tags(mapping::external_event_data& event) override;
  // Whether one channel message (its universe, command, channel and key) is
  // the event; the event takes the message's value.
  static bool match_message(mapping::external_event_data& event, int universe, int command, int channel, int key,
                            double value);
  midi_interface(const midi_interface&) = delete;
  midi_interface& operator=(const midi_interface&) = delete;
  ~midi_interface() override;

  // Replaces the MIDI system; the devices of the former one are closed and
  // forgotten, and the new one is opened when next asked.
  void set_system(std::unique_ptr<platform::midi::midi_system> system);
  // The input devices in the system's order (pointers the interface owns;
  // null for a position without a device).
  std::vector<io_device*> get_input_devices();
  // The time code of an input device, its port opened at the first call;
  // null (logged once per device) when there is no such device or it does
  // not open.
  midi_time_code* get_time_code(int device);
  std::vector<io_device*> get_output_devices();
  // The time code (HHMMSSFF as a number) of the input at that index, its port
  // opened at the first call; 0 for an index outside the inputs.
  int get_input_time_code(int index);

  // The devices the project chose (type any, input or output), found again
  // among the ports by their description.
  void set_configured_devices(std::vector<io_device_info> devices);
  std::vector<io_device_info> get_configured_devices() const;
  // Closes every port and opens again those whose description (type,
  // manufacturer, model name and id; a record of type 0 fits either
  // direction) a configured record holds; the module is marked busy
  // meanwhile. When an output opened, the mapping manager is asked to
  // refresh (its mappings may send to it). Main thread.
  void open_devices();
  bool is_busy() const;

  message_callbacks& get_message_callbacks() { return message_callbacks_; }
  // Passes one message of an input to the message callbacks (what an open
  // input does with each message it delivers).
  void dispatch_message(const std::vector<unsigned char>& message);

 private:
  void open_system();
  void open_input(midi_input_device& input);

  // Declared before the devices: their inputs stop delivering before it goes.
  message_callbacks message_callbacks_;
  // The device mutex: the system, its ports and the configured records.
  mutable std::mutex mutex_;
  std::unique_ptr<platform::midi::midi_system> system_;
  bool system_tried_ = false;
  std::vector<std::unique_ptr<midi_input_device>> devices_;
  std::vector<std::unique_ptr<midi_output_device>> outputs_;
  std::vector<io_device_info> configured_;
  std::map<int, bool> reported_;

  // The module's state, apart from its devices.
  mutable std::mutex state_mutex_;
  bool busy_ = false;
};

}  // namespace oxel::io
