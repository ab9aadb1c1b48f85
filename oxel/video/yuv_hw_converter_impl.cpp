#include <algorithm>
#include <array>
#include <memory>

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/cg/fragment_program.h"
#include "oxel/gl/engine.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "oxel/video/yuv_hw_converter.h"

namespace oxel::video {

// Options of the static menu table the converter reads.
inline constexpr int option_vci_dual_pbo = 32;          // "VCI dual-PBO"
inline constexpr int option_rgba_16bit_fp_timeline = 36; // "RGBA 16-bit FP timeline"

enum yuv_hw_converter::program_id : int {
  bgra_2_rgba_fp,
  uyvy_2_rgb_fp,
  uyvy_2_rgb_tex2d_fp,
  uyva_2_rgba_fp,
  yv12_2_rgb_fp_pack,
  ya14_2_rgb_fp_pack,
  ya16_2_rgb_fp_pack,
  yv12_2_rgb_fp_pack_single,
  program_count,
};

namespace {

constexpr std::array<const char*, 8> entry_names = {
    "bgra_2_rgba_fp",     "uyvy_2_rgb_fp",      "uyvy_2_rgb_tex2d_fp", "uyva_2_rgba_fp",
    "yv12_2_rgb_fp_pack", "ya14_2_rgb_fp_pack", "ya16_2_rgb_fp_pack",  "yv12_2_rgb_fp_pack_single",
};

// Uniform indices shared by every entry of the source.
constexpr int param_plane_a = 0;
constexpr int param_plane_b = 1;
constexpr int param_vector = 2;
constexpr int param_plane_2d = 3;

// The process-wide programs; kept until the process ends, never destroyed
// after the GL contexts are gone.
std::array<gl::cg::fragment_program, 8>& programs() {
  static auto* all = new std::array<gl::cg::fragment_program, 8>();
  return *all;
}

void draw_unit_quad() {
  gl::engine* e = singleton<gl::engine>::get_instance();
  e->push_ortho(0, 1, 0, 1, -1, 1);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(1, 0);
  glVertex2f(1, 1);
  glVertex2f(0, 1);
  glEnd();
  e->pop_projection();
  e->pop_modelview();
}

void set_filter(gl::texture& tex, GLint filter) {
  if (!tex.is_valid()) return;
  tex.set_parameter(GL_TEXTURE_MIN_FILTER, filter);
  tex.set_parameter(GL_TEXTURE_MAG_FILTER, filter);
}

void upload(gl::texture& tex, int width, int height, const void* pixels, GLenum format, GLint internal_format) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  tex.create(width, height, pixels, format, internal_format, GL_UNSIGNED_BYTE, false);
}

}  // namespace

bool is_packed_422(int pixel_format) {
  switch (pixel_format) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
    case 15:
      return true;
    default:
      return false;
  }
}

yuv_hw_converter::yuv_hw_converter() = default;

yuv_hw_converter::~yuv_hw_converter() {
  if (plane_a_.is_valid()) plane_a_.reset();
  if (plane_b_.is_valid()) plane_b_.reset();
  if (saved_blend_ && blend_was_enabled_ != (glIsEnabled(GL_BLEND) == GL_TRUE))
    blend_was_enabled_ ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  if (saved_depth_test_ && depth_test_was_enabled_ != (glIsEnabled(GL_DEPTH_TEST) == GL_TRUE))
    depth_test_was_enabled_ ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
}

void yuv_hw_converter::release_programs() {
  for (program_id id : {bgra_2_rgba_fp, uyvy_2_rgb_fp, uyvy_2_rgb_tex2d_fp, yv12_2_rgb_fp_pack, ya14_2_rgb_fp_pack,
                        ya16_2_rgb_fp_pack})
    programs()[id].unload();
}

void yuv_hw_converter::release_all_programs() {
  for (gl::cg::fragment_program& program : programs()) program.unload();
}

