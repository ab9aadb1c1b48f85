// The audio wave view of the timeline.
#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "oxel/audio/aci_media_file_decoder.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Sound frames per overview point of the own-format decoder.
constexpr double frames_per_point = 441.0;
constexpr int grid_columns = 19;
constexpr int grid_rows = 7;

// The colour stays current in OpenGL until the next call, so draw sets it once before each group
// of shapes.
void colour(double r, double g, double b, float alpha) {
  singleton<oglui::oglui_interface>::get_instance()->set_shader_state(4, alpha, 1.0f, false);
  glColor4f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), alpha);
}

// Skips empty or negative sizes; draw relies on this when the clip's part of the sound has no
// width.
void rectangle(double x, double y, double w, double h) {
  if (w <= 0.0 || h <= 0.0) return;
  singleton<gl::engine>::get_instance()->draw_rectangle(static_cast<float>(x), static_cast<float>(y),
                                                        static_cast<float>(w), static_cast<float>(h));
}

// The media file's path without its extension: the decoder adds its own.
std::string base_of(const std::string& path) {
  // Drops the last extension alone: "a.b.wav" becomes "a.b".
  std::filesystem::path p(path);
  return p.replace_extension().string();
}

}  // namespace

// Fills samples with one channel's overview and derives the value range and length that draw
// scales by. On failure samples is emptied while the other fields keep their old values, so draw
// tests samples first.
bool wave_viewer::load(const std::string& base_path) {
  audio::aci_media_file_decoder decoder;
  std::shared_ptr<audio::audio_block> overview;
  bool is_float = true;
  // Both sample formats are read as 4-byte values below, so another size is refused. At least one
  // channel is needed for the clamp that follows to have valid bounds.
  if (!decoder.get_waveform(base_path, overview, is_float) || overview == nullptr || overview->channel_count < 1 ||
      overview->sample_size != 4) {
    samples.clear();
    return false;
  }
  const int chosen = std::clamp(channel, 0, overview->channel_count - 1);
  const auto points = static_cast<std::size_t>(std::max<std::int64_t>(overview->frame_count, 0));
  samples.assign(points, 0.0f);
  // Channels lie one after another, not interleaved: with 1000 points, channel 1 starts at byte
  // 4000.
  const std::uint8_t* plane = overview->bytes.data() + static_cast<std::size_t>(chosen) * points * 4;
  for (std::size_t i = 0; i < points; ++i) {
    if (is_float) {
      std::memcpy(&samples[i], plane + i * 4, 4);
    } else {
      std::int32_t v = 0;
      std::memcpy(&v, plane + i * 4, 4);
      // Scales the full 32-bit range to -1..1: 1073741824 becomes 0.5. The division is done in
      // double because a float cannot hold every 32-bit integer.
      samples[i] = static_cast<float>(static_cast<double>(v) / 2147483648.0);
    }
  }
  // With no points both iterators equal end(), so they are checked before being read.
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  minimum = low != samples.end() ? *low : 0.0;
  maximum = high != samples.end() ? *high : 0.0;
  // A limit of exactly 0 is widened, so silence gets the range -1 to 1 and is drawn at mid-height
  // instead of having no range.
  if (minimum == 0.0) minimum = -1.0;
  if (maximum == 0.0) maximum = 1.0;
  sample_rate = static_cast<double>(decoder.get_frame_rate());
  if (!(sample_rate > 0.0)) sample_rate = 44100.0;
  // For example, 1000 points at 44100 frames per second give 1000 * 441 / 44100 = 10 seconds.
  seconds = static_cast<double>(points) * frames_per_point / sample_rate;
  return true;
}

// Follows the selected clip, reloading its wave when the media changes, then paints from back to
// front: background, the clip's part, grid, wave, centre line and play position.
void wave_viewer::draw(int x, int y, int w, int h, float alpha) {
  if (w <= 0 || h <= 0) return;
  std::shared_ptr<layer_container> clip;
  if (data != nullptr)
    if (sequence* s = data->sequence_iface.get_current_sequence()) clip = s->get_single_selected_container();
  const std::string media_name = clip ? clip->state.mn2 : std::string();
  if (media_name != loaded_media) {
    // Recorded before loading, so a file that fails is not decoded and logged again on each
    // redraw.
    loaded_media = media_name;
    samples.clear();
    media::media_library* library = layer::get_media_library();
    if (!media_name.empty() && library != nullptr) {
      const media::media item = library->get_media(media_name);
      // A clip without sound simply has no wave; one with sound should have one.
      if (!item.empty() && item.get_audio_channels() != 0 && !load(base_of(media::get_media_path(item))))
        log_warning.begin_message("show.timeline") << "no sound wave for " << media_name << log_end;
    }
  }
  const double fx = x, fy = y, fw = w, fh = h;
  const bool has_wave = !samples.empty() && seconds > 0.0;
  // The clip's part of the sound: from its in point for its length.
  double in = 0.0, out = 1.0;
  // In a 10 second sound, an in point of 2 s and a length of 5 s give in = 0.2 and out = 0.7. A
  // length of zero or less extends the part to the end of the sound.
  if (has_wave && clip) {
    in = std::clamp(clip->state.os.get_usec() * 1e-6 / seconds, 0.0, 1.0);
    out = clip->duration.get_usec() * 1e-6 > 0.0 ? std::clamp(in + clip->duration.get_usec() * 1e-6 / seconds, in, 1.0)
                                             : 1.0;
  }
  colour(0.3, 0.3, 0.3, alpha);
  rectangle(fx, fy, fw, fh);
  colour(0.0, 0.0, 0.0, alpha);
  rectangle(fx + in * fw, fy, (out - in) * fw, fh);
  colour(0.0, 0.25, 0.0, alpha);
  for (int i = 1; i <= grid_columns; ++i) rectangle(fx + fw * i / (grid_columns + 1), fy, 1.0, fh);
  for (int i = 1; i <= grid_rows; ++i) rectangle(fx, fy + fh * i / (grid_rows + 1), fw, 1.0);
  if (has_wave) {
    const double range = maximum - minimum;
    colour(0.6, 0.9, 0.6, alpha);
    glBegin(GL_LINE_STRIP);
    const std::size_t n = samples.size();
    // Thins the wave to a few points per pixel: 1000 points in a width of 100 give a step of 5, so
    // 200 vertices. The lower bound of 1 keeps the loop advancing when there are few points.
    const std::size_t step = std::max<std::size_t>(1, n / static_cast<std::size_t>(w * 2));
    for (std::size_t i = 0; i < n; i += step) {
      const double px = fx + fw * static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(n - 1, 1));
      // Dividing by n - 1 maps index 0 to the left edge and the last index to the right one; the
      // lower bound avoids dividing by zero for a single point.
      const double level = range > 0.0 ? (samples[i] - minimum) / range : 0.5;
      glVertex2d(px, fy + fh * (1.0 - level));
    }
    glEnd();
  }
  colour(1.0, 0.0, 0.0, alpha);
  rectangle(fx, fy + fh * 0.5, fw, 1.0);
  if (has_wave && clip && data != nullptr) {
    // In point plus time since the clip's start: an in point of 2 s, a start at 30 s and a clock
    // at 33 s give 5 s into the sound.
    const double at = clip->state.os.get_usec() * 1e-6 + (data->master_clock.get_current_time() - clip->start).get_usec() * 1e-6;
    if (at >= 0.0 && at <= seconds) rectangle(fx + fw * at / seconds, fy, 1.0, fh);
  }
}

}  // namespace oxel::show
