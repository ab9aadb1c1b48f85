#pragma once

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>

namespace oxel::gl {

// The GL texture behind one or more handles. Its name is never deleted here:
// release hands it to the texture manager, which pools it or deletes it on
// the main thread.
class texture_data {
 public:
  explicit texture_data(GLenum target) : target_(target) {}
  // A copy owns the same name; only the manager's pool makes one.
  texture_data(const texture_data&) = default;
  texture_data& operator=(const texture_data&) = delete;
  virtual ~texture_data() { release(); }

  // Gives the name to the manager (pool or deletion queue) unless it is
  // external, then forgets it; the record becomes invalid.
  void release();

  bool valid_ = false;
  bool external_ = false;
  bool recyclable_ = true;
  // RGBA storage whose alpha samples as one, recorded as GL_RGB (create_opaque).
  bool opaque_ = false;
  GLenum target_ = GL_TEXTURE_RECTANGLE;
  GLint format_ = GL_RGB;
  GLuint id_ = 0;
  // The share group of the context the name was made in: the name means
  // nothing in another group, and went with the group's last context.
  std::uint64_t share_group_ = 0;
  int width_ = 0;
  int height_ = 0;
  int depth_ = 0;
};

// A handle on a GL texture. Copies share one record, so the texture lives as
// long as any copy. Every call needs a current GL context on the calling thread.
class texture {
 public:
  virtual ~texture() = default;
  texture(const texture&) = default;
  texture& operator=(const texture&) = default;

  // The kind number: 4 rectangle, 1 2D, 2 3D.
  virtual int kind() const = 0;
  // Defines the storage and uploads `pixels` (or, with from_pbo, the offset
  // `pixels` in the bound pixel-unpack buffer).
  virtual void create(int width, int height, const void* pixels, GLenum format,
                      GLint internal_format, GLenum type, bool from_pbo) = 0;
  // Draws the texture on the quad (x, y, w, h); see the kinds for the paths.
  virtual void draw(float x, float y, float w, float h, bool push_unit_ortho, bool immediate,
                    bool transposed) = 0;
  // Sets the GL texture matrix so unit coordinates sample the whole texture.
  virtual void set_texture_matrix(bool reset) { (void)reset; }
  virtual void reset_texture_matrix() {}

  // Binds the texture, making a GL name first when the record has none.
  void bind();
  void enable();
  void disable();
  // Sets a parameter of the texture bound to the active unit's target.
  void set_parameter(GLenum name, GLint value);
  // Sets this texture's minifying and magnifying filters without disturbing
  // the active unit's binding; gives the ones it had.
  std::array<GLint, 2> set_filters(std::array<GLint, 2> filters) const;

  // Storage without texels; nothing when the size and format already match.
  void allocate(int width, int height, GLint internal_format);
  // Storage without texels, re-specified even when it matches.
  void reallocate(int width, int height, GLint internal_format);
  void allocate_3d(int width, int height, int depth, GLint internal_format);
  // The whole volume's storage, with slice 0 uploaded from `pixels` when given.
  void create_3d(int width, int height, int depth, const void* pixels, GLenum format,
                 GLint internal_format, GLenum type);

  // Makes the texture a copy of a rectangle of the current read framebuffer.
  void copy_from_framebuffer(int x, int y, int width, int height, GLint internal_format,
                             GLenum format, GLenum type);
  // Makes the texture a copy of `source` by drawing it into this one.
  void copy_from_texture(texture& source);

  // Detaches from the shared record and starts over with a fresh invalid one.
  void reset();

  // The GL name; 0 (with an assertion entry) while the record is not valid.
  GLuint get_id() const;
  int get_width() const { return data_ ? data_->width_ : 0; }
  int get_height() const { return data_ ? data_->height_ : 0; }
  int get_depth() const { return data_ ? data_->depth_ : 0; }
  GLint get_format() const { return data_ ? data_->format_ : GL_BGR; }
  bool is_valid() const { return data_ && data_->valid_; }
  GLenum get_target() const { return target_; }

  // Change only the recorded value (no GL call), for shaders that read a
  // packed texture at another size or format.
  void set_width(int width);
  void set_height(int height);
  void set_format(GLint internal_format);

  // The image is stored top row last: drawing and the texture matrix flip it.
  void set_flip(bool flip) { flip_ = flip; }
  bool get_flip() const { return flip_; }
  bool is_created() const { return created_; }
  // Whether both handles refer to one GL texture record.
  bool shares_record_with(const texture& other) const { return data_ == other.data_; }

