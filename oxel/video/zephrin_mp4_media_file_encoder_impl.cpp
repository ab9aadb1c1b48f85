/*
 * Turns encoding settings and a series of pictures into calls on a single owned writer, whose
 * state decides every result. Rate and sizes collect in the shared parameters, which are handed to
 * the writer only while opening, so they must be set before that. The expected order is then open,
 * start, one write per picture, and finish or abandon, both of which destroy the writer. A refused
 * frame rate is remembered and blocks opening until an accepted one replaces it.
 */
#include <algorithm>
#include <cmath>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/log_stream.h"
#include "oxel/video/zephrin_mp4_media_file_encoder.h"

namespace oxel::video {

zephrin_mp4_media_file_encoder::zephrin_mp4_media_file_encoder() = default;
zephrin_mp4_media_file_encoder::~zephrin_mp4_media_file_encoder() = default;
zephrin_mp4_media_file_encoder::zephrin_mp4_media_file_encoder(zephrin_mp4_media_file_encoder&&) noexcept = default;
zephrin_mp4_media_file_encoder& zephrin_mp4_media_file_encoder::operator=(zephrin_mp4_media_file_encoder&&) noexcept =
    default;

void zephrin_mp4_media_file_encoder::set_frame_rate(double x) {
  struct rate {
    double value;
    int numerator;
    int denominator;
  };
  static constexpr rate rates[] = {{60.0, 60000, 1000},       {50.0, 50000, 1000},    {30.0, 30000, 1000},
                                   {25.0, 25000, 1000},       {24.0, 24000, 1000},    {59.94006, 60000, 1001},
                                   {29.97002, 30000, 1001},   {23.97602, 24000, 1001}};
  // The table holds NTSC rates to five decimals, so 29.97 differs from 29.97002 by 0.00002 and
  // matches 30000/1001. Entries lie much further apart than the tolerance, so at most one can
  // match; NaN matches none and is refused.
  constexpr double tolerance = static_cast<double>(0.0001f);
  for (const rate& r : rates) {
    if (std::fabs(x - r.value) <= tolerance) {
      parameters.frame_rate_numerator = r.numerator;
      parameters.frame_rate_denominator = r.denominator;
      rate_refused_ = false;
      return;
    }
  }
  std::ostringstream message;
  message << "Unknown of invalid frame rate : " << x << " for set_frame_rate";
  const std::string text = message.str();
  report_assertion(false, "false", "oxel/video/zephrin_mp4_media_file_encoder_impl", __LINE__, text.c_str());
  // Encoding at the previous fraction would give a file of the wrong rate.
  rate_refused_ = true;
}

void zephrin_mp4_media_file_encoder::set_input_size(int width, int height) {
  parameters.input_width = width;
  parameters.input_height = height;
}

// Input with a side below 1 gives 0 x 0, which also overwrites the stored output size.
std::pair<int, int> zephrin_mp4_media_file_encoder::fit_output_size(int w, int h) {
  int width = 0;
  int height = 0;
  if (w >= 1 && h >= 1) {
    const double a = static_cast<double>(w) / static_cast<double>(h);
    double fw = 0.0;
    double fh = 0.0;
    // Landscape is limited by width first, then height; portrait and square the other way round.
    // 4000 x 1000 has aspect 4, so width 1920 gives height 480.
    if (a > 1.0) {
      const double limited = std::min(static_cast<double>(w), 1920.0);
      fh = std::min(limited / a, 1080.0);
      fw = fh * a;
    } else {
      fw = std::min(std::min(static_cast<double>(h), 1080.0) * a, 1920.0);
      fh = fw / a;
    }
    // Each side is cut separately, so the aspect can shift slightly: 1000 x 500 becomes 1000 x
    // 496. A side under 8 becomes 0.
    width = static_cast<int>(fw) / 8 * 8;
    height = static_cast<int>(fh) / 8 * 8;
  }
  parameters.output_width = width;
  parameters.output_height = height;
  return {width, height};
}

bool zephrin_mp4_media_file_encoder::answer(const char* operation) {
  if (writer_ != nullptr && writer_->valid()) return true;
  const std::string message = writer_ != nullptr ? writer_->get_status_message() : std::string("no MP4 writer");
  log_error.begin_message("") << "MP4 encode : " << operation << " : " << message << log_end;
  return false;
}

bool zephrin_mp4_media_file_encoder::open() {
  // The earlier writer goes first, so even a refused open leaves none behind.
  writer_.reset();
  if (rate_refused_) {
    log_error.begin_message("") << "MP4 encode : open : no valid frame rate was set for " << path_ << log_end;
    return false;
  }
  writer_ = std::make_unique<wmf_mp4_encoder>(path_);
  writer_->configure(parameters);
  return answer("open");
}

bool zephrin_mp4_media_file_encoder::start() {
  if (writer_ == nullptr) return answer("start");
  writer_->start();
  return answer("start");
}

bool zephrin_mp4_media_file_encoder::write_frame(const picture<3>& frame) {
  if (writer_ == nullptr) return answer("write_frame");
  writer_->write_frame(frame);
  return answer("write_frame");
}

bool zephrin_mp4_media_file_encoder::finish() {
  if (writer_ == nullptr) return false;
  writer_->finish();
  // The result must be taken before the reset, since both validity and message come from the
  // writer.
  const bool done = answer("finish");
  writer_.reset();
  return done;
}

void zephrin_mp4_media_file_encoder::abandon() { writer_.reset(); }

}  // namespace oxel::video