void yuv_hw_converter::begin_pass(gl::texture& destination, int width, int height, GLint internal_format) {
  const bool fp16 = config_singleton::get_static_menu_state(option_rgba_16bit_fp_timeline);
  destination.allocate(width, height, fp16 ? GL_RGBA16F : internal_format);
  framebuffer_.bind();
  framebuffer_.attach_texture(destination, 0);
  framebuffer_.push_viewport(0, 0, width, height);
  // A state saved by a pass that never ended goes back first.
  if (saved_depth_test_ || saved_blend_) {
    if (blend_was_enabled_) glEnable(GL_BLEND);
    if (depth_test_was_enabled_) glEnable(GL_DEPTH_TEST);
  }
  saved_depth_test_ = GL_DEPTH_TEST;
  depth_test_was_enabled_ = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  glDisable(GL_DEPTH_TEST);
  saved_blend_ = GL_BLEND;
  blend_was_enabled_ = glIsEnabled(GL_BLEND) == GL_TRUE;
  glDisable(GL_BLEND);
}

void yuv_hw_converter::end_pass() {
  if (saved_blend_ && blend_was_enabled_ != (glIsEnabled(GL_BLEND) == GL_TRUE))
    blend_was_enabled_ ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  if (saved_depth_test_ && depth_test_was_enabled_ != (glIsEnabled(GL_DEPTH_TEST) == GL_TRUE))
    depth_test_was_enabled_ ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  saved_blend_ = 0;
  saved_depth_test_ = 0;
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
}

void yuv_hw_converter::run_program(program_id id, gl::texture* a, gl::texture* b, gl::texture& destination,
                                   int width, int height, GLint internal_format, float p2, float p3,
                                   int out_width, int out_height) {
  gl::cg::fragment_program& program = programs()[id];
  begin_pass(destination, out_width, out_height, internal_format);
  if (!program.is_loaded()) program.load(yuv_hw_converter_source, entry_names[id]);
  program.bind();
  // Every entry reads texel centres, where nearest and linear sampling give
  // the same value; nearest spares a software renderer three quarters of its
  // texel fetches and the weighting.
  if (id == uyvy_2_rgb_tex2d_fp) {
    set_filter(*a, GL_NEAREST);
    program.set_texture_parameter(param_plane_2d, a->get_id());
  } else {
    set_filter(*a, GL_NEAREST);
    program.set_texture_parameter(param_plane_a, a->get_id());
    if (b) {
      set_filter(*b, GL_NEAREST);
      program.set_texture_parameter(param_plane_b, b->get_id());
    }
  }
  program.set_parameter_4f(param_vector, static_cast<float>(width), static_cast<float>(height), p2, p3);
  draw_unit_quad();
  program.unbind();
  end_pass();
  // Planes and result are left with the linear filter other drawing expects.
  set_filter(*a, GL_LINEAR);
  if (b) set_filter(*b, GL_LINEAR);
  set_filter(destination, GL_LINEAR);
}

void yuv_hw_converter::bgra_2_rgba(gl::texture& source, gl::texture& destination, int pixel_format, int width,
                                   int height) {
  if (!source.is_valid() || source.get_width() < 1) return;
  const float swap = (pixel_format == 9 || pixel_format == 12 || pixel_format == 13) ? 1.0f : 0.0f;
  const float alpha_first = pixel_format == 13 ? 1.0f : 0.0f;
  run_program(bgra_2_rgba_fp, &source, nullptr, destination, width, height, GL_RGBA, alpha_first, swap,
              width, height);
}

void yuv_hw_converter::uyvy_2_rgb(gl::texture& source, gl::texture& destination, int pixel_format, int width,
                                  int height, int deinterlace_mode) {
  if (!source.is_valid() || source.get_width() < 1) return;
  const int out_height = (deinterlace_mode == 2 || deinterlace_mode == 3) ? height / 2 : height;
  run_program(uyvy_2_rgb_fp, &source, nullptr, destination, width, height, GL_RGB,
              static_cast<float>(pixel_format), static_cast<float>(deinterlace_mode), width,
              out_height);
}

void yuv_hw_converter::uyvy_2_rgb_tex2d(gl::texture_2d& source, gl::texture& destination, int pixel_format,
                                        int width, int height, int deinterlace_mode) {
  if (!source.is_valid() || source.get_width() < 1) return;
  const int out_height = (deinterlace_mode == 2 || deinterlace_mode == 3) ? height / 2 : height;
  run_program(uyvy_2_rgb_tex2d_fp, &source, nullptr, destination, width, height, GL_RGB,
              static_cast<float>(pixel_format), static_cast<float>(deinterlace_mode), width,
              out_height);
}

