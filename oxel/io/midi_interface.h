#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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
  // Takes one MIDI message: a quarter frame (F1 0nnn dddd: piece 0 clears
  // the code being put together, piece 7 makes it the code) or a full-frame
  // message (F0 7F id 01 01 hh mm ss ff F7). Anything else and a full frame
  // out of range change nothing (false).
  bool receive(const std::vector<unsigned char>& message);

 private:
  bool take_quarter_frame(unsigned char data);

  mutable std::mutex mutex_;
  std::int64_t code_ = 0;
  // The quarter frames' nibbles: frames, seconds, minutes, hours (low byte first).
  std::uint32_t accumulator_ = 0;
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

// One of the six input or six output places of the interface: the device
// assigned to it (found again among the ports by its description), the
// virtual universe 0..15 its messages belong to, and for inputs whether
// received messages are echoed to the outputs of that universe (feedback)
// and whether pitch bends carry 14-bit fader values.
struct midi_slot {
  io_device_info device;
  int universe = 0;
  bool feedback = false;
  bool high_res = false;
  // 0 none, 1 launchpad, 2 platform, 3 xtouch (from the model name).
  int profile = 0;
};

// One channel message as the interface passes it on: the slot's virtual
// universe, the status byte without its channel bits, the channel and the
// two data bytes.
struct midi_message {
  int universe = 0;
  int command = 0;
  int channel = 0;
  int data1 = 0;
  int data2 = 0;
  friend bool operator==(const midi_message&, const midi_message&) = default;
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
  // The machine has no sequencer at all: told once, as a fact, not a fault.
  static constexpr const char* absent_system_message = "midi_interface : no MIDI sequencer on this machine: ";
  // Where the sequencer cannot be opened: the simulated ports to use.
  static constexpr const char* simulated_ports_variable = "VARELO_SIMULATED_MIDI";
  static constexpr const char* open_failed_message = "midi_interface : cannot open input ";
  // A replay script of the simulated ports that does not read (see
  // platform/midi/midi_replay.h): the ports replay nothing.
  static constexpr const char* replay_refused_message = "midi_interface : the simulated ports replay nothing: ";

  // Every channel message of an open input: the device's universe (its
  // virtual universe + 1), the status byte without its channel bits, the
  // channel, the first data byte and the second (0 to 127, not scaled; 0
  // for a message without one). Called on the input's delivery thread;
  // system messages are not passed on.
  using message_callbacks =
      callback_list<void(std::int32_t universe, unsigned char command, unsigned char channel, unsigned char key,
                         double value)>;

  static constexpr int slot_count = 6;
  static constexpr int no_profile = 0;
  static constexpr int launchpad_profile = 1;
  static constexpr int platform_profile = 2;
  static constexpr int xtouch_profile = 3;

  midi_interface();
  int get_type() const override { return 18; }

  // The controller family a model name belongs to; `current` when none.
  static int profile_of(const std::string& model_name, int current);
  // The port names with every repeated name followed by " (2)", " (3)", ...
  static std::vector<std::string> unique_names(const std::vector<std::string>& names);

  midi_slot get_input_slot(int slot) const;
  midi_slot get_output_slot(int slot) const;
  // Assigns a device (of type 0 or the slot's direction) to a slot and
  // applies its profile; in every case the devices are opened again at the
  // next update. Invalid slots and types are ignored.
  void assign_input_device(int slot, const io_device_info& device);
  void assign_output_device(int slot, const io_device_info& device);
  // Ignored unless the slot exists and the universe is 0..15.
  void set_input_universe(int slot, int universe);
  void set_output_universe(int slot, int universe);
  void set_feedback(int slot, bool on);
  void set_high_res(int slot, bool on);
  bool is_reopen_requested() const;

  // Sends a message to every open output of its universe (a launchpad gets
  // 60 for a second data byte of 0).
  void send(const midi_message& message);
  // A mapping's value back to the device its event names (Uni, Cmd, Chan, Key).
  void send_feedback(const mapping::external_event_data& event, double value) override;
  // Keeps every received and sent message for the message viewer while on.
  void set_capture_messages(bool on);
  bool is_capturing_messages() const;
  // The captured messages since the last call, received and sent.
  std::pair<std::vector<midi_message>, std::vector<midi_message>> take_captured_messages();

