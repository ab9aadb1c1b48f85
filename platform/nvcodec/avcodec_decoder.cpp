// The H.264 decoder behind the decoder seam: libavcodec's h264 decoder fed one
// parsed picture at a time. An intra picture starts afresh (the decoder is
// flushed and given the parameter sets rebuilt from the picture's fields);
// any other picture continues from the one decoded before it. Decoded
// pictures are kept as NV12 in the decode surface the picture names.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/media/setup.h"
#include "platform/nvcodec/decoder.h"
#include "platform/nvcodec/h264_params.h"

namespace platform::nvcodec {
namespace {

using platform::cuda::result;

// Read once when a decoder is constructed, so a change reaches only decoders made afterwards.
std::atomic<int> slice_threads{1};

// Owns its libavcodec context, packet and frame, and one memory surface per decode index. The
// constructor cannot report failure, so it leaves something null and ready() tells. The mutex
// keeps decoding and mapping from touching the surfaces at the same time.
class avcodec_h264_decoder final : public video_decoder {
 public:
  explicit avcodec_h264_decoder(const decoder_create_info& info)
      : width_(info.width), height_(info.height), surfaces_(std::max<std::uint32_t>(info.decode_surfaces, 1)) {
    // Rounds the row length up to a multiple of 64: a width of 720 gives 768, while 1920 stays
    // 1920.
    pitch_ = (width_ + 63u) & ~63u;
    media::start_up();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return;
    context_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!context_ || !packet_ || !frame_) return;
    // decode_picture sends one packet and expects its picture at once. Low delay asks the decoder
    // not to hold pictures back, and slice threading is chosen because frame threading would delay
    // output by further pictures.
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context_->thread_type = FF_THREAD_SLICE;
    context_->thread_count = slice_threads.load();
    // Freeing also sets context_ to null, which is how ready() learns that opening failed.
    if (avcodec_open2(context_, codec, nullptr) < 0) avcodec_free_context(&context_);
  }
  // The free functions accept members that are still null, so a half-built decoder is released the
  // same way.
  ~avcodec_h264_decoder() override {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }
  avcodec_h264_decoder(const avcodec_h264_decoder&) = delete;
  avcodec_h264_decoder& operator=(const avcodec_h264_decoder&) = delete;

  bool ready() const { return context_ && packet_ && frame_; }

