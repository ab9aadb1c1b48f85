// MIDI time code from the inputs of the MIDI system: the messages that carry
// it, the interface over a simulated system, and the machine's sequencer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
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
  // Each field is split into a low and a high nibble, and piece 7 shares its nibble with the rate:
  // bit 0 is the top bit of the hours and bits 1 and 2 are the rate. For hour 23 (0x17) at rate 3,
  // piece 6 carries 7 and piece 7 carries 1 | 6 = 7.
  const int values[8] = {frames & 0x0F,  frames >> 4,  seconds & 0x0F, seconds >> 4,
                         minutes & 0x0F, minutes >> 4, hours & 0x0F,   (hours >> 4) | (rate << 1)};
  std::vector<bytes> out;
  // The data byte has the piece number in bits 4 to 6 and the nibble below it, so minute 2 in
  // piece 4 goes out as 0x42. The values are not checked, which lets the tests build codes that do
  // not exist.
  for (int piece = 0; piece < 8; ++piece)
    out.push_back({0xF1, static_cast<unsigned char>((piece << 4) | values[piece])});
  return out;
}

// Builds the ten-byte message that carries a whole code at once. The hour byte also holds the rate
// in bits 5 and 6: hour 1 at rate 3 is 0x61. Hours must stay below 32 or they would run into the
// rate bits; out-of-range fields are otherwise passed on as they are.
bytes full_frame(int hours, int minutes, int seconds, int frames, int rate) {
  return {0xF0, 0x7F, 0x7F, 0x01, 0x01, static_cast<unsigned char>(hours | (rate << 5)),
          static_cast<unsigned char>(minutes), static_cast<unsigned char>(seconds), static_cast<unsigned char>(frames),
          0xF7};
}

TEST(midi_time_code_test, a_full_frame_sets_the_code_and_the_eighth_quarter_frame_names_the_code_of_its_run) {
  struct run_case {
    const char* what;
    int hours, minutes, seconds, frames, rate;
    // The code is a decimal number with two digits for each field, hours first: 01:02:03:04 is 1 *
    // 1000000 + 2 * 10000 + 3 * 100 + 4 = 1020304.
    std::int64_t code;
  };
  const run_case cases[] = {
      {"01:02:03:04 at 30 fps", 1, 2, 3, 4, 3, 1020304},
      {"the rate bits are not part of the hours", 23, 59, 59, 29, 3, 23595929},
      {"at 24 fps", 10, 0, 59, 23, 0, 10005923},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh object for each case, so that the check for 0 after seven pieces cannot be met or
    // spoiled by an earlier case.
    midi_time_code code;
    const std::vector<bytes> run = quarter_frames(c.hours, c.minutes, c.seconds, c.frames, c.rate);
    // Each piece is accepted with true even though no code can be read yet; the result tells that
    // the message was taken, not that a code is complete.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(code.receive(run[static_cast<std::size_t>(i)]));
    EXPECT_EQ(code.get_code(), 0) << "no code before the eighth piece";
    EXPECT_TRUE(code.receive(run[7]));
    EXPECT_EQ(code.get_code(), c.code);
  }
  midi_time_code code;
  EXPECT_TRUE(code.receive(full_frame(1, 2, 3, 4, 3)));
  EXPECT_EQ(code.get_code(), 1020304) << "a full frame names its own frame";
  // Frame 24 is the highest one at rate 1, the 25 fps rate; the next test shows 25 being refused
  // there. The hour byte is 23 | 0x20 = 0x37, so the rate has to be masked off to get 23 back.
  EXPECT_TRUE(code.receive(full_frame(23, 0, 0, 24, 1)));
  EXPECT_EQ(code.get_code(), 23000024);
}

TEST(midi_time_code_test, piece_zero_starts_a_code_afresh_and_other_messages_change_nothing) {
  midi_time_code code;
  const std::vector<bytes> run = quarter_frames(1, 2, 3, 4, 3);
  for (const bytes& m : run) code.receive(m);
  ASSERT_EQ(code.get_code(), 1020304);
  // Pieces 1 to 7 alone change only the nibbles they carry.
  for (const bytes& m : quarter_frames(5, 6, 7, 8, 3))
    if (m[1] >= 0x10) code.receive(m);
  // Piece 0 was held back, so the low nibble of the frames stays 4 instead of becoming 8, and
  // piece 1 brings a high nibble of 0. That gives 05:06:07:04, and shows that piece 7 alone
  // completes a code, without a count of the pieces before it.
  EXPECT_EQ(code.get_code(), 5060704) << "the frames' low nibble is still the former run's";
  // Piece 0 clears what the earlier pieces left: a run of pieces 0 and 7 only.
  code.receive(quarter_frames(9, 9, 9, 9, 3)[0]);
  // Piece 0 brings frame nibble 9, and piece 7 brings hour bit 0 with rate 3. Had the nibbles of
  // the former run survived piece 0, the code would be 5060709 instead of 9.
  code.receive(quarter_frames(9, 9, 9, 9, 3)[7]);
  EXPECT_EQ(code.get_code(), 9);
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
  // Every one of these must be refused with false, and the code read afterwards must still be the
  // 9 from above. The size in the failure text only helps to tell the messages apart.
  for (const bytes& m : ignored) EXPECT_FALSE(code.receive(m)) << m.size();
  EXPECT_EQ(code.get_code(), 9);
}

