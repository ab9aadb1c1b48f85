#pragma once

#include <GL/glew.h>

#include <memory>
#include <mutex>
#include <vector>

#include "oxel/gl/pbo_buffers.h"
#include "oxel/gl/texture.h"

namespace oxel::gl {

// Streams frames into textures through two pixel-unpack buffers (three with
// "Tex PBO Optimize"), each paired with a rectangle texture: a writer maps
// the next buffer, fills it and releases it; the drawing thread uploads it
// with put_data and draws get_texture. Writer and uploader threads must use
// contexts that share objects. init must not overlap the other calls.
class pbo {
 public:
  pbo() = default;
  ~pbo() { destroy(); }
  pbo(const pbo&) = delete;
  pbo& operator=(const pbo&) = delete;

  // Buffers of buffer_size bytes and width × height textures; false when
  // buffer_size is not positive. `upload_format`, the layout put_data will
  // upload, lets the GL store the textures in that layout, so that an upload
  // is a copy rather than a conversion of every pixel.
  bool init(int width, int height, int buffer_size, GLint internal_format, GLenum upload_format = GL_RGB);
  // Moves to the next buffer and maps it for writing; null when it cannot.
  void* get_write_buffer();
  // Where the pixels start inside the write buffer.
  void set_write_offset(int offset);
  int get_write_offset();
  // Unmaps the buffer filled since get_write_buffer.
  void release_write_buffer();
  // Uploads the last released buffer into its texture (again on every call).
  void put_data(int width, int height, GLenum format, GLint internal_format, GLenum type);
  // Uploads the last released buffer into `target` instead, so that a frame
  // whose pixels need no pass reaches its texture without a copy. With
  // `opaque`, 4-byte pixels go into opaque storage (texture_rectangle::create_opaque;
  // internal_format and type unused).
  void put_data_into(texture_rectangle& target, int width, int height, GLenum format, GLint internal_format,
                     GLenum type, bool opaque = false);
  // Widens the last released frame of `pixels` 3-byte pixels to 4-byte ones
  // (the fourth byte 255) in its buffer, once per release, so that it uploads
  // as GL_BGRA or GL_RGBA into 4-byte storage by a copy; false (the buffer
  // left alone) when there is no released frame or the buffer is too small.
  bool widen_to_four_bytes(int pixels);
  // The texture of the current buffer.
  texture_rectangle get_texture();
  bool is_write_buffer_locked();
  bool is_valid();
  // Gives the buffers back and releases the textures; refused while a writer holds a buffer.
  void destroy();

  int get_current_buffer();
  int get_buffer_count();
  std::shared_ptr<pbo_buffers> get_buffers();

 private:
  // Null: the current buffer's own texture.
  void upload_into(texture_rectangle* own_or_target, int width, int height, GLenum format, GLint internal_format,
                   GLenum type, bool opaque);

  std::vector<texture_rectangle> textures_;
  std::recursive_mutex mutex_;
  std::shared_ptr<pbo_buffers> pbo_buffers_;
  int current_buffer_ = 0;
  void* write_buffer_ = nullptr;
  int write_offset_ = 0;
  bool write_buffer_locked_ = false;
  bool has_data_ = false;
  bool widened_ = false;
};

}  // namespace oxel::gl
