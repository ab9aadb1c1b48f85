// The asynchronous acquisition's alignment: the projectors loop through the
// pattern frames without waiting for the cameras, each camera records a
// free-running stream, and the start of one full sequence is found in each
// stream by brightness alone (a black frame, the code frames, white, black).
// One frame per pattern frame then becomes a stored picture, as a
// synchronous acquisition would have stored it.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration_tools/slac_async_alignment_internal.h"
#include "oxel/calibration_tools/slac_shader_sources.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/duration_log.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/engine.h"
#include "oxel/gl/framebuffer.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace detail {

// Both divisions drop their remainders, so the result is a whole number of camera frames. An
// exposure of 4 gives 60 / 4 = 15 patterns a second, and a 60 Hz camera then sees each for 4
// frames. At an exposure of 1 a 30 Hz camera gives 30 / 60 = 0, which the decode takes as too
// slow. The outer max turns a negative frame rate into 0 as well.
std::int32_t async_frames_per_pattern(std::int32_t frame_exposure, std::int32_t frame_rate) {
  // An exposure above 60 frames would make the pattern rate 0: one pattern
  // per second is the slowest.
  const std::int32_t pattern_rate = frame_exposure >= 2 ? std::max(60 / frame_exposure, 1) : 60;
  return std::max(frame_rate / pattern_rate, 0);
}

std::size_t async_needed_frames(std::int32_t per_pattern, std::int32_t total_frames) {
  // This 0 means that no sequence is defined, not that an empty stream will do; callers test the
  // per-pattern count first.
  if (per_pattern < 1 || total_frames < 0) return 0;
  // The three extra patterns are the black before the code frames and the white and black after
  // them. With E = 4 and T = 20 that is 4 * 23 = 92. The factors are widened before the product,
  // so it is not formed in 32 bits.
  return static_cast<std::size_t>(per_pattern) * static_cast<std::size_t>(total_frames + 3);
}

// No bounds are checked here: the caller keeps offset + E (T + 3) within the list and per_pattern
// at 1 or more, as the result is divided by it.
double async_sequence_score(const std::vector<double>& means, std::size_t offset, std::int32_t per_pattern,
                            std::int32_t total_frames) {
  const std::size_t e = static_cast<std::size_t>(per_pattern);
  // The code frames fill offset + E up to this index and add nothing to the score, since their
  // brightness depends on the pattern. With offset 10, E = 4 and T = 20 the white starts at 94 and
  // the closing black at 98.
  const std::size_t white = offset + e * static_cast<std::size_t>(total_frames + 1);
  const std::size_t black = offset + e * static_cast<std::size_t>(total_frames + 2);
  double sum = 0.0;
  for (std::size_t i = 0; i < e; ++i)
    sum += (std::abs(means[offset + i]) + std::abs(means[white + i] - 1.0) + std::abs(means[black + i])) / 3.0;
  // Means between 0 and 1 keep the score in that range too. A stretch that is dark throughout
  // misses only the white term and still gets 1 - 1/3 = 2/3, so a score ranks offsets against each
  // other and says little alone.
  return 1.0 - sum / static_cast<double>(per_pattern);
}

std::size_t find_async_sequence_start(const std::vector<double>& means, std::int32_t per_pattern,
                                      std::int32_t total_frames) {
  if (per_pattern < 1 || total_frames < 0) return 0;
  const std::size_t needed = async_needed_frames(per_pattern, total_frames);
  std::size_t start = 0;
  double best = 0.0;
  // The strict bound keeps the scored indices inside the list and leaves at least one mean after
  // them. A list no longer than the needed count runs no pass and gives 0.
  for (std::size_t offset = 0; offset + needed < means.size(); ++offset) {
    const double score = async_sequence_score(means, offset, per_pattern, total_frames);
    // Equal scores keep the earlier offset, so of two equally good sequences in a looping stream
    // the first is taken.
    if (score > best) {
      best = score;
      start = offset;
    }
  }
  return start;
}

