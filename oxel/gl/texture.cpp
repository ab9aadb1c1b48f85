/*
 * Manages the storage behind texture handles: creating, reusing, uploading and giving it up.
 * Handles share a texture_data record, and bind gives that record a GL name the first time one is
 * needed. 2D uploads run through create_2d, which prefers storage that already matches, then a
 * pooled record, and only then specifies new storage. When the last handle lets go of a record,
 * release passes its name to the manager. Changes to names and recorded values raise the manager's
 * flag, which tells the texture view to rebuild.
 */
#include "oxel/gl/texture.h"

#include "oxel/assert.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/texture_format.h"
#include "oxel/gl/transfer_stats.h"
#include "oxel/log_stream.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace oxel::gl {
namespace {

tex_manager* manager() { return singleton<tex_manager>::get_instance(); }

// The manager while it lives; null after tear-down, when handles that are
// released late must not build a fresh manager that nobody destroys.
tex_manager* live_manager() {
  return singleton<tex_manager>::exists() ? manager() : nullptr;
}

bool recycler_on() {
  return config_singleton::get_static_menu_state(option_tex_cache_recycler);
}

// Stores a storage value, raising the manager's change flag when it differs.
template <typename T>
void set_recorded(T& field, T value) {
  // An unchanged value leaves the flag alone, so repeated uploads of one size do not by themselves
  // make the texture view rebuild.
  if (field == value) return;
  field = value;
  if (tex_manager* m = live_manager()) m->raise_gc_flag();
}

// Acts on the texture bound to the target. A 2D texture's default minifying filter needs mipmaps,
// and only level 0 is ever specified here, so without GL_LINEAR it would be incomplete.
void set_linear_clamped(GLenum target) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// Can be called repeatedly: after the first call valid_ is false, so a second call, or the
// destructor, hands over nothing. format_ and depth_ keep their old values, but an invalid record
// never counts as matching in create_2d.
void texture_data::release() {
  tex_manager* m = live_manager();
  // A name whose contexts are all gone went with them: nothing to pool or delete.
  if (valid_ && !external_ && m && platform::window::share_group_alive(share_group_)) {
    const bool recycler = recycler_on();
    if (recyclable_ && recycler && target_ != GL_TEXTURE_1D && target_ != GL_TEXTURE_3D)
      m->recycle(*this);
    else
      m->queue_deletion(id_, share_group_);
    // Once the recycler is switched off, the next release of an owned name also empties what was
    // pooled before.
    if (!recycler) m->clear_recycle_pool();
    m->raise_gc_flag();
  }
  // Cleared only after the hand-over, which reads the name, share group and size from this record.
  id_ = 0;
  share_group_ = 0;
  width_ = 0;
  height_ = 0;
  valid_ = false;
}

// Makes no GL call; the name is generated by the first bind.
texture::texture(GLenum target) : target_(target), data_(std::make_shared<texture_data>(target)) {}

texture::texture(GLenum target, GLint internal_format, GLuint id, int width, int height, int depth)
    : target_(target), data_(std::make_shared<texture_data>(target)), created_(true) {
  // Marked valid so that bind uses the given name instead of generating one, and external so that
  // release merely forgets it.
  data_->valid_ = true;
  data_->external_ = true;
  data_->format_ = internal_format;
  data_->id_ = id;
  data_->width_ = width;
  data_->height_ = height;
  data_->depth_ = depth;
}

// Runs in the destructor of the derived kind, so the manager drops its pointer to this handle
// before data_ lets go of the record.
void texture::unregister() {
  if (tex_manager* m = live_manager()) {
    m->unregister_texture(this);
    m->raise_gc_flag();
  }
  created_ = false;
}

void texture::bind() {
  if (!data_) {
    log_error.begin_message("gl.texture") << "texture::bind :: invalid texture." << log_end;
    return;
  }
  if (!data_->valid_) {
    // The record is invalid, so nothing is handed over; this zeroes the size, which makes the new
    // name look different from any requested storage.
    data_->release();
    glGenTextures(1, &data_->id_);
    // Remembered so that release can tell whether the name still exists when the handle finally
    // goes.
    data_->share_group_ = platform::window::current_share_group();
    manager()->raise_gc_flag();
    data_->valid_ = true;
  }
  glBindTexture(data_->target_, data_->id_);
}

void texture::enable() { glEnable(target_); }

void texture::disable() {
  glBindTexture(target_, 0);
  glDisable(target_);
}

void texture::set_parameter(GLenum name, GLint value) { glTexParameteri(target_, name, value); }

// Needs a valid record, because get_id gives 0 otherwise. The result can be passed back in to undo
// the change: after a create, setting GL_NEAREST twice returns GL_LINEAR twice.
std::array<GLint, 2> texture::set_filters(std::array<GLint, 2> filters) const {
  const GLenum binding = target_ == GL_TEXTURE_RECTANGLE ? GL_TEXTURE_BINDING_RECTANGLE
                         : target_ == GL_TEXTURE_3D      ? GL_TEXTURE_BINDING_3D
                                                         : GL_TEXTURE_BINDING_2D;
  // The queries and settings below act on the bound texture, so the caller's binding is saved here
  // and put back at the end.
  GLint bound = 0;
  glGetIntegerv(binding, &bound);
  glBindTexture(target_, get_id());
  std::array<GLint, 2> previous{};
  glGetTexParameteriv(target_, GL_TEXTURE_MIN_FILTER, &previous[0]);
  glGetTexParameteriv(target_, GL_TEXTURE_MAG_FILTER, &previous[1]);
  glTexParameteri(target_, GL_TEXTURE_MIN_FILTER, filters[0]);
  glTexParameteri(target_, GL_TEXTURE_MAG_FILTER, filters[1]);
  glBindTexture(target_, static_cast<GLuint>(bound));
  return previous;
}

// Leaves the target unbound and disabled. The caller must have the unpack buffer bound when
// from_pbo is set.
void texture::create_2d(int width_p, int height_p, int depth, GLenum format,
                        GLint internal_format, GLenum type, const void* pixels, bool from_pbo, bool opaque) {
  if (!OXEL_ASSERT(width_p > 0 && height_p > 0) || !data_) return;
  created_ = true;
  glEnable(target_);
  // With from_pbo, a null `pixels` is a real upload from offset 0 of the buffer.
  const bool upload = pixels != nullptr || from_pbo;
  // Plain storage takes any upload of its recorded format (opaque storage
  // too: it samples alike); an opaque upload needs opaque storage.
  bool matching = data_->valid_ && data_->width_ == width_p && data_->height_ == height_p &&
                  data_->depth_ == depth && data_->format_ == internal_format && (!opaque || data_->opaque_);
  // Opaque requests skip the pool, since opaque records never enter it.
  if (!matching && !opaque && recycler_on()) {
    if (auto pooled = manager()->take_recycled(width_p, height_p, depth, internal_format, target_)) {
      // Only this handle moves to the pooled record; copies made earlier keep the old one, which
      // is released if this was its last handle.
      data_ = std::move(pooled);
      matching = true;
    }
  }
  bind();
  // Rows are tightly packed. Three GL_RGB byte pixels take 9 bytes, but the default alignment of 4
  // would step 12 bytes per row and skew the image.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (matching) {
    // Without an upload, matching or pooled storage keeps whatever texels it had.
    if (upload) glTexSubImage2D(target_, 0, 0, 0, width_p, height_p, format, type, pixels);
  } else {
    // Must come after bind, which zeroes the size of an invalid record and would wipe values
    // stored earlier.
    set_recorded(data_->width_, width_p);
    set_recorded(data_->height_, height_p);
    set_recorded(data_->format_, internal_format);
    set_recorded(data_->depth_, depth);
    // Unsized, so that the GL picks the storage layout of the upload's.
    glTexImage2D(target_, 0, opaque ? GL_RGBA : internal_format, width_p, height_p, 0, format, type, pixels);
    // The swizzle is state of the GL name and outlives a new glTexImage2D, so storage that turns
    // from opaque to plain needs its alpha restored. The test reads the old opaque_, hence the
    // assignment after it.
    if (opaque || data_->opaque_) glTexParameteri(target_, GL_TEXTURE_SWIZZLE_A, opaque ? GL_ONE : GL_ALPHA);
    data_->opaque_ = opaque;
    // Not set back when the storage later becomes plain, so the name still goes to the deletion
    // queue.
    if (opaque) data_->recyclable_ = false;
  }
  set_linear_clamped(target_);
  glBindTexture(target_, 0);
  glDisable(target_);
  if (data_->valid_) manager()->register_texture(this);
}

