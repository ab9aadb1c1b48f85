/*
 * Plays a video file through the platform's source reader and hands its frames out as textures or
 * pictures. Opening picks a decode path from the codec tag; process_next_frame then reads one
 * sample at a time and stores it in frame4_, frame3_ or, for ProRes, prores_frame_, from which
 * uploads and picture copies are made. A seek only moves the reader and sets refresh_; the sample
 * at the new place is read by the next render. current_time_ and frame_rate_ turn sample times
 * into frame numbers, and an optional sound follows the same clock.
 */
#include "oxel/video/wmf_media_file_decoder.h"

#include "oxel/assert.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/media/cineform.h"
#include "platform/media/setup.h"
#include "platform/media/sound.h"
#include "platform/media/source_reader.h"
#include "oxel/video/mp4_frame_rate_probe.h"
#include "oxel/video/qt_animation.h"
#include "oxel/video/wmf_startup.h"
#include "oxel/singleton.h"
#include "prores/prores_decoder.h"

namespace oxel::video {
namespace {

namespace av = platform::media;

void print(const std::string& line) { std::cout << line << std::endl; }
void print_error(const std::string& line, int code) {
  std::cout << line << av::result_number(code) << " (" << av::result_text(code) << ")" << std::endl;
}

// The match is exact and case-sensitive. A tag not listed here falls through to the later tests in
// configure_decoder and ends in the reader's own RGB32 conversion if none of them fits.
bool is_prores(const std::string& tag) {
  return tag == "apch" || tag == "apcn" || tag == "apco" || tag == "apcs" || tag == "ap4h";
}

// The largest side a ProRes frame may have here; the converter draws no more.
constexpr int prores_max_side = 16384;

// Rounds to nearest inside the range: 127.5 becomes 128, -3.2 becomes 0 and 255.8 becomes 255.
std::uint8_t clamp_byte(double v) {
  return static_cast<std::uint8_t>(v <= 0.0 ? 0 : (v >= 255.0 ? 255 : static_cast<int>(v + 0.5)));
}

// Zero means there is no usable frame, and callers test for it. The sides are widened before the
// product, since two int sides of 65536 would overflow an int.
std::size_t pixels_of(int width, int height) {
  return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
}

}  // namespace

// The lock is held through the platform start, so a second thread calling at the same time returns
// only once that start has finished.
void wmf_startup::start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  // Set before the result is known: a failed start is reported once and later calls do not repeat
  // it.
  started_ = true;
  ++starts_;
  const int r = av::start_up();
  if (r < 0) print_error("MFStartup error : ", r);
}

// True once start has been called, even if the platform reported an error.
bool wmf_startup::is_started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

// Counts the starts made, not the calls: a repeated call returns before the increment.
int wmf_startup::get_start_count() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

// Each decoder asks for the platform start, and the singleton lets just the first request through.
// It has to come before open_file creates a source reader.
wmf_media_file_decoder::wmf_media_file_decoder() { singleton<wmf_startup>::get_instance()->start(); }

wmf_media_file_decoder::~wmf_media_file_decoder() { close_file(); }

// Closes what was open, then opens, configures, fixes the frame rate, opens the sound and decodes
// the first frame, in that order. On failure hr carries the error of the step that failed.
bool wmf_media_file_decoder::open_file(const std::string& path) {
  print("wmf_media_file_decoder::open_file() - trying to open : " + path);
  close_file();
  wmf_file_ = std::make_unique<av::source_reader>();
  wmf_file_->set_thread_count(decode_threads_);
  int hr = wmf_file_->open(path);
  if (hr < 0) {
    print_error("wmf_media_file_decoder - Failed to MFCreateSourceReaderFromURL - error : ", hr);
    // Dropping the reader skips the configuration below, and the negative hr leads on to the
    // failure branch.
    wmf_file_.reset();
  }
  // Kept for get_frame_rate, which probes the file by path when the reader gives no rate.
  path_ = path;
  if (wmf_file_) {
    hr = configure_decoder();
    if (hr < 0) print_error("wmf_media_file_decoder - Failed to configure_decoder() - error : ", hr);
  }
  if (wmf_file_ && hr >= 0) {
    // The rate is known from here on: frame numbers and positions need it
    // before anyone asks for it.
    get_frame_rate();
    print("WMF - successfully opened  : " + path);
    open_sound(path);
    print("starting with first frame");
    // A failed first read is only logged and open_file still returns true. Reading here gives the
    // size getters and is_open a stored frame to report before the first render.
    print(process_next_frame() ? "- processed successfully" : "- FAILED");
    return true;
  }
  print_error("wmf_media_file_decoder::open_file() - failed with code  - error : ", hr);
  // Nothing half-open stays behind.
  wmf_file_.reset();
  return false;
}

