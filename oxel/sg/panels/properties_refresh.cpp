// Each frame the options panels follow the editor: which panel is open,
// which sub-panel of Properties shows, the selected primitives' ids as the
// panels' string id, and the selected primitive's values in the
// Transformations and Properties panels.
#include <string>
#include <utility>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/math/quad.h"
#include "oxel/graph/graph.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/panels/list_refresh.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

using oglui::toolkit;

// The sub-panel of Properties for a primitive, in the order the kinds are
// tested (a particle system is an object too); 0 for a kind without one.
int properties_sub_panel_of(const primitive& p) {
  if (p.is_type_of(virtual_camera_type)) return 66;
  if (p.is_type_of(led_processor_type)) return 62;
  if (p.is_type_of(particle_system_type)) return 55;
  if (p.is_type_of(morvane_primitive_type)) return 13001;
  if (p.is_type_of(automation_primitive_type)) return 13501;
  if (p.is_type_of(default_object_type)) return 59;
  if (p.is_type_of(null_primitive_type)) return 2379;
  return 0;
}

}  // namespace

int sg_ui::properties_sub_panel_for(const primitive* p) { return p != nullptr ? properties_sub_panel_of(*p) : 0; }

void sg_ui::update_options_panels() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || sg_ == nullptr) return;
  auto* root =
      dynamic_cast<oglui::container*>(ui->get_item_in_container(ui_container_id, ui_id_base + view_window_item, oglui::type_widget));
  if (root != nullptr) {
    const primitive* selected = get_selected_primitive();
    update_graph_list(root);
    update_automation_properties(root);
    update_properties(root);
    update_properties_access(root);
    // The side windows stand at (303, 2) of the view window; the one of
    // `v3vwm` shows.
    for (const auto& [offset, mode] : {std::pair{properties_panel_item, 1}, std::pair{automation_panel_item, 2},
                                       std::pair{58, 3}, std::pair{device_control_panel_item, 4}})
      if (oglui::item* panel = root->find_item(ui_id_base + offset, oglui::type_widget)) {
        panel->set_visible(v3vwm == mode);
        if (offset != properties_panel_item) panel->set_position(303, 2);
      }
    if (oglui::item* automation = root->find_item(ui_id_base + automation_panel_item, oglui::type_widget)) {
      const bool own_panel = selected != nullptr && (selected->type() == morvane_primitive_type ||
                                                     selected->type() == automation_primitive_type);
      if (selected != nullptr) automation->set_enabled(!own_panel);
    }
    update_automation_panel();
    update_device_control_panel(root);
  }
  show_properties_panel(root);
  update_panel_selection(root);
}

void sg_ui::update_properties_access(oglui::container* root) {
  auto* panel = dynamic_cast<oglui::container*>(root->find_item(ui_id_base + 2379, oglui::type_widget));
  if (panel == nullptr || sg_ == nullptr) return;
  panel->set_children_enabled(sg_->get_root().count_descendants() > 0);
  if (const auto* null = dynamic_cast<const null_primitive*>(get_selected_primitive()))
    panel->set_slider_value(ui_id_base + 11154, null->null_id, false);
}

void sg_ui::update_graph_list(oglui::container* root) {
  primitive* selected = get_selected_primitive();
  if (selected == nullptr || !singleton<graph::graph_manager>::exists()) return;
  auto* graphs = dynamic_cast<oglui::combo*>(root->find_item(ui_id_base + 10047, oglui::type_combo));
  if (graphs == nullptr) return;
  const graph::graph_manager& manager = *singleton<graph::graph_manager>::get_instance();
  const int count = manager.get_graph_count();
  if (graphs->get_item_count() == count) {
    for (int i = 0; i < count; ++i) {
      const graph::graph* g = manager.get_graph_by_index(i);
      graphs->set_item_name(i, g->get_name());
      graphs->set_item_id(i, g->get_id());
    }
    if (const auto* particles = dynamic_cast<const particle_system_primitive*>(selected))
      graphs->set_selected_by_id(particles->get_ps_id());
  } else {
    graphs->clear();
    for (int i = 0; i < count; ++i) {
      const graph::graph* g = manager.get_graph_by_index(i);
      graphs->add_item(oglui::combo_item(g->get_name(), g->get_id()));
    }
  }
}

void sg_ui::show_properties_panel(oglui::container* root) {
  if (root == nullptr) return;
  auto* properties = dynamic_cast<oglui::container*>(root->find_item(ui_id_base + properties_panel_item, oglui::type_widget));
  if (properties == nullptr) return;
  const int sub_panel = properties_sub_panel_for(get_selected_primitive());
  const std::pair<int, int> shown{v3vwm, sub_panel};
  if (shown_properties_kind_ == shown) return;
  shown_properties_kind_ = shown;
  for (oglui::item* child : properties->get_items()) child->set_visible(false);
  if (v3vwm != 1 || sub_panel == 0) return;
  if (oglui::item* panel = properties->find_item(ui_id_base + sub_panel, oglui::type_widget)) panel->set_visible(true);
}

