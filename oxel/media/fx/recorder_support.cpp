/*
 * Turns a slot and a rate into a clip on disk: both are clamped first, begin_clip opens the
 * encoder, frame_due tells when the next frame should be taken, and finish_clip settles the length
 * and closes.
 */
#include "oxel/media/fx/recorder_support.h"

#include <algorithm>

#include "oxel/video/media_file_decoder.h"
#include "oxel/video/uncompressed_vci_encoder.h"

namespace oxel::media::fx::detail {

int bounded_slot(int slot) { return std::clamp(slot, 1, recorder_slot_count); }

int bounded_rate(int frame_rate) { return std::clamp(frame_rate, 2400, 6000); }

std::string recording_path(int slot) { return "content/recording_" + std::to_string(bounded_slot(slot)) + ".vci"; }

// Due times are counted from the start, not from the previous frame, so one late frame does not
// delay those after it: at 2500 the interval is 40 ms and frame 3 is due at 120 ms.
bool frame_due(std::int64_t now_ms, std::int64_t start_ms, int frame_rate, int frames_recorded) {
  const double interval_ms = 100.0 / bounded_rate(frame_rate) * 1000.0;
  return static_cast<double>(now_ms - start_ms) >= interval_ms * frames_recorded;
}

void add_frame_rate_items(fx_parameter& parameter, bool with_5994) {
  parameter.add_item("Frame-rate 24 hz", 2400);
  parameter.add_item("Frame-rate 25 hz", 2500);
  parameter.add_item("Frame-rate 29.97 hz", 2997);
  parameter.add_item("Frame-rate 30 hz", 3000);
  parameter.add_item("Frame-rate 50 hz", 5000);
  if (with_5994) parameter.add_item("Frame-rate 59.94 hz", 5994);
  parameter.add_item("Frame-rate 60 hz", 6000);
}

bool begin_clip(video::uncompressed_vci_encoder& encoder, int slot, int frame_rate, int length) {
  // An encoder still open from an earlier clip is closed before it is opened on the new path.
  encoder.close();
  if (!encoder.open(recording_path(slot), video::pixel_format_bgr)) return false;
  encoder.set_frame_rate(bounded_rate(frame_rate) * 0.01);
  encoder.set_expected_frame_count(std::max(length, 0));
  return encoder.is_valid();
}

void finish_clip(video::uncompressed_vci_encoder& encoder, int frames_recorded) {
  encoder.set_expected_frame_count(frames_recorded);
  encoder.flush();
  encoder.close();
}

}  // namespace oxel::media::fx::detail