// Chooses decode_kind_, the pixel format code and the form in which the reader delivers samples. A
// negative result makes open_file give up. It relies on close_file having put the members back to
// their defaults.
int wmf_media_file_decoder::configure_decoder() {
  if (!wmf_file_) return -1;
  const av::video_stream_info& info = wmf_file_->info();
  // The sample entry's size and depth.
  print("Parsing Mp4-metadata");
  // Leaves width_ and height_ at the zeros set by close_file when the reader does not know the
  // size.
  get_native_frame_size(0, width_, height_);
  print("resolution : " + std::to_string(width_) + "x" + std::to_string(height_));
  if (info.bits_per_coded_sample > 0) print("bit depth : " + std::to_string(info.bits_per_coded_sample));
  // Only a coded depth of 32 counts as having a fourth channel; an unknown depth is handled as
  // three channels.
  four_channel_ = info.bits_per_coded_sample == 32;
  print("Parsing Mp4-metadata - done");
  // The reader counts in units of 100 ns: 125000000 gives 12.5 seconds. A negative duration
  // becomes 0.
  duration_ = std::max(0.0, static_cast<double>(info.duration) * 1e-7);
  std::cout << "duration : " << duration_ << std::endl;
  fourcc_ = info.codec_tag;
  print("FOURCC : " + fourcc_);

  if (is_prores(fourcc_)) {
    print("Apple ProRes detected");
    decode_kind_ = kind_prores;
    pixel_format_code_ = pixel_format_uyvy;
    // The ProRes buffer is sized from these two values before any sample is read, so a missing or
    // oversized frame is refused here.
    if (width_ < 1 || height_ < 1 || width_ > prores_max_side || height_ > prores_max_side) {
      print("wmf_media_file_decoder - unusable ProRes frame size : " + std::to_string(width_) + "x" +
            std::to_string(height_));
      return -1;
    }
    try {
      prores_ = prores_decoder_open(decode_threads_, nullptr);
    } catch (const std::bad_alloc&) {
      print("wmf_media_file_decoder - could not start the ProRes decoder");
      return -1;
    }
    // The samples arrive still encoded, because the ProRes decoder opened above does the decoding
    // instead of the reader.
    return wmf_file_->set_output(av::sample_output::compressed);
  }
  // No size check here: decode_cineform takes the frame size from the first sample.
  if (fourcc_ == "CFHD" || fourcc_ == "DHFC") {
    print("Cineform detected");
    decode_kind_ = kind_cineform;
    cineform_ = std::make_unique<av::cineform_decoder>();
    const int r = cineform_->open();
    if (r < 0) return r;
    return wmf_file_->set_output(av::sample_output::compressed);
  }
  bits_per_pixel_ = four_channel_ ? 32 : 24;
  // The tags are searched, not compared whole, so a tag padded with a space such as "raw " matches
  // too. "raw" wins if both words occur.
  if (fourcc_.find("raw") != std::string::npos || fourcc_.find("rle") != std::string::npos) {
    decode_kind_ = fourcc_.find("raw") != std::string::npos ? kind_raw : kind_animation;
    pixel_format_code_ = four_channel_ ? pixel_format_argb : pixel_format_rgb;
    return wmf_file_->set_output(av::sample_output::compressed);
  }
  decode_kind_ = kind_rgb32;
  // Any other codec is left to the reader, which decodes and converts it. RGB32 lies in memory as
  // blue, green, red and a fourth byte, hence the BGRA code set below.
  const int r = wmf_file_->set_output(av::sample_output::rgb32);
  if (r < 0) {
    print_error("wmf_media_file_decoder - failed to set WMF internal RGB32 conversion : ", r);
    return r;
  }
  print("Set to RGB32");
  pixel_format_code_ = pixel_format_bgra;
  return 0;
}

// Reads one sample, moves the clock to it and stores its picture. True means the read worked, not
// that a new picture exists: the end of the stream also returns true, with the clock unmoved.
bool wmf_media_file_decoder::process_next_frame() {
  if (!wmf_file_) return false;
  // The output buffer is made ready before the read, so no sample is used up without a place to
  // decode it into.
  if (decode_kind_ == kind_prores && !prepare_prores_frame()) return false;
  av::sample& s = sample_;
  const int hr = wmf_file_->read_sample(s);
  if (hr < 0) {
    print_error("wmf_media_file_decoder::process_next_frame() - failed to read frame sample : ", hr);
    return false;
  }
  // Cleared only after a read that worked, so a failed read leaves the seek pending for the next
  // try.
  refresh_ = false;
  if (s.end_of_stream) {
    // The clock stays on the last frame shown: the end carries no time.
    set_play_speed(0.0);
    return true;
  }
  current_time_ = static_cast<double>(s.time) * 1e-7;
  // An empty sample still moves the clock but leaves the stored picture as it was.
  if (!s.bytes.empty() && !take_whole_frame(s.bytes)) decode_sample(s.bytes.data(), s.bytes.size());
  return true;
}