void texture::allocate(int width, int height, GLint internal_format) {
  if (is_valid() && data_->width_ == width && data_->height_ == height &&
      data_->format_ == internal_format)
    return;
  // The format and type describe no data here, but GL still requires a valid pair. No unpack
  // buffer may be bound, or the null pointer would mean its offset 0.
  create(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
}

void texture::reallocate(int width, int height, GLint internal_format) {
  create(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
}

void texture::allocate_3d(int width, int height, int depth, GLint internal_format) {
  create_3d(width, height, depth, 0, 1, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE);
}

void texture::create_3d(int width, int height, int depth, const void* pixels, GLenum format,
                        GLint internal_format, GLenum type) {
  create_3d(width, height, depth, 0, 1, pixels, format, internal_format, type);
}

// The parameters carry the names of the assertion's text.
void texture::create_3d(int width_, int height_, int depth_, int zoffset, int slices,
                        const void* pixels, GLenum format, GLint internal_format, GLenum type) {
  if (!OXEL_ASSERT(width_ > 0 && height_ > 0 && depth_ > 0) || !data_) return;
  glEnable(target_);
  // Comes before the comparison below: a newly named record then has width and height 0 and cannot
  // match, so its storage gets defined.
  bind();
  set_linear_clamped(target_);
  glTexParameteri(target_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  texture_data& r = *data_;
  if (!(r.valid_ && r.width_ == width_ && r.height_ == height_ && r.depth_ == depth_ &&
        r.format_ == internal_format)) {
    set_recorded(r.width_, width_);
    set_recorded(r.height_, height_);
    set_recorded(r.depth_, depth_);
    set_recorded(r.format_, internal_format);
    glTexImage3D(target_, 0, internal_format, width_, height_, depth_, 0, format, type, nullptr);
  }
  // Storage and texels are separate steps so that a volume can be filled in parts. For 64x64x32 in
  // blocks of 8 slices, the call at zoffset 0 defines the storage, and those at 8, 16 and 24 only
  // upload. zoffset + slices must not exceed the depth.
  if (pixels != nullptr)
    glTexSubImage3D(target_, 0, 0, 0, zoffset, r.width_, r.height_, slices, format, type, pixels);
  created_ = true;
  glBindTexture(target_, 0);
  glDisable(target_);
  add_transfer(transfer_kind::write, get_mebibytes(width_, height_, depth_, format, type));
}

void texture::copy_from_framebuffer(int x, int y, int width, int height, GLint internal_format,
                                    GLenum format, GLenum type) {
  create_2d(width, height, 1, format, internal_format, type, nullptr, false);
  if (width <= 0 || height <= 0) return;  // refused above
  // create_2d left the target unbound, and the copy needs this texture bound.
  enable();
  bind();
  glCopyTexSubImage2D(target_, 0, 0, 0, x, y, data_->width_, data_->height_);
  disable();
  const auto copied_format = static_cast<GLenum>(internal_format);
  add_transfer(transfer_kind::copy,
               get_mebibytes(width, height, 1, copied_format, GL_UNSIGNED_BYTE));
}

void texture::reset() {
  // Other copies keep the old record; if there are none, its destructor releases the name.
  data_ = std::make_shared<texture_data>(target_);
  created_ = false;
}

GLuint texture::get_id() const {
  const bool valid_ = is_valid();
  if (!OXEL_ASSERT(valid_)) return 0;
  return data_->id_;
}

void texture::set_width(int width) {
  // Every copy of the handle sees the new value. create_2d compares against it too: a 128 wide
  // texture recorded as 64 no longer matches an upload 128 wide, so its storage is specified
  // again.
  if (data_) set_recorded(data_->width_, width);
}

void texture::set_height(int height) {
  if (data_) set_recorded(data_->height_, height);
}

void texture::set_format(GLint internal_format) {
  if (data_) set_recorded(data_->format_, internal_format);
}

void texture_rectangle::create(int width, int height, const void* pixels, GLenum format,
                               GLint internal_format, GLenum type, bool from_pbo) {
  create_2d(width, height, 1, format, internal_format, type, pixels, from_pbo);
  add_transfer(transfer_kind::write, get_mebibytes(width, height, 1, format, type));
}

void texture_rectangle::create_opaque(int width, int height, const void* pixels, GLenum format, bool from_pbo) {
  // Recorded as GL_RGB, so a later plain GL_RGB upload of the same size reuses this storage.
  create_2d(width, height, 1, format, GL_RGB, GL_UNSIGNED_BYTE, pixels, from_pbo, true);
  add_transfer(transfer_kind::write, get_mebibytes(width, height, 1, format, GL_UNSIGNED_BYTE));
}

void texture_2d::create(int width, int height, const void* pixels, GLenum format,
                        GLint internal_format, GLenum type, bool) {
  create_2d(width, height, 1, format, internal_format, type, pixels, false);
  add_transfer(transfer_kind::write, get_mebibytes(width, height, 1, format, type));
}

void texture_3d::create(int width, int height, const void* pixels, GLenum format,
                        GLint internal_format, GLenum type, bool) {
  create_3d(width, height, 1, 0, 1, pixels, format, internal_format, type);
}

}  // namespace oxel::gl
