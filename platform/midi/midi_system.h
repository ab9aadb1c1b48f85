#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The MIDI inputs of the machine: the ALSA sequencer through RtMidi, or, for
// tests, a simulated system whose ports deliver what the test sends.
namespace platform::midi {

// Gets every complete message of an open input, on the system's own thread.
using message_handler = std::function<void(const std::vector<unsigned char>& message)>;

// An open input; closing it (destroying it) stops its deliveries.
class input_port {
 public:
  virtual ~input_port() = default;
};

// An open output; closing it (destroying it) releases the port.
class output_port {
 public:
  virtual ~output_port() = default;
  // False when the message could not be handed to the port.
  virtual bool send(const std::vector<unsigned char>& message) = 0;
};

class midi_system {
 public:
  virtual ~midi_system() = default;
  // Connects to the system; false with the reason in `error` when there is
  // none to connect to. Called once before the other operations.
  virtual bool open(std::string& error) = 0;
  // After a failed open: true when the machine has no such system at all (no
  // sequencer device), an expected lack rather than a fault.
  virtual bool is_absent() const { return false; }
  // The names of the input ports, in the system's order.
  virtual std::vector<std::string> list_input_ports() = 0;
  // The input port at that index, delivering to the handler (time code and
  // system exclusive messages included); null with the reason in `error`
  // when it cannot be opened.
  virtual std::unique_ptr<input_port> open_input(int index, message_handler handler, std::string& error) = 0;
  // The names of the output ports, in the system's order, and the output at
  // an index (null with the reason in `error` when it cannot be opened).
  virtual std::vector<std::string> list_output_ports() = 0;
  virtual std::unique_ptr<output_port> open_output(int index, std::string& error) = 0;
  // How many input and output ports there are now, without naming them
  // (asked once per frame to notice ports that come and go).
  virtual int count_input_ports() { return static_cast<int>(list_input_ports().size()); }
  virtual int count_output_ports() { return static_cast<int>(list_output_ports().size()); }
};

class replayer;
struct replay_step;

// The ALSA sequencer through RtMidi.
std::unique_ptr<midi_system> make_sequencer_system();

// A system whose ports are added by its owner; `send` hands a message to
// every open input of that port on the caller's thread, and what its open
// outputs are sent is kept by port.
class simulated_system : public midi_system {
 public:
  struct state;

  // A system that cannot be opened answers `failure` as its reason.
  explicit simulated_system(std::vector<std::string> port_names, std::string failure = {},
                            std::vector<std::string> output_names = {});
  ~simulated_system() override;

  bool open(std::string& error) override;
  bool is_absent() const override;
  std::vector<std::string> list_input_ports() override;
  std::unique_ptr<input_port> open_input(int index, message_handler handler, std::string& error) override;
  std::vector<std::string> list_output_ports() override;
  std::unique_ptr<output_port> open_output(int index, std::string& error) override;
  int count_input_ports() override;
  int count_output_ports() override;

  // Also reachable after the system has been handed to its user.
  std::shared_ptr<state> get_state() const { return state_; }
  // Replays the steps into the inputs, round after round, for as long as
  // the system lives (midi_replay.h); a later call replaces the replay.
  void replay(std::vector<replay_step> steps);

 private:
  std::shared_ptr<state> state_;
  // Stopped before the state goes.
  std::unique_ptr<replayer> replayer_;
};

// What a simulated system holds; shared with the test that drives it.
struct simulated_system::state {
  // Hands the message to every input of the port open when its turn comes,
  // on the caller's thread; false when no input of that port is open.
  bool send(int port, const std::vector<unsigned char>& message);
  // Closes an input: once this returns its handler runs no more, as when a
  // port of the sequencer closes (a call on the delivering thread itself
  // cannot wait for its own delivery).
  void close_input(const std::shared_ptr<message_handler>& handler);
  int open_input_count() const;
  // The output ports open now, by index.
  std::vector<int> open_output_ports() const;
  // Ports plugged in or pulled out: the system lists these from now on.
  // Inputs and outputs open on the former ports stay as they are.
  void set_ports(std::vector<std::string> inputs, std::vector<std::string> outputs);

  mutable std::mutex mutex;
  std::vector<std::string> port_names;
  std::string failure;
  // With a failure: the system is missing from the machine, not broken.
  bool absent = false;
  bool opened = false;
  std::vector<std::pair<int, std::shared_ptr<message_handler>>> inputs;
  // The handlers being called now, each with the thread calling it.
  std::vector<std::pair<const message_handler*, std::thread::id>> deliveries;
  std::condition_variable delivered;
  std::vector<std::string> output_names;
  std::vector<int> outputs;
  // Every message sent to an output, with its port.
  std::vector<std::pair<int, std::vector<unsigned char>>> sent;
};

}  // namespace platform::midi
