/*
 * Renders a stretch of the show one frame per call and passes the pictures to a VCI or MP4
 * encoder. A job starts with open, which checks the sequence and readies the encoder; render_frame
 * then draws into an offscreen target, reads the pixels back as BGR, converts them to YV12 and
 * writes them. The caller supplies the show times, and a time past time_out ends the job through
 * close. The encoders, the render target and the picture buffers are members and are reused from
 * frame to frame. OpenGL calls run throughout, so the context must be current on the calling
 * thread.
 */
#include "oxel/show/ui/render_job.h"

#include <GL/glew.h>

#include <iostream>

#include "oxel/gl/engine.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/log_stream.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/singleton.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "oxel/video/zephrin_mp4_media_file_encoder.h"

namespace oxel::show {
namespace {

// The VCI pixel format of planar YUV 4:2:0 with V before U.
constexpr int vci_pixel_format_yv12 = 2;

bool has_alpha(GLint format) { return format == GL_RGBA || format == GL_BGRA || format == GL_RGBA8; }

}  // namespace

// Constructor and destructor are defined here because the header only declares the encoder
// classes, and unique_ptr needs the complete types to delete them.
render_job::render_job() = default;

render_job::~render_job() = default;

bool render_job::open() {
  sequence* rendered = job_sequences_ != nullptr ? job_sequences_->find_sequence(sequence_id) : nullptr;
  if (rendered == nullptr) {
    close(false);
    return false;
  }
  // Reset for each job, since the check below runs in mode 0 only; a scene job after a transparent
  // one would otherwise keep the flag.
  alpha = false;
  if (rendering_mode == 0) {
    sub_sequence* screen = rendered->find_sub_sequence(sub_sequence_id);
    if (screen == nullptr) {
      close(false);
      return false;
    }
    const gl::texture_rectangle& output = screen->get_output_texture();
    alpha = output.is_valid() && has_alpha(output.get_format());
    std::cout << "Render with alpha : " << (alpha ? 1 : 0) << std::endl;
  }
  if (output_video_format == format_vci) {
    if (!vci_encoder) vci_encoder = std::make_unique<video::uncompressed_vci_encoder>();
    if (!vci_encoder->open(file_name, vci_pixel_format_yv12)) {
      close(false);
      return false;
    }
    vci_encoder->set_frame_rate(frame_rate / 1000.0);
    // Both ends count: frames 0 to 99 make 100.
    vci_encoder->set_expected_frame_count(static_cast<std::int32_t>(time_out.to_frames() - time_in.to_frames() + 1));
  } else if (output_video_format == format_mp4) {
    if (!mp4_encoder) mp4_encoder = std::make_unique<video::zephrin_mp4_media_file_encoder>();
    mp4_encoder->set_output_path(file_name);
    mp4_encoder->set_frame_rate(frame_rate * 0.001);
    mp4_encoder->set_input_size(output_width, output_height);
    // The encoder may ask for another size. It is written back to the settings so that the target,
    // the read-back and the encoder agree.
    const auto [width, height] = mp4_encoder->fit_output_size(output_width, output_height);
    if (width != output_width || height != output_height) {
      mp4_encoder->set_input_size(width, height);
      output_width = width;
      output_height = height;
    }
    if (!mp4_encoder->open() || !mp4_encoder->start()) return false;
  }
  frame_count = 0;
  rendering_active = true;
  return true;
}

void render_job::prepare_target() {
  // A job whose alpha flag differs from the last one's needs the other
  // texture format too.
  const GLint format = alpha ? GL_RGBA : GL_RGB;
  // The target outlives single frames and jobs, and is remade only when samples, size or format
  // change.
  if (target_framebuffer && target_framebuffer->get_samples() == msaa && target_texture.is_valid() &&
      target_texture.get_width() == output_width && target_texture.get_height() == output_height &&
      target_texture.get_format() == format)
    return;
  if (target_framebuffer) target_framebuffer->destroy();
  target_framebuffer = std::make_unique<gl::framebuffer>(msaa);
  target_texture.allocate(output_width, output_height, format);
  ++target_creations;
}

int render_job::render_frame(const timing::time& t) {
  if (job_sequences_ == nullptr) return frame_failed;
  const std::int64_t first = time_in.to_frames();
  const std::int64_t last = time_out.to_frames();
  const std::int64_t now = t.to_frames();
  // In percent: from 100 to 200, frame 150 gives 50. A stretch of one frame counts as 100, which
  // avoids dividing by zero.
  progress = last != first ? static_cast<double>(now - first) / static_cast<double>(last - first) * 100.0 : 100.0;

  sequence* rendered = job_sequences_->find_sequence(sequence_id);
  sub_sequence* screen = rendered != nullptr ? rendered->find_sub_sequence(sub_sequence_id) : nullptr;
  if (rendered == nullptr || (rendering_mode == 0 && (screen == nullptr || !screen->get_output_texture().is_valid()))) {
    close(false);
    return frame_failed;
  }
  // The comparison is strict, so the frame at time_out is still written: with an end of 99, frame
  // 100 finishes the job. If the file can't be completed, the result is a failure.
  if (last < now) return close(true) ? stretch_finished : frame_failed;
  if (output_width < 1 || output_height < 1) {
    close(false);
    return frame_failed;
  }

  gl::engine* gfx = singleton<gl::engine>::get_instance();
  gfx->set_color(1, 1, 1, 1);
  prepare_target();
  gl::framebuffer& fb = *target_framebuffer;
  fb.bind();
  fb.attach_texture(target_texture, 0);
  fb.push_viewport(0, 0, output_width, output_height);
  if (rendering_mode != 0) {
    // The depth test is put back afterwards, so later drawing finds it as it was.
    const GLboolean depth_was_on = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_TEST);
    fb.attach_depth_buffer();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (job_sequences_ != nullptr && job_sequences_->scene_graph != nullptr)
      job_sequences_->scene_graph->sg_ui_.render_scene(output_width, output_height, false);
    fb.detach_depth_buffer();
    if (!depth_was_on) glDisable(GL_DEPTH_TEST);
  } else {
    glClearColor(0, 0, 0, alpha ? 0 : 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gfx->push_ortho(0, static_cast<float>(output_width), 0, static_cast<float>(output_height), -1, 1);
    // Adding onto a target cleared to zero copies colour and alpha unchanged. Blending by source
    // alpha would multiply them, storing an alpha of 0.5 as 0.25.
    if (alpha) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE);
    }
    screen->get_output_texture().draw(0, 0, static_cast<float>(output_width), static_cast<float>(output_height),
                                      false, false, false);
    if (alpha) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDisable(GL_BLEND);
    }
    gfx->pop_projection();
    gfx->pop_modelview();
  }
  // Samples must be resolved before the pixels can be read back.
  fb.resolve();
  gl::read_pixels_to_picture(0, 0, output_width, output_height, read_back_, GL_BGR);
  fb.pop_viewport();
  fb.resolve();
  fb.detach_texture(0);
  fb.unbind();

  if (!write_picture()) {
    close(false);
    return frame_failed;
  }
  ++frame_count;
  return frame_written;
}

bool render_job::write_picture() {
  if (output_video_format == format_vci) {
    yuv_.convert_bgr_to_yv12(read_back_);
    if (!vci_encoder || !vci_encoder->is_valid()) return false;
    return vci_encoder->write_frame(yuv_.width(), yuv_.height(), yuv_.data(), 0, false);
  }
  if (output_video_format == format_mp4) {
    yuv_.convert_bgr_to_yv12(read_back_);
    return mp4_encoder && mp4_encoder->write_frame(yuv_);
  }
  // Other formats have no encoder here; their frames are drawn and counted but not written.
  return true;
}

bool render_job::close(bool completed) {
  // Remembered before the flag drops, because only a running job may finish its MP4 file. A
  // completed close without one abandons an encoder that is still open.
  const bool was_active = rendering_active;
  rendering_active = false;
  progress = 0.0;
  bool done = true;
  if (output_video_format == format_vci && vci_encoder) {
    vci_encoder->flush();
    vci_encoder->close();
  } else if (output_video_format == format_mp4 && mp4_encoder && mp4_encoder->is_open()) {
    if (completed && was_active)
      done = mp4_encoder->finish();
    else
      mp4_encoder->abandon();
  }
  return done;
}

}  // namespace oxel::show
