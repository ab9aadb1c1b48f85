/*
 * Turns a description of a video and a series of pictures into an MP4 by driving the platform's
 * sink writer through configure, start, write_frame for every picture and then finish. Failures
 * throw nothing: the first one is kept as a negative status with its message, and the later
 * configure, start and write_frame calls return at once, so a caller may run the whole sequence
 * and look at the status at the end. Settings pass from the kept parameters to the writer only in
 * start, so a later configure does not reach a writer that is already open.
 */
#include <cmath>
#include <cstddef>
#include <string>

#include "oxel/video/wmf_mp4_encoder.h"
#include "platform/nvcodec/encoder_probe.h"

namespace oxel::video {
namespace {

// Both 32-bit subtypes map to one layout, so the writer cannot tell them apart. The return after
// the switch serves only values outside the enumeration.
platform::media::input_layout layout_of(mp4_input_subtype subtype) {
  switch (subtype) {
    case mp4_input_subtype::yv12:
      return platform::media::input_layout::yv12;
    case mp4_input_subtype::nv12:
      return platform::media::input_layout::nv12;
    case mp4_input_subtype::rgb32:
    case mp4_input_subtype::argb32:
      return platform::media::input_layout::bgra32;
  }
  return platform::media::input_layout::yv12;
}

std::string code_text(int code) { return std::to_string(platform::media::result_number(code)); }

// A result code for failures that come from no library call.
constexpr int invalid_argument = -22;

}  // namespace

bool is_nvenc_available() { return platform::nvcodec::is_hardware_encoder_installed(); }

double mp4_bytes_per_pixel(mp4_input_subtype subtype) {
  switch (subtype) {
    case mp4_input_subtype::rgb32:
    case mp4_input_subtype::argb32:
      return 4.0;
    case mp4_input_subtype::yv12:
    case mp4_input_subtype::nv12:
      return 1.5;
  }
  return 1.0;
}

// Without an encoder the object is still built, but its failed status turns configure, start and
// write_frame into no-ops.
wmf_mp4_encoder::wmf_mp4_encoder(std::string path) : path_(std::move(path)) {
  if (!is_nvenc_available()) fail(invalid_argument, "Failed to find a suitable encoder");
}

wmf_mp4_encoder::~wmf_mp4_encoder() { abandon(); }

void wmf_mp4_encoder::fail(int code, const std::string& message) {
  if (status_ < 0) return;  // the first failure sticks
  // valid() tests for a status of at least 0, so a code that is not negative is replaced: fail(5,
  // ...) stores -22, since 5 would read as success.
  status_ = code < 0 ? code : invalid_argument;
  status_message_ = message;
}

// At 60/1 this gives 166666 units, the fraction being cut off, so 60 frames add up to 9999960, 40
// units short of a second. Rates that are not positive give 0, which also avoids dividing by zero.
std::int64_t wmf_mp4_encoder::get_sample_duration() const {
  const int n = parameters_.frame_rate_numerator;
  const int d = parameters_.frame_rate_denominator;
  if (n <= 0 || d <= 0) return 0;
  // Single-precision seconds, truncated to 100 ns units.
  return static_cast<std::int64_t>(static_cast<float>(d) / static_cast<float>(n) * 10000000.0f);
}

void wmf_mp4_encoder::configure(const mp4_encoding_parameters& p) {
  if (!valid()) return;
  parameters_ = p;
  if (p.frame_rate_numerator <= 0 || p.frame_rate_denominator <= 0)
    return fail(invalid_argument, "Failed to set frame rate attribute (" + std::to_string(p.frame_rate_numerator) +
                                      "/" + std::to_string(p.frame_rate_denominator));
  // Sides must be even because 4:2:0 video keeps one chroma sample per 2 x 2 block of pixels.
  if (p.output_width < 2 || p.output_height < 2 || p.output_width % 2 != 0 || p.output_height % 2 != 0)
    return fail(invalid_argument, "Failed to set attribute size (" + std::to_string(p.output_width) + "x" +
                                      std::to_string(p.output_height) + ") for media type.");
  if (p.input_width < 2 || p.input_height < 2 || p.input_width % 2 != 0 || p.input_height % 2 != 0)
    return fail(invalid_argument, "Failed to set input frame size");
  if (p.interlace_mode != 2) return fail(invalid_argument, "Failed to set interlace mode");
  configured_ = true;
}

void wmf_mp4_encoder::start() {
  if (!valid()) return;
  if (!configured_) return fail(invalid_argument, "Cannot configure a NULL media type.");
  platform::media::video_encoding e;
  e.output_width = parameters_.output_width;
  e.output_height = parameters_.output_height;
  e.input_width = parameters_.input_width;
  e.input_height = parameters_.input_height;
  e.frame_rate_numerator = parameters_.frame_rate_numerator;
  e.frame_rate_denominator = parameters_.frame_rate_denominator;
  e.pixel_aspect_numerator = parameters_.pixel_aspect_numerator;
  e.pixel_aspect_denominator = parameters_.pixel_aspect_denominator;
  // Constant because configure refuses every interlace mode but 2.
  e.progressive = true;
  e.average_bit_rate = parameters_.average_bit_rate;
  e.rate_control_mode = rate_control_mode_;
  e.quality = parameters_.quality;
  e.gop_size = parameters_.gop_size;
  e.input = layout_of(parameters_.input_subtype);
  std::string detail;
  const int r = writer_.open(path_, e, detail);
  if (r == platform::media::ok) return;
  using step = platform::media::sink_writer::open_step;
  std::string message;
  switch (writer_.failed_step()) {
    case step::create_file:
      message = "Failed to create media file: " + path_ + " - is file locked?" + " - error: " + code_text(r);
      break;
    case step::container:
      message = "Failed to create MP4 Media sink";
      break;
    default:
      message = "Failed to create a SinkWriter";
      break;
  }
  fail(r, message + " (" + detail + ")" + "\nFailed to initialize the sink writer");
}

void wmf_mp4_encoder::write_frame(const picture<3>& frame) {
  if (!valid()) return;
  if (!writer_.is_open()) return fail(invalid_argument, "Failed to write sample (the writer is not started)");
  if (frame.empty() || frame.width() != parameters_.input_width || frame.height() != parameters_.input_height)
    return fail(invalid_argument, "Failed to write sample: the picture is " + std::to_string(frame.width()) + "x" +
                                      std::to_string(frame.height()) + ", the input size " +
                                      std::to_string(parameters_.input_width) + "x" +
                                      std::to_string(parameters_.input_height));
  // For yv12 at 1920 x 1080 a row counts 2880 bytes and the picture 3110400. The even input width
  // keeps 1.5 x width whole, so the cast drops nothing.
  const std::size_t bytes =
      static_cast<std::size_t>(frame.height()) *
      static_cast<std::size_t>(frame.width() * mp4_bytes_per_pixel(parameters_.input_subtype));
  std::string detail;
  const int r = writer_.write_frame(frame.data(), bytes, detail);
  if (r != platform::media::ok) return fail(r, "Failed to write sample (" + detail + ")");
  // Reached only after a successful write, so a refused picture does not advance the running time.
  time_stamp_ += get_sample_duration();
}

void wmf_mp4_encoder::finish() {
  if (!writer_.is_open()) return;
  // After an earlier failure the partial file is dropped, not completed, and the status keeps that
  // first failure.
  if (!valid()) return abandon();
  std::string detail;
  const int r = writer_.finish(detail);
  if (r != platform::media::ok) fail(r, "IMFSinkWriter : Failed (" + detail + ")");
}

void wmf_mp4_encoder::abandon() { writer_.abandon(); }

}  // namespace oxel::video
