// The conversion request: decodes the source (ProRes through the program's
// own decoder, everything else through libavcodec), crops it to the split
// region, scales it under the pixel limit and writes an uncompressed VCI clip.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>

#include "oxel/media/converter.h"
#include "oxel/media/media_32_bits_task_manager.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "oxel/video/vci_info.h"
#include "prores/prores_decoder.h"
#include "source/media_task_manager/helper.h"
#include "source/media_task_manager/source_file.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media_task_manager {
namespace {

namespace hm = oxel::media::helper_message;

// The text between "<tag>\n" and "\n</tag>" in the request's value.
std::string tagged_line(const std::string& value, const std::string& tag) {
  // The line breaks belong to the markers, so the text comes back without them. A missing opening
  // or closing marker gives an empty string, which convert_media refuses as a missing path.
  const std::string open = "<" + tag + ">\n";
  const std::string close = "\n</" + tag + ">";
  const std::size_t start = value.find(open);
  if (start == std::string::npos) return {};
  const std::size_t from = start + open.size();
  const std::size_t end = value.find(close, from);
  return end == std::string::npos ? std::string() : value.substr(from, end - from);
}

// The output frame layout of a VCI pixel format code.
struct output_layout {
  int vci_format = 3;
  AVPixelFormat scaled = AV_PIX_FMT_UYVY422;  // what swscale writes
};

// Code 0 chooses by the source: a format with alpha gives 16, one without alpha or without a
// descriptor gives 3. Other codes that are not listed fall back to 3 with a log line, so a
// conversion still takes place.
output_layout layout_for(std::uint32_t requested, AVPixelFormat source) {
  switch (requested) {
    case 1: return {1, AV_PIX_FMT_BGR24};
    case 2: return {2, AV_PIX_FMT_YUV420P};
    case 3: return {3, AV_PIX_FMT_UYVY422};
    case 16: return {16, AV_PIX_FMT_YUVA420P};
    case 0: break;
    default:
      log_line("pixel format " + std::to_string(requested) + " is not written; YUV 4:2:2 is used");
      return {3, AV_PIX_FMT_UYVY422};
  }
  // Automatic: sources with alpha keep it, the others become 4:2:2.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(source);
  if (d && (d->flags & AV_PIX_FMT_FLAG_ALPHA)) return {16, AV_PIX_FMT_YUVA420P};
  return {3, AV_PIX_FMT_UYVY422};
}

// The region of the source kept by the split box (unit coordinates, top
// left origin), in whole pixels; even sizes for the sub-sampled formats.
struct region {
  int x = 0, y = 0, width = 0, height = 0;
};

// Takes the bounding box of the vertices, so their order does not matter. The minima start at 1
// and the maxima at 0, so a box without vertices comes out inverted and is caught below.
region split_region(const oxel::math::quad& box, int width, int height) {
  double x0 = 1.0, y0 = 1.0, x1 = 0.0, y1 = 0.0;
  for (const auto& v : box.get_vertices()) {
    x0 = std::min(x0, v[0]);
    y0 = std::min(y0, v[1]);
    x1 = std::max(x1, v[0]);
    y1 = std::max(y1, v[1]);
  }
  x0 = std::clamp(x0, 0.0, 1.0);
  y0 = std::clamp(y0, 0.0, 1.0);
  x1 = std::clamp(x1, 0.0, 1.0);
  y1 = std::clamp(y1, 0.0, 1.0);
  region r;
  // A box that is not a quad, or has no area inside the picture, keeps the whole picture;
  // frame_writer then sees no split.
  if (box.get_vertices().size() != 4 || x1 <= x0 || y1 <= y0) return {0, 0, width, height};
  // The corner is rounded down to even so that it falls on a whole chroma sample. With a width of
  // 1000 and x from 0.333 to 0.667, the left edge 333 becomes 332 and the width is 667 - 332 =
  // 335. The size may stay odd here; frame_writer makes it even where the format needs that.
  r.x = static_cast<int>(std::lround(x0 * width)) & ~1;
  r.y = static_cast<int>(std::lround(y0 * height)) & ~1;
  r.width = std::max(2, static_cast<int>(std::lround(x1 * width)) - r.x);
  r.height = std::max(2, static_cast<int>(std::lround(y1 * height)) - r.y);
  r.width = std::min(r.width, width - r.x);
  r.height = std::min(r.height, height - r.y);
  return r;
}

// Packs 4:2:0 with alpha into the VCI block layout: for each 2 x 2 block the
// four luma samples, Cb, Cr, the mean alpha and one unused byte; rows in
// the order the planes and their strides give.
void pack_ya16(const std::uint8_t* const planes[4], const int strides[4], int width, int height,
               std::uint8_t* out) {
  // Each block takes 8 bytes for 4 pixels, so the output needs width * height * 2 bytes. Both
  // sizes must be even, or the last row or column would be left out.
  for (int by = 0; by + 1 < height; by += 2)
    for (int bx = 0; bx + 1 < width; bx += 2) {
      const std::uint8_t* y0 = planes[0] + by * strides[0] + bx;
      const std::uint8_t* y1 = y0 + strides[0];
      const std::uint8_t* a0 = planes[3] + by * strides[3] + bx;
      const std::uint8_t* a1 = a0 + strides[3];
      out[0] = y0[0];
      out[1] = y0[1];
      out[2] = y1[0];
      out[3] = y1[1];
      out[4] = planes[1][(by / 2) * strides[1] + bx / 2];
      out[5] = planes[2][(by / 2) * strides[2] + bx / 2];
      // Adding 2 rounds the mean to the nearest value: alphas 255, 255, 0 and 0 give 512 / 4 =
      // 128.
      out[6] = static_cast<std::uint8_t>((a0[0] + a0[1] + a1[0] + a1[1] + 2) / 4);
      out[7] = 0;
      out += 8;
    }
}

// The same blocks for a frame wider than high, which the player reads
// stored a quarter turn round: stored column c is picture row c (in the
// order the planes give) and stored row r picture column r, so that each
// stored row of blocks covers two picture columns.
void pack_ya16_turned(const std::uint8_t* const planes[4], const int strides[4], int width, int height,
                      std::uint8_t* out) {
  const auto at = [&](int plane, int row, int column) { return planes[plane][row * strides[plane] + column]; };
  // Columns form the outer loop, which makes the quarter turn: all blocks of picture columns 0 and
  // 1 come first, then those of columns 2 and 3. The number of blocks is the same as without the
  // turn, so the frame buffer keeps its size.
  for (int column = 0; column + 1 < width; column += 2)
    for (int row = 0; row + 1 < height; row += 2) {
      // (stored column, stored row) order: (0, 0), (1, 0), (0, 1), (1, 1).
      out[0] = at(0, row, column);
      out[1] = at(0, row + 1, column);
      out[2] = at(0, row, column + 1);
      out[3] = at(0, row + 1, column + 1);
      out[4] = at(1, row / 2, column / 2);
      out[5] = at(2, row / 2, column / 2);
      out[6] = static_cast<std::uint8_t>(
          (at(3, row, column) + at(3, row + 1, column) + at(3, row, column + 1) + at(3, row + 1, column + 1) + 2) / 4);
      out[7] = 0;
      out += 8;
    }
}

// Works out crop, scale and buffer sizes once in the constructor, then reuses them for each
// picture. The caller runs convert() and, if it returns true, reads frame() before the next
// convert() overwrites it. The output size stays the same for the whole clip.
class frame_writer {
 public:
  frame_writer(const oxel::media::converter& params, const output_layout& layout, int source_width,
               int source_height)
      : layout_(layout), flags_(scale_flags_for_quality(params.video.resize_quality)) {
    crop_ = split_region(params.video.split_bb, source_width, source_height);
    double scale = 1.0;
    const double pixels = static_cast<double>(crop_.width) * crop_.height;
    const double limit = params.video.max_mega_pixels * 1e6;
    // The limit counts pixels, so each side shrinks by the square root of the ratio. For 3840 x
    // 2160 and a limit of 2 megapixels the scale is about 0.491, giving 1885.6 x 1060.7, cut down
    // to 1884 x 1060. Rounding down keeps the result under the limit, and a limit of 0 or less
    // turns scaling off.
    if (limit > 0.0 && pixels > limit) scale = std::sqrt(limit / pixels);
    width_ = std::max(2, static_cast<int>(crop_.width * scale) & ~1);
    height_ = std::max(2, static_cast<int>(crop_.height * scale) & ~1);
    if (layout_.vci_format == 1) {  // no sub-sampling: odd sizes are kept when not scaled
      if (scale == 1.0) {
        width_ = crop_.width;
        height_ = crop_.height;
      }
    }
    split_ = crop_.width != source_width || crop_.height != source_height;
    if (split_) {
      // All split values are in scaled pixels, so that they fit the written frame. The right half
      // of a 1920 pixel wide source at scale 1 gives a video width of 1920, a stream width of 960
      // and a start of 960; at scale 0.5 these become 960, 480 and 480.
      split_parameters_.video_width = static_cast<std::int32_t>(std::lround(source_width * scale));
      split_parameters_.video_height = static_cast<std::int32_t>(std::lround(source_height * scale));
      split_parameters_.stream_width = width_;
      split_parameters_.stream_height = height_;
      split_parameters_.stream_start_x = static_cast<std::int32_t>(std::lround(crop_.x * scale));
      split_parameters_.stream_start_y = static_cast<std::int32_t>(std::lround(crop_.y * scale));
    }
    frame_.resize(oxel::video::vci_frame_bytes(layout_.vci_format, width_, height_));
    if (layout_.vci_format == 16) {
      // Room for full-size luma and alpha planes and two quarter-size chroma planes, 2.5 bytes per
      // pixel: a 4 x 4 frame needs 16 + 16 + 4 + 4 = 40.
      planes_.resize(static_cast<std::size_t>(width_) * height_ * 2 + static_cast<std::size_t>(width_) * height_ / 2);
    }
  }