// Takes over a sample that is already a finished picture and returns true; false sends the caller
// to decode_sample with the bytes still in place.
bool wmf_media_file_decoder::take_whole_frame(std::vector<std::uint8_t>& bytes) {
  if (decode_kind_ != kind_rgb32 && decode_kind_ != kind_raw) return false;
  const std::size_t pixels = pixels_of(width_, height_);
  if (pixels == 0) return false;
  // The kept frame and the sample trade storage: the sample's next read
  // writes over the old frame's bytes instead of this frame being copied.
  const auto take = [&](auto& frame) {
    if (frame.width() == width_ && frame.height() == height_ && frame.swap_bytes(bytes)) return true;
    // Reached when the size changed or the swap was refused. The moved-from vector is cleared
    // because its content is unspecified after the move.
    frame = std::remove_reference_t<decltype(frame)>(width_, height_, std::move(bytes));
    bytes.clear();
    return true;
  };
  // The byte count alone tells the layout: at 1920x1080, 8294400 bytes go to frame4_ and 6220800
  // to frame3_. Any other count is not taken.
  if (bytes.size() == pixels * 4) return take(frame4_);
  if (bytes.size() == pixels * 3) return take(frame3_);
  return false;
}

// Sends encoded bytes to the decoder of the current kind. Failures are printed and not returned,
// so the caller's clock moves on regardless.
void wmf_media_file_decoder::decode_sample(const std::uint8_t* bytes, std::size_t size) {
  // Handled before the size test, since width_ and height_ may still be 0 until the first CineForm
  // sample has been read.
  if (decode_kind_ == kind_cineform) {
    const int r = decode_cineform(bytes, size);
    if (r < 0) print_error("wmf_media_file_decoder - CineForm frame not decoded : ", r);
    return;
  }
  const std::size_t pixels = pixels_of(width_, height_);
  if (pixels == 0) return;
  if (decode_kind_ == kind_prores) {
    decode_prores(bytes, size);
    return;
  }
  if (decode_kind_ == kind_animation) {
    if (!decode_qt_animation(bytes, size, bits_per_pixel_, frame4_, width_, height_))
      print("wmf_media_file_decoder - QuickTime Animation frame not fully decoded");
    return;
  }
  // Raw and decoded frames: the sample holds exactly one frame or is left alone.
  if (size == pixels * 4) {
    if (frame4_.width() != width_ || frame4_.height() != height_) frame4_ = picture<4>(width_, height_);
    std::memcpy(frame4_.data(), bytes, size);
  } else if (size == pixels * 3) {
    if (frame3_.width() != width_ || frame3_.height() != height_) frame3_ = picture<3>(width_, height_);
    std::memcpy(frame3_.data(), bytes, size);
  }
}

// Sizes prores_frame_ for the current frame and records its row length. Nothing is reallocated
// while both stay the same, so the last picture survives until the next decode writes over it.
bool wmf_media_file_decoder::prepare_prores_frame() {
  if (!prores_ || width_ < 1 || height_ < 1) return false;
  const int row_bytes = prores_decoder_get_row_bytes(width_, prores_format_2vuy, 0);
  // Whole padded rows, not width x height x 3: the decoder writes whole macroblocks.
  const std::size_t bytes = static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(height_);
  if (row_bytes != prores_row_bytes_ || prores_frame_.size() != bytes) {
    prores_row_bytes_ = row_bytes;
    prores_frame_.assign(bytes, 0);
  }
  return true;
}

void wmf_media_file_decoder::decode_prores(const std::uint8_t* bytes, std::size_t size) {
  if (prores_frame_.empty()) return;
  // The decoder takes the size as a 32-bit signed number; more than 2147483647 bytes would not
  // survive the cast.
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    print("wmf_media_file_decoder - ProRes sample too large : " + std::to_string(size));
    return;
  }
  // The descriptor lends the decoder a pointer into prores_frame_, so the vector must not be
  // resized during the call. The row length must be the one the vector was sized with.
  const prores_pixel_buffer buffer{prores_frame_.data(), prores_row_bytes_, prores_format_2vuy, width_, height_};
  const std::int32_t r =
      prores_decoder_decode_frame(prores_, bytes, static_cast<std::int32_t>(size), &buffer, 0, false);
  if (r < 0) print("wmf_media_file_decoder - ProRes frame not decoded : " + std::to_string(r));
}