std::vector<std::size_t> pick_async_frames(std::size_t start, std::int32_t per_pattern, std::int32_t total_frames,
                                           std::size_t frame_count) {
  const std::size_t patterns = static_cast<std::size_t>(std::max(total_frames + 2, 0));
  // Each entry starts as frame_count, one past the last valid index, so a pattern that gets no
  // frame is told by a single comparison.
  std::vector<std::size_t> picked(patterns, frame_count);
  if (per_pattern < 1) return picked;
  const std::size_t e = static_cast<std::size_t>(per_pattern);
  // Mean `start` is the brightness of frame start + 1, the first of the E
  // black frames that precede pattern 0.
  const std::size_t first = start + 1 + e;
  for (std::size_t p = 0; p < patterns; ++p) {
    // Half the run in from its start keeps away from the frames where one pattern gives way to the
    // next. With start 10 and E = 4 the black frames are 11 to 14, pattern 0 is shown in 15 to 18
    // and frame 17 is picked, then 21 for pattern 1. With E = 1 the only frame is taken.
    const std::size_t frame = first + p * e + e / 2;
    if (frame < frame_count) picked[p] = frame;
  }
  return picked;
}

}  // namespace detail

// Kept between views and runs, so the programs are loaded once. The one framebuffer serves every
// pass, with its target attached anew each time.
struct structured_light_auto_calibration::async_alignment_objects {
  gl::framebuffer fbo;
  gl::cg::fragment_program pic_diff;
  gl::cg::fragment_program decimate;
};

namespace {

// Source pixels per side of one pixel read back. A 1920 x 1080 frame comes back as 120 x 67, the
// remainder of the height being dropped by the integer division.
constexpr int decimation = 16;
constexpr std::int32_t reconstruction_mode = 4;
constexpr std::int32_t sliding_pattern = 1;

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

void warn(const std::string& text) { singleton<log_manager>::get_instance()->add_message(text, WARNING, "SLAC"); }

// The unit square over the bound target, with the texel coordinates of a
// source of that size.
void draw_over_target(int source_width, int source_height) {
  gl::engine* e = singleton<gl::engine>::get_instance();
  e->push_ortho(0, 1, 0, 1, -1, 1);
  gl::draw_unit_quad_in_texels(static_cast<float>(source_width), static_cast<float>(source_height));
  e->pop_projection();
  e->pop_modelview();
}

// The per-pixel extreme of the frames after the stream's first quarter.
void draw_extreme(gl::framebuffer& fbo, gl::texture_rectangle& target, std::vector<gl::texture_rectangle>& frames,
                  GLenum colour_equation, float clear) {
  const int width = target.get_width();
  const int height = target.get_height();
  fbo.bind();
  fbo.attach_texture(target, 0);
  fbo.push_viewport(0, 0, width, height);
  glClearColor(clear, clear, clear, clear);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlendEquationSeparate(colour_equation, GL_MAX);
  glBlendFunc(GL_ONE, GL_ONE);
  glEnable(GL_BLEND);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // With 100 frames this draws 26 to 99. A single frame draws nothing and leaves the target at its
  // clear value.
  for (std::size_t j = frames.size() / 4 + 1; j < frames.size(); ++j) frames[j].draw(0, 0, 1, 1, true, false, false);
  fbo.pop_viewport();
  fbo.unbind();
}

// The frame's grey level (its first channel) into all three channels; the
// picture keeps its buffer while the size stays.
void copy_grey(const picture<3>& frame, picture<3>& out) {
  if (out.width() != frame.width() || out.height() != frame.height()) out = picture<3>(frame.width(), frame.height());
  const std::size_t pixels = static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height());
  const std::uint8_t* in = frame.data();
  std::uint8_t* to = out.data();
  for (std::size_t i = 0; i < pixels; ++i) to[i * 3] = to[i * 3 + 1] = to[i * 3 + 2] = in[i * 3];
}

}  // namespace

