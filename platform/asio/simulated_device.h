#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The audio device the program drives where no sound driver is hosted. It
// runs at a chosen sample rate and block size and, like a sound driver,
// calls its block handler once per block from a clock thread of its own
// (clock::own); a test may drive it instead by calling tick itself
// (clock::caller). While stopped it is no device at all. Its output channels
// (two unless set) and its id text (empty unless set) are what it reports of
// itself; they are kept while it is stopped. Its input channels carry a sine
// test tone when one is set (silence otherwise); each block played delivers
// the next block of input frames, so the inputs follow the device's clock.
namespace platform::asio {

class simulated_device {
 public:
  // Called once per block while running with the block size in frames.
  using block_handler = std::function<void(int block_frames)>;
  enum class clock { own, caller };

  static constexpr const char* manufacturer = "Simulated";
  static constexpr const char* model_name = "Simulated audio device";
  static constexpr int max_output_channels = 64;
  static constexpr int input_channel_count = 2;
  // The test tone's peak, a share of full scale.
  static constexpr double tone_amplitude = 0.5;
  // How far the clock thread may fall behind (a stalled machine) before it
  // drops the missed blocks instead of playing them in a burst.
  static constexpr int max_late_blocks = 8;

  simulated_device() = default;
  ~simulated_device();
  simulated_device(const simulated_device&) = delete;
  simulated_device& operator=(const simulated_device&) = delete;

  // Restarts a running device. Start, stop and every block handler call are
  // serialised: once stop returns no handler call runs or follows.
  void start(int sample_rate, int block_frames, clock driven_by = clock::own);
  void stop();
  bool is_running() const;
  // 0 while stopped.
  int get_sample_rate() const;
  int get_block_frames() const;
  void set_block_handler(block_handler handler);
  // Plays one block; nothing while stopped. Answers whether a block was played.
  bool tick();
  // Blocks played since the device was constructed.
  std::int64_t get_blocks_played() const;

  // Clamped to 1 ... max_output_channels.
  void set_output_channel_count(int channels);
  int get_output_channel_count() const;
  void set_id_text(std::string id);
  std::string get_id_text() const;

  // The frequency in Hz of the tone on every input channel; 0 or less: silence.
  void set_input_tone(double frequency);
  double get_input_tone() const;
  // The `frames` input samples (-1 ... 1) of `channel` that end with the
  // last block delivered; empty while stopped or for a channel it does not have.
  std::vector<float> read_latest_input(int channel, int frames) const;

 private:
  void stop_clock();
  void run_clock(std::chrono::steady_clock::duration period);

  // Taken by start, stop and the clock thread's lifetime, in that order before driver_mutex_.
  std::mutex control_mutex_;
  // Held across start, stop and each block handler call.
  std::mutex driver_mutex_;
  mutable std::mutex mutex_;
  bool running_ = false;
  int sample_rate_ = 0;
  int block_frames_ = 0;
  std::int64_t blocks_played_ = 0;
  // Input frames delivered since the last start.
  std::int64_t input_frames_ = 0;
  int output_channels_ = 2;
  std::string id_text_;
  block_handler handler_;
  double tone_frequency_ = 0.0;

  std::mutex clock_mutex_;
  std::condition_variable clock_wake_;
  bool clock_stop_ = false;
  std::thread clock_thread_;
};

}  // namespace platform::asio