  // The module's page of the I/O Manager: six input and six output slots
  // with their universes, the devices to assign and the message viewer.
  // Item ids are the page's id plus the offsets below.
  enum panel_item {
    input_slot_list = 1,
    output_slot_list = 2,
    input_choice_list = 3,
    output_choice_list = 4,
    refresh_button = 5,
    input_universe_column = 6,
    output_universe_column = 7,
    input_universe_combo = 8,
    output_universe_combo = 9,
    message_viewer = 10,
    show_messages_toggle = 11,
    message_list = 12,
    feedback_toggle = 13,
    feedback_column = 14,
    high_res_toggle = 15,
    high_res_column = 16,
  };
  static constexpr int message_rows = 100;
  void build_ui(oglui::container* parent) override;
  void update_ui() override;
  void on_ui_event(const oglui::event& e) override;
  int get_panel_base_id() const { return panel_base_id_; }
  int get_selected_input_slot() const;
  int get_selected_output_slot() const;
  // "No Device" and the ports of each direction, as the page offers them.
  std::vector<io_device_info> get_input_choices();
  std::vector<io_device_info> get_output_choices();

  // Once per step: a finished scan of the ports taken over; a rescan asked
  // for when the system counts another number of ports than last time (a
  // controller plugged in or pulled out); a requested reopen of the
  // devices; then the message viewer.
  void update() override;
  // On the scan's worker: "No Device", the inputs (type 100) and the
  // outputs (type 101) of the system, repeated names numbered.
  void find_devices(std::vector<io_device_info>& found) override;
  // On the main thread after a scan: the ports become those it found and
  // the slots' devices are opened again among them.
  void on_devices_found() override;
  // The slots back to "No Device"; the devices are opened again.
  void reset() override;
  // The "<midi_interface_v2>" section of the project's I/O file; the older
  // "<midi_interface>" section is read past and changes nothing.
  std::istream& read_xml(std::istream& in) override;
  std::ostream& write_xml(std::ostream& out) override;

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
  // meanwhile. When an output opened, the mapping manager is asked to send
  // every mapped value back at its next update. Main thread.
  void open_devices();
  bool is_busy() const;

  message_callbacks& get_message_callbacks() { return message_callbacks_; }
  // Passes one message of an input to the message callbacks (what an open
  // input does with each message it delivers).
  void dispatch_message(const std::vector<unsigned char>& message);
  // One channel message of the input with that port: echoed to the outputs
  // when the port's slot has feedback, passed to the message callbacks and
  // to the mappings (or to learning). A port in no slot plays universe 0.
  void handle_input(int port, int command, int channel, int data1, int data2);

 private:
  void open_system();
  // Where the simulated ports stand in for the sequencer: they replay the
  // script the environment names, if any; one that does not read is logged.
  void replay_simulated_messages(platform::midi::simulated_system& system);
  // The port objects made anew from a list of descriptions (device mutex held).
  void take_ports(const std::vector<io_device_info>& found);
  // The system's descriptions as the scan gives them (device mutex held).
  std::vector<io_device_info> list_ports() const;
  void open_input(midi_input_device& input);
  // The captured messages become rows of the page's message list.
  void update_message_viewer();
  // `send` with the device mutex held.
  void send_locked(const midi_message& message);

  // Declared before the devices: their inputs stop delivering before it goes.
  message_callbacks message_callbacks_;
  // The device mutex: the system, its ports and the configured records.
  mutable std::mutex mutex_;
  std::unique_ptr<platform::midi::midi_system> system_;
  bool system_tried_ = false;
  // Inputs plus outputs the system counted when last asked; -1 before.
  int port_count_ = -1;
  std::vector<std::unique_ptr<midi_input_device>> devices_;
  std::vector<std::unique_ptr<midi_output_device>> outputs_;
  std::vector<io_device_info> configured_;
  std::map<int, bool> reported_;
  std::array<midi_slot, slot_count> inputs_{};
  std::array<midi_slot, slot_count> outputs_slots_{};
  bool capture_ = false;
  int selected_input_ = 0;
  int selected_output_ = 0;
  int panel_base_id_ = -999999999;
  std::vector<midi_message> captured_in_;
  std::vector<midi_message> captured_out_;

  // The module's state, apart from its devices.
  mutable std::mutex state_mutex_;
  bool busy_ = false;
  bool closing_ = false;
  bool reopen_requested_ = false;
};

}  // namespace oxel::io
