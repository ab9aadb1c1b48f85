/*
 * Tracks live textures and decides what becomes of released ones: their storage waits in a pool
 * for reuse, or their GL name waits in a queue for deletion. recycle adds to the pool and
 * take_recycled removes from it, both keeping recycled_bytes_ equal to the sum of the pooled
 * sizes. Names leave the queue in gc, which deletes those of the current share group. The shared
 * containers are touched under mutex_, while evicted records and GL deletions are dealt with after
 * the lock is released.
 */
#include "oxel/gl/tex_manager.h"

#include <algorithm>

#include "oxel/assert.h"
#include "oxel/gl/texture_format.h"
#include "oxel/monitoring/profiler_scope.h"
#include "platform/window/window.h"

namespace oxel::gl {

tex_manager::~tex_manager() {
  std::lock_guard lock(mutex_);
  // Invalid records release nothing, so dropping them neither queues their
  // names nor reaches for a manager that is going away.
  for (auto& record : recycle_pool_) record->valid_ = false;
  recycle_pool_.clear();
  recycled_bytes_ = 0;
  pbo_pool_.clear();
  pbo_pool_bytes_ = 0;
}

void tex_manager::register_texture(texture* tex) {
  if (!OXEL_ASSERT(tex != 0)) return;
  std::lock_guard lock(mutex_);
  textures_.insert(tex);
  raise_gc_flag();
}

void tex_manager::unregister_texture(texture* tex) {
  if (!OXEL_ASSERT(tex != 0)) return;
  std::lock_guard lock(mutex_);
  textures_.erase(tex);
}

bool tex_manager::is_registered(const texture* tex) const {
  std::lock_guard lock(mutex_);
  // The pointer is compared by address and not followed; the cast just matches the set's key type.
  return textures_.count(const_cast<texture*>(tex)) != 0;
}

std::size_t tex_manager::get_texture_count() const {
  std::lock_guard lock(mutex_);
  return textures_.size();
}

std::int64_t tex_manager::get_byte_size(const texture_data& record) {
  // Starting from a 64-bit width keeps the product from overflowing int. Bits are divided last:
  // 1920 x 1080 x 1 at 32 bits gives 8294400 bytes.
  return std::int64_t{record.width_} * record.height_ * record.depth_ *
         get_bits_per_pixel(record.format_) / 8;
}

void tex_manager::recycle(const texture_data& record) {
  auto copy = std::make_shared<texture_data>(record);
  std::vector<std::shared_ptr<texture_data>> evicted;
  {
    std::lock_guard lock(mutex_);
    recycled_bytes_ += get_byte_size(*copy);
    recycle_pool_.push_back(std::move(copy));
    // Evicts from the front, where the oldest records are. With a budget of 100 and 60 + 30
    // pooled, adding 40 makes 130, so the 60 goes and 70 remain. A record larger than the whole
    // budget is itself evicted at once.
    while (recycled_bytes_ > recycle_budget_ && !recycle_pool_.empty()) {
      auto& oldest = recycle_pool_.front();
      // Size and flag must be handled before the move below, which leaves this pointer empty.
      recycled_bytes_ -= get_byte_size(*oldest);
      oldest->recyclable_ = false;
      evicted.push_back(std::move(oldest));
      recycle_pool_.pop_front();
    }
  }
  // Dropped here, outside the lock: each release queues its name.
}

std::shared_ptr<texture_data> tex_manager::take_recycled(int width, int height, int depth,
                                                         GLint internal_format, GLenum target) {
  // Names mean something just within their share group, so a record from another group is no match
  // even at equal size.
  const std::uint64_t group = platform::window::current_share_group();
  std::lock_guard lock(mutex_);
  for (auto it = recycle_pool_.begin(); it != recycle_pool_.end();) {
    texture_data& r = **it;
    if (!platform::window::share_group_alive(r.share_group_)) {
      // Gone with its contexts: the record forgets its name as it goes.
      r.valid_ = false;
      recycled_bytes_ -= get_byte_size(r);
      it = recycle_pool_.erase(it);
      continue;
    }
    if (r.share_group_ == group && r.width_ == width && r.height_ == height && r.depth_ == depth &&
        r.format_ == internal_format && r.target_ == target) {
      // Taken out before the erase, which destroys the list node. The search stops here, so
      // records further back are not checked for dead groups in this call.
      auto found = std::move(*it);
      recycle_pool_.erase(it);
      recycled_bytes_ -= get_byte_size(*found);
      return found;
    }
    ++it;
  }
  return nullptr;
}

void tex_manager::clear_recycle_pool() {
  // Declared outside the locked block, so the records are destroyed after the lock is released.
  std::list<std::shared_ptr<texture_data>> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto& record : recycle_pool_) record->recyclable_ = false;
    dropped.swap(recycle_pool_);
    recycled_bytes_ = 0;
  }
}

void tex_manager::queue_deletion(GLuint id, std::uint64_t share_group) {
  std::lock_guard lock(mutex_);
  // The id alone is not enough: name 7 in two share groups can be two different textures, and both
  // must be queued.
  const auto same = [&](const queued_name& q) { return q.id == id && q.share_group == share_group; };
  if (std::none_of(delete_queue_.begin(), delete_queue_.end(), same)) delete_queue_.push_back({id, share_group});
}

void tex_manager::queue_deletion(GLuint id) { queue_deletion(id, platform::window::current_share_group()); }

void tex_manager::gc() {
  monitoring::profiler_scope section("tex_manager::GC-release");
  const std::uint64_t group = platform::window::current_share_group();
  std::vector<GLuint> names;
  {
    std::lock_guard lock(mutex_);
    std::vector<queued_name> waiting;
    for (const queued_name& q : delete_queue_) {
      // Group 0 is deleted in whichever context runs this. A name that fits neither branch belongs
      // to a dead group and is dropped by the swap below.
      if (q.share_group == 0 || q.share_group == group) names.push_back(q.id);
      else if (platform::window::share_group_alive(q.share_group)) waiting.push_back(q);
    }
    delete_queue_.swap(waiting);
  }
  for (GLuint name : names) glDeleteTextures(1, &name);
}

std::vector<GLuint> tex_manager::get_delete_queue() const {
  std::lock_guard lock(mutex_);
  std::vector<GLuint> names;
  for (const queued_name& q : delete_queue_) names.push_back(q.id);
  return names;
}

std::size_t tex_manager::get_recycle_pool_size() const {
  std::lock_guard lock(mutex_);
  return recycle_pool_.size();
}

std::int64_t tex_manager::get_recycled_bytes() const {
  std::lock_guard lock(mutex_);
  return recycled_bytes_;
}

void tex_manager::set_recycle_budget(std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  // Takes effect at the next recycle; lowering the budget evicts nothing by itself.
  recycle_budget_ = bytes;
}

}  // namespace oxel::gl
