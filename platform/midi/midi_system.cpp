/*
 * Implements the MIDI system interface twice: over the ALSA sequencer through RtMidi, and in
 * memory with ports driven by the program. Both hand out port objects whose destruction closes the
 * port and ends its deliveries. The sequencer side turns RtMidi's exceptions into return values.
 * The simulated side keeps everything in one shared state guarded by its mutex, which the system,
 * its open ports and the replay thread hold together, so a port may outlive the system. Handlers
 * run outside that mutex, and a list of running deliveries lets a closing input wait for them.
 */
#include "platform/midi/midi_system.h"

#include "platform/midi/midi_replay.h"

#include <RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform::midi {

namespace {

constexpr const char* client_name = "varelo_drevan";
// The device node of the ALSA sequencer; a machine without it has no MIDI.
constexpr const char* sequencer_device = "/dev/snd/seq";

class sequencer_input : public input_port {
 public:
  sequencer_input(std::unique_ptr<RtMidiIn> in, std::unique_ptr<message_handler> handler)
      : in_(std::move(in)), handler_(std::move(handler)) {}
  // Members are destroyed in reverse order, so the handler goes before the client. The client's
  // callback holds a plain pointer to that handler and has to be detached here first.
  ~sequencer_input() override {
    try {
      in_->cancelCallback();
      in_->closePort();
    } catch (const RtMidiError&) {
      // The port goes with the client in any case.
    }
  }

 private:
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<message_handler> handler_;
};

class sequencer_output : public output_port {
 public:
  explicit sequencer_output(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {}
  ~sequencer_output() override {
    try {
      out_->closePort();
    } catch (const RtMidiError&) {
      // The port goes with the client in any case.
    }
  }
  bool send(const std::vector<unsigned char>& message) override {
    try {
      out_->sendMessage(&message);
      return true;
    } catch (const RtMidiError&) {
      return false;
    }
  }

 private:
  std::unique_ptr<RtMidiOut> out_;
};

// RtMidi takes a plain function and a user pointer, so the handler travels as that pointer and is
// called from here. The time stamp in the first argument is dropped.
void deliver(double, std::vector<unsigned char>* message, void* user) {
  if (message != nullptr && user != nullptr) (*static_cast<message_handler*>(user))(*message);
}

class sequencer_system : public midi_system {
 public:
  bool open(std::string& error) override {
    try {
      in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, client_name);
      // The outputs are listed and counted through a client of their own.
      out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, client_name);
      return true;
    } catch (const RtMidiError& failure) {
      error = failure.getMessage();
      // F_OK asks only whether the node exists. A node that is there but may not be opened leaves
      // this false, and the failure counts as a fault.
      absent_ = access(sequencer_device, F_OK) != 0;
      return false;
    }
  }
  bool is_absent() const override { return absent_; }

  std::vector<std::string> list_input_ports() override {
    std::vector<std::string> names;
    if (!in_) return names;
    try {
      const unsigned int count = in_->getPortCount();
      for (unsigned int i = 0; i < count; ++i) names.push_back(in_->getPortName(i));
    } catch (const RtMidiError&) {
      // A port that went away while listed ends the list.
    }
    return names;
  }

