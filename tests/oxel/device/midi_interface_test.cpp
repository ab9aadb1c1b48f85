// MIDI time code from the inputs of the MIDI system: the messages that carry
// it, the interface over a simulated system, and the machine's sequencer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "oxel/io/midi_interface.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/singleton.h"
#include "platform/midi/midi_system.h"
#include "tests/support/log_capture.h"

namespace oxel::io {
namespace {

using bytes = std::vector<unsigned char>;

// The eight quarter frames of a code, piece 0 first.
std::vector<bytes> quarter_frames(int hours, int minutes, int seconds, int frames, int rate) {
  const int values[8] = {frames & 0x0F,  frames >> 4,  seconds & 0x0F, seconds >> 4,
                         minutes & 0x0F, minutes >> 4, hours & 0x0F,   (hours >> 4) | (rate << 1)};
  std::vector<bytes> out;
  for (int piece = 0; piece < 8; ++piece)
    out.push_back({0xF1, static_cast<unsigned char>((piece << 4) | values[piece])});
  return out;
}

bytes full_frame(int hours, int minutes, int seconds, int frames, int rate) {
  return {0xF0, 0x7F, 0x7F, 0x01, 0x01, static_cast<unsigned char>(hours | (rate << 5)),
          static_cast<unsigned char>(minutes), static_cast<unsigned char>(seconds), static_cast<unsigned char>(frames),
          0xF7};
}

TEST(midi_time_code_test, a_full_frame_sets_the_code_and_a_run_of_quarter_frames_names_two_frames_later) {
  struct run_case {
    const char* what;
    int hours, minutes, seconds, frames, rate;
    std::int64_t code;
  };
  const run_case cases[] = {
      {"30 fps", 1, 2, 3, 10, 3, 1020312},
      {"carry into the next second at 25 fps", 1, 2, 3, 24, 1, 1020401},
      {"carry into the next hour at 24 fps", 10, 59, 59, 22, 0, 11000000},
      {"wrap after the last frame of the day", 23, 59, 59, 29, 3, 1},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    midi_time_code code;
    const std::vector<bytes> run = quarter_frames(c.hours, c.minutes, c.seconds, c.frames, c.rate);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(code.receive(run[static_cast<std::size_t>(i)]));
    EXPECT_EQ(code.get_code(), 0) << "no code before the eighth piece";
    EXPECT_TRUE(code.receive(run[7]));
    EXPECT_EQ(code.get_code(), c.code);
  }
  midi_time_code code;
  EXPECT_TRUE(code.receive(full_frame(1, 2, 3, 4, 3)));
  EXPECT_EQ(code.get_code(), 1020304) << "a full frame names its own frame";
  EXPECT_TRUE(code.receive(full_frame(23, 0, 0, 24, 1)));
  EXPECT_EQ(code.get_code(), 23000024);
}

TEST(midi_time_code_test, runs_out_of_order_codes_out_of_range_and_other_messages_change_nothing) {
  midi_time_code code;
  ASSERT_TRUE(code.receive(full_frame(5, 6, 7, 8, 3)));
  const std::int64_t kept = code.get_code();
  // A run that starts late, one with a piece missing, and one that goes backwards.
  std::vector<bytes> run = quarter_frames(1, 2, 3, 4, 3);
  for (std::size_t i = 1; i < 8; ++i) code.receive(run[i]);
  EXPECT_EQ(code.get_code(), kept);
  for (std::size_t i = 0; i < 8; ++i)
    if (i != 4) code.receive(run[i]);
  EXPECT_EQ(code.get_code(), kept);
  for (std::size_t i = 8; i-- > 0;) code.receive(run[i]);
  EXPECT_EQ(code.get_code(), kept);
  // A full frame in the middle of a run starts it afresh.
  for (std::size_t i = 0; i < 4; ++i) code.receive(run[i]);
  code.receive(full_frame(9, 9, 9, 9, 3));
  for (std::size_t i = 4; i < 8; ++i) code.receive(run[i]);
  EXPECT_EQ(code.get_code(), 9090909);

  const bytes ignored[] = {
      {},                                                       // nothing
      {0x90, 0x40, 0x7F},                                       // a note
      {0xF1},                                                   // a quarter frame without its data
      {0xF1, 0x80},                                             // data byte with the status bit
      full_frame(24, 0, 0, 0, 3),                               // hour 24
      full_frame(1, 60, 0, 0, 3),                               // minute 60
      full_frame(1, 0, 0, 25, 1),                               // frame 25 at 25 fps
      {0xF0, 0x7F, 0x7F, 0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0xF7},  // user bits, not a full frame
  };
  for (const bytes& m : ignored) EXPECT_FALSE(code.receive(m)) << m.size();
  EXPECT_EQ(code.get_code(), 9090909);
  // A run whose fields are out of range.
  for (const bytes& m : quarter_frames(1, 2, 3, 27, 1)) code.receive(m);
  EXPECT_EQ(code.get_code(), 9090909);
}

TEST(midi_interface_test, an_input_opens_when_its_code_is_first_asked_for_and_receives_only_its_own_port) {
  midi_interface midi;
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Clock A", "Clock B"});
  const auto ports = system->get_state();
  midi.set_system(std::move(system));
  const std::vector<io_device*> devices = midi.get_input_devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]->get_model_name(), "Clock A");
  EXPECT_EQ(devices[1]->get_device_info().id, "1");
  EXPECT_EQ(ports->open_input_count(), 0) << "listing opens no port";