// Works on the CPU, for pictures rather than textures. Rows keep the decoder's order, and out is
// replaced only on success.
bool wmf_media_file_decoder::prores_rgba(picture<4>& out) const {
  if (prores_frame_.empty() || width_ < 1 || height_ < 1) return false;
  picture<4> rgba(width_, height_);
  std::uint8_t* d = rgba.data();
  // The converter's BT.601 conversion of codes in 0 .. 1 with the bias (-16 / 256, -0.5, -0.5).
  for (int y = 0; y < height_; ++y) {
    // Steps by the padded row length; using the width would slant the picture wherever the rows
    // carry padding.
    const std::uint8_t* row = prores_frame_.data() + static_cast<std::size_t>(y) * prores_row_bytes_;
    for (int x = 0; x < width_; ++x, d += 4) {
      // Two pixels share four bytes in the order Cb, Y0, Cr, Y1. For x = 5 the pair starts at byte
      // 8 and the luma is its byte 3, so byte 11 of the row.
      const std::uint8_t* pair = row + 4 * (x / 2);
      const double l = pair[1 + 2 * (x & 1)] / 255.0 - 16.0 / 256.0;
      const double cb = pair[0] / 255.0 - 0.5;
      const double cr = pair[2] / 255.0 - 0.5;
      // With both chroma bytes at 128, luma 16 gives 1, 0, 1 and luma 235 gives 255, 254, 255. The
      // small tint comes from 128 / 255 lying just above 0.5.
      d[0] = clamp_byte(255.0 * (1.164 * l + 1.596 * cr));
      d[1] = clamp_byte(255.0 * (1.164 * l - 0.391 * cb - 0.813 * cr));
      d[2] = clamp_byte(255.0 * (1.164 * l + 2.018 * cb));
      d[3] = 255;
    }
  }
  out = std::move(rgba);
  return true;
}

// Decodes one sample into cineform_buffer_ and copies it into frame4_ or frame3_. The first sample
// also sets up the decoder and the frame size. Returns a negative value on failure.
int wmf_media_file_decoder::decode_cineform(const std::uint8_t* bytes, std::size_t size) {
  const auto format = four_channel_ ? av::cineform_format::bgra : av::cineform_format::rgb24;
  pixel_format_code_ = four_channel_ ? pixel_format_bgra : pixel_format_bgr;
  // Setup runs while there is no buffer or when the output format differs from the prepared one;
  // later samples go straight to the decode.
  if (cineform_buffer_.empty() || cineform_format_ != static_cast<int>(format)) {
    int r = cineform_->prepare(format, bytes, size, cineform_width_, cineform_height_);
    if (r < 0) return r;
    cineform_pitch_ = av::cineform_decoder::pitch(cineform_width_, format);
    int channels = 0;
    r = cineform_->channel_count(bytes, size, channels);
    (void)channels;  // one picture per sample is decoded whatever the count
    const std::size_t image = av::cineform_decoder::image_size(cineform_width_, cineform_height_, format);
    // From here the size found in the sample replaces the one from the container, so the other
    // methods see the size really decoded.
    if (cineform_width_ > 0 && cineform_height_ > 0) {
      width_ = cineform_width_;
      height_ = cineform_height_;
    }
    print("Cineform resolution : " + std::to_string(width_) + "x" + std::to_string(height_));
    if (image == 0) return -1;
    if (image > cineform_buffer_.size()) cineform_buffer_.assign(image, 0);
    // Recorded last: a setup that failed earlier leaves the old value, and an empty buffer makes
    // the next sample try again.
    cineform_format_ = static_cast<int>(format);
  }
  const int r = cineform_->decode(bytes, size, cineform_buffer_.data(), cineform_pitch_);
  if (r < 0) return r;
  const std::size_t pixels = pixels_of(width_, height_);
  if (four_channel_) {
    if (frame4_.width() != width_ || frame4_.height() != height_) frame4_ = picture<4>(width_, height_);
    std::memcpy(frame4_.data(), cineform_buffer_.data(), pixels * 4);
  } else {
    if (frame3_.width() != width_ || frame3_.height() != height_) frame3_ = picture<3>(width_, height_);
    std::memcpy(frame3_.data(), cineform_buffer_.data(), pixels * 3);
  }
  return 0;
}

