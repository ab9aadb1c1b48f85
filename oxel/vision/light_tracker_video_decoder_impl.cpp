/*
 * Finds the bright spots of a video frame on the GPU and passes them to the beacon analyzer. The
 * frame is drawn into a small float texture with one texel per cell, read back through a pixel
 * buffer, filtered by brightness and merged into points. The analyzer works on its own thread, so
 * the lights kept after a call come from an analysis that had already finished. Later calls reuse
 * the texture and the buffer while their sizes hold.
 */
#include <algorithm>

#include "oxel/assert.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/timing/clock.h"
#include "oxel/vision/blob_rescale_shader.h"
#include "oxel/vision/light_tracker_video_decoder.h"

namespace oxel::vision {

// The analyzer goes first, which stops its worker and waits for it. The GL objects follow, so the
// context must still be current.
light_tracker_video_decoder::~light_tracker_video_decoder() {
  lt_analyzer_.reset();
  pixels_.reset();
  cells_.reset();
  framebuffer_.destroy();
}

void light_tracker_video_decoder::analyze(gl::texture_rectangle& input) {
  if (!lt_analyzer_) lt_analyzer_ = std::make_unique<lt_analyzer>();
  const int width = input.get_width();
  const int height = input.get_height();
  if (width <= 0 || height <= 0) return;
  // A radius of 0.01 gives 100 rows; a 1920 x 1080 frame then gets 100 * 1920 / 1080 = 177 columns
  // and blocks of 10 x 10 texels.
  const int rows = std::max(1, static_cast<int>(1.0 / static_cast<double>(settings.search_radius)));
  const int cols = std::max(1, rows * width / height);
  std::vector<lt_analyzer::point> cell_points;
  {
    const monitoring::profiler_scope section("analyze LT - GPU analyze/readback");
    // Each cell's brightest spot, one float texel per cell.
    if (cells_.get_width() != cols || cells_.get_height() != rows || !cells_.is_valid())
      cells_.allocate(cols, rows, GL_RGB32F);
    framebuffer_.bind();
    framebuffer_.attach_texture(cells_, 0);
    framebuffer_.push_viewport(0, 0, cols, rows);
    if (load_blob_rescale_program()) {
      blob_rescale_program.set_texture_parameter(0, input.get_id());
      blob_rescale_program.set_parameter_2f(1, static_cast<float>(width), static_cast<float>(height));
      blob_rescale_program.set_parameter_2f(2, static_cast<float>(std::max(1, width / cols)),
                                            static_cast<float>(std::max(1, height / rows)));
      blob_rescale_program.set_parameter_4f(3, static_cast<float>(threshold), 0.0f, 0.0f, 0.0f);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    // The texels carry measurements, not colours, and blending would mix them with the target's
    // old content. The caller's state is restored after the draw.
    const GLboolean blending = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    const bool bound = blob_rescale_program.is_loaded();
    if (bound) blob_rescale_program.bind();
    input.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    if (bound) blob_rescale_program.unbind();
    if (blending) glEnable(GL_BLEND);
    // Read back through the pixel buffer, kept while its size holds.
    const int bytes = cols * rows * 12;
    if (!pixels_ || pixels_->get_size() != bytes)
      pixels_ = gl::make_pbo_buffer_set(bytes, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
    pixels_->bind();
    // With a pack buffer bound, the null pointer means offset 0 in that buffer. Each texel is
    // three floats of 4 bytes, hence the 12 in the size.
    glReadPixels(0, 0, cols, rows, GL_RGB, GL_FLOAT, nullptr);
    framebuffer_.pop_viewport();
    framebuffer_.detach_texture(0);
    framebuffer_.unbind();
    if (const auto* texels = static_cast<const float*>(pixels_->map(GL_READ_ONLY))) {
      for (int i = 0; i < cols * rows; ++i) {
        const float* t = texels + static_cast<std::size_t>(i) * 3;
        // Red is the peak, green and blue its position; a cell without a spot has red 0.
        if (t[0] > threshold) cell_points.push_back({t[1], t[2], 0.0});
      }
      pixels_->unmap();
    }
    pixels_->unbind();
  }
  if (!OXEL_ASSERT(lt_analyzer_ != 0)) return;
  // Neighbouring cells search overlapping windows and can report the same light twice; merging
  // makes one point of it.
  points_ = merge_points(cell_points, 3.0 * settings.search_radius, 1);
  const std::int64_t now_ms = timing::get_system_time_ms_64();
  const monitoring::profiler_scope section("analyze LT - analyze-code");
  // Called even when there are no points: the analyzer needs the empty frame to record that the
  // lights were dark.
  lights = lt_analyzer_->process(settings, points_, now_ms);
  ++analysed_frames_;
}

}  // namespace oxel::vision