// Garbled input: a run of quarter frames whose nibbles give no real code
// names none, and a channel message with a data byte over 127 reaches no one.
TEST(midi_time_code_test, a_garbled_run_or_message_changes_nothing) {
  // A good code is received first, so the checks below show that a refused run leaves the former
  // code in place rather than resetting it to 0.
  midi_time_code code;
  for (const bytes& m : quarter_frames(1, 2, 3, 4, 3)) code.receive(m);
  ASSERT_EQ(code.get_code(), 1020304);
  struct run_case {
    const char* what;
    std::vector<bytes> run;
  };
  std::vector<bytes> all_ones;
  // Even with nibble 15 the data byte of piece 7 is 0x7F, without the status bit. Each message is
  // therefore well formed by itself, and the run can only be refused for the values it adds up to.
  for (int piece = 0; piece < 8; ++piece) all_ones.push_back({0xF1, static_cast<unsigned char>((piece << 4) | 0x0F)});
  // Each run after the first breaks a single limit. Frame 24 is only wrong together with its rate:
  // the same frame is accepted at 25 fps in the first test.
  const run_case runs[] = {
      {"every nibble 15", all_ones},
      {"minute 60", quarter_frames(1, 60, 0, 0, 3)},
      {"second 63", quarter_frames(1, 0, 63, 0, 3)},
      {"hour 24", quarter_frames(24, 0, 0, 0, 3)},
      {"frame 24 at 24 fps", quarter_frames(1, 0, 0, 24, 0)},
  };
  for (const run_case& r : runs) {
    // The first seven results are left unchecked, because the code is judged when piece 7 arrives.
    // Every run starts with piece 0, which clears the nibbles of the bad run before it, so the
    // cases do not affect one another.
    for (std::size_t i = 0; i + 1 < r.run.size(); ++i) code.receive(r.run[i]);
    EXPECT_FALSE(code.receive(r.run.back())) << r.what;
    EXPECT_EQ(code.get_code(), 1020304) << r.what;
  }

  // Messages are handed straight to dispatch_message here, so no system is set and no port is
  // opened.
  midi_interface midi;
  std::vector<std::pair<int, double>> heard;
  // The lambda refers to heard, and the handle is declared after both heard and midi, so it is
  // destroyed before either of them.
  const auto handle = midi.get_message_callbacks().add_callback(
      [&](std::int32_t, unsigned char, unsigned char, unsigned char key, double value) { heard.push_back({key, value}); });
  // Of the four messages only this one is passed on. The next has its top bit set in the key byte,
  // the third has it in the value byte, and 0xF8 is a one-byte system message with no channel or
  // key.
  midi.dispatch_message({0x90, 0x40, 0x7F});
  midi.dispatch_message({0x90, 0xC0, 0x10});
  midi.dispatch_message({0xB0, 0x07, 0xFF});
  midi.dispatch_message({0xF8});
  EXPECT_EQ(heard, (std::vector<std::pair<int, double>>{{0x40, 127.0}}));
}

TEST(midi_interface_test, an_input_opens_when_its_code_is_first_asked_for_and_receives_only_its_own_port) {
  midi_interface midi;
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Clock A", "Clock B"});
  // The state has to be fetched before the system is moved into the interface, since the local
  // pointer is null afterwards. It is shared, so the test can still read it once the interface has
  // dropped the system.
  const auto ports = system->get_state();
  midi.set_system(std::move(system));
  const std::vector<io_device*> devices = midi.get_input_devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0]->get_model_name(), "Clock A");
  // The id of a device is its port number written as text, while its model name is the port name.
  EXPECT_EQ(devices[1]->get_device_info().id, "1");
  EXPECT_EQ(ports->open_input_count(), 0) << "listing opens no port";

  midi_time_code* code = midi.get_time_code(1);
  ASSERT_NE(code, nullptr);
  // Asking again gives the same object and opens nothing more: the count below stays at 1 after
  // two requests.
  EXPECT_EQ(midi.get_time_code(1), code);
  EXPECT_EQ(ports->open_input_count(), 1);
  // The simulated send returns whether the message found an open port, so a false result shows
  // that port 0 was left closed by the request for port 1.
  EXPECT_FALSE(ports->send(0, full_frame(1, 1, 1, 1, 3))) << "port 0 is not open";
  EXPECT_TRUE(ports->send(1, full_frame(2, 3, 4, 5, 3)));
  EXPECT_EQ(code->get_code(), 2030405);
  // Quarter frames on the port reach the same object as the full frame did, and the eighth one
  // moves the code on from frame 5 to frame 6.
  for (const bytes& m : quarter_frames(2, 3, 4, 6, 3)) ports->send(1, m);
  EXPECT_EQ(code->get_code(), 2030406);

  // Another system closes the inputs of the former one.
  midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{}));
  // The count is read from the state of the replaced system, which the shared pointer keeps alive.
  // The code pointer obtained earlier is not used past this point.
  EXPECT_EQ(ports->open_input_count(), 0);
  EXPECT_TRUE(midi.get_input_devices().empty());
}