  std::unique_ptr<input_port> open_input(int index, message_handler handler, std::string& error) override {
    if (!in_ || index < 0) {
      error = "no such input port";
      return nullptr;
    }
    try {
      // Each open input is a client of its own, so that every port has its callback.
      auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, client_name);
      auto target = std::make_unique<message_handler>(std::move(handler));
      // Set before the port opens, so that the first message already finds the callback. The
      // pointer stays valid when `target` is moved below, because only its ownership moves and the
      // handler stays where it is on the heap.
      in->setCallback(&deliver, target.get());
      // The flags stand for system exclusive, timing and active sensing messages: the first two
      // are let through, the last is dropped.
      in->ignoreTypes(false, false, true);
      in->openPort(static_cast<unsigned int>(index), "time code input");
      return std::make_unique<sequencer_input>(std::move(in), std::move(target));
    } catch (const RtMidiError& failure) {
      error = failure.getMessage();
      return nullptr;
    }
  }

  std::vector<std::string> list_output_ports() override {
    std::vector<std::string> names;
    if (!out_) return names;
    try {
      const unsigned int count = out_->getPortCount();
      for (unsigned int i = 0; i < count; ++i) names.push_back(out_->getPortName(i));
    } catch (const RtMidiError&) {
      // A port that went away while listed ends the list.
    }
    return names;
  }

  // Zero also stands for a system that is not open and for a failed query, so no exception reaches
  // the caller.
  int count_input_ports() override {
    try {
      return in_ ? static_cast<int>(in_->getPortCount()) : 0;
    } catch (const RtMidiError&) {
      return 0;
    }
  }

  int count_output_ports() override {
    try {
      return out_ ? static_cast<int>(out_->getPortCount()) : 0;
    } catch (const RtMidiError&) {
      return 0;
    }
  }

  std::unique_ptr<output_port> open_output(int index, std::string& error) override {
    if (!out_ || index < 0) {
      error = "no such output port";
      return nullptr;
    }
    try {
      auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, client_name);
      out->openPort(static_cast<unsigned int>(index), "output");
      return std::make_unique<sequencer_output>(std::move(out));
    } catch (const RtMidiError& failure) {
      error = failure.getMessage();
      return nullptr;
    }
  }

 private:
  std::unique_ptr<RtMidiIn> in_;
  std::unique_ptr<RtMidiOut> out_;
  bool absent_ = false;
};

class simulated_input : public input_port {
 public:
  simulated_input(std::shared_ptr<simulated_system::state> owner, std::shared_ptr<message_handler> handler)
      : owner_(std::move(owner)), handler_(std::move(handler)) {}
  // Blocks while another thread is still inside this input's handler.
  ~simulated_input() override { owner_->close_input(handler_); }

 private:
  std::shared_ptr<simulated_system::state> owner_;
  std::shared_ptr<message_handler> handler_;
};

class simulated_output : public output_port {
 public:
  simulated_output(std::shared_ptr<simulated_system::state> owner, int index) : owner_(std::move(owner)), index_(index) {}
  ~simulated_output() override {
    std::lock_guard lock(owner_->mutex);
    // The same port may be open several times, with one entry for each opening. Only one entry is
    // removed: closing one of {1, 1} leaves {1}.
    const auto open = std::find(owner_->outputs.begin(), owner_->outputs.end(), index_);
    if (open != owner_->outputs.end()) owner_->outputs.erase(open);
  }
  bool send(const std::vector<unsigned char>& message) override {
    std::lock_guard lock(owner_->mutex);
    owner_->sent.emplace_back(index_, message);
    return true;
  }

 private:
  std::shared_ptr<simulated_system::state> owner_;
  int index_;
};

}  // namespace

std::unique_ptr<midi_system> make_sequencer_system() { return std::make_unique<sequencer_system>(); }

simulated_system::simulated_system(std::vector<std::string> port_names, std::string failure,
                                   std::vector<std::string> output_names)
    : state_(std::make_shared<state>()) {
  state_->port_names = std::move(port_names);
  state_->failure = std::move(failure);
  state_->output_names = std::move(output_names);
}

simulated_system::~simulated_system() = default;

void simulated_system::replay(std::vector<replay_step> steps) {
  // The old replay is stopped and its thread joined before the new one starts; assigning alone
  // would build the new one first and let both send for a while.
  replayer_.reset();
  replayer_ = std::make_unique<replayer>(state_, std::move(steps));
}

bool simulated_system::open(std::string& error) {
  std::lock_guard lock(state_->mutex);
  if (!state_->failure.empty()) {
    error = state_->failure;
    return false;
  }
  state_->opened = true;
  return true;
}

bool simulated_system::is_absent() const {
  std::lock_guard lock(state_->mutex);
  // The absent flag counts only together with a failure reason.
  return !state_->failure.empty() && state_->absent;
}

std::vector<std::string> simulated_system::list_input_ports() {
  std::lock_guard lock(state_->mutex);
  return state_->opened ? state_->port_names : std::vector<std::string>{};
}

std::unique_ptr<input_port> simulated_system::open_input(int index, message_handler handler, std::string& error) {
  std::lock_guard lock(state_->mutex);
  if (!state_->opened || index < 0 || index >= static_cast<int>(state_->port_names.size())) {
    error = "no such input port";
    return nullptr;
  }
  // The handler's address identifies this input from here on, so two inputs open on the same port
  // are closed and tracked separately.
  auto target = std::make_shared<message_handler>(std::move(handler));
  state_->inputs.emplace_back(index, target);
  return std::make_unique<simulated_input>(state_, target);
}

