/*
 * Finds the video inputs of the machine, opens one through FFmpeg and hands its frames, converted
 * to one chosen pixel layout, to a graph_sink. Opening fixes the frame size, the layout and the
 * pacing; run then starts a thread that reads, decodes, converts and delivers with those fixed
 * values. The owner's thread and the reader share the FFmpeg contexts without a lock, so they may
 * be changed or freed only after stop has joined the reader. An atomic flag and a condition
 * variable carry the stop, which also cuts short a wait for a frame's due time.
 */
#include "platform/media/capture_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

namespace platform::media {

namespace {

// The static's initializer runs once, even when several threads arrive together, so listing and
// opening can both call this freely.
void register_devices() {
  static const bool registered = [] {
    avdevice_register_all();
    return true;
  }();
  (void)registered;
}

// The planar layouts map to FFmpeg formats whose planes come as Y, U, V; read_loop swaps the last
// two when it packs them. rgb24 is BGR24 here because its bytes are delivered as B, G, R.
AVPixelFormat pixel_format_of(capture_subtype subtype) {
  switch (subtype) {
    case capture_subtype::rgb24: return AV_PIX_FMT_BGR24;
    case capture_subtype::uyvy:
    case capture_subtype::hdyc: return AV_PIX_FMT_UYVY422;
    case capture_subtype::yuyv:
    case capture_subtype::yuy2: return AV_PIX_FMT_YUYV422;
    case capture_subtype::yvyu: return AV_PIX_FMT_YVYU422;
    case capture_subtype::yv12: return AV_PIX_FMT_YUV420P;
    case capture_subtype::yvu9: return AV_PIX_FMT_YUV410P;
  }
  return AV_PIX_FMT_UYVY422;
}

// The planar figures are averages: 8 bits of Y plus two chroma samples shared by 4 pixels (8 +
// 16/4 = 12) or by 16 pixels (8 + 16/16 = 9).
int bits_of(capture_subtype subtype) {
  switch (subtype) {
    case capture_subtype::rgb24: return 24;
    case capture_subtype::yv12: return 12;
    case capture_subtype::yvu9: return 9;
    default: return 16;
  }
}

}  // namespace

// The match is exact and case-sensitive; `out` keeps its value when no name matches.
bool capture_subtype_from_name(const std::string& name, capture_subtype& out) {
  static const std::pair<const char*, capture_subtype> names[] = {
      {"rgb24", capture_subtype::rgb24}, {"uyvy", capture_subtype::uyvy}, {"yuyv", capture_subtype::yuyv},
      {"yvyu", capture_subtype::yvyu},   {"yuy2", capture_subtype::yuy2}, {"yv12", capture_subtype::yv12},
      {"yvu9", capture_subtype::yvu9},   {"hdyc", capture_subtype::hdyc}};
  for (const auto& [text, layout] : names)
    if (name == text) {
      out = layout;
      return true;
    }
  return false;
}

// Splits at the first '=' and at the first ':' after it, so later ones stay in the url.
// "Cam=lavfi:testsrc=size=320x240|uyvy,rgb24" gives the name "Cam", the format "lavfi", the url
// "testsrc=size=320x240" and two layouts. A url cannot hold ';' or '|', as these end it; unknown
// layout names are skipped.
std::vector<capture_input> parse_capture_inputs(const std::string& setting) {
  std::vector<capture_input> inputs;
  std::istringstream entries(setting);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    const std::size_t equal = entry.find('=');
    if (equal == std::string::npos || equal == 0) continue;
    const std::size_t colon = entry.find(':', equal + 1);
    if (colon == std::string::npos || colon == equal + 1 || colon + 1 >= entry.size()) continue;
    capture_input input{entry.substr(0, equal), entry.substr(equal + 1, colon - equal - 1), entry.substr(colon + 1)};
    if (const std::size_t bar = input.url.find('|'); bar != std::string::npos) {
      // The layout names are copied out before the resize below cuts them off the url.
      std::istringstream names(input.url.substr(bar + 1));
      input.url.resize(bar);
      std::string name;
      capture_subtype layout{};
      while (std::getline(names, name, ','))
        if (capture_subtype_from_name(name, layout)) input.layouts.push_back(layout);
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::vector<capture_input> list_capture_inputs() {
  register_devices();
  std::vector<capture_input> inputs;
  if (const AVInputFormat* v4l2 = av_find_input_format("video4linux2")) {
    AVDeviceInfoList* list = nullptr;
    if (avdevice_list_input_sources(v4l2, nullptr, nullptr, &list) >= 0 && list != nullptr) {
      for (int i = 0; i < list->nb_devices; ++i) {
        const AVDeviceInfo* device = list->devices[i];
        const char* description = device->device_description != nullptr ? device->device_description : device->device_name;
        // The device name becomes the url that open passes to FFmpeg, so a device without one is
        // left out; a missing description has already been replaced by the name.
        if (device->device_name != nullptr) inputs.push_back({description, "video4linux2", device->device_name, {}});
      }
    }
    avdevice_free_list_devices(&list);
  }
  if (const char* setting = std::getenv(capture_inputs_variable); setting != nullptr)
    for (capture_input& input : parse_capture_inputs(setting)) inputs.push_back(std::move(input));
  return inputs;
}

// Must agree with row_bytes and rows_of in read_loop, which fills a buffer of this size. Chroma
// sides round down and packed 4:2:2 rows round up to a whole pixel pair: 640x480 in yv12 is 307200
// + 2 * 76800 = 460800 bytes, and a uyvy row of 641 pixels takes 321 * 4 = 1284.
std::size_t capture_frame_size(capture_subtype subtype, int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  switch (subtype) {
    case capture_subtype::rgb24: return w * h * 3;
    case capture_subtype::yv12: return w * h + 2 * ((w / 2) * (h / 2));
    case capture_subtype::yvu9: return w * h + 2 * ((w / 4) * (h / 4));
    default: return ((w + 1) / 2) * 4 * h;
  }
}

capture_source::~capture_source() { close(); }

// Closes whatever was open first, which also ends a running delivery. Failures after the input has
// opened go through close, so is_open, which tests just context_, cannot report a half-opened
// source.
bool capture_source::open(const capture_input& input, capture_subtype subtype) {
  close();
  // An input that does not give the layout cannot be connected in it.
  if (!input.layouts.empty() && std::find(input.layouts.begin(), input.layouts.end(), subtype) == input.layouts.end())
    return false;
  register_devices();
  const AVInputFormat* format = av_find_input_format(input.format.c_str());
  if (format == nullptr) return false;
  AVDictionary* options = nullptr;
  const bool camera = input.format == "video4linux2" || input.format == "v4l2";
  if (camera && input.requested_width > 0 && input.requested_height > 0)
    av_dict_set(&options, "video_size",
                (std::to_string(input.requested_width) + "x" + std::to_string(input.requested_height)).c_str(), 0);
  const int opened = avformat_open_input(&context_, input.url.c_str(), format, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not the
  // open worked.
  av_dict_free(&options);
  if (opened < 0) {
    context_ = nullptr;
    return false;
  }
  if (avformat_find_stream_info(context_, nullptr) < 0) {
    close();
    return false;
  }
  const AVCodec* codec = nullptr;
  stream_ = av_find_best_stream(context_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream_ < 0 || codec == nullptr) {
    close();
    return false;
  }
  decoder_ = avcodec_alloc_context3(codec);
  if (decoder_ == nullptr || avcodec_parameters_to_context(decoder_, context_->streams[stream_]->codecpar) < 0 ||
      avcodec_open2(decoder_, codec, nullptr) < 0) {
    close();
    return false;
  }
  // This size holds until close: read_loop sizes its output by it and drops frames that differ.
  width_ = decoder_->width;
  height_ = decoder_->height;
  if (width_ <= 0 || height_ <= 0) {
    close();
    return false;
  }
  subtype_ = subtype;
  // Generated inputs deliver as fast as they are read; cameras keep their own time.
  paced_ = input.format != "video4linux2";
  const AVStream* stream = context_->streams[stream_];
  // Falls back to the stream's base rate when no average is known, and to a duration of 0 when
  // neither is. At 30000/1001 frames a second the duration is 10000000 * 1001 / 30000 = 333666,
  // rounded down.
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  format_.width = width_;
  format_.height = height_;
  format_.frame_duration = rate.num > 0 ? 10000000LL * rate.den / rate.num : 0;
  format_.bits_per_pixel = bits_of(subtype);
  return true;
}

// While a thread is still held, a further call returns true and changes nothing: frames keep going
// to the first sink.
bool capture_source::run(graph_sink* sink) {
  if (!is_open() || sink == nullptr) return false;
  if (thread_.joinable()) return true;
  // Cleared before the thread starts; a flag left set by an earlier stop would end the new loop at
  // once.
  stop_ = false;
  thread_ = std::thread([this, sink] { read_loop(sink); });
  return true;
}

// The join waits for a read or an on_sample call in progress, so this must not be called from
// within on_sample, nor while holding a lock the sink needs.
void capture_source::stop() {
  if (!thread_.joinable()) return;
  {
    // Setting the flag under the mutex keeps it from falling between the reader's test of stop_
    // and its sleep, where the notification would be lost and the join would last until the frame
    // is due.
    std::lock_guard<std::mutex> lock(wait_mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// The reader uses all three contexts, so it is joined before they are freed. Repeated calls do no
// harm, as each pointer ends up null.
void capture_source::close() {
  stop();
  if (scaler_ != nullptr) sws_freeContext(scaler_);
  scaler_ = nullptr;
  if (decoder_ != nullptr) avcodec_free_context(&decoder_);
  if (context_ != nullptr) avformat_close_input(&context_);
  context_ = nullptr;
  stream_ = -1;
  width_ = height_ = 0;
  format_ = {};
}

// Runs on the reader thread until a stop, the end of the input or a read error. A packet the
// decoder refuses is dropped and reading goes on.
void capture_source::read_loop(graph_sink* sink) {
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<std::uint8_t> out(get_sample_size());
  std::vector<std::uint8_t> rows;
  const AVRational time_base = context_->streams[stream_]->time_base;
  const auto started = std::chrono::steady_clock::now();
  std::int64_t first_pts = AV_NOPTS_VALUE;
  while (!stop_ && av_read_frame(context_, packet) >= 0) {
    if (packet->stream_index != stream_ || avcodec_send_packet(decoder_, packet) < 0) {
      av_packet_unref(packet);
      continue;
    }
    av_packet_unref(packet);
    while (!stop_ && avcodec_receive_frame(decoder_, frame) >= 0) {
      if (frame->width != width_ || frame->height != height_) {
        av_frame_unref(frame);
        continue;
      }
      if (paced_ && frame->pts != AV_NOPTS_VALUE) {
        if (first_pts == AV_NOPTS_VALUE) first_pts = frame->pts;
        // Due times count from the loop's start and the first time stamp: with a time base of
        // 1/25, a frame 50 ticks after the first is due at 2 seconds. A frame already late is
        // delivered without waiting.
        const double seconds = static_cast<double>(frame->pts - first_pts) * av_q2d(time_base);
        const auto due = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(seconds));
        std::unique_lock<std::mutex> lock(wait_mutex_);
        wake_.wait_until(lock, due, [this] { return stop_.load(); });
        if (stop_) break;
      }
      // Keeps the existing converter while the parameters match and replaces it when the decoder's
      // pixel format changes.
      scaler_ = sws_getCachedContext(scaler_, width_, height_, static_cast<AVPixelFormat>(frame->format), width_,
                                     height_, pixel_format_of(subtype_), SWS_POINT, nullptr, nullptr, nullptr);
      if (scaler_ == nullptr) break;
      // The converter writes whole blocks of pixels: it gets planes of
      // aligned rows, which are then packed into the delivered layout.
      const int w = width_, h = height_;
      const bool planar = subtype_ == capture_subtype::yv12 || subtype_ == capture_subtype::yvu9;
      // The divisor of the chroma sides: 2 for yv12, 4 for yvu9. Packed layouts have no chroma
      // planes and ignore it.
      const int d = subtype_ == capture_subtype::yv12 ? 2 : 4;
      const int row_bytes[3] = {subtype_ == capture_subtype::rgb24 ? w * 3 : planar ? w : ((w + 1) / 2) * 4,
                                planar ? w / d : 0, planar ? w / d : 0};
      const int rows_of[3] = {h, planar ? h / d : 0, planar ? h / d : 0};
      std::uint8_t* planes[4] = {};
      int strides[4] = {};
      std::size_t offset = 0;
      std::size_t offsets[3] = {};
      // Strides round up to 64 bytes, and a spare row follows each used plane. For yv12 at 100x80
      // the strides are 128, 64 and 64, and the planes start at 0, 128 * 81 = 10368 and 10368 + 64
      // * 41 = 12992.
      for (int p = 0; p < 3; ++p) {
        strides[p] = (row_bytes[p] + 63) / 64 * 64;
        offsets[p] = offset;
        offset += static_cast<std::size_t>(strides[p]) * static_cast<std::size_t>(rows_of[p] + 1);
      }
      if (rows.size() < offset + 64) rows.resize(offset + 64);
      // Taken after the resize, which may move the storage.
      for (int p = 0; p < 3; ++p) planes[p] = row_bytes[p] > 0 ? rows.data() + offsets[p] : nullptr;
      if (!planar) strides[1] = strides[2] = 0;
      sws_scale(scaler_, frame->data, frame->linesize, 0, h, planes, strides);
      // Packed: Y, then V, then U for the planar layouts; rgb24 bottom row first.
      const int order[3] = {0, 2, 1};
      std::size_t at = 0;
      // `at` is where the next plane starts in the packed frame: for yv12 at 640x480, Y at 0, V at
      // 307200 and U at 384000.
      for (int k = 0; k < (planar ? 3 : 1); ++k) {
        const int p = planar ? order[k] : 0;
        const auto bytes = static_cast<std::size_t>(row_bytes[p]);
        for (int y = 0; y < rows_of[p]; ++y) {
          const int target = subtype_ == capture_subtype::rgb24 ? rows_of[p] - 1 - y : y;
          std::copy_n(planes[p] + static_cast<std::size_t>(strides[p]) * static_cast<std::size_t>(y), bytes,
                      out.data() + at + bytes * static_cast<std::size_t>(target));
        }
        at += bytes * static_cast<std::size_t>(rows_of[p]);
      }
      // In 100 ns units and on the input's own clock, not counted from the first frame as the
      // pacing is: 50 ticks of 1/25 second give 20000000. A frame without a time stamp gets 0.
      const std::int64_t time =
          frame->pts != AV_NOPTS_VALUE ? av_rescale_q(frame->pts, time_base, AVRational{1, 10000000}) : 0;
      av_frame_unref(frame);
      // Counted before the hand-over: a reader never sees more frames taken than delivered.
      ++delivered_;
      // The same buffer is refilled for the next frame, so these bytes hold only until the call
      // returns.
      sink->on_sample(out.data(), out.size(), time);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
}

}  // namespace platform::media