// Makes a device description with the manufacturer left at its default. Tests that compare whole
// descriptions rely on the simulated devices having that same default.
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
  // The mapping manager is shared by the whole process. Destroying it first gives a fresh
  // instance, so that the sync and refresh requests checked below can only come from this test.
  singleton<mapping::mapping_manager>::destroy_instance();
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  // Clock B and Pads by an input record and a record of either direction;
  // "Clock A" names port 0 but with another id, and an output record does
  // not open an input of the same name.
  midi.set_configured_devices({record(midi_interface::input_port_type, "Clock B", "1"),
                               record(midi_interface::any_port_type, "Pads", "2"),
                               record(midi_interface::input_port_type, "Clock A", "7"),
                               record(midi_interface::output_port_type, "Clock A", "0")});
  // Opens port 0 by the other route, on demand, before the configured devices are opened. The
  // count then has to go from 1 to 2 and not to 3, which shows that open_devices closes inputs
  // that are not configured.
  midi.get_time_code(0);
  EXPECT_EQ(ports->open_input_count(), 1) << "port 0 opened for its time code";
  midi.open_devices();
  EXPECT_FALSE(midi.is_busy());
  EXPECT_EQ(ports->open_input_count(), 2) << "port 0 closed, ports 1 and 2 opened";
  EXPECT_FALSE(ports->send(0, full_frame(1, 1, 1, 1, 3)));
  EXPECT_TRUE(ports->send(1, full_frame(2, 3, 4, 5, 3)));
  // The full frame was sent before anything asked for the time code of port 1. An opened input
  // must therefore feed its code from the start, not only after the first get_time_code.
  EXPECT_EQ(midi.get_time_code(1)->get_code(), 2030405) << "an opened input delivers to its time code";
  EXPECT_TRUE(ports->send(2, full_frame(1, 1, 1, 1, 3)));
  // The record of either direction for "Pads" and the output record for "Clock A" match none of
  // the outputs, which are "Lights" and "Synth", so neither opens one.
  EXPECT_TRUE(ports->open_output_ports().empty());
  EXPECT_FALSE(mappings->is_sync_requested()) << "no output opened";
  EXPECT_FALSE(mappings->is_refresh_requested()) << "no output opened";

  // The new list replaces the former one as a whole, so the next open_devices closes both inputs
  // as well as opening the output.
  midi.set_configured_devices({record(midi_interface::output_port_type, "Synth", "1")});
  midi.open_devices();
  EXPECT_EQ(ports->open_input_count(), 0);
  EXPECT_EQ(ports->open_output_ports(), std::vector<int>{1});
  EXPECT_TRUE(mappings->is_sync_requested()) << "an output opened: the mapped values go out";
  EXPECT_TRUE(mappings->is_refresh_requested()) << "and the mapping panel is built again";
  const std::vector<io_device*> outputs = midi.get_output_devices();
  // The list holds every output of the system, open or not; only port 1 was opened above.
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[1]->get_device_info(), record(midi_interface::output_port_type, "Synth", "1"));
  singleton<mapping::mapping_manager>::destroy_instance();
}

