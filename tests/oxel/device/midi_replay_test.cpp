// The messages the simulated MIDI ports replay: the script's form, the
// replay into the open inputs, and the interface that starts it from the
// environment where the machine has no sequencer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "oxel/io/midi_interface.h"
#include "oxel/log_level.h"
#include "platform/midi/midi_replay.h"
#include "platform/midi/midi_system.h"
#include "tests/support/eventually.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"

namespace oxel::io {
namespace {

using bytes = std::vector<unsigned char>;
using platform::midi::replay_step;

TEST(midi_replay_script, lines_give_delay_port_and_message_and_comments_and_blanks_are_skipped) {
  std::vector<replay_step> steps;
  std::string error;
  ASSERT_TRUE(platform::midi::parse_replay_script("# a ramp\n\n125 0 B0 01 40\n  0 2 c0 7\n60000 1 F8\r\n", steps,
                                                  error))
      << error;
  EXPECT_EQ(steps, (std::vector<replay_step>{{125, 0, {0xB0, 0x01, 0x40}}, {0, 2, {0xC0, 0x07}}, {60000, 1, {0xF8}}}));
}

TEST(midi_replay_script, a_line_that_does_not_read_refuses_the_script_and_names_the_line) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {{"125 0", "no message"},          {"125 0 B0 01 40 00", "four bytes"},
               {"125 0 40 01", "no status byte first"}, {"125 0 B0 1G", "not hexadecimal"},
               {"125 0 B0 100", "a byte above FF"},     {"-1 0 B0 01 40", "a negative delay"},
               {"60001 0 B0 01 40", "a delay above a minute"}, {"125 -1 B0 01 40", "a negative port"},
               {"soon 0 B0 01 40", "no delay"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<replay_step> steps{{1, 0, {0x90}}};
    std::string error;
    EXPECT_FALSE(platform::midi::parse_replay_script(std::string("10 0 B0 01 00\n") + c.line + "\n", steps, error));
    EXPECT_EQ(error.rfind("line 2 ", 0), 0u) << error;
    EXPECT_NE(error.find(c.line), std::string::npos) << error;
    EXPECT_EQ(steps.size(), 1u) << "the steps are left as they were";
  }
}

// What an open input of a simulated system received, from the replay's thread.
struct heard_messages {
  void add(const bytes& m) {
    std::lock_guard lock(mutex);
    messages.push_back(m);
  }
  std::vector<bytes> get() const {
    std::lock_guard lock(mutex);
    return messages;
  }
  mutable std::mutex mutex;
  std::vector<bytes> messages;
};

TEST(midi_replay, the_steps_reach_the_open_input_of_their_port_in_order_round_after_round) {
  // Declared before the system, whose end stops the replay's thread: also
  // when a check gives up early.
  heard_messages pads;
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Pads", "Keys"});
  std::string error;
  ASSERT_TRUE(system->open(error));
  auto input = system->open_input(0, [&](const bytes& m) { pads.add(m); }, error);
  ASSERT_NE(input, nullptr);
  system->replay({{1, 0, {0xB0, 0x01, 0x00}}, {1, 1, {0xB0, 0x02, 0x10}}, {1, 0, {0xB0, 0x01, 0x7F}}});
  ASSERT_TRUE(oxel::test::eventually([&] { return pads.get().size() >= 6; }));
  input.reset();
  system.reset();
  const std::vector<bytes> got = pads.get();
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i], (i % 2 == 0 ? bytes{0xB0, 0x01, 0x00} : bytes{0xB0, 0x01, 0x7F})) << i;
}

TEST(midi_replay, a_round_without_delays_is_played_once) {
  heard_messages pads;
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Pads"});
  std::string error;
  ASSERT_TRUE(system->open(error));
  auto input = system->open_input(0, [&](const bytes& m) { pads.add(m); }, error);
  system->replay({{0, 0, {0x90, 0x40, 0x7F}}, {0, 0, {0x80, 0x40, 0x00}}});
  ASSERT_TRUE(oxel::test::eventually([&] { return pads.get().size() >= 2; }));
  input.reset();
  system.reset();  // joins the replay's thread
  EXPECT_EQ(pads.get(), (std::vector<bytes>{{0x90, 0x40, 0x7F}, {0x80, 0x40, 0x00}}));
}

