/*
 * Rebuilds the list of texture thumbnails for a view, but only when the manager's change flag has
 * been raised since the last rebuild.
 */
#include <algorithm>
#include <map>
#include <string>

#include "oxel/gl/tex_manager.h"

namespace oxel::gl {

void tex_manager::fill_texture_view(texture_view& view) {
  if (!gc_flag_.load()) return;
  if (!view.displayed || view.minimized) {
    // The flag stays raised here, so the list is rebuilt once the view is shown again.
    view.entries.clear();
    return;
  }
  // Dropping the old thumbnails raises the flag again; it is cleared below.
  view.entries.clear();
  {
    std::lock_guard lock(mutex_);
    // Handles that share a GL name collapse into one entry, and the entries come out in ascending
    // name order.
    std::map<GLuint, texture*> by_name;
    for (texture* tex : textures_)
      if (tex->is_valid()) by_name[tex->get_id()] = tex;
    for (const auto& [name, tex] : by_name) {
      const auto* rectangle = dynamic_cast<texture_rectangle*>(tex);
      if (rectangle == nullptr) continue;
      // The entry holds a copy of the handle, which keeps the texture's record alive while it is
      // listed.
      texture_view::entry e{*rectangle, texture_view::max_icon_size,
                            texture_view::max_icon_size, ""};
      const int width = tex->get_width();
      const int height = tex->get_height();
      if (width > 0 && height > 0) {
        // The width is capped and the height follows the aspect ratio: with a cap of 100, a
        // 400x200 texture gives 200 / 400 * 100, a 100x50 icon.
        e.icon_width = std::min(texture_view::max_icon_size, width);
        e.icon_height = static_cast<int>(static_cast<double>(height) / width * e.icon_width);
      }
      e.label = "id: " + std::to_string(name) + " size: " + std::to_string(width) + "x" +
                std::to_string(height);
      view.entries.push_back(std::move(e));
    }
  }
  ++view.generation;
  gc_flag_.store(false);
}

}  // namespace oxel::gl
