#include "oxel/media/media_view_preview.h"

#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/widget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "oxel/media/media.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/sg/model_library.h"
#include "oxel/singleton.h"

namespace oxel::media {
namespace {

// Grows the box by the model's own box and those of its sub-models.
void grow_box(sg::mesh_model& m, std::array<double, 3>& low, std::array<double, 3>& high) {
  std::vector<sg::mesh_model*> models{&m};
  for (sg::mesh_model* sub : m.get_flattened()) models.push_back(sub);
  for (const sg::mesh_model* part : models) {
    if (part->get_element_count() == 0) continue;
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], part->get_bbox_min()[axis]);
      high[axis] = std::max(high[axis], part->get_bbox_max()[axis]);
    }
  }
}

}  // namespace

oglui::widget* media_view_preview::build(int base_id) {
  base_id_ = base_id;
  root_ = new oglui::widget("Preview", oglui::invalid_id, visible_, true, true);
  root_->set_colors({0.1, 0.1, 0.1, 1.0}, {0.1, 0.1, 0.1, 1.0});
  root_->set_force_draw_background(true);
  root_->set_margin(0);
  root_->set_spacing(0);
  root_->set_min_size(520, root_->get_min_size()[1]);
  const int width = std::max(520, root_->get_size()[0]);
  auto* empty = new oglui::widget("", oglui::invalid_id, true, false, true);
  empty->set_margin(0);
  empty->set_spacing(0);
  empty->set_size(width, width * 3 / 4);
  auto* text = new oglui::label("No Preview Available", oglui::invalid_id);
  text->set_size(width, text->get_size()[1]);
  text->set_position_policy(6);
  empty->add_item(text);
  root_->add_item(empty);
  return root_;
}

void media_view_preview::on_notification(const std::shared_ptr<notification_object>& payload) {
  if (!payload || payload->get_type_name() != media_task_notification::type_name) return;
  const int kind = static_cast<const media_task_notification&>(*payload).get_code();
  if (kind == media_task_notification::code_posted || kind == media_task_notification::code_started ||
      kind == media_task_notification::code_progress || kind == media_task_notification::code_done)
    dirty = true;
}

void media_view_preview::set_page(unsigned page) {
  player_.close();
  picture_ = picture<3>();
  media_shown_.clear();
  model_shown_.clear();
  page_ = page;
  if (!built_items) return;
  built_items->empty_label = page == page_empty;
  built_items->picture_view = page == page_image || page == page_video || page == page_audio;
  built_items->model_view = page == page_model;
  built_items->controls = page == page_video || page == page_audio;
  built_items->inner_play = false;
}

void media_view_preview::show_model(const media& item) {
  const std::string before = model_shown_;
  const std::string name = item.get_name();
  model_shown_ = name;
  auto* models = singleton<sg::model_library>::get_instance();
  sg::mesh_model* found = models->find_model(name);
  if (found == nullptr) {
    models->add_model(models->load_model(get_media_path(item)));
    found = models->find_model(name);
  }
  if (found == nullptr) {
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
  camera.distance = 2.0 * d;
  camera.yaw = std::atan2(2.0 * d, 0.0);
  camera.pitch = 0.0;
}

}  // namespace oxel::media
