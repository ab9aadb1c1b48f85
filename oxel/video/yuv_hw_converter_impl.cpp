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

namespace {

// The programs a Media Foundation decoder's release unloads.
constexpr std::array<gl::cg::fragment_program*, 7> releasable_programs = {
    &bgra_2_rgba_program,     &uyvy_2_rgb_program,      &uyvy_2_rgb_blend_program, &uyvy_2_rgb_tex2d_program,
    &yv12_2_rgb_pack_program, &ya14_2_rgb_pack_program, &ya16_2_rgb_pack_program,
};

// A single-texture YV12 frame has whole texels for every chroma row.
bool fits_single_texture(int width, int height) { return width % 8 == 0 && height % 4 == 0; }

void draw_quad(const float (&s)[4], const float (&t)[4]) {
  static constexpr float corner_x[4] = {0, 1, 1, 0};
  static constexpr float corner_y[4] = {0, 0, 1, 1};
  gl::engine* e = singleton<gl::engine>::get_instance();
  e->push_ortho(0, 1, 0, 1, -1, 1);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(s[i], t[i]);
    glVertex2f(corner_x[i], corner_y[i]);
  }
  glEnd();
  e->pop_projection();
  e->pop_modelview();
}

// On the texture itself: a plain glTexParameteri would set the filters of
// whatever texture the active unit holds.
void set_filter(const gl::texture& tex, GLint filter) {
  if (tex.is_valid()) tex.set_filters({filter, filter});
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
  for (gl::cg::fragment_program* program : releasable_programs) program->unload();
}

void yuv_hw_converter::release_all_programs() {
  release_programs();
  uyva_2_rgba_program.unload();
  yv12_2_rgb_pack_single_program.unload();
}

yuv_hw_converter::quad_coordinates yuv_hw_converter::upright(float width, float height) {
  return {{0, width, width, 0}, {0, 0, height, height}};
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

void yuv_hw_converter::draw_texture(gl::texture& target, gl::texture& source) {
  if (!source.is_valid()) return;
  const GLint format = source.get_format();
  const int height = source.get_height();
  const int width = source.get_width();
  begin_pass(target, width, height, format);
  glColor4f(1, 1, 1, 1);
  source.draw(0, 0, 1, 1, true, false, false);
  end_pass();
}

void yuv_hw_converter::run_program(gl::cg::fragment_program& program, const char* entry, gl::texture& a,
                                   gl::texture* b, gl::texture& destination, GLint internal_format,
                                   int out_width, int out_height, const quad_coordinates& coordinates,
                                   const float* vector, int vector_size) {
  begin_pass(destination, out_width, out_height, internal_format);
  if (!program.is_loaded()) program.load(yuv_conversion_shader_source, entry);
  program.bind();
  // Every entry reads texel centres, where nearest and linear sampling give
  // the same value; nearest spares a software renderer three quarters of its
  // texel fetches and the weighting.
  set_filter(a, GL_NEAREST);
  program.set_texture_parameter(0, a.get_id());
  if (b) {
    set_filter(*b, GL_NEAREST);
    program.set_texture_parameter(1, b->get_id());
  }
  const int vector_index = b ? 2 : 1;
  if (vector_size == 2)
    program.set_parameter_2f(vector_index, vector[0], vector[1]);
  else
    program.set_parameter_4f(vector_index, vector[0], vector[1], vector[2], vector[3]);
  draw_quad(coordinates.s, coordinates.t);
  program.unbind();
  end_pass();
  // Planes and result are left with the linear filter other drawing expects.
  set_filter(a, GL_LINEAR);
  if (b) set_filter(*b, GL_LINEAR);
  set_filter(destination, GL_LINEAR);
}

void yuv_hw_converter::bgra_2_rgba(gl::texture& source, gl::texture& destination, int pixel_format, int width,
                                   int height) {
  if (!source.is_valid() || source.get_width() < 1) return;
  const float is_bgr = (pixel_format == 9 || pixel_format == 12 || pixel_format == 13) ? 1.0f : 0.0f;
  const float is_argb = pixel_format == 13 ? 1.0f : 0.0f;
  const float params[4] = {static_cast<float>(source.get_width()), static_cast<float>(source.get_height()), is_argb,
                           is_bgr};
  run_program(bgra_2_rgba_program, "bgra_2_rgba_fp", source, nullptr, destination, GL_RGBA, width, height,
              upright(static_cast<float>(width), static_cast<float>(height)), params, 4);
}

namespace {

// The target of a 4:2:2 pass and the quad's coordinates over it. Code 11 is
// stored a quarter turn round (height pixels across, width rows) and is not
// deinterlaced; field modes 2 and 3 fill a half-height target.
struct packed_layout {
  int out_height;
  float mode;
  float s[4];
  float t[4];
};

packed_layout packed_pass_layout(int pixel_format, int width, int height, int deinterlace_mode) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  if (pixel_format == 11) return {height, 0.0f, {h, h, 0, 0}, {w, 0, 0, w}};
  const bool half = deinterlace_mode == 2 || deinterlace_mode == 3;
  const int out_height = half ? height / 2 : height;
  const float rows = half ? 2.0f * static_cast<float>(out_height) : h;
  return {out_height, static_cast<float>(deinterlace_mode), {0, w, w, 0}, {0, 0, rows, rows}};
}

}  // namespace