std::vector<std::string> simulated_system::list_output_ports() {
  std::lock_guard lock(state_->mutex);
  return state_->opened ? state_->output_names : std::vector<std::string>{};
}

std::unique_ptr<output_port> simulated_system::open_output(int index, std::string& error) {
  std::lock_guard lock(state_->mutex);
  if (!state_->opened || index < 0 || index >= static_cast<int>(state_->output_names.size())) {
    error = "no such output port";
    return nullptr;
  }
  state_->outputs.push_back(index);
  return std::make_unique<simulated_output>(state_, index);
}

namespace {

// Ends one delivery of `send`, also when its handler throws.
struct delivery_end {
  simulated_system::state& state;
  const message_handler* handler;
  std::thread::id thread;
  ~delivery_end() {
    {
      std::lock_guard lock(state.mutex);
      state.deliveries.erase(
          std::find(state.deliveries.begin(), state.deliveries.end(), std::make_pair(handler, thread)));
    }
    state.delivered.notify_all();
  }
};

}  // namespace

// Works on a copy of the matching handlers, so the mutex is free while they run and a handler may
// open or close ports itself. The shared pointers keep a handler alive even when it closes its own
// input during the call.
bool simulated_system::state::send(int port, const std::vector<unsigned char>& message) {
  std::vector<std::shared_ptr<message_handler>> targets;
  {
    std::lock_guard lock(mutex);
    for (const auto& [index, handler] : inputs)
      if (index == port) targets.push_back(handler);
  }
  const std::thread::id self = std::this_thread::get_id();
  for (const auto& handler : targets) {
    {
      // An input closed since the list was taken gets nothing; one still
      // open is not closed until its handler has returned.
      std::lock_guard lock(mutex);
      if (std::none_of(inputs.begin(), inputs.end(), [&](const auto& input) { return input.second == handler; }))
        continue;
      // Entered under the same lock as the check above: a closing thread either removes the input
      // before the check or finds this delivery and waits for it.
      deliveries.emplace_back(handler.get(), self);
    }
    // Created after the lock has been released, since its destructor takes the same mutex.
    const delivery_end end{*this, handler.get(), self};
    (*handler)(message);
  }
  return !targets.empty();
}

void simulated_system::state::close_input(const std::shared_ptr<message_handler>& handler) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mutex);
  // Removed before the wait, so that no new delivery can start. The wait itself gives up the
  // mutex, which a finishing delivery needs to take its entry out.
  std::erase_if(inputs, [&](const auto& input) { return input.second == handler; });
  delivered.wait(lock, [&] {
    // With thread A inside the handler, a close from B waits until A is done; a close from A, made
    // by the handler, passes at once.
    return std::none_of(deliveries.begin(), deliveries.end(),
                        [&](const auto& d) { return d.first == handler.get() && d.second != self; });
  });
}

// Counts openings, not ports: two inputs on port 0 give 2.
int simulated_system::state::open_input_count() const {
  std::lock_guard lock(mutex);
  return static_cast<int>(inputs.size());
}

}  // namespace platform::midi

namespace platform::midi {

// A copy taken under the lock, in the order of opening; a port open twice appears twice.
std::vector<int> simulated_system::state::open_output_ports() const {
  std::lock_guard lock(mutex);
  return outputs;
}

void simulated_system::state::set_ports(std::vector<std::string> inputs, std::vector<std::string> outputs) {
  std::lock_guard lock(mutex);
  // The parameters hide the members of the same names here; only the listed names change, not the
  // lists of open ports.
  port_names = std::move(inputs);
  output_names = std::move(outputs);
}

// Takes the size under the lock without copying the names, which the inherited version would do on
// each call.
int simulated_system::count_input_ports() {
  std::lock_guard lock(state_->mutex);
  return state_->opened ? static_cast<int>(state_->port_names.size()) : 0;
}

int simulated_system::count_output_ports() {
  std::lock_guard lock(state_->mutex);
  return state_->opened ? static_cast<int>(state_->output_names.size()) : 0;
}

}  // namespace platform::midi
