/*
 * Turns planar 4:2:0 pictures into H.264 access units through libx264, and a whole Annex B stream
 * back into pictures of the same packing. The encoder needs a successful open before encode, and a
 * flush at the end to get out what is still held. Both send to libavcodec and then share one drain
 * loop that appends the finished units. The decoder is a free function that keeps nothing between
 * calls: it cuts the stream into packets with a parser and copies out pictures as they become
 * ready.
 */
#include "platform/media/h264_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <string>

namespace platform::media {

// Owns the libav objects of one opened encoder. The free calls accept null pointers, so a state
// that open abandoned half built is destroyed the same way.
struct h264_encoder::state {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // Counts pictures in units of the time base, one frame duration each: at 25/1 frames per second,
  // picture 50 is at 2 s.
  std::int64_t next_pts = 0;

  ~state() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
  }

  // Appends packets until the encoder wants more input (EAGAIN) or has been drained to its end
  // (EOF); both count as success. Units received before an error stay in the list.
  result drain(std::vector<std::vector<std::uint8_t>>& units) {
    for (;;) {
      const int r = avcodec_receive_packet(context, packet);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return ok;
      if (r < 0) return r;
      // The bytes are copied out because the unref below gives the packet's data back.
      units.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  }
};

h264_encoder::h264_encoder() = default;
h264_encoder::~h264_encoder() = default;

void h264_encoder::close() { state_.reset(); }

// Closes an earlier encoder first, so a failed open leaves none open.
result h264_encoder::open(const settings& s) {
  close();
  start_up();
  // Both sizes must be even because a chroma sample covers 2 x 2 luma samples.
  if (s.width < 2 || s.height < 2 || s.width % 2 != 0 || s.height % 2 != 0 || s.gop < 1 || s.slices < 1)
    return AVERROR(EINVAL);
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) return AVERROR_ENCODER_NOT_FOUND;
  auto st = std::make_unique<state>();
  st->context = avcodec_alloc_context3(codec);
  st->frame = av_frame_alloc();
  st->packet = av_packet_alloc();
  if (!st->context || !st->frame || !st->packet) return AVERROR(ENOMEM);
  AVCodecContext* c = st->context;
  c->width = s.width;
  c->height = s.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{s.frame_rate_denominator, s.frame_rate_numerator};
  c->framerate = AVRational{s.frame_rate_numerator, s.frame_rate_denominator};
  c->gop_size = s.gop;
  c->keyint_min = s.gop;
  c->max_b_frames = 0;
  c->thread_count = 1;
  av_opt_set(c->priv_data, "preset", s.fast ? "ultrafast" : "veryfast", 0);
  av_opt_set(c->priv_data, "tune", "zerolatency", 0);
  // Without scene cuts and open GOPs, key pictures are IDR pictures at the GOP distance alone.
  // Repeated headers and start codes let the units, joined end to end, form a stream that
  // decode_h264_stream can read. The quantiser is constant, so the size of the units varies with
  // the content.
  const std::string params = "scenecut=0:open-gop=0:bframes=0:repeat-headers=1:annexb=1:slices=" +
                             std::to_string(s.slices) + ":qp=" + std::to_string(s.quantiser);
  av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
  // The private options above are read here; setting them later would be too late.
  if (const int r = avcodec_open2(c, codec, nullptr); r < 0) return r;
  st->frame->format = AV_PIX_FMT_YUV420P;
  st->frame->width = s.width;
  st->frame->height = s.height;
  // Needs the format and size set just above. The rows it allocates may be padded beyond the
  // width.
  if (const int r = av_frame_get_buffer(st->frame, 0); r < 0) return r;
  state_ = std::move(st);
  return ok;
}

result h264_encoder::encode(const yuv420_picture& picture, std::vector<std::vector<std::uint8_t>>& units) {
  if (!state_) return AVERROR(EINVAL);
  AVCodecContext* c = state_->context;
  AVFrame* f = state_->frame;
  if (picture.width != c->width || picture.height != c->height ||
      picture.bytes.size() < static_cast<std::size_t>(c->width) * c->height * 3 / 2)
    return AVERROR(EINVAL);
  // The encoder may still refer to the buffers of the previous picture; this replaces them in that
  // case, so that the copy below cannot change a picture in use.
  if (const int r = av_frame_make_writable(f); r < 0) return r;
  // Copied row by row because the source rows are packed while the frame's linesize may be larger
  // than the width.
  for (int y = 0; y < c->height; ++y)
    std::memcpy(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0],
                picture.luma() + static_cast<std::size_t>(y) * c->width, static_cast<std::size_t>(c->width));
  for (int y = 0; y < c->height / 2; ++y) {
    std::memcpy(f->data[1] + static_cast<std::ptrdiff_t>(y) * f->linesize[1],
                picture.cb() + static_cast<std::size_t>(y) * (c->width / 2), static_cast<std::size_t>(c->width / 2));
    std::memcpy(f->data[2] + static_cast<std::ptrdiff_t>(y) * f->linesize[2],
                picture.cr() + static_cast<std::size_t>(y) * (c->width / 2), static_cast<std::size_t>(c->width / 2));
  }
  f->pts = state_->next_pts++;
  if (const int r = avcodec_send_frame(c, f); r < 0) return r;
  return state_->drain(units);
}