void sg_ui::update_panel_selection(oglui::container* scope) {
  if (sg_ == nullptr || scope == nullptr) return;
  std::string text;
  for (std::int32_t id : sg_->get_selected_primitive_ids()) text += std::to_string(id) + " ";
  if (last_selection_text_ == text) return;
  last_selection_text_ = text;
  for (int offset : {properties_panel_item, automation_panel_item, 58, device_control_panel_item, 11153, 14002})
    for (oglui::item* it : scope->find_items(ui_id_base + offset, oglui::type_any)) {
      it->set_string_id(text);
      if (oglui::container* c = oglui::as_container(it)) c->set_string_id_recursive(text, true, true);
    }
}

void sg_ui::update_properties(oglui::container* root) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || sg_ == nullptr || root == nullptr) return;
  const int b = ui_id_base;
  auto* properties = dynamic_cast<oglui::container*>(root->find_item(b + properties_panel_item, oglui::type_widget));
  auto* transformations =
      dynamic_cast<oglui::container*>(ui->get_item_in_container(ui_container_id, b + 58, oglui::type_widget));
  if (properties == nullptr || transformations == nullptr ||
      ui->get_item_in_container(ui_container_id, b + view_window_item, oglui::type_widget) == nullptr)
    return;
  properties->set_children_enabled(sg_->get_root().count_descendants() > 0);
  primitive* p = get_selected_primitive();
  if (p == nullptr) return;

  const auto slider = [&](oglui::container* c, int offset, double value) { c->set_slider_value(b + offset, value, false); };
  const auto toggle = [&](oglui::container* c, int offset, bool value) { c->set_toggle_value_by_id(b + offset, value, false); };
  const auto combo = [&](oglui::container* c, int offset, int id) { c->set_combo_selection_by_id(b + offset, id, false); };
  const auto sliders3 = [&](oglui::container* c, int offset, const math::vector<3, double>& v) {
    for (int i = 0; i < 3; ++i) slider(c, offset + i, v[i]);
  };

  // The transformations.
  oglui::container* t = transformations;
  toggle(t, 11110, p->ipt);
  sliders3(t, 10006, p->get_translation());
  for (int i = 0; i < 3; ++i) slider(t, 10199 + i, p->get_translation_offset()[i]);
  sliders3(t, 10009, p->get_scale());
  toggle(t, 10209, p->get_ucsx());
  toggle(t, 10223, p->get_ucsy());
  const math::quad texture_quad = p->get_texture_quad();
  slider(t, 10218, texture_quad.get_origin().x());
  slider(t, 10219, texture_quad.get_origin().y());
  slider(t, 10227, p->get_csbbo().x());
  slider(t, 10228, p->get_csbbo().y());
  slider(t, 10220, texture_quad.get_size().x());
  slider(t, 10221, texture_quad.get_size().y());
  sliders3(t, 10012, p->get_rotation());
  slider(t, 10032, p->get_axis_rotation_angle());
  sliders3(t, 10033, p->get_axis_rotation());
  slider(t, 10210, p->get_rotation_angle_offset());
  for (int i = 0; i < 3; ++i) slider(t, 10202 + i, p->get_rotation_offset()[i]);
  sliders3(t, 10182, p->get_tco());
  if (tex_transfer_enabled) {
    slider(t, 10015, p->get_tex_transfer_start().x() * 100.0);
    slider(t, 10016, p->get_tex_transfer_start().y() * 100.0);
    slider(t, 10017, p->get_tex_transfer_end().x() * 100.0);
    slider(t, 10018, p->get_tex_transfer_end().y() * 100.0);
  }

  // What every primitive has; the sub-panels share these ids.
  oglui::container* c = properties;
  toggle(c, 10024, p->get_model_culling());
  toggle(c, 10023, p->get_front_face_culling());
  slider(c, 10046, p->get_opacity());
  slider(c, 10048, p->get_silhouette_opacity());
  slider(c, 11115, p->get_silhouette_pj_size());
  toggle(c, 10049, p->get_silh_aa());
  toggle(c, 10050, p->get_normalize_tex());
  slider(c, 11042, p->get_pix_res_x());
  slider(c, 11043, p->get_pix_res_y());
  c->set_item_label(b + metadata_text_item, p->get_smd(), false);

  if (p->is_type_of(default_object_type)) {
    if (auto* o = dynamic_cast<object*>(p)) update_object_properties(root, *o);
  } else if (p->is_type_of(virtual_camera_type)) {
    if (auto* camera = dynamic_cast<virtual_camera*>(p)) update_camera_properties_page(root, *camera);
  }

  // The rigid points: rebuilt only when their number changed.
  const std::vector<ps_item>& points = p->get_ps_items();
  const int count = static_cast<int>(points.size());
  std::vector<oglui::item*> rigid_combos = root->find_items(b + 11002, oglui::type_combo);
  for (oglui::item* it : root->find_items(b + 11107, oglui::type_combo)) rigid_combos.push_back(it);
  for (oglui::item* it : rigid_combos) {
    auto* rigid = static_cast<oglui::combo*>(it);
    if (rigid->get_item_count() == count) continue;
    rigid->clear();
    for (int i = 0; i < count; ++i) rigid->add_item(oglui::combo_item(std::to_string(i), i));
  }

  update_calibration_display_properties(root, *p);

  const int current = p->get_selected_ps_item();
  combo(root, 11002, current);
  combo(root, 11107, current);
  slider(root, 11003, current >= 0 && current < count ? points[static_cast<std::size_t>(current)].tracker_id : -1);
  slider(c, 11044, p->get_v_radius());
  slider(c, 11045, p->get_v_sigma());
  slider(c, 11049, p->get_v_gauss_norm());
  slider(c, 11050, p->get_v_fade_time());
  slider(c, 11047, p->get_v_max_track());
  toggle(c, 11046, p->get_v_tracking());
  if (auto* models = dynamic_cast<oglui::combo*>(ui->get_item(b + models_combo_item, oglui::type_combo))) {
    models->set_visible(p->type() == default_object_type);
    if (p->type() == default_object_type)
      for (int i = 0; i < models->get_item_count(); ++i)
        if (models->get_item(i)->name == p->get_model_name()) {
          models->set_selected_index(i);
          break;
        }
  }
}