// Each view goes through upload, extremes, means, start search and storing on its own. A view
// without a usable stream is warned about and skipped, and the result is still true; false means
// no current preset or a picture that could not be stored. The lock is held throughout, so
// set_async_frames on another thread waits for the end. The GL calls need a current context on the
// calling thread.
bool structured_light_auto_calibration::decode_async_sequence_gpu() {
  const duration_log duration("SLAC - decode_async_sequence_gpu");
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  slac_preset* preset = current_state();
  if (preset == nullptr) return false;
  const std::int32_t total = code_.get_total_frame_count();
  const std::int32_t per_axis = code_.get_frame_count_per_axis();
  const std::int32_t bits = code_.max_iteration_;
  double upload_time = 0, read_time = 0, result_time = 0, extreme_time = 0, gpu_time = 0, cpu_time = 0,
         dump_time = 0;
  for (slac_preset_data& view : preset->slac_data_iter) {
    const auto found = async_frames_.find(view.input_li);
    if (found == async_frames_.end()) {
      warn("Can't find SLAC frames for async decoding, camera idx : " + std::to_string(view.input_li));
      continue;
    }
    const std::vector<picture<3>>& stream = found->second;
    const std::int32_t e = detail::async_frames_per_pattern(preset->frame_exposure, view.output_settings.frame_rate);
    if (e < 1) {
      warn("Camera too slow for async decoding, camera idx : " + std::to_string(view.input_li) +
           " frame rate : " + std::to_string(view.output_settings.frame_rate));
      continue;
    }
    // Tested before any upload, so a stream that cannot hold one sequence costs no GL work.
    if (stream.size() < detail::async_needed_frames(e, total)) {
      warn("No enough SLAC frames for async decoding, num-frames : " + std::to_string(stream.size()));
      continue;
    }

    // The frames as textures, the grey level in red.
    clock_type::time_point t = clock_type::now();
    std::vector<gl::texture_rectangle> frames;
    std::vector<std::uint8_t> grey;
    for (const picture<3>& frame : stream) {
      if (!report_assertion(frame.width() >= 1 && frame.height() >= 1, "it->is_valid()", __FILE__, __LINE__,
                            nullptr))
        continue;
      const std::size_t pixels = static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height());
      grey.resize(pixels);
      for (std::size_t i = 0; i < pixels; ++i) grey[i] = frame.data()[i * 3];
      frames.emplace_back();
      frames.back().create(frame.width(), frame.height(), grey.data(), GL_RED, GL_RGB, GL_UNSIGNED_BYTE, false);
    }
    upload_time += seconds_since(t);
    if (frames.empty()) continue;
    if (!async_alignment_) async_alignment_ = std::make_shared<async_alignment_objects>();
    async_alignment_objects& objects = *async_alignment_;
    if (!objects.pic_diff.is_loaded()) objects.pic_diff.load(async_alignment_cg_source, "pic_diff_fp");
    if (!objects.decimate.is_loaded()) objects.decimate.load(async_alignment_cg_source, "decimate_fp");

    // Each pixel's darkest and brightest level over the stream, under the
    // caller's blending, which comes back afterwards.
    t = clock_type::now();
    // The first frame sets the size of the extremes and of every pass below, so a stream is
    // expected to keep one size.
    const int width = frames.front().get_width();
    const int height = frames.front().get_height();
    GLint equation_rgb = 0, equation_alpha = 0, source_rgb = 0, destination_rgb = 0, source_alpha = 0,
          destination_alpha = 0;
    GLfloat clear_colour[4] = {0, 0, 0, 0};
    // The colour and alpha settings are read apart because they may differ, and draw_extreme
    // itself sets a different equation for each.
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equation_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equation_alpha);
    glGetIntegerv(GL_BLEND_SRC_RGB, &source_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &source_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &destination_alpha);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    const GLboolean blending = glIsEnabled(GL_BLEND);
    gl::texture_rectangle low;
    gl::texture_rectangle high;
    low.allocate(width, height, GL_RGB);
    high.allocate(width, height, GL_RGB);
    draw_extreme(objects.fbo, low, frames, GL_MIN, 1.0f);
    draw_extreme(objects.fbo, high, frames, GL_MAX, 0.0f);
    // This has to come before the passes below. Under a leftover GL_MAX each frame's result would
    // merge with those before it in the reused difference texture.
    glBlendEquationSeparate(static_cast<GLenum>(equation_rgb), static_cast<GLenum>(equation_alpha));
    glBlendFuncSeparate(static_cast<GLenum>(source_rgb), static_cast<GLenum>(destination_rgb),
                        static_cast<GLenum>(source_alpha), static_cast<GLenum>(destination_alpha));
    if (blending == GL_FALSE) glDisable(GL_BLEND);
    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    extreme_time += seconds_since(t);

    // The mean relative brightness of every frame after the first, over the
    // pixels with contrast.
    t = clock_type::now();
    // Mean k - 1 belongs to frame k, because each pass also takes the frame before it and the
    // first frame has none. This shift is the 1 that pick_async_frames adds back.
    std::vector<double> means;
    const int small_width = width / decimation;
    const int small_height = height / decimation;
    gl::texture_rectangle difference;
    gl::texture_rectangle small;
    difference.allocate(width, height, GL_RGB);
    // A frame under 16 pixels on a side leaves this texture unallocated; the loop then skips its
    // passes and records a mean of 0 for each frame.
    if (small_width > 0 && small_height > 0) small.allocate(small_width, small_height, GL_RGB);
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(std::max(small_width * small_height, 0)) * 3);
    for (std::size_t k = 1; k < frames.size(); ++k) {
      double mean = 0.0;
      if (small.is_valid()) {
        objects.fbo.bind();
        objects.fbo.attach_texture(difference, 0);
        objects.fbo.push_viewport(0, 0, width, height);
        objects.pic_diff.bind();
        objects.pic_diff.set_texture_parameter(0, frames[k].get_id());
        objects.pic_diff.set_texture_parameter(1, frames[k - 1].get_id());
        objects.pic_diff.set_texture_parameter(2, low.get_id());
        objects.pic_diff.set_texture_parameter(3, high.get_id());
        // The setting is scaled by a hundredth for the program, so 5 arrives as 0.05.
        objects.pic_diff.set_parameter_1f(4, static_cast<float>(preset->light_sep * 0.01));
        draw_over_target(width, height);
        objects.pic_diff.unbind();
        objects.fbo.pop_viewport();
        // Attaching the small target takes the difference texture's place in the framebuffer. The
        // next pass samples that texture, and reading a texture while drawing into it is undefined
        // in GL.
        objects.fbo.attach_texture(small, 0);
        objects.fbo.push_viewport(0, 0, small_width, small_height);
        objects.decimate.bind();
        objects.decimate.set_texture_parameter(0, difference.get_id());
        objects.decimate.set_parameter_2f(1, decimation, decimation);
        // The full source size over the small viewport makes neighbouring target pixels lie 16
        // source texels apart.
        draw_over_target(width, height);
        objects.decimate.unbind();
        const clock_type::time_point read_start = clock_type::now();
        gl::read_pixels(0, 0, small_width, small_height, bgr.data(), GL_BGR, GL_UNSIGNED_BYTE);
        // This time also counts in gpu_time, which spans the whole loop, just as dump_time lies
        // within result_time; the printed figures overlap and do not add up to a total.
        read_time += seconds_since(read_start);
        objects.fbo.pop_viewport();
        objects.fbo.unbind();
        double sum = 0.0;
        int lit = 0;
        // Starting at 1 in steps of 3 reads the green byte of each BGR pixel. Zeros stay out of
        // both the sum and the count, so they do not pull the mean down: 0, 51 and 255 give (0.2 +
        // 1.0) / 2 = 0.6. Without a lit pixel the mean stays 0.
        for (std::size_t i = 1; i < bgr.size(); i += 3) {
          if (bgr[i] == 0) continue;
          sum += bgr[i] / 255.0;
          ++lit;
        }
        if (lit > 0) mean = sum / lit;
      }
      means.push_back(mean);
      // One digit a frame, cut down from nine times the mean: 0.6 prints 5 and 1.0 prints 9.
      if (show_map_debug_) std::cout << static_cast<char>('0' + static_cast<int>(mean * 9));
    }
    std::cout << std::endl;
    gpu_time += seconds_since(t);

    t = clock_type::now();
    if (show_map_debug_) {
      std::cout << "Scores : ";
      // The bound is the one find_async_sequence_start uses, so the scores printed are those it
      // compares.
      for (std::size_t l = 0; l + detail::async_needed_frames(e, total) < means.size(); ++l)
        std::cout << detail::async_sequence_score(means, l, e, total) << " ; ";
      std::cout << std::endl;
    }
    const std::size_t start = detail::find_async_sequence_start(means, e, total);
    if (show_map_debug_) {
      std::cout << "New sequence starts at : " << start << std::endl;
      // These offsets count means, so the matching stream frame is one higher. With start 10, E =
      // 4 and 10 frames per axis the vertical stripes begin at 14 and the horizontal ones at 54.
      std::cout << "Vstripe offset : " << start + static_cast<std::size_t>(e) << std::endl;
      std::cout << "Hstripe offset : " << start + static_cast<std::size_t>(e * (per_axis + 1)) << std::endl;
      if (preset->pattern_mode == sliding_pattern) {
        std::cout << "VSlide offset : " << start + static_cast<std::size_t>(e * (bits + 1)) << std::endl;
        std::cout << "HSlide offset : " << start + static_cast<std::size_t>(e * (bits + 1 + per_axis)) << std::endl;
      }
    }
    // In this mode the first view's output list stands for every view's. The reference points into
    // the preset, so the list must not change before the call below.
    const std::vector<slac_output>& outputs =
        preset->apply_calib_mode == reconstruction_mode && !preset->slac_data_iter.empty()
            ? preset->slac_data_iter.front().output_id_list
            : view.output_id_list;
    // Must precede the storing, since store_run_frame is given only a pattern index and the view
    // and outputs come from this addressing.
    set_frame_sequence(&view, &outputs, current_output_index_);
    std::cout << "update_pic_sequence : " << current_output_index_ << std::endl;
    cpu_time += seconds_since(t);

    t = clock_type::now();
    const std::vector<std::size_t> picked = detail::pick_async_frames(start, e, total, stream.size());
    // Declared outside the loop so that copy_grey can reuse its buffer from one pattern to the
    // next.
    picture<3> copy;
    for (std::size_t p = 0; p < picked.size(); ++p) {
      // A pattern past the stream's end is passed over without ending the run, so this pass stores
      // no picture for it.
      if (picked[p] >= stream.size()) continue;
      const clock_type::time_point copy_start = clock_type::now();
      copy_grey(stream[picked[p]], copy);
      // A picture that cannot be stored ended the run.
      if (!store_run_frame(copy, p)) return false;
      dump_time += seconds_since(copy_start);
    }
    result_time += seconds_since(t);
  }
  // The run's own addressing (the current view and output) comes back for
  // the decode that follows.
  set_frame_sequence();
  std::cout << "Tex upload time : " << upload_time << "\nTex read time : " << read_time
            << "\nResult upload time : " << result_time << "\nMin/Max time : " << extreme_time
            << "\nGPU time : " << gpu_time << "\nCPU time : " << cpu_time << "\nPics dump time : " << dump_time
            << std::endl;
  return true;
}

// A second call for the same device replaces its stream. The key is what the decode looks up by a
// view's input_li, and the decode leaves the entry in place, so a later decode reads the same
// frames until new ones are set.
void structured_light_auto_calibration::set_async_frames(std::int32_t input_device, std::vector<picture<3>> frames) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  async_frames_[input_device] = std::move(frames);
}

}  // namespace oxel::calibration