void yuv_hw_converter::uyva_2_rgba(gl::texture& source, gl::texture& alpha, gl::texture& destination, int width,
                                   int height) {
  if (!source.is_valid() || !alpha.is_valid()) return;
  run_program(uyva_2_rgba_fp, &source, &alpha, destination, width, height, GL_RGBA, 0, 0, width,
              height);
}

void yuv_hw_converter::yv12_2_rgb_pack(gl::texture& luma, gl::texture& chroma, gl::texture& destination,
                                       int width, int height) {
  run_program(yv12_2_rgb_fp_pack, &luma, &chroma, destination, width, height, GL_RGB, 0, 0, width,
              height);
}

void yuv_hw_converter::ya14_2_rgb_pack(gl::texture& luma, gl::texture& chroma, gl::texture& destination,
                                       int width, int height) {
  run_program(ya14_2_rgb_fp_pack, &luma, &chroma, destination, width, height, GL_RGBA, 0, 0, width,
              height);
}

void yuv_hw_converter::ya16_2_rgb_pack(gl::texture& source, gl::texture& destination, int width, int height,
                                       bool turned) {
  // Turned: the frame is stored a quarter turn round (height pixels across,
  // width rows) and the pass turns it back.
  run_program(ya16_2_rgb_fp_pack, &source, nullptr, destination, width, height, GL_RGBA, turned ? 1.0f : 0.0f,
              0, width, height);
}

void yuv_hw_converter::yv12_2_rgb_pack_single(gl::texture& source, gl::texture& destination, int width,
                                              int height) {
  run_program(yv12_2_rgb_fp_pack_single, &source, nullptr, destination, width, height, GL_RGBA, 0, 0,
              width, height);
}

void yuv_hw_converter::convert(gl::texture& destination, const void* pixels, int width, int height,
                               int pixel_format, int deinterlace_mode, bool turned) {
  if (width < 1 || height < 1 || !pixels) return;
  width = std::min(width, max_side);
  height = std::min(height, max_side);
  const auto* bytes = static_cast<const std::uint8_t*>(pixels);
  const std::size_t frame = static_cast<std::size_t>(width) * height;
  // Odd sides round up: the last column (row) of an odd-width (height) frame
  // has a pixel pair, a chroma sample and a 2 x 2 block of its own.
  const int pairs = (width + 1) / 2;
  const int chroma_rows = (height + 1) / 2;
  switch (pixel_format) {
    case 1:
      upload(destination, width, height, pixels, GL_BGR, GL_RGB);
      return;
    case 8:
      upload(destination, width, height, pixels, GL_BGRA, GL_RGBA);
      return;
    case 9:
      upload(plane_a_, width, height, pixels, GL_BGR, GL_RGB);
      bgra_2_rgba(plane_a_, destination, pixel_format, width, height);
      return;
    case 12:
    case 13:
      upload(plane_a_, width, height, pixels, GL_BGRA, GL_RGBA);
      bgra_2_rgba(plane_a_, destination, pixel_format, width, height);
      return;
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
    case 15:
      if (pixel_format == 11)
        upload(plane_a_, chroma_rows, width, pixels, GL_BGRA, GL_RGBA);  // stored turned: height across
      else
        upload(plane_a_, pairs, height, pixels, GL_BGRA, GL_RGBA);
      uyvy_2_rgb(plane_a_, destination, pixel_format, width, height, deinterlace_mode);
      return;
    case 17:
      if (deinterlace_mode != 0) return;
      upload(plane_a_, pairs, height, pixels, GL_BGRA, GL_RGBA);
      upload(plane_b_, width, height, bytes + static_cast<std::size_t>(pairs) * height * 4, GL_RED, GL_R8);
      uyva_2_rgba(plane_a_, plane_b_, destination, width, height);
      return;
    case 2:
      upload(plane_a_, width, height, pixels, GL_RED, GL_R8);
      upload(plane_b_, pairs, 2 * chroma_rows, bytes + frame, GL_RED, GL_R8);
      yv12_2_rgb_pack(plane_a_, plane_b_, destination, width, height);
      return;
    case 10:
      upload(plane_a_, width, height, pixels, GL_RED, GL_R8);
      upload(plane_b_, pairs, 3 * chroma_rows, bytes + frame, GL_RED, GL_R8);
      ya14_2_rgb_pack(plane_a_, plane_b_, destination, width, height);
      return;
    case 16:
      // Two texels per 2 x 2 block.
      if (turned)
        upload(plane_a_, 2 * chroma_rows, pairs, pixels, GL_BGRA, GL_RGBA);
      else
        upload(plane_a_, 2 * pairs, chroma_rows, pixels, GL_BGRA, GL_RGBA);
      ya16_2_rgb_pack(plane_a_, destination, width, height, turned);
      return;
    default:
      OXEL_ASSERT(0);
      return;
  }
}