void sg_ui::update_object_properties(oglui::container* root, object& o) {
  const int b = ui_id_base;
  auto* c = dynamic_cast<oglui::container*>(root->find_item(b + properties_panel_item, oglui::type_widget));
  if (c == nullptr) return;
  const auto slider = [&](int offset, double value) { c->set_slider_value(b + offset, value, false); };
  const auto toggle = [&](int offset, bool value) { c->set_toggle_value_by_id(b + offset, value, false); };
  const auto combo = [&](int offset, int id) { c->set_combo_selection_by_id(b + offset, id, false); };
  combo(10022, static_cast<int>(o.blend_mode));
  toggle(10207, o.ignore_blending);
  toggle(10056, o.normal_based_blending);
  toggle(10057, o.normal_culling);
  toggle(10058, o.normal_invert);
  toggle(10229, o.tex_repeat);
  toggle(10215, o.shadow_check);
  toggle(10042, o.center_pivot);
  toggle(10213, o.splitting);
  toggle(10217, o.use_alpha);
  slider(10045, o.convergence);
  slider(10212, o.blending_threshold);
  combo(10028, static_cast<int>(o.display_mode));
  combo(10044, static_cast<int>(o.hierarchy_mode));
  for (int i = 0; i < 3; ++i) {
    slider(11018 + i, o.ambiant_c[i]);
    slider(11022 + i, o.diffuse_c[i]);
    slider(11026 + i, o.specular_c[i]);
  }
  slider(11029, o.specular_decay);
  combo(11016, material_type);
  oglui::item* materials[3] = {c->find_item(b + 11017, oglui::type_widget), c->find_item(b + 11021, oglui::type_widget),
                               c->find_item(b + 11025, oglui::type_widget)};
  if (materials[0] != nullptr && materials[1] != nullptr && materials[2] != nullptr && material_type >= 0 &&
      material_type <= 2)
    for (int i = 0; i < 3; ++i) materials[i]->set_visible(i == material_type);

  root->set_combo_selection_by_id(b + 2320, preview_mode, false);
  // The projectors that show the object, and the displays it can be added to.
  if (auto* shown_by = dynamic_cast<oglui::list*>(root->find_item(b + 11103, oglui::type_list))) {
    std::vector<primitive*> projectors;
    for (primitive* d : sg_->get_displays_showing(&o))
      if (d->type() == projector_type) projectors.push_back(d);
    if (shown_by->get_row_count() == static_cast<int>(projectors.size())) {
      for (int i = 0; i < shown_by->get_row_count(); ++i) {
        oglui::list_item* row = shown_by->get_list_item(i);
        row->set_label(projectors[static_cast<std::size_t>(i)]->get_label());
        row->set_custom_id(projectors[static_cast<std::size_t>(i)]->get_id());
      }
    } else {
      shown_by->clear();
      for (primitive* d : projectors) {
        auto* row = new oglui::list_item(d->get_label(), d->get_id());
        row->set_icon(true, 23);
        shown_by->add_item(row);
      }
    }
  }
  if (auto* assigned = dynamic_cast<oglui::combo*>(root->find_item(b + 11105, oglui::type_combo))) {
    std::vector<oglui::combo_item> expected{{"Add to Display", -1}};
    for (primitive* d : sg_->get_primitive_list())
      if (d->type() == projector_type) expected.emplace_back(d->get_label(), d->get_id());
    for (primitive* d : sg_->get_led_processor_primitives()) expected.emplace_back(d->get_label(), d->get_id());
    panels::mirror_entries(*assigned, expected);
    assigned->set_selected_by_id(-1);
  }
}

}  // namespace oxel::sg