void yuv_hw_converter::uyvy_2_rgb(gl::texture& source, gl::texture& destination, int pixel_format, int width,
                                  int height, int deinterlace_mode) {
  if (!source.is_valid() || source.get_width() < 1) return;
  const packed_layout layout = packed_pass_layout(pixel_format, width, height, deinterlace_mode);
  const float params[4] = {static_cast<float>(source.get_width()), static_cast<float>(source.get_height()),
                           static_cast<float>(pixel_format), layout.mode};
  // Mode 1 blends two rows (code 11 is not deinterlaced).
  const bool blend = deinterlace_mode == 1 && pixel_format != 11;
  run_program(blend ? uyvy_2_rgb_blend_program : uyvy_2_rgb_program, blend ? "uyvy_2_rgb_blend_fp" : "uyvy_2_rgb_fp",
              source, nullptr, destination, GL_RGB, width, layout.out_height,
              {{layout.s[0], layout.s[1], layout.s[2], layout.s[3]}, {layout.t[0], layout.t[1], layout.t[2], layout.t[3]}},
              params, 4);
}

void yuv_hw_converter::uyvy_2_rgb_tex2d(gl::texture_2d& source, gl::texture& destination, int pixel_format,
                                        int width, int height, int deinterlace_mode) {
  if (!source.is_valid() || source.get_width() < 1) return;
  const packed_layout layout = packed_pass_layout(pixel_format, width, height, deinterlace_mode);
  const float params[4] = {static_cast<float>(source.get_width()), static_cast<float>(source.get_height()),
                           static_cast<float>(pixel_format), layout.mode};
  run_program(uyvy_2_rgb_tex2d_program, "uyvy_2_rgb_tex2d_fp", source, nullptr, destination, GL_RGB, width,
              layout.out_height,
              {{layout.s[0], layout.s[1], layout.s[2], layout.s[3]}, {layout.t[0], layout.t[1], layout.t[2], layout.t[3]}},
              params, 4);
}

void yuv_hw_converter::uyva_2_rgba(gl::texture& source, gl::texture& alpha, gl::texture& destination, int width,
                                   int height) {
  if (!source.is_valid() || !alpha.is_valid()) return;
  const float tex_ratio[2] = {static_cast<float>(source.get_width()), static_cast<float>(source.get_height())};
  run_program(uyva_2_rgba_program, "uyva_2_rgba_fp", source, &alpha, destination, GL_RGBA, width, height,
              upright(static_cast<float>(width), static_cast<float>(height)), tex_ratio, 2);
}

