/*
 * Switches the preview between its pages and aims the camera at a 3D model. A page change closes
 * the player and forgets what was shown, and the page number alone decides which widgets are
 * visible. A model is looked up by name in the shared library, loaded from its file on a miss, and
 * replaced by the empty page when that fails too.
 */
#include "oxel/media/media_preview_panel.h"

#include <cmath>
#include <limits>
#include <vector>

#include "oxel/media/media.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"

namespace oxel::media {
namespace {

// Grows the box by the model's own box and those of its sub-models.
void grow_box(sg::mesh_model& m, std::array<double, 3>& low, std::array<double, 3>& high) {
  std::vector<sg::mesh_model*> models{&m};
  for (sg::mesh_model* sub : m.get_flattened()) models.push_back(sub);
  for (const sg::mesh_model* part : models) {
    // A part without elements is left out, so whatever its box holds cannot widen the result.
    if (part->get_element_count() == 0) continue;
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], part->get_bbox_min()[axis]);
      high[axis] = std::max(high[axis], part->get_bbox_max()[axis]);
    }
  }
}

}  // namespace

void media_preview_panel::set_page(unsigned page) {
  player_.close();
  picture_ = picture<3>();
  media_shown_.clear();
  model_shown_.clear();
  page_ = page;
  // Before the widgets are built, the page is only remembered in page_.
  if (!built_items) return;
  built_items->empty_label = page == page_empty;
  built_items->picture_view = page == page_image || page == page_video || page == page_audio;
  built_items->model_view = page == page_model;
  built_items->controls = page == page_video || page == page_audio;
  built_items->inner_play = false;
}

void media_preview_panel::show_model(const media& item) {
  // Kept because model_shown_ is overwritten at once; the comparison further down uses it to leave
  // the operator's view alone when the same model is shown again.
  const std::string before = model_shown_;
  const std::string name = item.get_name();
  model_shown_ = name;
  auto* models = singleton<sg::model_library>::get_instance();
  sg::mesh_model* found = models->find_model(name);
  if (found == nullptr) {
    models->add_model(models->load_model_file(get_media_path(item)));
    found = models->find_model(name);
  }
  if (found == nullptr) {
    // set_page also clears model_shown_, so a later success with the same name aims the camera
    // afresh.
    set_page(page_empty);
    return;
  }
  if (name == before) return;
  constexpr double big = std::numeric_limits<double>::max();
  std::array<double, 3> low{big, big, big};
  std::array<double, 3> high{-big, -big, -big};
  grow_box(*found, low, high);
  std::array<double, 3> half{};
  double length = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    camera.target[axis] = (low[axis] + high[axis]) * 0.5;
    half[axis] = (high[axis] - low[axis]) * 0.5;
    length += half[axis] * half[axis];
  }
  const double d = std::sqrt(length);
  // d is half the box's diagonal, so the camera stands one whole diagonal away: a 2 x 4 x 4 box
  // has halves 1, 2, 2, which gives d = 3 and distance 6.
  camera.distance = 2.0 * d;
  // With a zero second argument this is a quarter turn (pi/2) for any d above zero, whatever the
  // model's size.
  camera.yaw = std::atan2(2.0 * d, 0.0);
  camera.pitch = 0.0;
}

}  // namespace oxel::media