  int width() const { return width_; }
  int height() const { return height_; }
  bool is_split() const { return split_; }
  const oxel::video::vci_split_parameters& split_parameters() const { return split_parameters_; }

  // Converts one decoded picture into the output frame.
  bool convert(const std::uint8_t* const data[4], const int strides[4], AVPixelFormat format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    if (!d) return false;
    // The crop: plane pointers moved to the region's corner.
    const std::uint8_t* cropped[4] = {};
    // Only the start pointers move; the strides stay those of the full picture, and the crop size
    // given to the scaler ends each row. With 4:2:0, a corner at row 10 starts at chroma row 5.
    for (int plane = 0; plane < 4 && data[plane]; ++plane) {
      const bool chroma = plane == 1 || plane == 2;
      const int shift_x = chroma ? d->log2_chroma_w : 0;
      const int shift_y = chroma ? d->log2_chroma_h : 0;
      int step = 0;
      // The largest step among a plane's components covers interleaved chroma. In NV12 both chroma
      // components share plane 1 with a step of 2, so a corner at x = 10 moves by 5 * 2 = 10
      // bytes.
      for (int c = 0; c < d->nb_components; ++c)
        if (d->comp[c].plane == plane) step = std::max(step, d->comp[c].step);
      if (d->flags & AV_PIX_FMT_FLAG_PLANAR)
        cropped[plane] = data[plane] + (crop_.y >> shift_y) * strides[plane] + (crop_.x >> shift_x) * step;
      else  // packed: one plane, `step` bytes per pixel (two pixels per 4 bytes for 4:2:2)
        cropped[plane] = data[plane] + crop_.y * strides[plane] + crop_.x * av_get_padded_bits_per_pixel(d) / 8;
    }
    std::uint8_t* target[4] = {};
    int target_strides[4] = {};
    switch (layout_.vci_format) {
      case 1:  // bottom row first, as the player uploads BGR frames
        // The scaler starts at the last row in memory and walks backwards through the negative
        // stride. For a 4 x 3 frame it starts at byte 24 with a stride of -12.
        target[0] = frame_.data() + static_cast<std::size_t>(height_ - 1) * width_ * 3;
        target_strides[0] = -width_ * 3;
        break;
      case 3:
        target[0] = frame_.data();
        target_strides[0] = width_ * 2;
        break;
      case 2:  // Y, then V, then U
        target[0] = frame_.data();
        // The scaler still sees U as plane 1 and V as plane 2; only their places in the buffer are
        // swapped. In a 4 x 4 frame V starts at byte 16 and U at byte 20.
        target[2] = frame_.data() + static_cast<std::size_t>(width_) * height_;
        target[1] = target[2] + static_cast<std::size_t>(width_ / 2) * (height_ / 2);
        target_strides[0] = width_;
        target_strides[1] = target_strides[2] = width_ / 2;
        break;
      default: {  // 16: planar 4:2:0 with alpha first, packed after
        // The planes lie back to back in planes_ as Y, U, V, alpha. This is only a work buffer;
        // the packing below fills frame_ from it.
        const std::size_t luma = static_cast<std::size_t>(width_) * height_;
        const std::size_t chroma = static_cast<std::size_t>(width_ / 2) * (height_ / 2);
        target[0] = planes_.data();
        target[1] = target[0] + luma;
        target[2] = target[1] + chroma;
        target[3] = target[2] + chroma;
        target_strides[0] = target_strides[3] = width_;
        target_strides[1] = target_strides[2] = width_ / 2;
      }
    }
    if (!scaler_.scale(cropped, strides, crop_.width, crop_.height, format, target, target_strides, width_, height_,
                       layout_.scaled, flags_))
      return false;
    if (layout_.vci_format == 16) {
      // Block rows bottom first, as the player's YA16 pass reads them.
      const std::uint8_t* bottom_up[4] = {};
      int bottom_up_strides[4] = {};
      for (int plane = 0; plane < 4; ++plane) {
        const int rows = plane == 1 || plane == 2 ? height_ / 2 : height_;
        // Pointing at the last row with a negated stride flips the picture without copying it. For
        // a 6 x 4 frame luma starts at byte 18 with stride -6, and chroma, with two rows, at byte
        // 3 with stride -3.
        bottom_up[plane] = target[plane] + static_cast<std::ptrdiff_t>(rows - 1) * target_strides[plane];
        bottom_up_strides[plane] = -target_strides[plane];
      }
      // Only frames wider than high are turned; square ones take the plain packing.
      if (height_ < width_)
        pack_ya16_turned(bottom_up, bottom_up_strides, width_, height_, frame_.data());
      else
        pack_ya16(bottom_up, bottom_up_strides, width_, height_, frame_.data());
    }
    return true;
  }