void yuv_hw_converter::yv12_2_rgb_pack(gl::texture& luma, gl::texture& chroma, gl::texture& destination,
                                       int width, int height) {
  if (!luma.is_valid() || !chroma.is_valid()) return;
  const float tex_ratio[4] = {static_cast<float>(luma.get_width()), static_cast<float>(luma.get_height()),
                              static_cast<float>(width), static_cast<float>(height)};
  run_program(yv12_2_rgb_pack_program, "yv12_2_rgb_fp_pack", luma, &chroma, destination, GL_RGB, width, height,
              upright(static_cast<float>(width), static_cast<float>(height)), tex_ratio, 4);
}

void yuv_hw_converter::ya14_2_rgb_pack(gl::texture& luma, gl::texture& chroma, gl::texture& destination,
                                       int width, int height) {
  if (!luma.is_valid() || !chroma.is_valid()) return;
  const float tex_ratio[4] = {static_cast<float>(luma.get_width()), static_cast<float>(luma.get_height()),
                              static_cast<float>(width), static_cast<float>(height)};
  run_program(ya14_2_rgb_pack_program, "ya14_2_rgb_fp_pack", luma, &chroma, destination, GL_RGBA, width, height,
              upright(static_cast<float>(width), static_cast<float>(height)), tex_ratio, 4);
}

void yuv_hw_converter::ya16_2_rgb_pack(gl::texture& source, gl::texture& destination, int width, int height,
                                       bool turned) {
  if (!source.is_valid()) return;
  // Turned: the frame is stored a quarter turn round (height pixels across,
  // width rows); the quad's coordinates turn it back.
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  const float tex_ratio[4] = {static_cast<float>(source.get_width()), static_cast<float>(source.get_height()),
                              turned ? h : w, turned ? w : h};
  const quad_coordinates coordinates = turned ? quad_coordinates{{0, 0, h, h}, {0, w, w, 0}} : upright(w, h);
  run_program(ya16_2_rgb_pack_program, "ya16_2_rgb_fp_pack", source, nullptr, destination, GL_RGBA, width, height,
              coordinates, tex_ratio, 4);
}