TEST(midi_interface_test, a_missing_device_or_system_is_logged_once_and_gives_no_code) {
  // The capture is set up before any interface exists and lives to the end of the test, so its
  // counts cover all three interfaces below.
  const test::log_capture log;
  {
    midi_interface midi;
    midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Clock A"}));
    // The message is logged once for each input number: two requests for input 4 give one line,
    // and input -1 gets a line of its own.
    EXPECT_EQ(midi.get_time_code(4), nullptr);
    EXPECT_EQ(midi.get_time_code(4), nullptr);
    EXPECT_EQ(midi.get_time_code(-1), nullptr);
    EXPECT_EQ(log.count(INFO, std::string(midi_interface::no_device_message) + " for input 4"), 1);
    EXPECT_EQ(log.count(INFO, std::string(midi_interface::no_device_message) + " for input -1"), 1);
  }
  midi_interface midi;
  // The second argument is the reason why the simulated system cannot be opened. It comes back as
  // the end of the logged message, and the port "Clock A" is then not listed.
  midi.set_system(
      std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Clock A"}, "no sequencer here"));
  EXPECT_TRUE(midi.get_input_devices().empty());
  EXPECT_EQ(midi.get_time_code(0), nullptr);
  EXPECT_TRUE(midi.get_input_devices().empty());
  EXPECT_EQ(log.count(WARNING, std::string(midi_interface::no_system_message) + "no sequencer here"), 1)
      << "the system is tried once";
  // A machine that has no sequencer at all: the same once, as a fact.
  {
    auto missing =
        std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Clock A"}, "no device node");
    // The flag is set through the state before the interface gets the system. It is what separates
    // a system that is absent, logged as INFO, from one that fails to open, logged as WARNING.
    missing->get_state()->absent = true;
    midi_interface none;
    none.set_system(std::move(missing));
    EXPECT_TRUE(none.get_input_devices().empty());
    EXPECT_EQ(none.get_time_code(0), nullptr);
    EXPECT_TRUE(none.get_input_devices().empty());
  }
  EXPECT_EQ(log.count(INFO, std::string(midi_interface::absent_system_message) + "no device node"), 1);
  // Counts warnings of any text over the whole test, so it also proves that neither the missing
  // inputs nor the absent system gave one.
  EXPECT_EQ(log.count(WARNING), 1) << "only the sequencer that is there and cannot be opened warns";
}

TEST(midi_interface_test, without_a_sequencer_on_the_machine_the_list_is_empty_and_the_reason_logged) {
  // The result depends on the machine, so the test only runs where the device node does not exist.
  // GTEST_SKIP returns from the test here.
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  const test::log_capture log;
  midi_interface midi;  // the machine's sequencer
  EXPECT_TRUE(midi.get_input_devices().empty());
  EXPECT_EQ(midi.get_time_code(0), nullptr);
  // An expected lack: told once, and nothing warns of it.
  EXPECT_TRUE(log.texts(WARNING).empty());
  std::vector<std::string> told;
  // Messages are picked by their beginning, because the reason that follows comes from the machine
  // and cannot be compared with a fixed text.
  for (const std::string& text : log.texts(INFO))
    if (text.rfind(midi_interface::absent_system_message, 0) == 0) told.push_back(text);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_GT(told[0].size(), std::string(midi_interface::absent_system_message).size()) << "with the reason";
}

TEST(midi_slots_test, repeated_port_names_are_numbered_and_model_names_give_the_profile) {
  // Names are taken in order. The second "X" becomes "X (2)" and the fourth name "X (3)"; the last
  // port is really called "X (2)", which is already given out, so it is numbered in turn as "X (2)
  // (2)". The result keeps the order and length of the input.
  EXPECT_EQ(midi_interface::unique_names({"X", "X", "Y", "X", "X (2)"}),
            (std::vector<std::string>{"X", "X (2)", "Y", "X (3)", "X (2) (2)"}));
  midi_interface midi;
  midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Pads", "Pads"}, "",
                                                                     std::vector<std::string>{"Pads"}));
  const std::vector<io_device*> inputs = midi.get_input_devices();
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0]->get_model_name(), "Pads");
  EXPECT_EQ(inputs[1]->get_model_name(), "Pads (2)");
  EXPECT_EQ(midi.get_output_devices()[0]->get_model_name(), "Pads") << "outputs are numbered among themselves";

  struct profile_case {
    const char* name;
    int profile;
    bool switches_on;
  };
  // The profile is found from part of the model name, whatever comes before or after it, and
  // capitals do not matter for the platform one. The hyphen in "X-Touch" is enough to miss the
  // xtouch profile. Having a profile does not by itself turn the switches on, as the launchpad row
  // shows.
  const profile_case cases[] = {{"Studio PLATFORM M+", midi_interface::platform_profile, true},
                                {"X-Touch", midi_interface::no_profile, false},
                                {"XTouch Mini", midi_interface::xtouch_profile, true},
                                {"Launchpad Pro", midi_interface::launchpad_profile, false},
                                {"Keys", midi_interface::no_profile, false}};
  for (const profile_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new interface for each case, so the reopen request checked at the end must come from this
    // one assignment.
    midi_interface m;
    m.assign_input_device(2, record(midi_interface::input_port_type, c.name, "0"));
    const midi_slot slot = m.get_input_slot(2);
    EXPECT_EQ(slot.device.model_name, c.name);
    EXPECT_EQ(slot.profile, c.profile);
    EXPECT_EQ(slot.feedback, c.switches_on);
    EXPECT_EQ(slot.high_res, c.switches_on);
    EXPECT_TRUE(m.is_reopen_requested());
  }
}