  const std::vector<std::uint8_t>& frame() const { return frame_; }

 private:
  output_layout layout_;
  int flags_;
  region crop_;
  int width_ = 0;
  int height_ = 0;
  bool split_ = false;
  oxel::video::vci_split_parameters split_parameters_;
  scaler scaler_;
  std::vector<std::uint8_t> frame_;
  std::vector<std::uint8_t> planes_;
};

// Sends progress at most every quarter of a second (and so at least once a
// second while frames come).
class progress_reporter {
 public:
  // Keeps a reference to the reply function, which must therefore outlive the reporter.
  explicit progress_reporter(const reply_function& reply) : reply_(reply) {}
  // A forced report ignores the interval but restarts it, so the next unforced one waits a full
  // 250 ms.
  void report(double percent, bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    std::ostringstream text;
    text << percent;
    reply_(hm::convert_progress, text.str(), "");
  }

 private:
  const reply_function& reply_;
  std::chrono::steady_clock::time_point last_{};
};

// ProRes frames through the program's decoder, as 2vuy (packed 4:2:2).
class prores_source {
 public:
  // Owns the decoder handle and one picture buffer that each decode() writes into, so pixels()
  // must be used before the next packet is decoded. Copying is ruled out because two objects would
  // close the same handle.
  explicit prores_source(int width, int height) : width_(width), height_(height) {
    handle_ = prores_decoder_open(2, nullptr);
    row_bytes_ = prores_decoder_get_row_bytes(width, prores_format_2vuy, 0);
    pixels_.resize(static_cast<std::size_t>(row_bytes_) * height);
  }
  ~prores_source() { prores_decoder_close(handle_); }
  prores_source(const prores_source&) = delete;
  prores_source& operator=(const prores_source&) = delete;