// Judged by stored picture data, not by the reader. For ProRes an allocated buffer is enough, even
// before a frame has been decoded into it.
bool wmf_media_file_decoder::is_open() {
  if (decode_kind_ == kind_prores) return !prores_frame_.empty();
  return (frame4_.width() > 0 && frame4_.height() > 0) || (frame3_.width() > 0 && frame3_.height() > 0);
}

bool wmf_media_file_decoder::is_playing() { return is_open() && playing_; }

// A count of zero or less reads nothing, and a failed read does not stop the remaining steps.
void wmf_media_file_decoder::step_forward(int frames) {
  for (int i = 0; i < frames; ++i) process_next_frame();
}

void wmf_media_file_decoder::set_play_speed(double speed) {
  if (!wmf_file_) return;
  // When the reader refuses the rate, speed, playing state and sound all stay as they were.
  if (wmf_file_->set_rate(static_cast<float>(speed)) < 0) return;
  const bool was_playing = playing_;
  play_speed_ = speed;
  playing_ = speed != 0.0;
  if (!sound_) return;
  // The sound plays forwards only; backwards the clip is silent.
  if (speed > 0.0) {
    sound_->set_rate(speed);
    // Aligned only when starting from a pause. While a seek is pending current_time_ still belongs
    // to the old frame, so the sought time is used; otherwise 2.5 seconds becomes 25000000 units.
    if (!was_playing) sync_sound(refresh_ ? sought_time_ : static_cast<std::int64_t>(current_time_ * 1e7));
    sound_->run();
  } else {
    sound_->pause();
  }
}

// sound_ is set only after a successful open, so a null sound_ is how the other methods know the
// clip has no audio.
void wmf_media_file_decoder::open_sound(const std::string& path) {
  auto s = std::make_unique<av::sound>();
  if (s->open(path) < 0) return;  // no sound in the file
  sound_ = std::move(s);
  audio_volume_ = 0.0;
}

// Moves the sound only if it is off by more than the tolerance. With a tolerance of 0.1 seconds,
// 1000000 units of 100 ns, a gap of 900000 is left alone.
void wmf_media_file_decoder::sync_sound(std::int64_t time) {
  if (!sound_) return;
  const auto tolerance = static_cast<std::int64_t>(audio_sync_tolerance_ * 1e7);
  if (std::llabs(sound_->get_position() - time) > tolerance) sound_->set_position(time);
}

bool wmf_media_file_decoder::has_audio() { return sound_ != nullptr; }

int wmf_media_file_decoder::get_audio_channel_count() { return sound_ ? sound_->get_channels() : 0; }

void wmf_media_file_decoder::set_volume(double volume) {
  audio_volume_ = volume;
  // A percentage into hundredths of a decibel, as the playback graph takes it: 100 full, 0 silent.
  if (!sound_) return;
  // 100 gives 0, 50 gives -5000 and 0 gives -10000.
  sound_->set_volume(static_cast<long>(volume / 100.0 * 10000.0 - 10000.0));
  if (volume > 0.0 && !av::sound::output_ready()) {
    // The flag is shared by all decoders, so the message appears once per process and not at each
    // volume change.
    static std::once_flag reported;
    std::call_once(reported, [] { print("wmf_media_file_decoder - no audio output : " + av::sound::output_error()); });
  }
}

// Zero or a negative value restores the default instead of forcing a correction at the slightest
// difference.
void wmf_media_file_decoder::set_audio_sync_tolerance(double seconds) {
  audio_sync_tolerance_ = seconds > 0.0 ? seconds : default_audio_sync_tolerance;
}

// The result is 0 in every case. An unknown size shows only in width and height keeping the values
// the caller put in.
int wmf_media_file_decoder::get_native_frame_size(int stream, int& width, int& height) {
  if (!OXEL_ASSERT(wmf_file_ != nullptr, "wmf_file_ != 0")) return 0;
  (void)stream;  // the reader serves the file's first video stream
  const av::video_stream_info& info = wmf_file_->info();
  if (info.width > 0 && info.height > 0) {
    width = info.width;
    height = info.height;
  }
  return 0;
}

// Returns true even without a reader, so callers must go by the flags; 0 means the file cannot be
// sought.
bool wmf_media_file_decoder::get_media_source_characteristics(std::uint32_t& characteristics) {
  characteristics = 0;
  if (!OXEL_ASSERT(wmf_file_ != nullptr, "wmf_file_ != 0")) return true;
  if (wmf_file_->info().can_seek) characteristics |= source_can_seek;
  return true;
}