TEST(midi_slots_test, setters_ignore_slots_universes_and_types_out_of_range) {
  midi_interface midi;
  // The slot number is valid here, but the record describes an output, so the input slot refuses
  // it. The next two calls have a fitting type and a slot number just outside 0 to 5.
  midi.assign_input_device(3, record(midi_interface::output_port_type, "Synth", "0"));
  midi.assign_output_device(6, record(midi_interface::output_port_type, "Synth", "0"));
  midi.assign_input_device(-1, record(midi_interface::input_port_type, "Keys", "0"));
  // Universes run from 0 to 15. These two calls use a valid slot with a universe one step beyond
  // each end, and the call after them a valid universe with a bad slot.
  midi.set_input_universe(0, 16);
  midi.set_output_universe(0, -1);
  midi.set_input_universe(6, 3);
  midi.set_feedback(6, true);
  // All slots are read, not only those named above, so a bad index that was wrapped or clamped to
  // another slot would show up.
  for (int i = 0; i < midi_interface::slot_count; ++i) {
    EXPECT_EQ(midi.get_input_slot(i).device, io_device_info{}) << i;
    EXPECT_EQ(midi.get_output_slot(i).device, io_device_info{}) << i;
    EXPECT_EQ(midi.get_input_slot(i).universe, 0) << i;
    EXPECT_EQ(midi.get_output_slot(i).universe, 0) << i;
    EXPECT_FALSE(midi.get_input_slot(i).feedback) << i;
  }
  // The same setters with values in range, up to the highest universe, show that the refusals
  // above were due to the arguments.
  midi.assign_input_device(3, record(midi_interface::input_port_type, "Keys", "1"));
  midi.set_input_universe(3, 15);
  EXPECT_EQ(midi.get_input_slot(3).universe, 15);
  EXPECT_EQ(midi.get_input_slot(2).device, io_device_info{}) << "only slot 3 is assigned";
  EXPECT_EQ(midi.get_input_slot(4).device, io_device_info{});
}

// A controller in input slot 0, a launchpad in output slot 0 (universe 0)
// and a synthesizer in output slot 1 (universe 3), over a simulated system.
struct midi_rig {
  // Assigning a device only asks for a reopening; the update carries it out, so it has to follow
  // the assignments. The callback is added last and holds the address of the rig, so a rig must
  // stay where it was built.
  midi_rig() {
    auto system = std::make_unique<platform::midi::simulated_system>(
        std::vector<std::string>{"Keys", "Platform M+"}, "", std::vector<std::string>{"Launchpad X", "Synth"});
    ports = system->get_state();
    midi.set_system(std::move(system));
    // The controller is port 1 but goes into slot 0. Tests therefore send on port 1, while the
    // messages carry the universe of slot 0.
    midi.assign_input_device(0, midi.get_input_devices()[1]->get_device_info());
    midi.assign_output_device(0, midi.get_output_devices()[0]->get_device_info());
    midi.assign_output_device(1, midi.get_output_devices()[1]->get_device_info());
    midi.set_output_universe(1, 3);
    midi.update();
    subscription = midi.get_message_callbacks().add_callback(
        [this](std::int32_t universe, unsigned char command, unsigned char channel, unsigned char key, double value) {
          // The value arrives as a double and is cut to an int, so that a heard message can be
          // compared as a midi_message.
          heard.push_back({universe, command, channel, key, static_cast<int>(value)});
        });
  }
  // What the outputs were sent since the last call, by port.
  std::vector<std::pair<int, bytes>> take_sent() {
    std::lock_guard<std::mutex> lock(ports->mutex);
    // Takes the list and leaves it empty under the lock of the state, so each check sees only what
    // was sent after the one before it.
    return std::exchange(ports->sent, {});
  }

  midi_interface midi;
  std::shared_ptr<platform::midi::simulated_system::state> ports;
  std::vector<midi_message> heard;
  // Declared last so that it is destroyed first, while heard and midi, which the callback works
  // with, still exist.
  std::unique_ptr<callback_handle> subscription;
};

