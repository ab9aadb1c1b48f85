#pragma once

#include <GL/glew.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "oxel/gl/pbo_buffers.h"
#include "oxel/gl/texture.h"
#include "oxel/gl/texture_view.h"

namespace oxel::gl {

// Configuration options (oxel::config_singleton) read by textures and pixel buffers.
inline constexpr int option_tex_cache_recycler = 45;  // "Tex Cache Recycler": pools on
inline constexpr int option_tex_pbo_optimize = 46;    // "Tex PBO Optimize": three buffers

// The service behind every texture handle, reached through
// oxel::singleton<tex_manager>: the registry of live rectangle and 2D
// textures, the queue of GL names that gc deletes once per step on the main
// thread, and two budgeted pools (released texture storage, pixel-buffer
// sets) used while "Tex Cache Recycler" is on. One recursive lock guards it,
// so handles may be made and dropped on worker threads.
class tex_manager {
 public:
  static constexpr std::int64_t default_budget = 2147483648;  // 2 GiB per pool

  tex_manager() = default;
  // Forgets pooled and queued names without deleting textures (the contexts
  // go with the program); pooled pixel buffers are deleted.
  ~tex_manager();
  tex_manager(const tex_manager&) = delete;
  tex_manager& operator=(const tex_manager&) = delete;

  // Texture side.
  void register_texture(texture* tex);
  void unregister_texture(texture* tex);
  bool is_registered(const texture* tex) const;
  std::size_t get_texture_count() const;
  // Takes over a released record's name and storage, evicting the oldest
  // records beyond the budget (their names are queued).
  void recycle(const texture_data& record);
  // The oldest pooled record of exactly this size, format and target, made
  // in the current context's share group, or empty. Records whose group's
  // contexts are all gone are dropped on the way (their names went with them).
  std::shared_ptr<texture_data> take_recycled(int width, int height, int depth,
                                              GLint internal_format, GLenum target);
  // Empties the pool; every pooled name is queued for deletion.
  void clear_recycle_pool();
  // Appends a name of the share group to the deletion queue unless it is
  // queued already; without a group, the current context's.
  void queue_deletion(GLuint id, std::uint64_t share_group);
  void queue_deletion(GLuint id);
  // Deletes the queued names of the current context's share group; main
  // thread, main context current, once per step. Names of a group whose
  // contexts are gone are dropped; those of another live group wait for it.
  void gc();

  // The change flag, raised by every registration, release and storage change.
  void raise_gc_flag() { gc_flag_.store(true); }
  bool get_gc_flag() const { return gc_flag_.load(); }
  // Rebuilds the inspection panel's model when something changed.
  void fill_texture_view(texture_view& view);

  // Pixel-buffer side.
  // A set of `count` buffers of `size` bytes: a pooled one while recycling is on, else new.
  std::shared_ptr<pbo_buffers> get_pbo_buffers(int size, int count);
  // Pools a released set, evicting the oldest sets beyond the budget.
  void recycle_pbo_buffers(std::shared_ptr<pbo_buffers> set);
  void clear_pbo_pool();

  // Inspection and budgets.
  std::vector<GLuint> get_delete_queue() const;
  std::size_t get_recycle_pool_size() const;
  std::int64_t get_recycled_bytes() const;
  std::size_t get_pbo_pool_size() const;
  std::int64_t get_pbo_pool_bytes() const;
  void set_recycle_budget(std::int64_t bytes);
  void set_pbo_pool_budget(std::int64_t bytes);

  // Bytes held by a record's storage.
  static std::int64_t get_byte_size(const texture_data& record);

 private:
  mutable std::recursive_mutex mutex_;
  std::set<texture*> textures_;
  std::atomic<bool> gc_flag_{true};
  struct queued_name {
    GLuint id;
    std::uint64_t share_group;
  };
  std::vector<queued_name> delete_queue_;
  std::list<std::shared_ptr<texture_data>> recycle_pool_;
  std::int64_t recycle_budget_ = default_budget;
  std::int64_t recycled_bytes_ = 0;
  std::list<std::shared_ptr<pbo_buffers>> pbo_pool_;
  std::int64_t pbo_pool_budget_ = default_budget;
  std::int64_t pbo_pool_bytes_ = 0;
};

}  // namespace oxel::gl
