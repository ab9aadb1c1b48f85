#include "oxel/blending/blending_interface.h"

#include <string>

#include "oxel/assert.h"
#include "oxel/blending/mask_blending.h"
#include "oxel/sg/object.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"

namespace oxel::blending {

namespace {
constexpr const char* source = "oxel/blending/blending_interface";
}  // namespace

blending_interface::blending_interface() : engine_(std::make_unique<mask_blending>()) {}

blending_interface::~blending_interface() = default;

void blending_interface::compute(sg::scene_graph& scene, sg::scene_state_key* preset) {
  if (compute_) {
    compute_(*this, scene, preset);
    return;
  }
  const int type = options.blending_type;
  if (type == 7 || type == 8) return;
  if (OXEL_ASSERT(type >= 2 && type <= 6, "blending type with a mask program variant"))
    engine_->set_mode(mask_blending::mode_of_blending_type(type));
  engine_->set_mask_size(options.mask_width, options.mask_height);
  engine_->set_blur(options.blending_blur);
  engine_->set_zone(options.blending_zone_size / 100.0);
  engine_->set_save_masks(options.show_blending_debug);
  if (type != 5 && type != 6) return;
  engine_->compute_gpu_masks(scene, preset);
  std::vector<projector_mask> masks;
  for (const mask_blending::mask_slot& slot : engine_->get_mask_data()) {
    if (!slot.stored) continue;
    projector_mask mask;
    mask.primitive_id = slot.projector_id;
    mask.width = slot.width;
    mask.height = slot.height;
    mask.values = slot.values;
    masks.push_back(std::move(mask));
  }
  set_masks(std::move(masks));
  set_result_ready(true);
}

bool blending_interface::is_result_ready() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return ready_ && !computing_;
}

void blending_interface::set_result_ready(bool ready) {
  const std::lock_guard<std::mutex> lock(mutex_);
  ready_ = ready;
}

void blending_interface::set_computing(bool computing) {
  const std::lock_guard<std::mutex> lock(mutex_);
  computing_ = computing;
}

void blending_interface::set_masks(std::vector<projector_mask> masks) {
  const std::lock_guard<std::mutex> lock(mutex_);
  masks_ = std::move(masks);
}

projector_mask blending_interface::find_mask(std::int32_t primitive_id) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const projector_mask& m : masks_)
    if (m.primitive_id == primitive_id) return m;
  projector_mask unit;
  unit.primitive_id = primitive_id;
  return unit;
}

void blending_interface::reset_masks() {
  const std::lock_guard<std::mutex> lock(mutex_);
  masks_.clear();
}

void blending_interface::read_bi(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "bi")) return;
  engine_->get_blending_cache().clear();
  std::string token;
  while (in >> token && token != "</bi>") {
    if (token == "<bo>") {
      options.read(in);
      sg::xml::expect_close(in, "</bo>", source);
    }
  }
  sg::xml::check_close(token, "</bi>", source);
}

void blending_interface::upload_masks(sg::scene_graph& scene, sg::scene_state_key* preset) {
  set_result_ready(false);
  if (preset == nullptr) return;
  for (sg::primitive* p : scene.get_projection_primitives(true, true)) {
    auto* device = dynamic_cast<sg::projector*>(p);
    if (device == nullptr) continue;
    if (!is_projector_blended(scene, *p) || options.blending_type == 7) {
      device->mask_texture = gl::texture_rectangle();
      continue;
    }
    sg::scene_animation_key_data* entry = preset->find_entry(p->get_id());
    if (entry == nullptr) continue;  // keeps its mask
    const projector_mask mask = find_mask(p->get_id());
    entry->mask = gl::texture_rectangle();
    entry->mask.create(mask.width, mask.height, mask.values.data(), GL_LUMINANCE, GL_RGBA32F, GL_FLOAT, false);
    device->mask_texture = entry->mask;
  }
}

bool is_projector_blended(sg::scene_graph& scene, sg::primitive& projector) {
  sg::projector_animation_key* key = projector.get_current_projector_key();
  if (key == nullptr) return false;
  std::vector<std::int32_t> seen;
  const sg::fix_data* preset = key->fix_id >= 0 ? key->get_current_fix_data() : nullptr;
  if (preset != nullptr) {
    for (const sg::visibility_entry& v : preset->visibility_list)
      if (!v.blocker) seen.push_back(v.id);
  } else {
    for (const sg::view_control& view : key->get_views())
      for (const std::int32_t id : view.get_visibility_ids(false)) seen.push_back(id);
  }
  for (const std::int32_t id : seen) {
    const auto* surface = dynamic_cast<const sg::object*>(scene.get_primitive(id));
    if (surface == nullptr || surface->type() != sg::default_object_type) continue;
    const std::uint32_t mode = surface->get_blend_mode();
    if (mode == sg::blending_use_in_blending || mode == sg::blending_blender || mode == sg::blending_shadow_projection)
      return true;
  }
  return false;
}

}  // namespace oxel::blending