// Moves the reader and the sound but reads no target frame: current_time_ and the stored picture
// change with the next process_next_frame. Without a reader, a seekable source or a positive rate
// it does nothing.
void wmf_media_file_decoder::set_current_frame(std::int64_t frame, bool) {
  if (!wmf_file_) return;
  std::uint32_t characteristics = 0;
  get_media_source_characteristics(characteristics);
  if ((characteristics & source_can_seek) == 0) return;
  const double rate = get_frame_rate();
  if (rate <= 0.0) return;
  // Frame 50 at 25 frames per second gives 20000000, which is 2 seconds. The fraction is cut off,
  // so a time can fall just short of its frame.
  const auto time = static_cast<std::int64_t>(static_cast<double>(frame) / rate * 1e7);
  // Animation frames only update the frame before them: the samples from
  // the key frame on are decoded first.
  std::vector<av::sample> lead_in;
  // Only the animation kind asks for the lead-in samples. If the seek fails, no refresh is flagged
  // and the current frame stays valid.
  if (wmf_file_->set_position(time, decode_kind_ == kind_animation ? &lead_in : nullptr) < 0) return;
  for (const auto& s : lead_in) decode_sample(s.bytes.data(), s.bytes.size());
  // Marks the target sample as still unread. Until it is read, sought_time_ stands for the
  // position instead of current_time_.
  refresh_ = true;
  sought_time_ = time;
  sync_sound(time);
}

// Frame 1 at 29.97 is sought as 333667 units, and 29.97 * 0.0333667 is 0.999999999; the added
// 0.0001 brings it back to 1.
std::int64_t wmf_media_file_decoder::get_current_frame(bool) {
  // Times of whole frames come back a hair below the frame: truncating the
  // plain product would name the frame before.
  return static_cast<std::int64_t>(std::floor(frame_rate_ * current_time_ + 1e-4));
}

// Works the rate out once and keeps it until close_file. It tries the reader's fraction first,
// then a probe of the file, then a fixed value, so an open file never yields 0.
double wmf_media_file_decoder::get_frame_rate() {
  if (!wmf_file_) return 0.0;
  if (frame_rate_ == 0.0) {
    const auto& info = wmf_file_->info();
    if (info.frame_rate_numerator > 0 && info.frame_rate_denominator > 0)
      frame_rate_ = static_cast<double>(info.frame_rate_numerator) / info.frame_rate_denominator;
    std::cout << "Frame-rate : " << frame_rate_ << std::endl;
  }
  if (frame_rate_ <= 0.0) {
    auto* record = mp4_frame_rate_probe(path_, "vide", "CFHD");
    // The record belongs to this method: the rate must be read out before the record is freed on
    // the next line.
    frame_rate_ = mp4_probe_frame_rate(*record);
    mp4_frame_rate_probe_free(record);
    std::cout << "Frame-rate : " << frame_rate_ << std::endl;
    if (frame_rate_ <= 0.0) {
      frame_rate_ = 29.97;
      std::cout << "forcing frame_rate : " << frame_rate_ << std::endl;
    }
  }
  return frame_rate_;
}

// Rounded to nearest, so 1.99 seconds at 25 frames per second, 49.75, counts as 50 frames and not
// 49.
int wmf_media_file_decoder::get_duration_in_frame() {
  return static_cast<int>(duration_ * get_frame_rate() + 0.5);
}

// Reports the stored picture, so it is 0 until there is one, even if the container's size is
// already known.
int wmf_media_file_decoder::get_width() {
  if (decode_kind_ == kind_prores) return prores_frame_.empty() ? 0 : width_;
  return frame4_.width() > 0 ? frame4_.width() : frame3_.width();
}
int wmf_media_file_decoder::get_height() {
  if (decode_kind_ == kind_prores) return prores_frame_.empty() ? 0 : height_;
  // Tests the width of frame4_, as get_width does, so both sides come from the same picture.
  return frame4_.width() > 0 ? frame4_.height() : frame3_.height();
}

// Clips converted by the reader report encoding_unknown, and so does a closed decoder, because
// close_file goes back to kind_rgb32.
int wmf_media_file_decoder::get_encoding() {
  switch (decode_kind_) {
    case kind_raw:
      return encoding_uncompressed;
    case kind_animation:
      return encoding_animation;
    case kind_prores:
      return encoding_prores;
    case kind_cineform:
      return encoding_cineform;
    default:
      return encoding_unknown;
  }
}

