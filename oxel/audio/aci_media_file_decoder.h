#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "oxel/audio/audio_buffer_impl.h"
#include "oxel/threading/thread.h"
#include "oxel/video/media_file_decoder.h"
#include "oxel/video/vci_media_file_decoder.h"

namespace oxel::audio {

// The facts of an ".aci" info file.
struct aci_facts {
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  std::uint64_t frame_count = 0;
  std::uint32_t bytes_per_frame = 0;  // bytes of one sample of one channel
  bool is_float = true;
};

// Most channels a file may have.
inline constexpr std::uint32_t aci_max_channels = 64;
// The only sample size the decoder plays (32-bit float or integer samples).
inline constexpr std::uint32_t aci_sample_size = 4;

// Reads the tags of an info file (any order, other tokens skipped; a missing
// closing tag is reported and reading goes on).
aci_facts read_aci_facts(std::istream& in);
// Empty when a pair with these facts and a data file of `data_bytes` can be
// played; otherwise why not.
std::string check_aci_facts(const aci_facts& facts, std::uint64_t data_bytes);

// Plays the program's own audio files: an ".aci" info file and the ".acd"
// raw sample frames beside it (32-bit samples, interleaved). An audio thread
// of its own feeds device-sized planar blocks into the audio output's queue,
// forwards or backwards at any speed, looping, once or ping-pong between the
// start and end frames; the play head follows what the output has played.
// Every operation takes the decoder's recursive mutex.
class aci_media_file_decoder : public video::media_file_decoder, public video::audio_loop_points {
 public:
  aci_media_file_decoder();
  ~aci_media_file_decoder() override;
  aci_media_file_decoder(const aci_media_file_decoder&) = delete;
  aci_media_file_decoder& operator=(const aci_media_file_decoder&) = delete;

  int get_type() const override { return video::decoder_kind_aci; }
  void close() override;
  bool is_open() override;
  bool is_playing() override;
  void play() override;
  void pause() override;
  void stop() override;
  void set_play_speed(double speed) override;
  double get_play_speed() override;
  void seek(double position) override;
  double get_position() override;
  void seek_time(double seconds) override;
  double get_time() override;
  void set_current_frame(std::int64_t frame, bool raw) override;
  std::int64_t get_current_frame(bool raw) override;
  int get_in_point() override;
  int get_out_point() override;
  double get_frame_rate() override;
  int get_duration_in_frame() override;
  double get_duration_in_second() override;
  void set_loop_mode(int mode) override;
  int get_loop_mode() override;
  bool has_audio() override { return true; }
  int get_audio_channel_count() override;
  double get_volume() override;
  void set_volume(double volume) override;
  video::audio_channel_routing get_channel_map() override;
  void set_channel_map(const video::audio_channel_routing& routing) override;
  video::audio_channel_gains get_output_volumes() override;
  void set_output_volumes(const video::audio_channel_gains& gains) override;
  bool get_waveform(const std::string& path, std::shared_ptr<audio_block>& buffer, bool& is_float) override;

  // Opens base path + ".aci" and ".acd"; starts the audio thread when asked.
  bool open(const std::string& base_path, bool start_thread);
  void set_start_frame(std::uint32_t frame, bool move_head);
  void set_end_frame(std::uint32_t frame, bool move_head);
  void set_loop_start(std::uint32_t frame, bool move_head) override { set_start_frame(frame, move_head); }
  void set_loop_end(std::uint32_t frame, bool move_head) override { set_end_frame(frame, move_head); }

  // One cycle of the audio thread (the thread runs it every 1 ms, 16 ms
  // while no device runs); answers whether a block was queued.
  bool run_cycle();
  std::size_t read_data_from_stream_file(void* destination, std::size_t bytes);
  const audio_buffer_queue& get_queue() const { return queue_; }
  bool is_thread_running();

 private:
  class audio_thread;
  void execute();
  void start_thread();
  void stop_thread();
  void reset_fields();
  void read_frames(std::int64_t first, std::int64_t count, std::uint8_t* destination);
  void fill_block(std::int64_t n, std::vector<std::uint8_t>& block);
  std::int64_t frame_bytes() const { return static_cast<std::int64_t>(sample_size_) * channels_; }

  std::unique_ptr<audio_thread> thread_;
  std::recursive_mutex mutex_;
  std::string info_path_;
  std::ifstream data_;
  bool data_open_ = false;
  double volume_ = 1.0;
  double requested_speed_ = 1.0;
  double effective_speed_ = 1.0;
  bool playing_ = false;
  int loop_mode_ = 0;
  std::uint32_t start_frame_ = 0;
  std::uint32_t end_frame_ = 0;
  std::uint32_t sample_rate_ = 0;
  std::uint32_t channels_ = 0;
  std::uint64_t frame_count_ = 0;
  std::uint32_t sample_size_ = 0;
  bool is_float_ = true;
  audio_buffer_queue queue_;
  std::int64_t head_ = 0;
  std::int64_t data_frame_ = 0;  // where the next forward block starts (64-bit)
  bool flip_pending_ = false;
  bool device_running_ = false;
  bool thread_running_ = false;
  bool stop_request_ = false;
  int wait_ms_ = 1;
};

// Lets clips of the own format open their companion sound with this decoder.
void install_companion_audio();

}  // namespace oxel::audio
