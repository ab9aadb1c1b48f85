#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/setup.h"

namespace platform::media {

// What the reader knows of the first video stream of a file.
struct video_stream_info {
  std::string codec_tag;  // the four characters of the sample entry ("avc1", "rle ", "raw ", "CFHD")
  int width = 0;          // coded size
  int height = 0;
  int frame_rate_numerator = 0;  // 0: the container declares no rate
  int frame_rate_denominator = 1;
  std::int64_t duration = 0;      // media time (100 ns)
  int bits_per_coded_sample = 0;  // depth of the sample entry (24, 32, ...), 0 when unknown
  bool can_seek = false;
  // Media time of one frame at the declared rate (1/30 s without one).
  std::int64_t frame_duration = media_time_per_second / 30;
};

// How samples are handed out.
enum class sample_output {
  rgb32,       // decoded, B, G, R, 255 bytes per pixel, top row first, rows packed
  compressed,  // the stored bytes of each frame, unchanged
  rgb24,       // decoded, B, G, R bytes per pixel, bottom row first, rows packed
  uyvy,        // decoded, packed 4:2:2 (U, Y0, V, Y1), top row first; even widths only
};

// One sample read from the reader.
struct sample {
  std::vector<std::uint8_t> bytes;  // empty at the end of the stream
  std::int64_t time = 0;            // presentation time, media time from the stream's start
  bool end_of_stream = false;
};

// Reads the frames of the first video stream of a file, one at a time, on
// the caller's thread. Not thread-safe; one reader per file.
class source_reader {
 public:
  source_reader();
  ~source_reader();
  source_reader(const source_reader&) = delete;
  source_reader& operator=(const source_reader&) = delete;

  // Opens the file and finds its first video stream; ok or an error code.
  result open(const std::string& path);
  void close();
  bool is_open() const;
  const video_stream_info& info() const { return info_; }

  // The output of later reads; compressed after open. Asking for a decoded
  // output opens the stream's decoder and fails when the codec has none.
  result set_output(sample_output output);
  // Decoding threads of the next decoded output (0: as many as processors).
  void set_thread_count(int threads) { thread_count_ = threads; }
  sample_output get_output() const { return output_; }

  // The next frame in presentation order. At the end of the stream: ok with
  // an empty sample whose end_of_stream flag is set (and the flag of the
  // reader set). A broken frame is skipped; a read error is returned. The
  // storage `out` holds is reused for the new bytes.
  result read_sample(sample& out);
  bool end_of_stream() const { return end_of_stream_; }

  // Positions the reader so that the next read yields the frame shown at
  // `time` (media time): a backward seek to the key frame before it, then
  // frames are decoded forward until that one; a decoded output reads on
  // instead when that key frame is the one it decodes from now, ahead of the
  // last frame it gave. Not seekable: an error. With
  // compressed output, `lead_in` receives the samples from the key frame up
  // to the one asked for, which a caller decoding difference frames needs.
  result set_position(std::int64_t time, std::vector<sample>* lead_in = nullptr);

  // The rate the owner plays at; kept, not used by the reads.
  result set_rate(float rate);
  float get_rate() const { return rate_; }

 private:
  struct state;
  // Frames shown before `skip_before` (media time) are decoded and passed over.
  result read_decoded(sample& out, std::int64_t skip_before = INT64_MIN);
  // Whether positioning at `target` (stream time) reads on from here rather than seeks.
  bool reads_on_to(std::int64_t target, std::int64_t earliest) const;
  result read_compressed(sample& out);

  std::unique_ptr<state> state_;
  video_stream_info info_;
  sample_output output_ = sample_output::compressed;
  int thread_count_ = 0;
  bool end_of_stream_ = false;
  float rate_ = 0.0f;
};

}  // namespace platform::media