TEST(midi_slots_test, received_messages_follow_the_slot_profile_and_feedback) {
  mapping::mapping_manager& mappings = *singleton<mapping::mapping_manager>::get_instance();
  midi_rig rig;
  EXPECT_FALSE(rig.midi.is_reopen_requested()) << "the update reopened the devices";
  ASSERT_EQ(rig.ports->open_input_count(), 1);
  ASSERT_EQ(rig.ports->open_output_ports(), (std::vector<int>{0, 1}));
  // Switched on before the first message, since the list compared at the end has to contain all
  // five.
  rig.midi.set_capture_messages(true);

  ASSERT_TRUE(rig.ports->send(1, {0xE0, 0x7F, 0x7F}));
  ASSERT_EQ(rig.heard.size(), 1u);
  // The two data bytes are joined, low seven bits first: 127 + 127 * 128 = 16383. Both bytes are
  // used up by the value, so the key is 0. The universe is 1 because callbacks get the slot's
  // universe, 0 here, plus one.
  EXPECT_EQ(rig.heard[0], (midi_message{1, 0xE0, 0, 0, 16383})) << "a 14-bit fader, key 0";
  EXPECT_EQ(rig.take_sent(), (std::vector<std::pair<int, bytes>>{{0, {0xE0, 0x7F, 0x7F}}}))
      << "echoed to the output of universe 0 only";

  rig.heard.clear();
  // Key 104 is stopped before the callbacks, the echo and the mapping queue. The captured list
  // further down still has it, as capturing comes ahead of this filter.
  ASSERT_TRUE(rig.ports->send(1, {0x90, 104, 127}));
  EXPECT_TRUE(rig.heard.empty()) << "the page buttons of that family are dropped";
  EXPECT_TRUE(rig.take_sent().empty());
  EXPECT_TRUE(mappings.get_queued_external_events("MIDI").empty());

  mappings.set_learning(true);
  ASSERT_TRUE(rig.ports->send(1, {0xB3, 7, 100}));
  ASSERT_TRUE(rig.ports->send(1, {0x93, 7, 100}));
  // Low byte 0 and high byte 0x40 give 64 * 128 = 8192, the middle of the 14-bit range.
  ASSERT_TRUE(rig.ports->send(1, {0xE2, 0x00, 0x40}));
  mappings.set_learning(false);
  const std::vector<mapping::external_event_data> learned = mappings.get_queued_external_events("MIDI");
  ASSERT_EQ(learned.size(), 3u);
  EXPECT_EQ(learned[0].mapping_mode, 2) << "a control change of that family turns";
  EXPECT_EQ(learned[0].max_value, 127.0);
  EXPECT_EQ(learned[0].value, 100.0);
  // The status byte 0xB3 is split into command 0xB0, written as 176, and channel 3. Uni is again
  // the slot's universe plus one.
  EXPECT_EQ(learned[0].get_tag_text(), "Uni=1, Cmd=176, Chan=3, Key=7");
  EXPECT_EQ(learned[1].mapping_mode, 0) << "a note is mapped directly";
  EXPECT_EQ(learned[2].mapping_mode, 0);
  EXPECT_EQ(learned[2].max_value, 16383.0) << "a 14-bit fader";
  EXPECT_EQ(learned[2].rescale_max, 16383.0);
  EXPECT_EQ(learned[2].value, 8192.0);

  const auto [in, out] = rig.midi.take_captured_messages();
  // Captured messages are the raw ones: the universe is that of the slot without the added one,
  // and a fader keeps its two data bytes as key and value instead of one joined number.
  EXPECT_EQ(in, (std::vector<midi_message>{{0, 0xE0, 0, 0x7F, 0x7F},
                                           {0, 0x90, 0, 104, 127},
                                           {0, 0xB0, 3, 7, 100},
                                           {0, 0x90, 3, 7, 100},
                                           {0, 0xE0, 2, 0x00, 0x40}}));
  // Four of the five inputs were echoed; the dropped key 104 was not.
  EXPECT_EQ(out.size(), 4u) << "the echoes";
  singleton<mapping::mapping_manager>::destroy_instance();
}

// Outside learning a channel message drives the MIDI mappings whose four
// numbers are its own: universe (the slot's + 1), command, channel and key.
TEST(midi_slots_test, a_received_message_is_queued_for_the_mapping_of_its_numbers) {
  // Starts with a manager that holds no mappings or queued events from another test, since the
  // matches are compared as a whole.
  singleton<mapping::mapping_manager>::destroy_instance();
  mapping::mapping_manager& mappings = *singleton<mapping::mapping_manager>::get_instance();
  midi_rig rig;
  // Fills the four integer parameters of the default event by position: universe, command,
  // channel, key. It returns the id from add_mapping, by which the matches are looked up below.
  const auto mapping_of = [&](int universe, int command, int channel, int key) {
    mapping::mapping_data m;
    m.external_device_type = "MIDI";
    m.external_event = rig.midi.get_default_external_event();
    const int numbers[4] = {universe, command, channel, key};
    for (int k = 0; k < 4; ++k) m.external_event.get_int_parameter(k)->value = numbers[k];
    return mappings.add_mapping(m);
  };
  // The two mappings after this one differ from it in a single number, the key or the universe, so
  // a match that ignored either would add an entry to the result.
  const std::int32_t knob = mapping_of(1, 0xB0, 3, 7);
  mapping_of(1, 0xB0, 3, 8);
  mapping_of(2, 0xB0, 3, 7);
  const std::int32_t fader = mapping_of(1, 0xE0, 0, 0);
  ASSERT_TRUE(rig.ports->send(1, {0xB3, 7, 100}));
  ASSERT_TRUE(rig.ports->send(1, {0xE0, 0x00, 0x40}));
  // The result maps the id of each matched mapping to the value received. The knob gets its data
  // byte, 100, and the fader 0x40 * 128 = 8192.
  EXPECT_EQ(mappings.take_matched_mappings(), (std::map<std::int32_t, double>{{knob, 100.0}, {fader, 8192.0}}))
      << "only the mappings of the messages' numbers, a 14-bit fader at key 0";
  EXPECT_TRUE(mappings.get_queued_external_events("MIDI").empty()) << "nothing captured outside learning";
  singleton<mapping::mapping_manager>::destroy_instance();
}