  result decode_picture(const picture_params& p) override {
    std::lock_guard lock(mutex_);
    if (!ready() || !p.bitstream || !p.codec_block || p.bitstream_length == 0 || p.slice_count == 0)
      return result::invalid_value;
    if (p.curr_pic_idx < 0 || static_cast<std::size_t>(p.curr_pic_idx) >= surfaces_.size())
      return result::invalid_value;
    // Sizes are compared in macroblocks of 16 pixels: 120 by 68 must belong to a decoder made for
    // 1920 by 1088. The tests down to the started_ check leave the decoder's state alone, so a
    // refused call does not break the running sequence.
    if (p.width_in_mbs < 1 || p.height_in_mbs < 1 || static_cast<std::uint32_t>(p.width_in_mbs) * 16 != width_ ||
        static_cast<std::uint32_t>(p.height_in_mbs) * 16 != height_)
      return result::invalid_value;
    for (std::uint32_t i = 0; i < p.slice_count; ++i)
      if (p.slice_offsets[i] >= p.bitstream_length) return result::invalid_value;
    const h264_codec_fields fields = read_codec_block(p.codec_block);
    if (!check_codec_fields(fields).empty()) return result::invalid_value;
    // Without the picture before it a predicted picture has nothing to refer to.
    if (!p.intra && !started_) return result::invalid_value;

    input_.clear();
    if (p.intra) {
      // Drops the old reference pictures, so nothing decoded earlier reaches the new sequence.
      avcodec_flush_buffers(context_);
      const auto sps = build_sequence_parameter_set(fields, p.width_in_mbs, p.height_in_mbs);
      const auto pps = build_picture_parameter_set(fields);
      // The parameter sets go in front of the picture's data because its slices can only be
      // decoded once they are known.
      input_.insert(input_.end(), sps.begin(), sps.end());
      input_.insert(input_.end(), pps.begin(), pps.end());
    }
    input_.insert(input_.end(), p.bitstream, p.bitstream + p.bitstream_length);
    // libavcodec may read a little past the end of a packet, so zeroed padding must follow the
    // data; the packet size leaves it out.
    input_.resize(input_.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    // Set after the last resize, which may move the vector's memory. The packet only borrows
    // input_ and does not free it.
    packet_->data = input_.data();
    packet_->size = static_cast<int>(input_.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    // Stays false unless this picture is decoded and stored. After a failure from here on,
    // predicted pictures are refused until an intra picture succeeds.
    started_ = false;
    if (avcodec_send_packet(context_, packet_) < 0) return result::invalid_value;
    // A decoder that merely wants more input also lands here: one picture in must give one picture
    // out.
    if (avcodec_receive_frame(context_, frame_) < 0) return result::invalid_value;
    const bool stored = store(surfaces_[static_cast<std::size_t>(p.curr_pic_idx)]);
    // Releases the frame's buffers whether or not it was stored, as store() has copied what it
    // needs.
    av_frame_unref(frame_);
    if (!stored) return result::invalid_value;
    // Errors hidden by the decoder's concealment still count as failures.
    started_ = true;
    return result::success;
  }

  result map_video_frame(std::int32_t picture_index, platform::cuda::device_ptr& pointer,
                         std::uint32_t& pitch) override {
    std::lock_guard lock(mutex_);
    // A surface is empty until a picture has been stored in it, so mapping an index not yet
    // decoded fails.
    if (picture_index < 0 || static_cast<std::size_t>(picture_index) >= surfaces_.size() ||
        surfaces_[static_cast<std::size_t>(picture_index)].empty())
      return result::invalid_value;
    // Points straight into the surface without a copy: the next picture stored at this index
    // overwrites what the caller sees, and the pointer must not outlive the decoder.
    pointer = reinterpret_cast<platform::cuda::device_ptr>(surfaces_[static_cast<std::size_t>(picture_index)].data());
    pitch = pitch_;
    return result::success;
  }

  result unmap_video_frame(platform::cuda::device_ptr pointer) override {
    // Mapping keeps no record, so there is nothing to release and only null is refused.
    return pointer != 0 ? result::success : result::invalid_value;
  }

 private:
  // The frame as NV12 at the surface pitch; false for another shape or format.
  bool store(std::vector<std::uint8_t>& surface) {
    if (frame_->width != static_cast<int>(width_) || frame_->height != static_cast<int>(height_)) return false;
    if (frame_->format != AV_PIX_FMT_YUV420P && frame_->format != AV_PIX_FMT_YUVJ420P) return false;
    // The decoder can patch over damage and still return a frame; such a frame is refused, as
    // later pictures would build on it.
    if (frame_->decode_error_flags != 0) return false;
    // Reached only after the checks, so a refused frame leaves the surface's former picture
    // intact. Luma takes pitch * height bytes and chroma half as much: 1920 by 1088 needs 3133440
    // bytes.
    surface.assign(static_cast<std::size_t>(pitch_) * height_ * 3 / 2, 0);
    // Copied row by row because the frame's line size may differ from pitch_.
    for (std::uint32_t y = 0; y < height_; ++y)
      std::memcpy(surface.data() + static_cast<std::size_t>(y) * pitch_,
                  frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0], width_);
    std::uint8_t* chroma = surface.data() + static_cast<std::size_t>(pitch_) * height_;
    for (std::uint32_t y = 0; y < height_ / 2; ++y) {
      const std::uint8_t* u = frame_->data[1] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[1];
      const std::uint8_t* v = frame_->data[2] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[2];
      std::uint8_t* row = chroma + static_cast<std::size_t>(y) * pitch_;
      // The two quarter-size planes become one row of pairs: for x = 3, u[3] goes to byte 6 and
      // v[3] to byte 7.
      for (std::uint32_t x = 0; x < width_ / 2; ++x) {
        row[2 * x] = u[x];
        row[2 * x + 1] = v[x];
      }
    }
    return true;
  }

  std::mutex mutex_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t pitch_ = 0;
  std::vector<std::vector<std::uint8_t>> surfaces_;
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::vector<std::uint8_t> input_;
  bool started_ = false;
};

}  // namespace

// Negative counts become 0, which lets libavcodec pick the number of threads itself.
void set_h264_slice_threads(int threads) { slice_threads = std::max(threads, 0); }

void install_h264_decoder() {
  // Installing and putting the former factory back are two steps; the lock keeps two callers of
  // this function from mixing them.
  static std::mutex install_mutex;
  std::lock_guard lock(install_mutex);
  {
    decoder_factory previous = set_decoder_factory(
        [](const decoder_create_info& info) -> std::unique_ptr<video_decoder> {
          // Only whole macroblocks are accepted, since decode_picture compares the size with
          // macroblock counts times 16.
          if (info.codec != video_codec::h264 || info.chroma != chroma_format::yuv420 || info.width < 16 ||
              info.height < 16 || info.width % 16 != 0 || info.height % 16 != 0)
            return nullptr;
          auto decoder = std::make_unique<avcodec_h264_decoder>(info);
          // A decoder whose setup failed is destroyed here, and the caller gets null in its place.
          if (!decoder->ready()) return nullptr;
          return decoder;
        });
    // A factory installed before (a test's) stays in place.
    if (previous) set_decoder_factory(std::move(previous));
  }
}

}  // namespace platform::nvcodec