// Brings the clip to the wanted frame by reading on, by seeking or by doing nothing, then uploads
// whatever picture is stored.
bool wmf_media_file_decoder::render_frame(gl::texture& texture, int frame, bool force) {
  (void)force;  // the upload below always happens
  if (wmf_file_) {
    const int count = get_duration_in_frame();
    // With 250 frames, a request for 300 becomes 249 and -5 becomes 0. An unknown length sets no
    // upper limit for a positive request.
    const std::int64_t wanted = std::clamp<std::int64_t>(frame, 0, count > 0 ? count - 1 : frame);
    const auto frame_of = [this](std::int64_t time) {
      return static_cast<std::int64_t>(std::floor(get_frame_rate() * static_cast<double>(time) * 1e-7 + 1e-4));
    };
    // Up to a second ahead the frames are read on: cheaper than a seek,
    // which decodes from the key frame before the one asked for.
    const auto read_on_limit = static_cast<std::int64_t>(std::max(get_frame_rate(), 2.0));
    if (refresh_) {
      // A pending seek that already points at the wanted frame is kept, not issued a second time.
      if (frame_of(sought_time_) != wanted) set_current_frame(wanted, false);
    } else {
      std::int64_t current = get_current_frame(false);
      if (wanted > current && wanted - current <= read_on_limit) {
        // The frame asked for is shown, whatever the play speed: a render
        // that asks for the frame it shows reads nothing.
        while (current < wanted && process_next_frame()) {
          const std::int64_t read = get_current_frame(false);
          // At the end of the stream process_next_frame returns true without moving the clock, so
          // without this test the loop would not end.
          if (read <= current) break;  // the end of the file
          current = read;
        }
      } else if (wanted != current) {
        set_current_frame(wanted, false);
      }
    }
    // Reads the sample a seek has pointed at, whether the seek was made above or before this call.
    // If the file cannot be sought, nothing is pending and the old picture is uploaded again.
    if (refresh_) process_next_frame();
  }
  return upload_current_frame(texture);
}

bool wmf_media_file_decoder::render_current_frame(gl::texture& texture) {
  // Takes one sample per call while playing, so the caller's drawing rate sets the pace. When
  // paused, only a pending seek causes a read.
  if (is_playing() || refresh_) process_next_frame();
  return upload_current_frame(texture);
}

// Sends the stored picture to the texture without reading the file. The flip handling differs by
// kind because the rows arrive in different orders.
bool wmf_media_file_decoder::upload_current_frame(gl::texture& texture) {
  if (decode_kind_ == kind_prores) {
    if (prores_frame_.empty()) return false;
    // The converter takes rows of whole pixel pairs without padding.
    const int tight = 4 * (width_ / 2);
    const std::uint8_t* rows = prores_frame_.data();
    // If the decoder's rows carry no padding, its buffer is uploaded directly; otherwise each row
    // is copied without its tail.
    if (tight != prores_row_bytes_) {
      prores_upload_.resize(static_cast<std::size_t>(tight) * height_);
      for (int y = 0; y < height_; ++y) {
        std::memcpy(prores_upload_.data() + static_cast<std::size_t>(y) * tight,
                    prores_frame_.data() + static_cast<std::size_t>(y) * prores_row_bytes_,
                    static_cast<std::size_t>(tight));
      }
      rows = prores_upload_.data();
    }
    if (width_ >= 2) converter_.convert(texture, rows, width_, height_, pixel_format_uyvy, 0, false);
    // The 4:2:2 pass already turns the rows upright.
    texture.set_flip(false);
    return true;
  }
  if (decode_kind_ == kind_cineform) {
    // CineForm rows arrive bottom row first: no flip.
    if (four_channel_ && !frame4_.empty())
      converter_.convert(texture, frame4_.data(), frame4_.width(), frame4_.height(), pixel_format_bgra, 0, false);
    else if (!four_channel_ && !frame3_.empty())
      converter_.convert(texture, frame3_.data(), frame3_.width(), frame3_.height(), pixel_format_bgr, 0, false);
    texture.set_flip(false);
    return true;
  }
  if (!frame4_.empty()) {
    converter_.convert(staging_, frame4_.data(), frame4_.width(), frame4_.height(),
                       static_cast<int>(pixel_format_code_), 0, false);
  } else if (!frame3_.empty()) {
    converter_.convert(staging_, frame3_.data(), frame3_.width(), frame3_.height(), pixel_format_rgb, 0, false);
  } else {
    return false;
  }
  copy_upright(texture);
  return true;
}

void wmf_media_file_decoder::copy_upright(gl::texture& texture) {
  // The rows came top row first: the staging texture is drawn flipped into
  // the caller's, which every reader then takes as it lies.
  staging_.set_flip(true);
  // The format is remembered and put back after the draw, because staging_ is used again for the
  // next frame. GL_RGB applies to clips without a fourth channel in the file.
  const GLint format = staging_.get_format();
  if (!four_channel_) staging_.set_format(GL_RGB);
  converter_.draw_texture(texture, staging_);
  staging_.set_format(format);
  texture.set_flip(false);
}

