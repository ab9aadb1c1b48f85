#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "oxel/callback_list.h"
#include "oxel/graph/graph_base_module/graph_midi_input_module.h"
#include "oxel/graph/waiting_callback_handle.h"
#include "oxel/io/midi_interface.h"
#include "oxel/singleton.h"
#include "platform/midi/midi_system.h"

namespace oxel::graph {
namespace {

float number_of(const graph_module& m, int slot) {
  const auto* value = dynamic_cast<const graph_numeric_data*>(m.find_slot(slot)->value.get());
  return value != nullptr ? value->value : -999.0f;
}

// The MIDI input's thread latches values while the main thread steps the
// module: the step always sees a whole message, and the newest one wins.
TEST(midi_input_latch, messages_from_the_input_thread_meet_the_steps_of_the_main_thread) {
  io::midi_interface& midi = *singleton<io::midi_interface>::get_instance();
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Faders"});
  const auto ports = system->get_state();
  midi.set_system(std::move(system));
  ASSERT_NE(midi.get_time_code(0), nullptr) << "the input opens";
  {
    graph_midi_input_module m("MIDI Input");
    m.create_slots();
    m.create_auto_parameters();
    const int settings[] = {1, 176, 2, 7};
    for (int id = 0; id < 4; ++id) m.get_auto_parameter_int(id)->value = settings[id];
    m.process(0);
    ASSERT_TRUE(m.is_subscribed());
    EXPECT_EQ(number_of(m, 0), 0.0f);

    std::atomic<bool> sent{false};
    std::thread input([&] {
      for (int v = 1; v <= 100; ++v) ports->send(0, {0xB2, 7, static_cast<unsigned char>(v)});
      ports->send(0, {0xB2, 8, 1});  // another controller
      ports->send(0, {0xF8});        // a clock tick: no channel message
      sent = true;
    });
    while (!sent) {
      m.process(0);
      const float seen = number_of(m, 0);
      ASSERT_TRUE(seen >= 0.0f && seen <= 100.0f) << seen;
    }
    input.join();
    m.process(0);
    EXPECT_EQ(number_of(m, 0), 100.0f);
    m.process(0);
    EXPECT_EQ(number_of(m, 1), 0.0f) << "nothing new since the last step";
    m.release();
    EXPECT_FALSE(m.is_subscribed());
    EXPECT_EQ(midi.get_message_callbacks().size(), 0u);
  }
  midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{}));
}

// A note-on from the simulated system's input thread, as the Part's example
// gives it: device of virtual universe 0 (number 1), note 60, velocity 100.
TEST(midi_input_latch, a_note_on_is_published_on_the_next_step_and_triggers_once) {
  io::midi_interface& midi = *singleton<io::midi_interface>::get_instance();
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Keys"});
  const auto ports = system->get_state();
  midi.set_system(std::move(system));
  ASSERT_NE(midi.get_time_code(0), nullptr) << "the input opens";
  {
    auto make = [](int universe) {
      auto m = std::make_unique<graph_midi_input_module>("MIDI Input");
      m->create_slots();
      m->create_auto_parameters();
      const int settings[] = {universe, 144, 0, 60};
      for (int id = 0; id < 4; ++id) m->get_auto_parameter_int(id)->value = settings[id];
      m->process(0);
      return m;
    };
    const auto m = make(1);
    const auto none = make(0);
    EXPECT_EQ(number_of(*m, 0), 0.0f) << "a new module's first step";
    EXPECT_EQ(number_of(*m, 1), 1.0f);
    std::thread input([&] { ports->send(0, {0x90, 60, 100}); });
    input.join();
    m->process(0);
    none->process(0);
    EXPECT_EQ(number_of(*m, 0), 100.0f);
    EXPECT_EQ(number_of(*m, 1), 1.0f);
    EXPECT_EQ(number_of(*none, 1), 0.0f) << "universe 0 matches no device";
    m->process(0);
    EXPECT_EQ(number_of(*m, 0), 100.0f);
    EXPECT_EQ(number_of(*m, 1), 0.0f);
  }
  midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{}));
}

// The handle is destroyed on the main thread while its callback runs on
// another: the destructor returns only after that call has finished, and the
// callback is not called again.
TEST(waiting_callback_handle, destruction_waits_for_the_running_call_and_ends_later_ones) {
  callback_list<void(int)> list;
  std::atomic<bool> entered{false};
  std::atomic<bool> closing{false};
  std::atomic<int> finished{0};
  std::atomic<int> calls{0};
  std::unique_ptr<callback_handle> handle = waiting_callback_handle::add(list, [&](int n) {
    ++calls;
    if (n != 1) return;
    entered = true;
    while (!closing) std::this_thread::yield();
    // Still busy after the owner started destroying the handle.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    finished = 1;
  });
  std::thread caller([&] { list.call(1); });
  while (!entered) std::this_thread::yield();
  closing = true;
  handle.reset();
  EXPECT_EQ(finished.load(), 1) << "the destructor returned while its callback ran";
  caller.join();
  list.call(2);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(list.size(), 0u);
}

// Modules are destroyed while the input's thread keeps delivering: no call
// reaches a destroyed module (the sanitizers report one that would).
TEST(midi_input_latch, a_module_destroyed_while_messages_arrive_is_never_called_afterwards) {
  io::midi_interface& midi = *singleton<io::midi_interface>::get_instance();
  auto system = std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{"Faders"});
  const auto ports = system->get_state();
  midi.set_system(std::move(system));
  ASSERT_NE(midi.get_time_code(0), nullptr) << "the input opens";
  std::atomic<bool> stop{false};
  std::thread input([&] {
    unsigned char v = 0;
    while (!stop) ports->send(0, {0xB2, 7, static_cast<unsigned char>(++v % 128)});
  });
  for (int round = 0; round < 20; ++round) {
    auto m = std::make_unique<graph_midi_input_module>("MIDI Input");
    m->create_slots();
    m->create_auto_parameters();
    const int settings[] = {1, 176, 2, 7};
    for (int id = 0; id < 4; ++id) m->get_auto_parameter_int(id)->value = settings[id];
    m->process(0);
    ASSERT_TRUE(m->is_subscribed());
    m->process(0);  // past the first step, which always triggers
    // Wait until messages reach this module, then destroy it amid them.
    for (int tries = 0; tries < 100000 && number_of(*m, 1) != 1.0f; ++tries) {
      std::this_thread::yield();
      m->process(0);
    }
    EXPECT_EQ(number_of(*m, 1), 1.0f) << round;
    m.reset();
    EXPECT_EQ(midi.get_message_callbacks().size(), 0u);
  }
  stop = true;
  input.join();
  midi.set_system(std::make_unique<platform::midi::simulated_system>(std::vector<std::string>{}));
}

}  // namespace
}  // namespace oxel::graph