void yuv_hw_converter::convert(gl::texture& destination, gl::pbo& buffer, int width, int height,
                               int pixel_format, int deinterlace_mode, bool turned) {
  if (width < 1 || height < 1) return;
  width = std::min(width, max_side);
  height = std::min(height, max_side);
  if (config_singleton::get_static_menu_state(option_vci_dual_pbo) && buffer.is_write_buffer_locked()) return;

  int texture_width = 0;
  int texture_height = 0;
  int buffer_size = 0;
  GLint internal_format = GL_RGBA;
  const int reserve = 8192;
  const bool three_bytes = pixel_format == 1 || pixel_format == 9;
  if (pixel_format == 1 || pixel_format == 8 || pixel_format == 9 || pixel_format == 12) {
    // Red-first frames (9, 12) are uploaded as RGB and RGBA: no pass needed.
    texture_width = width;
    texture_height = height;
    internal_format = three_bytes ? GL_RGB : GL_RGBA;
    buffer_size = width * height * (three_bytes ? 3 : 4) + reserve;
  } else if (is_packed_422(pixel_format)) {
    texture_width = pixel_format == 11 ? (height + 1) / 2 : (width + 1) / 2;
    texture_height = pixel_format == 11 ? width : height;
    buffer_size = 4 * width * height + reserve;
  } else if (pixel_format == 16) {
    texture_width = 2 * (((turned ? height : width) + 1) / 2);
    texture_height = ((turned ? width : height) + 1) / 2;
    buffer_size = 4 * width * height + reserve;
  } else if (pixel_format == 2) {
    const int w = turned ? height : width;
    const int h = turned ? width : height;
    texture_width = w / 4;
    texture_height = 3 * h / 2;
    buffer_size = w * h * 3 / 2 + reserve;
  } else if (pixel_format == 10 || pixel_format == 13 || pixel_format == 17) {
    // Known layouts that only the memory path converts: refused, the
    // destination left alone.
    log_error.begin_message("") << "YUV HW converter: pixel format " << pixel_format
                                << " cannot be converted from a pixel buffer" << log_end;
    return;
  } else {
    OXEL_ASSERT(0);
    return;
  }

  bool reinitialised = false;
  gl::texture_rectangle current = buffer.get_texture();
  if (!buffer.is_valid() || current.get_width() != texture_width || current.get_height() != texture_height) {
    buffer.init(texture_width, texture_height, buffer_size, internal_format);
    reinitialised = true;
  }
  GLenum upload_format = GL_BGRA;
  if (pixel_format == 1) upload_format = GL_BGR;
  if (pixel_format == 9) upload_format = GL_RGB;
  if (pixel_format == 12) upload_format = GL_RGBA;
  // Rows are packed: a 3-byte row of an odd width ends anywhere.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  buffer.put_data(texture_width, texture_height, upload_format, internal_format, GL_UNSIGNED_BYTE);
  current = buffer.get_texture();

  if (pixel_format == 1 || pixel_format == 8 || pixel_format == 9 || pixel_format == 12) {
    begin_pass(destination, width, height, internal_format);
    glColor4f(1, 1, 1, 1);
    current.draw(0, 0, 1, 1, true, false, false);
    end_pass();
  } else if (is_packed_422(pixel_format)) {
    uyvy_2_rgb(current, destination, pixel_format, width, height, deinterlace_mode);
  } else if (pixel_format == 16) {
    if (current.is_valid() && !reinitialised) ya16_2_rgb_pack(current, destination, width, height, turned);
  } else if (current.is_valid() && !reinitialised) {
    yv12_2_rgb_pack_single(current, destination, width, height);
  }
}

}  // namespace oxel::video