  midi_time_code* code = midi.get_time_code(1);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(midi.get_time_code(1), code);
  EXPECT_EQ(ports->open_input_count(), 1);
  EXPECT_FALSE(ports->send(0, full_frame(1, 1, 1, 1, 3))) << "port 0 is not open";
  EXPECT_TRUE(ports->send(1, full_frame(2, 3, 4, 5, 3)));
  EXPECT_EQ(code->get_code(), 2030405);
  for (const bytes& m : quarter_frames(2, 3, 4, 6, 3)) ports->send(1, m);
  EXPECT_EQ(code->get_code(), 2030408);

  // Another system closes the inputs of the former one.
  midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{}));
  EXPECT_EQ(ports->open_input_count(), 0);
  EXPECT_TRUE(midi.get_input_devices().empty());
}

io_device_info record(int type, const std::string& name, const std::string& id) {
  io_device_info info;
  info.type = type;
  info.model_name = name;
  info.id = id;
  return info;
}

TEST(midi_interface_test, opening_the_devices_opens_the_configured_ports_by_description) {
  midi_interface midi;
  auto system = std::make_unique<platform::midi::simulated_system>(
      std::vector<std::string>{"Clock A", "Clock B", "Pads"}, "", std::vector<std::string>{"Lights", "Synth"});
  const auto ports = system->get_state();
  midi.set_system(std::move(system));
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  mappings->clear_refresh_request();
  // Clock B and Pads by an input record and a record of either direction;
  // "Clock A" names port 0 but with another id, and an output record does
  // not open an input of the same name.
  midi.set_configured_devices({record(midi_interface::input_port_type, "Clock B", "1"),
                               record(midi_interface::any_port_type, "Pads", "2"),
                               record(midi_interface::input_port_type, "Clock A", "7"),
                               record(midi_interface::output_port_type, "Clock A", "0")});
  midi.get_time_code(0);
  EXPECT_EQ(ports->open_input_count(), 1) << "port 0 opened for its time code";
  midi.open_devices();
  EXPECT_FALSE(midi.is_busy());
  EXPECT_EQ(ports->open_input_count(), 2) << "port 0 closed, ports 1 and 2 opened";
  EXPECT_FALSE(ports->send(0, full_frame(1, 1, 1, 1, 3)));
  EXPECT_TRUE(ports->send(1, full_frame(2, 3, 4, 5, 3)));
  EXPECT_EQ(midi.get_time_code(1)->get_code(), 2030405) << "an opened input delivers to its time code";
  EXPECT_TRUE(ports->send(2, full_frame(1, 1, 1, 1, 3)));
  EXPECT_TRUE(ports->open_output_ports().empty());
  EXPECT_FALSE(mappings->is_refresh_requested()) << "no output opened";

  midi.set_configured_devices({record(midi_interface::output_port_type, "Synth", "1")});
  midi.open_devices();
  EXPECT_EQ(ports->open_input_count(), 0);
  EXPECT_EQ(ports->open_output_ports(), std::vector<int>{1});
  EXPECT_TRUE(mappings->is_refresh_requested()) << "an output opened";
  const std::vector<io_device*> outputs = midi.get_output_devices();
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[1]->get_device_info(), record(midi_interface::output_port_type, "Synth", "1"));
  singleton<mapping::mapping_manager>::destroy_instance();
}

TEST(midi_interface_test, a_missing_device_or_system_is_logged_once_and_gives_no_code) {
  const test::log_capture log;
  {
    midi_interface midi;
    midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Clock A"}));
    EXPECT_EQ(midi.get_time_code(4), nullptr);
    EXPECT_EQ(midi.get_time_code(4), nullptr);
    EXPECT_EQ(midi.get_time_code(-1), nullptr);
    EXPECT_EQ(log.count(INFO, std::string(midi_interface::no_device_message) + " for input 4"), 1);
    EXPECT_EQ(log.count(INFO, std::string(midi_interface::no_device_message) + " for input -1"), 1);
  }
  midi_interface midi;
  midi.set_system(
      std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Clock A"}, "no sequencer here"));
  EXPECT_TRUE(midi.get_input_devices().empty());
  EXPECT_EQ(midi.get_time_code(0), nullptr);
  EXPECT_TRUE(midi.get_input_devices().empty());
  EXPECT_EQ(log.count(WARNING, std::string(midi_interface::no_system_message) + "no sequencer here"), 1)
      << "the system is tried once";
}

TEST(midi_interface_test, without_a_sequencer_on_the_machine_the_list_is_empty_and_the_reason_logged) {
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  const test::log_capture log;
  midi_interface midi;  // the machine's sequencer
  EXPECT_TRUE(midi.get_input_devices().empty());
  EXPECT_EQ(midi.get_time_code(0), nullptr);
  const std::vector<std::string> warnings = log.texts(WARNING);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(midi_interface::no_system_message, 0), 0u) << warnings[0];
  EXPECT_GT(warnings[0].size(), std::string(midi_interface::no_system_message).size()) << "with the reason";
}

}  // namespace
}  // namespace oxel::io
