#include "platform/camera_library/camera_view_cache.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace platform::camera_library {

namespace {

// A few views, newest last: one per camera that takes pictures at once.
// Their memory is bounded as well, a view of many sub-cells holding tables
// per frame pixel and per column and row.
constexpr std::size_t most_views = 4;
constexpr std::size_t most_view_bytes = std::size_t{256} << 20;

struct view_cache {
  std::mutex mutex;
  std::vector<std::shared_ptr<const camera_view>> views;
};

// Never destroyed: a camera's thread may still take a picture while the
// process's statics are torn down.
view_cache& cache() {
  static view_cache* const kept = new view_cache;
  return *kept;
}

}  // namespace

std::shared_ptr<const camera_view> camera_view_for(const picture_source* picture, int frame_width, int frame_height,
                                                   int width, int height, const sensor_model& sensor) {
  view_cache& kept = cache();
  {
    const std::lock_guard lock(kept.mutex);
    for (std::size_t i = kept.views.size(); i-- > 0;) {
      if (!same_view(kept.views[i]->key(), picture, frame_width, frame_height, width, height, sensor)) continue;
      std::shared_ptr<const camera_view> found = kept.views[i];
      kept.views.erase(kept.views.begin() + static_cast<std::ptrdiff_t>(i));
      kept.views.push_back(found);
      return found;
    }
  }
  // Made outside the lock: another camera's thread need not wait for it.
  auto made = std::make_shared<const camera_view>(view_key_of(picture, frame_width, frame_height, width, height, sensor));
  const std::lock_guard lock(kept.mutex);
  kept.views.push_back(made);
  std::size_t bytes = 0;
  for (const auto& view : kept.views) bytes += view->bytes();
  while (!kept.views.empty() && (kept.views.size() > most_views || bytes > most_view_bytes)) {
    bytes -= kept.views.front()->bytes();
    kept.views.erase(kept.views.begin());
  }
  return made;
}

void forget_camera_views() {
  view_cache& kept = cache();
  const std::lock_guard lock(kept.mutex);
  kept.views.clear();
}

}  // namespace platform::camera_library