// Reorders the stored picture into R, G, B, A and keeps its row order; get_picture_rgba deals with
// the direction. It returns false when there is no picture.
bool wmf_media_file_decoder::current_rgba(picture<4>& out) {
  if (decode_kind_ == kind_prores) return prores_rgba(out);
  const int w = get_width();
  const int h = get_height();
  const std::size_t pixels = pixels_of(w, h);
  if (pixels == 0) return false;
  picture<4> rgba(w, h);
  std::uint8_t* d = rgba.data();
  // frame4_ comes first here as in upload_current_frame, so a copied picture and the texture show
  // the same frame.
  const bool three_byte_frame = frame4_.empty();
  const std::uint8_t* s = three_byte_frame ? frame3_.data() : frame4_.data();
  // The byte order of the stored frame, by the code it is uploaded with.
  const int code = three_byte_frame ? (decode_kind_ == kind_cineform ? pixel_format_bgr : pixel_format_rgb)
                                    : static_cast<int>(pixel_format_code_);
  for (std::size_t i = 0; i < pixels; ++i, d += 4) {
    switch (code) {
      case pixel_format_bgra:
        // Stored bytes 10, 20, 30, 255 come out as 30, 20, 10, 255.
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3], s += 4;
        break;
      case pixel_format_argb:
        d[0] = s[1], d[1] = s[2], d[2] = s[3], d[3] = s[0], s += 4;
        break;
      case pixel_format_bgr:
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 255, s += 3;
        break;
      default:  // R, G, B
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255, s += 3;
        break;
    }
  }
  out = std::move(rgba);
  return true;
}

// Works in a local picture first, so out keeps its content when there is no frame.
bool wmf_media_file_decoder::get_picture_rgba(picture<4>& out) {
  picture<4> rgba;
  if (!current_rgba(rgba)) return false;
  // Pictures are handed out bottom row first; CineForm frames already are.
  if (decode_kind_ != kind_cineform) rgba.flip_vertical();
  out = std::move(rgba);
  return true;
}

bool wmf_media_file_decoder::get_picture_rgb(picture<3>& out) {
  picture<4> rgba;
  if (!get_picture_rgba(rgba)) return false;
  rgba.convert_rgba_to_rgb(out);
  return true;
}

// Puts every playback member back to its default, so a decoder can be opened again. The destructor
// and open_file both come through here, and calling it on a closed decoder is fine.
void wmf_media_file_decoder::close_file() {
  // Must come first, while the reader and the sound still exist to be stopped.
  if (playing_) set_play_speed(0.0);
  // Noted before the members are cleared, as the cleanup at the end depends on it.
  const bool was_open = wmf_file_ != nullptr || !frame4_.empty() || !frame3_.empty() || !prores_frame_.empty();
  frame4_ = picture<4>();
  frame3_ = picture<3>();
  fourcc_.clear();
  path_.clear();
  frame_rate_ = duration_ = current_time_ = play_speed_ = 0.0;
  pixel_format_code_ = pixel_format_rgb;
  bits_per_pixel_ = 32;
  decode_kind_ = kind_rgb32;
  four_channel_ = playing_ = refresh_ = false;
  width_ = height_ = 0;
  cineform_.reset();
  cineform_buffer_.clear();
  // clear alone would keep the memory; this asks the vector to give it back, which matters for
  // buffers of a whole frame.
  cineform_buffer_.shrink_to_fit();
  cineform_width_ = cineform_height_ = cineform_pitch_ = 0;
  // Matches no real format, so the next CineForm file goes through the setup again.
  cineform_format_ = -1;
  prores_decoder_close(prores_);
  // Drops the closed handle, so another close_file does not hand it over a second time.
  prores_ = nullptr;
  prores_frame_.clear();
  prores_frame_.shrink_to_fit();
  prores_upload_.clear();
  prores_upload_.shrink_to_fit();
  prores_row_bytes_ = 0;
  sound_.reset();
  audio_volume_ = 0.0;
  wmf_file_.reset();
  staging_.reset();
  // open_file calls close_file even on a fresh decoder. Without this test, opening a first clip
  // would throw away the conversion programs other decoders are using.
  if (was_open) {
    if (converter_.get_plane_a().is_valid()) converter_.get_plane_a().reset();
    if (converter_.get_plane_b().is_valid()) converter_.get_plane_b().reset();
    // The conversion programs go with the decoding resources; the next
    // conversion of any decoder compiles them again.
    yuv_hw_converter::release_programs();
  }
}

}  // namespace oxel::video
