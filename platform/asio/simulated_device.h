#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The audio device the program drives where no sound driver is hosted: it
// runs at a chosen sample rate and block size and plays one block per tick
// of its owner's clock (a test's clock), asking its block handler for the
// block. While stopped it is no device at all. Its output channels (two
// unless set) and its id text (empty unless set) are what it reports of
// itself; they are kept while it is stopped. Its input channels carry a
// sine test tone when one is set (silence otherwise), running with the wall
// clock from the moment the device started.
namespace platform::asio {

class simulated_device {
 public:
  // Called once per tick while running with the block size in frames.
  using block_handler = std::function<void(int block_frames)>;

  static constexpr const char* manufacturer = "Simulated";
  static constexpr const char* model_name = "Simulated audio device";
  static constexpr int max_output_channels = 64;
  static constexpr int input_channel_count = 2;
  // The test tone's peak, a share of full scale.
  static constexpr double tone_amplitude = 0.5;

  void start(int sample_rate, int block_frames);
  void stop();
  bool is_running() const;
  // 0 while stopped.
  int get_sample_rate() const;
  int get_block_frames() const;
  void set_block_handler(block_handler handler);
  // Plays one block; nothing while stopped. Answers whether a block was played.
  bool tick();
  std::int64_t get_blocks_played() const;

  // Clamped to 1 ... max_output_channels.
  void set_output_channel_count(int channels);
  int get_output_channel_count() const;
  void set_id_text(std::string id);
  std::string get_id_text() const;

  // The frequency in Hz of the tone on every input channel; 0 or less: silence.
  void set_input_tone(double frequency);
  double get_input_tone() const;
  // The `frames` input samples (-1 ... 1) of `channel` that end at the
  // present moment; empty while stopped or for a channel it does not have.
  std::vector<float> read_latest_input(int channel, int frames) const;

 private:
  mutable std::mutex mutex_;
  bool running_ = false;
  int sample_rate_ = 0;
  int block_frames_ = 0;
  std::int64_t blocks_played_ = 0;
  int output_channels_ = 2;
  std::string id_text_;
  block_handler handler_;
  double tone_frequency_ = 0.0;
  std::chrono::steady_clock::time_point started_at_{};
};

}  // namespace platform::asio
