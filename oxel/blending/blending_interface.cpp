/*
 * Drives the blending computation of a preset and hands its results to the projectors. The options
 * choose between two paths: types 7 and 8 rebuild a cache that the outputs read directly, while
 * the others compute masks that a later distribute_masks turns into textures. A computed flag
 * links those two steps, and a request flag set on loading defers the computation to whoever takes
 * it.
 */
#include "oxel/blending/blending_interface.h"

#include <GL/glew.h>

#include <string>

#include "oxel/blending/mask_blending.h"
#include "oxel/log_stream.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_xml.h"
#include "oxel/xml_utils.h"

namespace oxel::blending {

namespace {
constexpr const char* source = "oxel/blending/blending_interface";
}  // namespace

blending_interface::blending_interface() : mask_blending_(std::make_unique<mask_blending>()) {}

blending_interface::~blending_interface() = default;

void blending_interface::compute_masks(sg::scene_graph* scene, sg::scene_state_key* preset) {
  if (scene == nullptr) return;
  mask_blending& m = *mask_blending_;
  const int type = options.blending_type;
  // Returns before the computed flag is set, so this path never makes is_compute_finished true.
  if (type == 7 || type == 8) {
    m.prepare_gpu_cache(*scene, preset);
    return;
  }
  m.set_debug(options.show_blending_debug);
  if (type >= 2 && type <= 6) {
    // Types 2 to 6 become modes 30 to 34.
    m.set_blending_mode(28 + type);
  } else {
    log_warning.begin_message("blending") << "blending type " << type << " (\"" << get_blending_type_name(type)
                                          << "\") cannot be computed; its masks are computed in mode "
                                          << m.get_blending_mode() << log_end;
  }
  m.set_mask_size(options.mask_width, options.mask_height);
  m.set_blur_radius(static_cast<int>(options.blending_blur));
  // The option is a percentage: 5 becomes a zone of 0.05.
  m.set_blending_zone(options.blending_zone_size * 0.01);
  // Read back instead of derived from the type, because a type that was refused above leaves the
  // earlier mode in force.
  const int mode = m.get_blending_mode();
  if (mode == mask_blending::blending_mode_3_3 || mode == mask_blending::blending_mode_3_4)
    m.compute_gpu_masks(*scene, preset);
  else
    m.compute_masks_gpu(*scene, preset);
  computed_ = true;
}

// The flag alone is not enough: it is set as soon as compute_masks returns, when the worker may
// still be running.
bool blending_interface::is_compute_finished() const { return computed_ && !mask_blending_->is_running(); }

void blending_interface::distribute_masks(sg::scene_graph& scene, sg::scene_state_key* preset) {
  // Cleared first, so one computation is handed out once even if no projector takes a mask.
  computed_ = false;
  for (sg::primitive* p : scene.get_projection_primitives(true, true)) {
    auto* device = dynamic_cast<sg::projector*>(p);
    if (device == nullptr) continue;
    sg::scene_animation_key_data* entry = preset != nullptr ? preset->find_entry(p->get_id()) : nullptr;
    // The null test must come first, as the code below writes into the entry. Resetting the
    // texture keeps a projector from showing a mask of an earlier preset or type.
    if (entry == nullptr || options.blending_type == 7 || !mask_blending::has_blending_surface(scene, *p)) {
      device->mask_texture = gl::texture_rectangle();
      continue;
    }
    const float_picture<1> mask = mask_blending_->get_mask(p->get_id());
    entry->mask = gl::texture_rectangle();
    entry->mask.create(mask.width(), mask.height(), mask.data(), GL_LUMINANCE, GL_RGBA32F, GL_FLOAT, false);
    device->mask_texture = entry->mask;
  }
}

void blending_interface::read_bi(std::istream& in) {
  if (!xml_utils::read_open_tag(in, "bi")) return;
  mask_blending_->get_blending_cache().clear();
  // Set before the options are read, so even an empty block asks for a computation.
  compute_requested_ = true;
  std::string token;
  // Tokens other than <bo> are skipped. The loop also ends when the stream does, and check_close
  // then gets something other than the closing tag.
  while (in >> token && token != "</bi>") {
    if (token == "<bo>") {
      options.read(in);
      sg::xml::expect_close(in, "</bo>", source);
    }
  }
  sg::xml::check_close(token, "</bi>", source);
}

}  // namespace oxel::blending

namespace oxel::blending {

namespace {
bool is_real_time_type(int type) { return type == 7 || type == 8; }
}  // namespace

const blending_cache& blending_interface::get_output_cache() const {
  // The result is returned by reference, so the empty cache has to outlive the call.
  static const blending_cache none;
  return is_real_time_type(options.blending_type) ? mask_blending_->get_blending_cache() : none;
}

blending_cache_info blending_interface::get_output_cache_info() const {
  const int type = options.blending_type;
  // The type is passed on even when blending is off.
  return {options.enable_blending && is_real_time_type(type), type};
}

}  // namespace oxel::blending
