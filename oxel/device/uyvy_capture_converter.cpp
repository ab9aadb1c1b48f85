/*
 * Frames are handed over from a capturing thread to the thread that draws, and converted to RGB
 * there on the GPU. submit_frame copies the bytes and their format under mutex_ and raises
 * new_frame_; get_picture takes that copy out under the same lock, and convert uploads it and
 * draws one quad through the fragment program into picture_. Only the newest frame is held, so one
 * submitted before the last was fetched replaces it. The GL objects and the conversion count are
 * used without the lock and belong to the drawing thread.
 */
#include "oxel/device/uyvy_capture_converter.h"

#include <algorithm>

#include <GL/glew.h>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/glsl_helpers.h"

namespace oxel::device {

// Texel reads go to the centre of the texel the arithmetic picks. In the
// half-height blend the flipped coordinate falls on a row boundary, so the
// row is rounded there before its parity is taken.
// The records and the BT.601 video-range matrix are the YUV converter's.
const std::string uyvy_2_rgb_shader_source = gl::glsl::vertex_to_fragment_record("vec4") +
                                              gl::glsl::yuv_output_records + gl::glsl::bt601_video_range + R"glsl(

#ifdef ENTRY_uyvy_2_rgb_fp
uniform sampler2DRect texture;
uniform vec4 params;

void uyvy_2_rgb_fp() {
  vec2 t = gl_TexCoord[0].xy;
  float h = params.y;
  float d = params.w;
  float isOddUV = floor(frac(floor(t.x) / 2.0) * 2.0);
  float x = floor(t.x / 2.0);
  float y = h - t.y;
  float odd = floor(frac(floor(y) / 2.0) * 2.0);
  bool blend = false;
  if (d >= 10.0) {
  } else if (d >= 6.0) {
    y = floor(y / 2.0) + odd * (h / 2.0);
  } else if (d >= 4.0) {
    y = floor(y + 0.5);
    odd = floor(frac(y / 2.0) * 2.0);
    y = floor(y / 2.0);
    blend = true;
  } else if (d > 2.5) {
    y = floor(y / 2.0) * 2.0 + 1.0;
  } else if (d > 1.5) {
    y = floor(y / 2.0) * 2.0;
  } else {
    blend = d > 0.5;
  }
  vec2 at = vec2(x, floor(y)) + 0.5;
  vec4 s = texture2DRect(texture, at);
  if (blend) s = lerp(s, texture2DRect(texture, at + vec2(0.0, odd * (h / 2.0))), 0.5);

  float code = params.z;
  vec3 yuv0 = vec3(0.5);
  vec3 yuv1 = vec3(0.5);
  if (code == 3.0 || code == 11.0) {
    yuv0 = s.gbr;
    yuv1 = s.abr;
  } else if (code == 5.0) {
    yuv0 = s.bag;
    yuv1 = s.rag;
  } else if (code == 4.0 || code == 6.0) {
    yuv0 = s.bga;
    yuv1 = s.rga;
  }
  yuv0 = (yuv0 + stdbias) * (1.0 - isOddUV);
  yuv1 = (yuv1 + stdbias) * isOddUV;
  vec3 yuv = yuv0 + yuv1;
  fragment_rgb_output OUT;
  OUT.color = vec3(dot(std601R, yuv), dot(std601G, yuv), dot(std601B, yuv));
  gl_FragColor = vec4(OUT.color, 1.0);
}
#endif
)glsl";

// The de-interlacing setting has no effect on a progressive frame. The result goes to the program
// as params.w and must fit picture_height: the averaging mode is the one that needs the halved
// picture.
int uyvy_capture_converter::field_mode(bool interlaced, bool use_deinterlacing) {
  if (!interlaced) return progressive_mode;
  return use_deinterlacing ? deinterlace_mode : weave_mode;
}

// The half is truncated, so 1080 interlaced lines give 540 and 5 give 2.
int uyvy_capture_converter::picture_height(int height, bool interlaced, bool use_deinterlacing) {
  return interlaced && use_deinterlacing ? static_cast<int>(height * 0.5) : height;
}