TEST(midi_slots_test, sending_and_feedback_reach_the_outputs_of_the_universe) {
  midi_rig rig;
  // Here send takes the universe as the outputs have it, without the added one: 0 reaches output
  // slot 0 and 3 reaches slot 1. The status byte is command | channel, so 0x90 and channel 2 give
  // 0x92.
  rig.midi.send({0, 0x90, 2, 5, 0});
  rig.midi.send({3, 0x80, 1, 9, 0});
  rig.midi.send({7, 0x90, 0, 1, 1});
  EXPECT_EQ(rig.take_sent(), (std::vector<std::pair<int, bytes>>{{0, {0x92, 5, 60}}, {1, {0x81, 9, 0}}}))
      << "a launchpad gets 60 for 0; nothing is on universe 7";

  mapping::external_event_data event = rig.midi.get_default_external_event();
  // A mapping event counts universes from 1, so 4 reaches the output on universe 3. The rescale
  // maximum, not the command, decides the form: with 16383 the value 1000 is split into 104 and 7
  // (7 * 128 + 104), while with 127 the same command sends the key and one value byte. Fractions
  // are cut off, so 64.9 goes out as 64.
  const struct {
    int uni, cmd, chan, key;
    double rescale_max, value;
    bytes sent;
  } cases[] = {
      {4, 0xE0, 2, 0, 16383.0, 1000.0, {0xE2, 1000 & 0x7F, 1000 / 128}},
      {4, 0xB0, 1, 7, 127.0, 64.9, {0xB1, 7, 64}},
      {4, 0xE0, 0, 3, 127.0, 100.0, {0xE0, 3, 100}},
  };
  // The event is reused, so each round sets all four numbers and the maximum again. Taking the
  // sent list in every round also keeps the rounds apart.
  for (const auto& c : cases) {
    const int values[4] = {c.uni, c.cmd, c.chan, c.key};
    for (int k = 0; k < 4; ++k) event.get_int_parameter(k)->value = values[k];
    event.rescale_max = c.rescale_max;
    rig.midi.send_feedback(event, c.value);
    EXPECT_EQ(rig.take_sent(), (std::vector<std::pair<int, bytes>>{{1, c.sent}})) << c.cmd << " " << c.rescale_max;
  }
  rig.midi.send_feedback(mapping::external_event_data{}, 5.0);
  EXPECT_TRUE(rig.take_sent().empty()) << "an event without the four numbers sends nothing";
  singleton<mapping::mapping_manager>::destroy_instance();
}

// The start of the written section: the input slots come first, beginning with slot 0. The blank
// lines and the spaces around the switches belong to the form, as the text is compared byte by
// byte.
constexpr const char* golden_first_input =
    "<midi_interface_v2>\n<midi_in_device>\n<slot_index>\n0\n</slot_index>\n<device_infos>\n<io_device_info>\n"
    "\n<type>\n100\n</type>\n\n<manufacturer>\n\n</manufacturer>\n\n<model_name>\nPlatform M+\n</model_name>\n"
    "\n<id>\n1\n</id>\n\n</io_device_info>\n</device_infos>\n<virtual_universe>\n2\n</virtual_universe>\n"
    "<midi_feedback> 0 </midi_feedback>\n<high_res_faders> 1 </high_res_faders>\n</midi_in_device>\n";
// The end of the written section. An unassigned slot is written too, with type 0, "No Device" and
// universe 0, and output slots have no switches.
constexpr const char* golden_last_output =
    "<midi_out_device>\n<slot_index>\n5\n</slot_index>\n<device_infos>\n<io_device_info>\n"
    "\n<type>\n0\n</type>\n\n<manufacturer>\n\n</manufacturer>\n\n<model_name>\nNo Device\n</model_name>\n"
    "\n<id>\n\n</id>\n\n</io_device_info>\n</device_infos>\n<virtual_universe>\n0\n</virtual_universe>\n"
    "</midi_out_device>\n</midi_interface_v2>\n";

TEST(midi_saved_form_test, slots_are_written_as_the_form_and_read_back_with_the_saved_switches) {
  midi_interface midi;
  midi.assign_input_device(0, record(midi_interface::input_port_type, "Platform M+", "1"));
  midi.set_input_universe(0, 2);
  // This has to come after the assignment, which sets both switches from the profile and would
  // turn feedback on again.
  midi.set_feedback(0, false);
  midi.assign_input_device(3, record(midi_interface::input_port_type, "Keys (2)", "4"));
  midi.set_input_universe(3, 15);
  midi.assign_output_device(1, record(midi_interface::output_port_type, "Launchpad X", "0"));
  midi.set_output_universe(1, 9);
  std::ostringstream written;
  midi.write_xml(written);
  const std::string text = written.str();
  EXPECT_EQ(text.rfind(golden_first_input, 0), 0u) << text;
  // Stops the test if the text is too short; otherwise the subtraction below would wrap around and
  // substr would throw.
  ASSERT_GE(text.size(), std::string(golden_last_output).size());
  EXPECT_EQ(text.substr(text.size() - std::string(golden_last_output).size()), golden_last_output) << text;

  midi_interface back;
  // The extra tag stands for whatever follows the section in a larger text, and shows whether the
  // reader takes too much.
  std::istringstream in(text + "<next>");
  back.read_xml(in);
  std::string after;
  in >> after;
  EXPECT_EQ(after, "<next>") << "the reader stops after its section";
  // Unassigned slots are compared as well, so writing "No Device" and reading it back must give
  // the same description as a slot that was never set.
  for (int i = 0; i < midi_interface::slot_count; ++i) {
    SCOPED_TRACE(i);
    const midi_slot a = midi.get_input_slot(i), b = back.get_input_slot(i);
    EXPECT_EQ(b.device, a.device);
    EXPECT_EQ(b.universe, a.universe);
    EXPECT_EQ(b.feedback, a.feedback);
    EXPECT_EQ(b.high_res, a.high_res);
    // The profile is not part of the written text, so it has to be found again from the model name
    // while reading.
    EXPECT_EQ(b.profile, a.profile);
    EXPECT_EQ(back.get_output_slot(i).device, midi.get_output_slot(i).device);
    EXPECT_EQ(back.get_output_slot(i).universe, midi.get_output_slot(i).universe);
  }
  EXPECT_FALSE(back.get_input_slot(0).feedback) << "the saved 0 wins over the profile";
  EXPECT_TRUE(back.get_input_slot(0).high_res);
  EXPECT_TRUE(back.is_reopen_requested());
}