// An input closed while the replay's thread hands it a message closes once
// its handler has returned, as a port of the sequencer does: what the
// handler reaches may go as soon as the close returns.
TEST(midi_replay, closing_an_input_waits_for_the_message_its_handler_is_taking) {
  std::atomic<bool> entered{false};
  std::atomic<bool> closed{false};
  std::atomic<bool> closed_under_handler{false};
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Pads"});
  const auto ports = system->get_state();
  std::string error;
  ASSERT_TRUE(system->open(error));
  auto input = system->open_input(
      0,
      [&](const bytes&) {
        if (entered.exchange(true)) return;  // the first message only
        // Held until the close has taken the input off its port.
        EXPECT_TRUE(oxel::test::eventually([&] { return ports->open_input_count() == 0; }));
        closed_under_handler = closed.load();
      },
      error);
  ASSERT_NE(input, nullptr) << error;
  system->replay({{1, 0, {0xB0, 0x01, 0x00}}});
  ASSERT_TRUE(oxel::test::eventually([&] { return entered.load(); }));
  input.reset();
  closed = true;
  system.reset();
  EXPECT_FALSE(closed_under_handler) << "the close returned while the handler was still taking its message";
}

io_device_info input_record(const std::string& name) {
  io_device_info info;
  info.type = midi_interface::input_port_type;
  info.model_name = name;
  info.id = "0";
  return info;
}

// Where the machine has no sequencer, the ports the environment names
// replay its script: an opened input passes the control changes on; a
// script that does not read is logged and nothing is replayed.
TEST(midi_replay, without_a_sequencer_the_named_ports_replay_the_script_the_environment_names) {
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  oxel::test::temp_folder folder;
  const std::string script = folder.file("midi.txt");
  std::ofstream(script) << "# control change 7 on channel 2 up and down\n5 0 B1 07 20\n5 0 B1 07 60\n";
  const oxel::test::scoped_environment ports(midi_interface::simulated_ports_variable, "Demo Controller");
  {
    const oxel::test::scoped_environment replayed(platform::midi::replay_script_variable, script);
    // Outlives the interface: a message the replay's thread is handing on
    // when the callback's handle goes still reaches it, and only the
    // interface's end stops that thread.
    heard_messages heard;
    midi_interface midi;
    const auto handle = midi.get_message_callbacks().add_callback(
        [&](std::int32_t, unsigned char command, unsigned char channel, unsigned char key, double value) {
          heard.add({command, channel, key, static_cast<unsigned char>(value)});
        });
    midi.set_configured_devices({input_record("Demo Controller")});
    midi.open_devices();
    ASSERT_TRUE(oxel::test::eventually([&] { return heard.get().size() >= 3; }));
    const std::vector<bytes> got = heard.get();
    EXPECT_EQ(got[0], (bytes{0xB0, 1, 7, 0x20}));
    EXPECT_EQ(got[1], (bytes{0xB0, 1, 7, 0x60}));
  }
  std::ofstream(script) << "5 0 B1 07 20\nlater\n";
  const oxel::test::scoped_environment replayed(platform::midi::replay_script_variable, script);
  const oxel::test::log_capture log;
  midi_interface midi;
  EXPECT_EQ(midi.get_input_devices().size(), 1u) << "the ports are there all the same";
  const std::vector<std::string> warnings = log.texts(WARNING);
  const std::string refused = std::string(midi_interface::replay_refused_message) + script + ": line 2 ";
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                          [&](const std::string& w) { return w.rfind(refused, 0) == 0; }),
            1);
}

}  // namespace
}  // namespace oxel::io