void uyvy_capture_converter::submit_frame(const std::uint8_t* bytes, int width, int height, bool interlaced,
                                          int line_pitch) {
  // A rejected call leaves a frame that is still waiting untouched. A width of 1 holds no complete
  // pixel pair.
  if (bytes == nullptr || width < 2 || height < 1) return;
  // An odd width drops its last pixel here: width 5 gives two groups, 8 bytes a row.
  const std::size_t row = static_cast<std::size_t>(width / 2) * 4;
  const std::lock_guard lock(mutex_);
  // A negative pitch counts as packed too. Rows without padding, such as 3840 bytes for 1920
  // pixels, go over in one copy.
  if (line_pitch <= 0 || static_cast<std::size_t>(line_pitch) == row) {
    frame_.assign(bytes, bytes + row * static_cast<std::size_t>(height));
  } else {
    // A board's rows may carry padding: only each row's pixels are kept.
    frame_.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
      std::copy_n(bytes + static_cast<std::size_t>(y) * static_cast<std::size_t>(line_pitch), row,
                  frame_.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  }
  // Size and field layout change under the same lock as the bytes, so the reader cannot pair one
  // frame's size with another's data.
  width_ = width;
  height_ = height;
  interlaced_ = interlaced;
  new_frame_ = true;
}

// new_frame_ stays as it is, so a picture already converted keeps its old mode until another frame
// arrives.
void uyvy_capture_converter::set_use_deinterlacing(bool on) {
  const std::lock_guard lock(mutex_);
  use_deinterlacing_ = on;
}

// The reference is to a member that later conversions redraw in place. Before the first conversion
// it is a picture that has not been allocated yet.
gl::texture_rectangle& uyvy_capture_converter::get_picture() {
  if (!program_.is_loaded()) program_.load(uyvy_2_rgb_shader_source, "uyvy_2_rgb_fp");
  // A program that did not compile keeps the frame for the next request,
  // which tries again.
  if (!program_.is_loaded()) return picture_;
  std::vector<std::uint8_t> frame;
  int width = 0, height = 0;
  bool interlaced = false, use_deinterlacing = false;
  {
    const std::lock_guard lock(mutex_);
    if (!new_frame_) return picture_;
    // Cleared under the lock and before the conversion, so that a frame arriving while convert
    // runs raises it again and is picked up by the next request.
    new_frame_ = false;
    // Swapping the bytes out keeps the lock short: the upload and drawing run without it, and the
    // capture thread can store its next frame meanwhile.
    frame.swap(frame_);
    width = width_;
    height = height_;
    interlaced = interlaced_;
    use_deinterlacing = use_deinterlacing_;
  }
  convert(frame, width, height, interlaced, use_deinterlacing);
  return picture_;
}

void uyvy_capture_converter::convert(const std::vector<std::uint8_t>& bytes, int width, int height,
                                     bool interlaced, bool use_deinterlacing) {
  const int packed_width = width / 2;
  // Rows are whole four-byte texels, so this alignment adds no padding. A row length left set by
  // other GL code would shear the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // As BGRA, the bytes U Y0 V Y1 land in blue, green, red and alpha, so the program's s.gbr is Y0
  // U V and s.abr is Y1 U V.
  packed_.create(packed_width, height, bytes.data(), GL_BGRA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  const int mode = field_mode(interlaced, use_deinterlacing);
  const int out_height = picture_height(height, interlaced, use_deinterlacing);

  picture_.allocate(width, out_height, GL_RGB8);
  framebuffer_.bind();
  framebuffer_.attach_texture(picture_, 0);
  framebuffer_.push_viewport(0, 0, width, out_height);
  glColor4f(1, 1, 1, 1);

  program_.bind();
  program_.set_texture_parameter(0, packed_.get_id());
  // Packing code 3 belongs to the BGRA upload above; changing either one alone would swap luma and
  // chroma.
  program_.set_parameter_4f(1, static_cast<float>(packed_width), static_cast<float>(height), 3.0f,
                            static_cast<float>(mode));
  // Linear filtering would mix neighbouring rows when a fetch falls between them, as the h / 2
  // step to the other field does for an odd height.
  packed_.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  packed_.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The quad's texture coordinates run over twice the packed width: one
  // column per output pixel.
  const float s = static_cast<float>(packed_width * 2), t = static_cast<float>(height);
  {
    const gl::unit_view view;
    // The program turns t into h - t, which puts the top row first. With 1080 lines averaged into
    // 540, the first output row has t = 1 and y = 1079, and blends rows 539 and 1079, the last
    // line of each field. Woven, it has y = 1079.5 and reads row 1079, and the next one reads row
    // 539.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(s, 0);
    glVertex2f(1, 0);
    glTexCoord2f(s, t);
    glVertex2f(1, 1);
    glTexCoord2f(0, t);
    glVertex2f(0, 1);
    glEnd();
  }
  program_.unbind();

  picture_.set_parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  picture_.set_parameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
  ++conversions_;
}

}  // namespace oxel::device
