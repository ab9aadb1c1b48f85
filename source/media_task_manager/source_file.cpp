/*
 * Opens a media file or a folder of numbered pictures through libavformat, picks one video and one
 * audio stream, and hands out video packets or decoded frames. A caller runs open first, then
 * open_decoder if it wants frames, then seek and next_frame as needed; packets can be read without
 * a decoder. Packets and frames share one read position in the container, so mixing next_packet
 * with next_frame takes packets away from the decoder. The scaling helpers at the end are
 * independent of the opened file and work on any picture.
 */
#include "source/media_task_manager/source_file.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cmath>
#include <filesystem>

#include "oxel/system/file_sequence_impl.h"

namespace media_task_manager {

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

source_file::source_file() : packet_(av_packet_alloc()), frame_(av_frame_alloc()) {}

// Each of these calls accepts a null pointer, so an object whose open or open_decoder failed is
// destroyed the same way.
source_file::~source_file() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
}

namespace {

// '%' stands for itself in an image2 pattern only when doubled.
std::string escape_percent(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

}  // namespace

bool source_file::open(const std::string& path, std::string& error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return open_sequence(path, error);
  return open_input(path, nullptr, nullptr, error);
}

// An image sequence's folder: its first numbered series is read as a 25 fps clip.
bool source_file::open_sequence(const std::string& folder, std::string& error) {
  const std::vector<oxel::file_sequence> sequences = oxel::file_sequence::find_sequences(folder);
  if (sequences.empty() || !sequences.front().is_valid()) {
    error = folder + " holds no image sequence";
    return false;
  }
  const oxel::file_sequence& sequence = sequences.front();
  std::string directory = folder;
  if (directory.empty() || directory.back() != '/') directory += '/';
  // Builds a printf-like pattern: base name "shot_", 4 digits and extension ".png" in /a give
  // /a/shot_%04d.png. Only the base name and extension are escaped, as the % of the number field
  // must stay single.
  const std::string pattern = directory + escape_percent(sequence.get_base_name()) + "%0" +
                              std::to_string(sequence.get_num_digits()) + "d" +
                              escape_percent(sequence.get_extension());
  AVDictionary* options = nullptr;
  // Numbering starts at the sequence's own first number, since image2 otherwise looks for a start
  // only among low numbers.
  av_dict_set(&options, "start_number", std::to_string(sequence.get_sequence_start()).c_str(), 0);
  av_dict_set(&options, "framerate", "25", 0);
  const bool opened = open_input(pattern, av_find_input_format("image2"), &options, error);
  // avformat_open_input leaves the options it did not use in the dictionary, so it is freed here
  // on success and failure alike.
  av_dict_free(&options);
  return opened;
}

bool source_file::open_input(const std::string& path, const AVInputFormat* format, AVDictionary** options,
                             std::string& error) {
  int r = avformat_open_input(&format_, path.c_str(), format, options);
  if (r < 0) {
    error = "cannot open " + path + ": " + av_error_text(r);
    return false;
  }
  r = avformat_find_stream_info(format_, nullptr);
  if (r < 0) {
    error = "cannot read the streams of " + path + ": " + av_error_text(r);
    return false;
  }
  video_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audio_index_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  // libavformat reports a missing stream as a negative error code; both indexes are brought to the
  // single value -1. One missing stream is accepted, two are not.
  if (video_index_ < 0) video_index_ = -1;
  if (audio_index_ < 0) audio_index_ = -1;
  if (video_index_ < 0 && audio_index_ < 0) {
    error = path + " holds no video or audio stream";
    return false;
  }
  // Sizes from 1 to 16384 on each side pass; anything else is refused before a decoder or buffer
  // is set up for it.
  if (video_index_ >= 0) {
    const AVCodecParameters* p = format_->streams[video_index_]->codecpar;
    if (p->width <= 0 || p->height <= 0 || p->width > 16384 || p->height > 16384) {
      error = path + ": video size " + std::to_string(p->width) + " x " + std::to_string(p->height) + " refused";
      return false;
    }
  }
  return true;
}

bool source_file::next_packet(AVPacket* packet) {
  while (true) {
    // Releases the previous packet's data before reuse, including that of skipped packets from
    // other streams.
    av_packet_unref(packet);
    if (av_read_frame(format_, packet) < 0) return false;
    if (packet->stream_index == video_index_) return true;
  }
}

bool source_file::open_decoder(std::string& error) {
  if (!video()) {
    error = "no video stream";
    return false;
  }
  const AVCodec* decoder = avcodec_find_decoder(video()->codecpar->codec_id);
  if (!decoder) {
    error = std::string("no decoder for ") + avcodec_get_name(video()->codecpar->codec_id);
    return false;
  }
  codec_ = avcodec_alloc_context3(decoder);
  int r = avcodec_parameters_to_context(codec_, video()->codecpar);
  if (r >= 0) {
    codec_->thread_count = 2;
    r = avcodec_open2(codec_, decoder, nullptr);
  }
  if (r < 0) {
    error = std::string("cannot open the ") + decoder->name + " decoder: " + av_error_text(r);
    // Resets codec_ to null, which next_frame takes as having no decoder and answers with null.
    avcodec_free_context(&codec_);
    return false;
  }
  return true;
}

AVFrame* source_file::next_frame() {
  if (!codec_) return nullptr;
  while (true) {
    // Finished frames are asked for before more input is sent, because one packet can yield
    // several frames or none. EAGAIN means the decoder needs another packet.
    const int r = avcodec_receive_frame(codec_, frame_);
    if (r >= 0) return frame_;
    if (r != AVERROR(EAGAIN)) return nullptr;  // the end, or a broken stream
    if (draining_) return nullptr;
    if (next_packet(packet_)) {
      // A broken packet is skipped; the decoder goes on with the next.
      avcodec_send_packet(codec_, packet_);
    } else {
      // A null packet tells the decoder to give out the frames it still holds back, for example
      // for reordering. It is sent once; the loop then collects those frames until the end is
      // reported.
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
    }
  }
}

bool source_file::seek(std::int64_t timestamp) {
  if (!video()) return false;
  if (av_seek_frame(format_, video_index_, timestamp, AVSEEK_FLAG_BACKWARD) < 0) return false;
  // Drops frames buffered from the old position and lets a drained decoder take packets again. A
  // failed seek returns earlier and leaves the decoder's state alone.
  if (codec_) avcodec_flush_buffers(codec_);
  draining_ = false;
  return true;
}

double source_file::frame_rate() const {
  if (!video()) return 0.0;
  AVRational rate = av_guess_frame_rate(format_, video(), nullptr);
  if (rate.num <= 0 || rate.den <= 0) return 0.0;
  return av_q2d(rate);
}

std::int64_t source_file::duration_us() const {
  // The container's duration is already in microseconds, and an unknown one is negative, so the
  // test rejects it. The stream's own duration, in its time base, is the fallback.
  if (format_->duration > 0) return format_->duration;
  const AVStream* s = video() ? video() : audio();
  if (s && s->duration > 0) return av_rescale_q(s->duration, s->time_base, AVRational{1, 1000000});
  return 0;
}

std::int64_t source_file::frame_count() const {
  if (!video()) return 0;
  if (video()->nb_frames > 0) return video()->nb_frames;
  const double rate = frame_rate();
  // Rounded to the nearest frame: 10 s at 30000/1001 is 299.7 and gives 300.
  return rate > 0.0 ? static_cast<std::int64_t>(std::llround(duration_us() * rate / 1e6)) : 0;
}

scaler::~scaler() { sws_freeContext(context_); }

bool scaler::scale(const std::uint8_t* const source[4], const int source_strides[4], int source_width,
                   int source_height, AVPixelFormat source_format, std::uint8_t* const target[4],
                   const int target_strides[4], int target_width, int target_height, AVPixelFormat target_format,
                   int flags) {
  // Returns the same context while sizes, formats and flags match, and otherwise frees it and
  // makes a new one, so the result must always replace context_.
  context_ = sws_getCachedContext(context_, source_width, source_height, source_format, target_width, target_height,
                                  target_format, flags | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!context_) return false;
  // sws_scale returns the number of rows written; fewer than the target height counts as failure.
  return sws_scale(context_, source, source_strides, 0, source_height, target, target_strides) == target_height;
}

int scale_flags_for_quality(std::uint32_t quality) {
  switch (quality) {
    case 0: return SWS_FAST_BILINEAR;
    case 1: return SWS_BILINEAR;
    case 2: return SWS_BICUBIC;
    default: return SWS_LANCZOS;
  }
}

// Stretches the frame to the square without keeping its proportions. The result is 196608 tightly
// packed bytes, or empty when swscale cannot convert the format.
std::vector<std::uint8_t> thumbnail_of(const AVFrame* frame) {
  std::vector<std::uint8_t> rgb(256 * 256 * 3);
  std::uint8_t* target[4] = {rgb.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {256 * 3, 0, 0, 0};
  scaler s;
  if (!s.scale(frame->data, frame->linesize, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
               target, strides, 256, 256, AV_PIX_FMT_RGB24, SWS_BICUBIC))
    return {};
  return rgb;
}

}  // namespace media_task_manager