void yuv_hw_converter::yv12_2_rgb_pack_single(gl::texture& source, gl::texture& destination, int width,
                                              int height) {
  if (!source.is_valid()) return;
  const float tex_ratio[4] = {static_cast<float>(source.get_width()), static_cast<float>(source.get_height()),
                              static_cast<float>(width), static_cast<float>(height)};
  run_program(yv12_2_rgb_pack_single_program, "yv12_2_rgb_fp_pack_single", source, nullptr, destination, GL_RGBA,
              width, height, upright(static_cast<float>(width), static_cast<float>(height)), tex_ratio, 4);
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

void yuv_hw_converter::upload_chroma_planes(gl::pbo& buffer, int width, int height) {
  const std::shared_ptr<gl::pbo_buffers> buffers = buffer.get_buffers();
  if (!buffers) return;
  // The V plane, then the U plane, right after the Y plane in the buffer.
  const std::uintptr_t offset = static_cast<std::uintptr_t>(buffer.get_write_offset()) +
                                static_cast<std::uintptr_t>(width) * static_cast<std::uintptr_t>(height);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers->buffer_id(buffer.get_current_buffer()));
  plane_b_.create((width + 1) / 2, 2 * ((height + 1) / 2), reinterpret_cast<const void*>(offset), GL_RED, GL_R8,
                  GL_UNSIGNED_BYTE, true);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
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
    // Room for 3-byte frames widened to 4 bytes in place (below).
    buffer_size = width * height * 4 + reserve;
  } else if (is_packed_422(pixel_format)) {
    texture_width = pixel_format == 11 ? (height + 1) / 2 : (width + 1) / 2;
    texture_height = pixel_format == 11 ? width : height;
    buffer_size = 4 * width * height + reserve;
  } else if (pixel_format == 16) {
    texture_width = 2 * (((turned ? height : width) + 1) / 2);
    texture_height = ((turned ? width : height) + 1) / 2;
    buffer_size = 4 * width * height + reserve;
  } else if (pixel_format == 2) {
    // Chroma rows of other widths would start inside a 4-byte texel: such
    // frames are read as a Y plane and a chroma plane from the buffer.
    const int chroma_bytes = 2 * ((width + 1) / 2) * ((height + 1) / 2);
    buffer_size = width * height + chroma_bytes + reserve;
    if (fits_single_texture(width, height)) {
      texture_width = width / 4;
      texture_height = 3 * height / 2;
    } else {
      texture_width = width;
      texture_height = height;
      internal_format = GL_R8;
    }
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

  GLenum upload_format = internal_format == GL_R8 ? GL_RED : GL_BGRA;
  if (pixel_format == 9 || pixel_format == 12) upload_format = GL_RGBA;
  // The buffer's own textures hold 3-byte frames as 4-byte ones.
  const GLint stored_format = three_bytes ? GL_RGBA : internal_format;
  bool reinitialised = false;
  gl::texture_rectangle current = buffer.get_texture();
  if (!buffer.is_valid() || current.get_width() != texture_width || current.get_height() != texture_height) {
    buffer.init(texture_width, texture_height, buffer_size, stored_format, upload_format);
    reinitialised = true;
  }
  // A 3-byte frame is widened to 4 bytes in its buffer: the GL converts
  // every pixel of an upload into GL_RGB storage (which it keeps as 4-byte
  // texels), while 4-byte pixels go into 4-byte storage by a copy. Not
  // widened (nothing released yet, or no room), it is uploaded as it stands.
  const bool widened = three_bytes && buffer.widen_to_four_bytes(width * height);
  if (three_bytes && !widened) upload_format = pixel_format == 1 ? GL_BGR : GL_RGB;
  // Rows are packed: a 3-byte row of an odd width ends anywhere.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const bool rgb = pixel_format == 1 || pixel_format == 8 || pixel_format == 9 || pixel_format == 12;
  // An RGB frame needs no pass: it goes from the buffer straight into the
  // destination, which spares the software renderer a full-frame draw and
  // two render-target switches. A half-float timeline keeps the pass, which
  // turns the bytes into its format.
  auto* direct = rgb && !config_singleton::get_static_menu_state(option_rgba_16bit_fp_timeline)
                     ? dynamic_cast<gl::texture_rectangle*>(&destination)
                     : nullptr;
  if (direct != nullptr) {
    // Widened, the destination is an opaque RGB picture in 4-byte storage.
    buffer.put_data_into(*direct, width, height, upload_format, internal_format, GL_UNSIGNED_BYTE, widened);
    return;
  }
  buffer.put_data(texture_width, texture_height, upload_format, stored_format, GL_UNSIGNED_BYTE);
  current = buffer.get_texture();

  if (rgb) {
    begin_pass(destination, width, height, internal_format);
    glColor4f(1, 1, 1, 1);
    current.draw(0, 0, 1, 1, true, false, false);
    end_pass();
  } else if (is_packed_422(pixel_format)) {
    uyvy_2_rgb(current, destination, pixel_format, width, height, deinterlace_mode);
  } else if (pixel_format == 16) {
    if (current.is_valid() && !reinitialised) ya16_2_rgb_pack(current, destination, width, height, turned);
  } else if (current.is_valid() && !reinitialised) {
    if (fits_single_texture(width, height)) {
      yv12_2_rgb_pack_single(current, destination, width, height);
    } else {
      upload_chroma_planes(buffer, width, height);
      yv12_2_rgb_pack(current, plane_b_, destination, width, height);
    }
  }
}

}  // namespace oxel::video