 protected:
  explicit texture(GLenum target);
  // Wraps a GL texture made elsewhere; its name is never deleted nor pooled.
  texture(GLenum target, GLint internal_format, GLuint id, int width, int height, int depth);

  // The core of every 2D upload; reuses matching or pooled storage. With
  // `opaque`, see texture_rectangle::create_opaque.
  void create_2d(int width, int height, int depth, GLenum format, GLint internal_format,
                 GLenum type, const void* pixels, bool from_pbo, bool opaque = false);
  void create_3d(int width, int height, int depth, int zoffset, int slices, const void* pixels,
                 GLenum format, GLint internal_format, GLenum type);
  // For the destructors of registered kinds.
  void unregister();

  bool flip_ = false;
  GLenum target_;
  std::shared_ptr<texture_data> data_;
  bool created_ = false;
};

// Addressed in texel coordinates; the default kind of effects, layers and panels.
class texture_rectangle : public texture {
 public:
  texture_rectangle() : texture(GL_TEXTURE_RECTANGLE) {}
  // Wraps an external GL texture.
  texture_rectangle(GLint internal_format, GLuint id, int width, int height, int depth)
      : texture(GL_TEXTURE_RECTANGLE, internal_format, id, width, height, depth) {}
  texture_rectangle(const texture_rectangle&) = default;
  texture_rectangle& operator=(const texture_rectangle&) = default;
  ~texture_rectangle() override { unregister(); }

  int kind() const override { return 4; }
  void create(int width, int height, const void* pixels, GLenum format, GLint internal_format,
              GLenum type, bool from_pbo) override;
  // An opaque picture from 4-byte pixels (`format` GL_BGRA or GL_RGBA, the
  // fourth byte unused): 4-byte RGBA storage in the upload's layout, into
  // which such an upload is a plain copy (GL_RGB storage has the GL convert
  // every pixel), with alpha sampled as one. It samples as an RGB texture and is recorded as GL_RGB;
  // it is never pooled for others.
  void create_opaque(int width, int height, const void* pixels, GLenum format, bool from_pbo);
  // Client arrays, or with `immediate` four vertices into the caller's glBegin block.
  void draw(float x, float y, float w, float h, bool push_unit_ortho, bool immediate,
            bool transposed) override;
  void set_texture_matrix(bool reset) override;
  void reset_texture_matrix() override;
};

// Addressed in normalised coordinates.
class texture_2d : public texture {
 public:
  texture_2d() : texture(GL_TEXTURE_2D) {}
  texture_2d(const texture_2d&) = default;
  texture_2d& operator=(const texture_2d&) = default;
  ~texture_2d() override { unregister(); }

  int kind() const override { return 1; }
  // Never reads from a pixel-unpack buffer, whatever from_pbo says.
  void create(int width, int height, const void* pixels, GLenum format, GLint internal_format,
              GLenum type, bool from_pbo) override;
  // One shared stream of four vertices; `immediate` is ignored.
  void draw(float x, float y, float w, float h, bool push_unit_ortho, bool immediate,
            bool transposed) override;
  void set_texture_matrix(bool reset) override;
  void reset_texture_matrix() override;
};

// A volume; never registered with the manager nor pooled, and not drawn.
class texture_3d : public texture {
 public:
  texture_3d() : texture(GL_TEXTURE_3D) {}
  texture_3d(const texture_3d&) = default;
  texture_3d& operator=(const texture_3d&) = default;

  int kind() const override { return 2; }
  // Uploads `slices` slices from `pixels` at slice `zoffset` of a width x
  // height x depth volume, (re)defining the storage when the size or the
  // internal format differ; linear filtering, clamped on all three axes.
  void upload_slices(int width, int height, int depth, int zoffset, int slices, const void* pixels, GLenum format,
                     GLint internal_format, GLenum type) {
    create_3d(width, height, depth, zoffset, slices, pixels, format, internal_format, type);
  }
  // A volume of depth 1.
  void create(int width, int height, const void* pixels, GLenum format, GLint internal_format,
              GLenum type, bool from_pbo) override;
  void draw(float, float, float, float, bool, bool, bool) override {}
  void set_texture_matrix(bool reset) override;
  void reset_texture_matrix() override;
};

}  // namespace oxel::gl