// A closing tag out of place, or a text that ends inside a slot, is bad
// input: one warning names the slot it was met in (with its device
// description, a part of it) or the interface, and the slots after it read.
TEST(midi_saved_form_test, a_closing_tag_out_of_place_is_one_warning_naming_the_record) {
  midi_interface midi;
  midi.assign_input_device(0, record(midi_interface::input_port_type, "Pads", "1"));
  midi.set_input_universe(0, 2);
  midi.assign_input_device(3, record(midi_interface::input_port_type, "Keys", "4"));
  midi.set_input_universe(3, 15);
  std::ostringstream written;
  midi.write_xml(written);
  const std::string saved = written.str();
  // Works on a copy of the saved text and changes only the first occurrence, which lies in slot 0
  // for both uses. The text looked for must occur, or replace throws for a position past the end.
  const auto replaced = [&saved](const std::string& what, const std::string& with) {
    std::string text = saved;
    return text.replace(text.find(what), what.size(), with);
  };
  struct row {
    const char* what;
    std::string text;
    std::string warning;
    int universe_3;  // slot 3's universe as read
  };
  // The warning names the slot as far as it has been read. In the first row the description is
  // complete, so it says "Pads"; in the second the fault lies in the type, ahead of the name, so
  // it still says "No Device". The last text is cut right after the line with 15, so slot 3 has
  // its universe but no closing tag.
  const row rows[] = {
      {"a slot's field", replaced("2\n</virtual_universe>", "2\n</virtual_univ>"),
       "MIDI slot <midi_in_device> 0 \"Pads\": the saved record has \"</virtual_univ>\" where </virtual_universe> "
       "belongs",
       15},
      {"a slot's description", replaced("\n</type>", "\n</typ>"),
       "MIDI slot <midi_in_device> 0 \"No Device\", device description <io_device_info> \"No Device\": the saved "
       "record has \"</typ>\" where </type> belongs",
       15},
      {"the interface cut inside a slot", saved.substr(0, saved.find("15\n") + 3),
       "MIDI slot <midi_in_device> 3 \"Keys\": the saved record ends before </virtual_universe>", 15},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new capture for each row, so that the counts of one warning start from zero.
    const test::log_capture log;
    midi_interface back;
    std::istringstream in(r.text);
    back.read_xml(in);
    // The name is read even in the row whose fault lies before it: after a wrong closing tag the
    // rest of the same description is still taken.
    EXPECT_EQ(back.get_input_slot(0).device.model_name, "Pads");
    EXPECT_EQ(back.get_input_slot(3).device.model_name, "Keys") << "the slot after the fault reads";
    EXPECT_EQ(back.get_input_slot(3).universe, r.universe_3);
    // The first count checks the full wording; the one after it checks that no further warning
    // follows, for example from the slots that the cut text no longer holds.
    EXPECT_EQ(log.count(WARNING, r.warning + "; reading goes on"), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(WARNING), 1) << ::testing::PrintToString(log.texts(WARNING));
    EXPECT_EQ(log.count(ERROR), 0) << ::testing::PrintToString(log.texts(ERROR));
  }
}

TEST(midi_saved_form_test, the_older_section_and_other_sections_change_no_slot) {
  const test::log_capture log;
  struct text_case {
    const char* text;
    const char* next;
  };
  // The two sections are treated differently: the older one is read to its end and thrown away, so
  // the next word is the tag after it, while an unrelated opening tag stays in the stream for
  // another reader.
  const text_case cases[] = {
      {"<midi_interface>\n<midi_in_device>\n<slot_index>\n0\n</slot_index>\n</midi_in_device>\n</midi_interface>\n"
       "<next>",
       "<next>"},
      {"<artnet>\n", "<artnet>"},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.text);
    midi_interface midi;
    // The older text also names input slot 0, so a reader that applied it would change the device
    // assigned here.
    midi.assign_input_device(0, record(midi_interface::input_port_type, "Keys", "0"));
    std::istringstream in(c.text);
    midi.read_xml(in);
    std::string next;
    in >> next;
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(midi.get_input_slot(0).device.model_name, "Keys");
  }
  EXPECT_TRUE(log.texts(ERROR).empty());
}

}  // namespace
}  // namespace oxel::io
