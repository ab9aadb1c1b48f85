#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

// The audio device the program drives where no sound driver is hosted: it
// runs at a chosen sample rate and block size and plays one block per tick
// of its owner's clock (a test's clock), asking its block handler for the
// block. While stopped it is no device at all.
namespace platform::asio {

class simulated_device {
 public:
  // Called once per tick while running with the block size in frames.
  using block_handler = std::function<void(int block_frames)>;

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

 private:
  mutable std::mutex mutex_;
  bool running_ = false;
  int sample_rate_ = 0;
  int block_frames_ = 0;
  std::int64_t blocks_played_ = 0;
  block_handler handler_;
};

}  // namespace platform::asio