  bool decode(const AVPacket* packet) {
    const prores_pixel_buffer buffer{pixels_.data(), row_bytes_, prores_format_2vuy, width_, height_};
    return prores_decoder_decode_frame(handle_, packet->data, packet->size, &buffer, 0, true) > 0;
  }
  const std::uint8_t* pixels() const { return pixels_.data(); }
  int row_bytes() const { return row_bytes_; }

 private:
  prores_handle handle_ = nullptr;
  int width_;
  int height_;
  int row_bytes_ = 0;
  std::vector<std::uint8_t> pixels_;
};

double frame_rate_of(std::int64_t requested, double measured) {
  // Above 1000 the override is in thousandths of a frame per second (29970).
  if (requested > 1000) return static_cast<double>(requested) / 1000.0;
  // Values from 1 to 1000 are whole frames per second, so 25 means 25. With 0 or less the measured
  // rate is used, and 25 when that is not positive either.
  if (requested > 0) return static_cast<double>(requested);
  return measured > 0.0 ? measured : 25.0;
}

}  // namespace

// Runs on the worker thread from start to end. It reads the request, opens source and destination,
// then takes one picture at a time through decoder, frame_writer and encoder. Errors go to the
// log, not into a reply; a progress value of 100 is sent only when the loop ended without abort or
// write error and at least one frame was written.
void convert_media(const std::string& value, const std::string& payload, conversion_control& control,
                   const reply_function& reply) {
  // Each way out of this function goes through here, which keeps the promise that a conversion
  // always ends with type 4.
  const auto finish = [&reply] { reply(hm::convert_end, "", ""); };
  const std::string source_path = tagged_line(value, "source_path");
  const std::string destination_path = tagged_line(value, "destination_path");
  oxel::media::converter params;
  std::istringstream params_text(payload);
  oxel::media::converter::read(params_text, params);
  if (params.video.codec != 1) {
    log_line("codec " + std::to_string(params.video.codec) + " is not written by this helper; " + source_path +
             " is not converted");
    return finish();
  }
  if (source_path.empty() || destination_path.empty()) {
    log_line("conversion request without a source or a destination path");
    return finish();
  }
  source_file file;
  std::string error;
  // An empty error text means the file opened but has no video stream.
  if (!file.open(source_path, error) || !file.video()) {
    log_line(error.empty() ? source_path + " holds no video" : error);
    return finish();
  }
  const AVCodecParameters* p = file.video()->codecpar;
  const bool prores = p->codec_id == AV_CODEC_ID_PRORES;
  std::unique_ptr<prores_source> prores_decoder;
  // ProRes packets go straight to the program's own decoder, so the libavcodec decoder is opened
  // only for the other codecs.
  if (prores) {
    prores_decoder = std::make_unique<prores_source>(p->width, p->height);
  } else if (!file.open_decoder(error)) {
    log_line(error);
    return finish();
  }
  // This is the format handed to frame_writer, not the one stored in the file. ProRes arrives as
  // packed 4:2:2 without alpha, so the automatic layout choice gives format 3 for it.
  const AVPixelFormat source_format = prores ? AV_PIX_FMT_UYVY422 : static_cast<AVPixelFormat>(p->format);
  const output_layout layout = layout_for(params.video.vci_pixel_format, source_format);
  frame_writer writer(params, layout, p->width, p->height);

  oxel::video::uncompressed_vci_encoder encoder;
  if (!encoder.open(destination_path, layout.vci_format)) return finish();
  // At least 1, because progress divides by it. The count is a forecast for the encoder and is
  // replaced by the real number after the loop.
  const std::int64_t expected = std::max<std::int64_t>(1, file.frame_count());
  encoder.set_frame_rate(frame_rate_of(params.video.default_frame_rate, file.frame_rate()));
  encoder.set_expected_frame_count(static_cast<std::int32_t>(std::min<std::int64_t>(expected, INT32_MAX)));
  encoder.set_source_size(p->width, p->height);
  if (writer.is_split()) encoder.set_split_parameters(writer.split_parameters());

  progress_reporter progress(reply);
  progress.report(0.0, true);
  std::int64_t written = 0;
  bool failed = false;
  AVPacket* packet = av_packet_alloc();
  // Pause and abort take effect here, between two pictures, so a picture already begun is still
  // finished and written.
  while (control.wait_while_paused()) {
    bool converted = false;
    if (prores) {
      if (!file.next_packet(packet)) break;
      if (!prores_decoder->decode(packet)) {
        log_line("ProRes frame " + std::to_string(written) + " of " + source_path + " cannot be decoded; skipped");
        // An undecodable packet costs one frame, not the clip. Going back to the loop head keeps
        // pause and abort working over a run of bad packets.
        continue;
      }
      const std::uint8_t* data[4] = {prores_decoder->pixels(), nullptr, nullptr, nullptr};
      const int strides[4] = {prores_decoder->row_bytes(), 0, 0, 0};
      converted = writer.convert(data, strides, AV_PIX_FMT_UYVY422);
    } else {
      AVFrame* frame = file.next_frame();
      if (!frame) break;
      converted = writer.convert(frame->data, frame->linesize, static_cast<AVPixelFormat>(frame->format));
    }
    if (!converted ||
        !encoder.write_frame(writer.width(), writer.height(), writer.frame().data(), 0, false)) {
      log_line("frame " + std::to_string(written) + " of " + source_path + " could not be written");
      failed = true;
      break;
    }
    ++written;
    // Held at 99.9 because more frames than forecast may come: with a forecast of 200, frame 50
    // reports 25, and frame 210 still reports 99.9.
    progress.report(std::min(99.9, 100.0 * static_cast<double>(written) / static_cast<double>(expected)), false);
  }
  av_packet_free(&packet);
  // Skipped frames, an abort or a wrong forecast make the written number differ from the expected
  // one, so it is corrected before the encoder closes the clip.
  encoder.set_expected_frame_count(static_cast<std::int32_t>(written));
  encoder.close();
  if (control.is_aborted()) {
    log_line("conversion of " + source_path + " aborted after " + std::to_string(written) + " frames");
  } else if (!failed && written > 0) {
    progress.report(100.0, true);
  } else if (written == 0) {
    log_line(source_path + ": no frame could be converted");
  }
  finish();
}

}  // namespace media_task_manager
