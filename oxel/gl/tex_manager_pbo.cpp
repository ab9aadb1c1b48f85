/*
 * Hands out sets of pixel-unpack buffers and takes them back for reuse. A set returned through
 * recycle_pbo_buffers joins the back of a pool, and get_pbo_buffers searches that pool from the
 * front before generating new buffers. mutex_ guards the pool, its byte count and its budget,
 * which have to change together.
 */
#include <algorithm>

#include "oxel/config_singleton.h"
#include "oxel/gl/tex_manager.h"

namespace oxel::gl {

std::shared_ptr<pbo_buffers> tex_manager::get_pbo_buffers(int size, int count) {
  // With the recycler off the pool is not searched and a new set is generated. Size and count must
  // both match exactly; a larger pooled set is not used.
  if (config_singleton::get_static_menu_state(option_tex_cache_recycler)) {
    std::lock_guard lock(mutex_);
    for (auto it = pbo_pool_.begin(); it != pbo_pool_.end(); ++it) {
      if ((*it)->count() == count && (*it)->size_ == size) {
        // The pointer is moved out before erase destroys its slot, and the return follows at once
        // because erase invalidates the iterator.
        auto found = std::move(*it);
        pbo_pool_.erase(it);
        pbo_pool_bytes_ -= found->byte_size();
        return found;
      }
    }
  }
  auto set = std::make_shared<pbo_buffers>();
  set->size_ = size;
  set->buffer_ids_.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
  if (count > 0) glGenBuffers(count, set->buffer_ids_.data());
  for (GLuint id : set->buffer_ids_) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, id);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, size, nullptr, GL_STREAM_DRAW);
  }
  // Leaves no unpack buffer bound; otherwise later texture uploads would read their pixel pointers
  // as offsets into it.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  set->valid_ = true;
  return set;
}

void tex_manager::recycle_pbo_buffers(std::shared_ptr<pbo_buffers> set) {
  if (!set) return;
  // Declared before the lock, so it is destroyed after the unlock and evicted sets are let go
  // without mutex_ held.
  std::vector<std::shared_ptr<pbo_buffers>> evicted;
  std::lock_guard lock(mutex_);
  pbo_pool_bytes_ += set->byte_size();
  pbo_pool_.push_back(std::move(set));
  // Evicts the oldest first. With a budget of 100, a pooled 60 and a new 50 make 110, so the 60
  // goes and 50 stays. A set larger than the whole budget ends up evicting itself.
  while (pbo_pool_bytes_ > pbo_pool_budget_ && !pbo_pool_.empty()) {
    pbo_pool_bytes_ -= pbo_pool_.front()->byte_size();
    evicted.push_back(std::move(pbo_pool_.front()));
    pbo_pool_.pop_front();
  }
}

void tex_manager::clear_pbo_pool() {
  std::lock_guard lock(mutex_);
  pbo_pool_.clear();
  pbo_pool_bytes_ = 0;
}

std::size_t tex_manager::get_pbo_pool_size() const {
  std::lock_guard lock(mutex_);
  return pbo_pool_.size();
}

std::int64_t tex_manager::get_pbo_pool_bytes() const {
  std::lock_guard lock(mutex_);
  return pbo_pool_bytes_;
}

void tex_manager::set_pbo_pool_budget(std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  // Evicts nothing by itself; a lower budget takes effect at the next recycle_pbo_buffers.
  pbo_pool_budget_ = bytes;
}

}  // namespace oxel::gl