// A null frame tells the encoder that no more input comes. EOF means it was already told, so a
// second flush succeeds and adds nothing. After a flush, encode is refused until open is called
// again.
result h264_encoder::flush(std::vector<std::vector<std::uint8_t>>& units) {
  if (!state_) return AVERROR(EINVAL);
  if (const int r = avcodec_send_frame(state_->context, nullptr); r < 0 && r != AVERROR_EOF) return r;
  return state_->drain(units);
}

// Pictures are appended, and those decoded before an error remain in the list.
result decode_h264_stream(const std::vector<std::uint8_t>& stream, std::vector<yuv420_picture>& pictures,
                          int threads) {
  start_up();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return AVERROR_DECODER_NOT_FOUND;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Allocation failures go into r instead of returning, so that the one clean-up at the end serves
  // every path.
  result r = (!c || !parser || !packet || !frame) ? AVERROR(ENOMEM) : ok;
  if (r == ok) {
    c->thread_count = threads;
    // Threads share the slices of one picture, which adds no picture delay but gains nothing on
    // streams with one slice per picture.
    c->thread_type = FF_THREAD_SLICE;
    r = avcodec_open2(c, codec, nullptr);
  }
  // The parser and decoder may read past the end of the data, hence a copy with zeroed padding
  // behind it.
  std::vector<std::uint8_t> input(stream);
  input.resize(stream.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  const auto receive = [&]() -> result {
    for (;;) {
      const int got = avcodec_receive_frame(c, frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return ok;
      if (got < 0) return got;
      yuv420_picture p;
      p.width = frame->width;
      p.height = frame->height;
      p.bytes.resize(static_cast<std::size_t>(p.width) * p.height * 3 / 2);
      for (int y = 0; y < p.height; ++y)
        std::memcpy(p.bytes.data() + static_cast<std::size_t>(y) * p.width,
                    frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0], static_cast<std::size_t>(p.width));
      for (int plane = 1; plane <= 2; ++plane) {
        // Cb follows the luma and Cr follows Cb: for 640 x 480 they start at bytes 307200 and
        // 384000.
        std::uint8_t* out = p.bytes.data() + static_cast<std::size_t>(p.width) * p.height +
                            static_cast<std::size_t>(plane - 1) * (p.width / 2) * (p.height / 2);
        for (int y = 0; y < p.height / 2; ++y)
          std::memcpy(out + static_cast<std::size_t>(y) * (p.width / 2),
                      frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane],
                      static_cast<std::size_t>(p.width / 2));
      }
      pictures.push_back(std::move(p));
      av_frame_unref(frame);
    }
  };
  std::size_t at = 0;
  while (r == ok) {
    const std::size_t left = stream.size() - at;
    std::uint8_t* out = nullptr;
    int out_size = 0;
    const int used = av_parser_parse2(parser, c, &out, &out_size, input.data() + at, static_cast<int>(left),
                                      AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (used < 0) {
      r = used;
      break;
    }
    at += static_cast<std::size_t>(used);
    if (out_size > 0) {
      // The packet only borrows the parser's output, so freeing the packet does not free these
      // bytes.
      packet->data = out;
      packet->size = out_size;
      r = avcodec_send_packet(c, packet);
      // Emptying the decoder after each packet keeps it ready to accept the next one.
      if (r == ok) r = receive();
    }
    // The parser knows that an access unit ended when it sees the next one begin. The loop
    // therefore makes one more call with zero bytes left, which releases the last unit, and leaves
    // only after that unit was decoded.
    if (left == 0) break;  // the parser gave out what it held
  }
  if (r == ok) {
    // A null packet makes the decoder give out the pictures it still holds for reordering.
    avcodec_send_packet(c, nullptr);
    r = receive();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  if (parser) av_parser_close(parser);
  avcodec_free_context(&c);
  return r;
}

}  // namespace platform::media
