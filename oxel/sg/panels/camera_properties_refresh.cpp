// Each frame, for a selected camera, projector or moving light: the camera
// sub-panel follows its current view, lens and device settings; the
// projector statistics window its throw figures; and the device that is
// being calibrated (or else the selection) fills the fixture, input,
// target-tracking and twister controls of the tool windows.
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/assert.h"
#include "oxel/calibration_tools/calibration_3d_interface.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/io/artnet.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/sg/panels/list_refresh.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"

namespace oxel::sg {

namespace {

// 180 divided by pi. A principal point component of 0.01 radians shows as about 0.573 degrees.
constexpr double radians_to_degrees = 57.29577951308232;
// The degree sign of the toolkit's 8-bit text.
constexpr char degree_sign = '\xB0';

// The first matching type wins. The result is used both as an id in the "display type" combo and
// to choose which of the three brand combos shows; -1 matches none of them.
int device_kind(const primitive& p) {
  if (p.is_type_of(projector_type)) return 0;
  if (p.is_type_of(camera_type)) return 1;
  if (p.is_type_of(moving_light_type)) return 2;
  return -1;
}

// "Not Linked" and then "k- name" for each live input, in id order.
void mirror_input_devices(oglui::combo& combo) {
  const std::map<int, std::shared_ptr<input_device::input_device>> devices =
      input_device::input_device_manager::instance().get_input_devices();
  std::vector<oglui::combo_item> expected{{"Not Linked", -1}};
  // The number shown is the position in the list, not the device id. Devices with ids 3 and 7 read
  // "1- ..." and "2- ..." but keep 3 and 7 as entry ids. A null device still gets an entry, with
  // an empty name, so the numbering has no gap.
  int k = 1;
  for (const auto& [id, device] : devices)
    expected.emplace_back(std::to_string(k++) + "- " + (device ? device->get_name() : std::string()), id);
  panels::mirror_entries(combo, expected);
}

}  // namespace

std::vector<std::pair<int, std::string>> sg_ui::projector_statistics_texts(
    const std::array<double, projector::statistics_count>& s) {
  struct row {
    int offset;
    const char* prefix;
    int index;
    double factor;
    const char* suffix;
  };
  // Rows without a suffix end in the degree sign. Holding it in a static string gives a terminated
  // text that c_str() can return for every row.
  static const std::string degrees(1, degree_sign);
  // Each row names the label's offset, the text around the number, the index into s and a factor.
  // The factor is 1 except for the two lens shifts, which are stored as fractions: 0.25 becomes
  // "25.00%".
  const row rows[] = {
      {11034, "distance : ", projector::stat_distance, 1.0, "m"},
      {11035, "area : ", projector::stat_area, 1.0, "m2"},
      {11127, "base width : ", projector::stat_base_width, 1.0, "m"},
      {11128, "base height : ", projector::stat_base_height, 1.0, "m"},
      {11129, "base diagonal : ", projector::stat_base_diagonal, 1.0, "m"},
      {11036, "pixel width : ", projector::stat_pixel_width, 1.0, "mm"},
      {11037, "pixel height : ", projector::stat_pixel_height, 1.0, "mm"},
      {11038, "power : ", projector::stat_power, 1.0, "lux"},
      {11130, "FOVx : ", projector::stat_fov_x, 1.0, nullptr},
      {11039, "FOVy : ", projector::stat_fov_y, 1.0, nullptr},
      {11040, "lens : ", projector::stat_lens, 1.0, ":1"},
      {11162, "lens shift X : ", projector::stat_lens_shift_x, 100.0, "%"},
      {11163, "lens shift Y : ", projector::stat_lens_shift_y, 100.0, "%"},
      {11165, "altitude : ", projector::stat_altitude, 1.0, nullptr},
      {11164, "azimut : ", projector::stat_azimut, 1.0, nullptr},
  };
  std::vector<std::pair<int, std::string>> out;
  std::ostringstream text;
  text << std::fixed << std::setprecision(2);
  for (const row& r : rows) {
    // Emptying the buffer leaves the fixed, two-decimal format in force, so it is set just once
    // before the loop. A distance of 3.14159 gives "distance : 3.14m".
    text.str("");
    text << r.prefix << s[static_cast<std::size_t>(r.index)] * r.factor << (r.suffix != nullptr ? r.suffix : degrees.c_str());
    // The offset goes out without ui_id_base; the caller adds the base when it sets the label.
    out.emplace_back(r.offset, text.str());
  }
  return out;
}

void sg_ui::update_camera_properties_page(oglui::container* root, virtual_camera& p) {
  const int b = ui_id_base;
  auto* c = dynamic_cast<oglui::container*>(root->find_item(b + properties_panel_item, oglui::type_widget));
  if (c == nullptr) return;
  sg::view_control& view = p.get_current_view_control();
  calibration::calibration_3d_interface& calib = view.get_calib_interface();
  // A field of view that is zero, negative or NaN counts as ortho whatever the mode. This is not
  // the opposite of perspective: mode 0 with fovy 0 makes both true, and mode 2 with a positive
  // fovy makes both false.
  const bool ortho = view.projection_mode == 1 || !(view.view_fovy > 0.0);
  const bool perspective = view.projection_mode == 0;
  // One active calibration point is enough to lock a projector or camera. The lock disables dolly,
  // look-at, aspect ratio and portrait mode below, while fovy and the lens shift percentages stay
  // editable in perspective mode.
  const bool locked = (p.is_type_of(projector_type) || p.is_type_of(camera_type)) && calib.get_active_point_count() > 0;
  const int kind = device_kind(p);
  const auto find = [&](int offset, int type) { return c->find_item(b + offset, type); };
  const auto slider = [&](int offset, double value) { c->set_slider_value(b + offset, value, false); };
  const auto toggle = [&](int offset, bool value) { c->set_toggle_value_by_id(b + offset, value, false); };
  const auto combo = [&](int offset, int id) { c->set_combo_selection_by_id(b + offset, id, false); };
  // Acts on every item that carries the id, not just the first one found.
  const auto enable = [&](int offset, int type, bool on) {
    for (oglui::item* it : c->find_items(b + offset, type)) it->set_enabled(on);
  };

  combo(11068, kind);
  device_model_library& models = *singleton<device_model_library>::get_instance();
  // The index within the device's kind is also the entry id that make_brand_model_combo gave each
  // model.
  const int model_index = models.index_of(&p.body_model);
  for (int i = 0; i < 3; ++i) {
    const int offset = (i == 0 ? 11072 : i == 1 ? 11073 : 11126);
    if (auto* brand = dynamic_cast<oglui::combo*>(find(offset, oglui::type_combo))) {
      // At most one combo stays visible. With kind -1 all three are hidden and no model is
      // selected.
      brand->set_visible(kind == i);
      if (kind == i) brand->set_selected_by_id(model_index);
    }
  }
  if (oglui::item* input = find(11131, oglui::type_widget)) input->set_visible(kind == 1);
  if (kind == 1)
    if (auto* inputs = dynamic_cast<oglui::combo*>(find(10073, oglui::type_combo))) {
      // The list is brought up to date before the selection, so that a newly connected device
      // already has its entry when its id is selected. An id of -1 selects "Not Linked".
      mirror_input_devices(*inputs);
      inputs->set_selected_by_id(p.linked_camera_data_id);
    }
  // The aspect ratio slider and the two ortho size sliders replace each other, so only the ones
  // that apply to the view are visible.
  if (oglui::item* aspect = find(10068, oglui::type_slider)) aspect->set_visible(!ortho);
  for (int offset : {10071, 10072})
    if (oglui::item* size = find(offset, oglui::type_slider)) size->set_visible(ortho);

  combo(11114, view.projection_mode);
  slider(10064, view.view_fovy);
  enable(10064, oglui::type_slider, perspective);
  slider(10059, view.distance);
  const sg::view_control::vector3 look_at = view.get_look_at_point();
  for (int i = 0; i < 3; ++i) slider(10065 + i, look_at[i]);
  slider(10068, view.view_aspect_ratio);
  for (int offset : {10059, 10065, 10066, 10067, 10068}) enable(offset, oglui::type_slider, perspective && !locked);
  // The offset is stored as a fraction and shown as a percentage: 0.1 becomes 10 on a slider that
  // runs from -50 to 50.
  slider(11051, view.c_offset.x() * 100.0);
  slider(11052, view.c_offset.y() * 100.0);
  enable(11051, oglui::type_slider, perspective);
  enable(11052, oglui::type_slider, perspective);
  toggle(11041, view.portrait_mode);
  enable(11041, oglui::type_toggle, perspective && !locked);
  slider(10069, view.distance);
  enable(10069, oglui::type_slider, perspective);

  // A device directly under another camera-family primitive does not own its array. The values are
  // still written, but the sliders, the direction combo and the single target toggle are disabled.
  const bool array_owner = p.get_parent() == nullptr || !p.get_parent()->is_type_of(virtual_camera_type);
  const array_data& a = p.array;
  slider(11132, a.aw);
  slider(11133, a.ah);
  slider(11134, a.awo);
  slider(11135, a.aho);
  slider(11139, a.z_offset);
  slider(11138, a.atl);
  combo(11136, a.ad);
  toggle(11137, a.alt);
  for (int offset : {11132, 11133, 11134, 11135, 11139, 11138}) enable(offset, oglui::type_slider, array_owner);
  enable(11136, oglui::type_combo, array_owner);
  enable(11137, oglui::type_toggle, array_owner);

  slider(10071, view.ortho_width);
  slider(10072, view.ortho_height);
  slider(11070, calib.get_distortion_k1());
  slider(11071, calib.get_distortion_k2());
  slider(11112, view.fmin);
  slider(11113, view.fmax);
  combo(11094, static_cast<int>(p.blend_channel));
  // The pair is kept for the rest of the method, because the statistics window further down shows
  // the same resolution.
  const auto [resolution_x, resolution_y] = p.get_projector_resolution();
  slider(11032, resolution_x);
  slider(11033, resolution_y);
  toggle(11004, p.enable_shading);
  toggle(11010, p.enable_shadow_map);
  for (int i = 0; i < 3; ++i) slider(11005 + i, p.projection_color[static_cast<std::size_t>(i)]);
  slider(11008, p.texture_projection_mix);
  slider(11009, p.texture_colorize);
  slider(11011, p.shadow_map_resolution.first);
  slider(11012, p.shadow_map_resolution.second);
  slider(11013, p.shadow_map_z_offset);
  slider(11197, view.max_plength);
  slider(11116, p.beam_opacity);
  slider(11117, p.beam_noise_scale);
  slider(11014, p.portal_density);
  slider(11015, p.portal_intensity);

  // The lens shift in degrees belongs to moving lights.
  if (oglui::item* shift = find(11166, oglui::type_toggle); shift != nullptr && shift->get_parent() != nullptr) {
    // The box was created without an id, so it is reached as the toggle's parent. For other kinds
    // it is hidden and its values are left as they were.
    shift->get_parent()->set_visible(kind == 2);
    if (kind == 2) {
      toggle(11166, calib.is_valid());
      slider(11167, calib.get_principal_point()[0] * radians_to_degrees);
      slider(11168, calib.get_principal_point()[1] * radians_to_degrees);
    }
  }

  // The moving-light beam settings.
  oglui::item* light_channel = find(11195, oglui::type_combo);
  std::vector<oglui::item*> ml_sliders;
  for (int offset : {11196, 11188, 11191, 11189, 11190})
    if (oglui::item* s = find(offset, oglui::type_slider)) ml_sliders.push_back(s);
  // The group is updated only when the combo and all the sliders exist. The 5 is the number of
  // offsets in the loop above, so adding or removing an offset there means changing it here, or
  // the whole group stops refreshing.
  if (light_channel != nullptr && ml_sliders.size() == 5) {
    for (oglui::item* s : ml_sliders) s->set_visible(kind == 2);
    light_channel->set_enabled(kind == 2);
    // These fields belong to projector, not virtual_camera, so the cast is needed before they can
    // be read.
    if (auto* light = dynamic_cast<projector*>(&p); light != nullptr && kind == 2) {
      slider(11196, light->mlvi);
      slider(11188, light->mlf);
      slider(11191, light->ml_iris);
      slider(11189, light->mlgi);
      slider(11190, light->mlgs);
      combo(11195, static_cast<int>(light->light_channel));
    }
  }

  // The "Projector Stats" window, while it shows.
  auto* stats = dynamic_cast<oglui::container*>(root->find_item(b + projector_stats_item, oglui::type_widget));
  if (stats != nullptr && stats->is_displayed()) {
    // An ortho view disables the window and leaves its last figures in place. The statistics are
    // computed only for a displayed window and a view that is not ortho, which spares the work in
    // other frames.
    stats->set_enabled(!ortho);
    if (!ortho) {
      stats->set_slider_value(b + 11031, p.projector_power, false);
      stats->set_slider_value(b + 11032, resolution_x, false);
      stats->set_slider_value(b + 11033, resolution_y, false);
      for (const auto& [offset, text] : projector_statistics_texts(projector::compute_statistics(p)))
        stats->set_item_label(b + offset, text, false);
    }
  }
}

void sg_ui::update_calibration_display_properties(oglui::container* root, primitive& selected) {
  const int b = ui_id_base;
  // A display chosen for calibration takes precedence over the selection, so these tool windows
  // can show a different device from the one in the properties panel.
  primitive* chosen = get_selected_calibration_display();
  primitive& display = chosen != nullptr ? *chosen : selected;
  const auto find = [&](int offset, int type) { return root->find_item(b + offset, type); };
  const auto combo = [&](int offset, int id) { root->set_combo_selection_by_id(b + offset, id, false); };
  // The key may be null. Each block below that reads it tests it first, and without a key the
  // affected controls are disabled or keep their last values.
  projector_animation_key* key = display.get_current_projector_key();
  const std::int32_t kind = display.type();

  // A camera matches neither this branch nor the LED one, so for a camera nothing in the tool
  // windows is changed.
  if (kind == projector_type || kind == moving_light_type) {
    if (auto* device = dynamic_cast<projector*>(&display)) {
      combo(11075, device->view_rotation);
      combo(11076, device->view_flip);
    }
    if (auto* rt_calib = dynamic_cast<oglui::toggle*>(find(11104, oglui::type_toggle))) {
      // The setting is read from the parent camera's key, not the projector's own. Without a
      // camera as parent the toggle is cleared and disabled; with a camera that has no current key
      // it is enabled but keeps its old value.
      primitive* parent = display.get_parent();
      if (parent != nullptr && parent->type() == camera_type) {
        rt_calib->set_enabled(true);
        if (projector_animation_key* parent_key = parent->get_current_projector_key())
          rt_calib->set_value(parent_key->fix_rt_calib);
      } else {
        rt_calib->set_value(false);
        rt_calib->set_enabled(false);
      }
    }
    auto* fixtures = dynamic_cast<oglui::combo*>(find(11065, oglui::type_combo));
    if (fixtures != nullptr && find(11067, oglui::type_combo) != nullptr) {
      fixtures->set_enabled(true);
      const io::artnet& manager = *singleton<io::artnet>::get_instance();
      const int fixture_count = static_cast<int>(manager.get_fixture_count());
      const std::vector<std::string> fixture_names = manager.get_fixture_names();
      const std::vector<std::int32_t> fixture_ids = manager.get_fixture_ids();
      OXEL_ASSERT(fixture_count == static_cast<int>(fixture_names.size()), "fixture_count == (int)fixture_names.size()");
      OXEL_ASSERT(fixture_count == static_cast<int>(fixture_ids.size()), "fixture_count == (int)fixture_ids.size()");
      std::vector<oglui::combo_item> expected{{"Not Linked", -1}};
      // Names and ids are parallel lists, joined by position. The loop ends with the shorter one,
      // so a mismatch cannot index past either.
      for (std::size_t k = 0; k < fixture_names.size() && k < fixture_ids.size(); ++k)
        expected.emplace_back(fixture_names[k], fixture_ids[k]);
      panels::mirror_entries(*fixtures, expected);
      // The link is selected after the entries are mirrored, so a fixture added since the last
      // frame can be found. Without a key the previous selection stays.
      if (key != nullptr) {
        fixtures->set_selected_by_id(key->fix_id);
        combo(11067, key->fix_vc);
      }
    }
    if (oglui::item* input = find(10224, oglui::type_widget)) input->set_visible(kind == moving_light_type);
    if (kind == moving_light_type)
      if (auto* inputs = dynamic_cast<oglui::combo*>(find(10225, oglui::type_combo))) {
        mirror_input_devices(*inputs);
        if (auto* light = dynamic_cast<virtual_camera*>(&display)) inputs->set_selected_by_id(light->linked_camera_data_id);
      }
    // The positions matter below: 0 is the screen list, 1 the tracking mode, 2 the enable toggle
    // and 3 the Ostrel id slider. Entries may be null, which is why each use tests them.
    oglui::item* tracking[4] = {find(11100, oglui::type_combo), find(11146, oglui::type_combo),
                                find(11102, oglui::type_toggle), find(11147, oglui::type_slider)};
    for (oglui::item* it : tracking)
      if (it != nullptr) it->set_enabled(key != nullptr);
    if (key != nullptr) {
      if (auto* screens = dynamic_cast<oglui::combo*>(tracking[0])) {
        std::vector<oglui::combo_item> expected{{"no selection", -1}};
        // Only default objects can serve as screens. They are listed by label but selected by
        // primitive id, so two objects with the same label stay distinct.
        for (primitive* o : sg_->get_primitive_list())
          if (o->is_type_of(default_object_type)) expected.emplace_back(o->get_label(), o->get_id());
        panels::mirror_entries(*screens, expected);
        screens->set_selected_by_id(key->fix_screen_id);
      }
      root->set_toggle_value_by_id(b + 11102, key->fix_st_enable, false);
      combo(11146, key->fix_track_mode);
      root->set_slider_value(b + 11147, key->fix_ost_id, false);
      // The two controls share one role: mode 0 shows the screen list, mode 1 the id slider, and
      // another mode hides both. They are switched only when both exist.
      if (tracking[0] != nullptr && tracking[3] != nullptr) {
        tracking[3]->set_visible(key->fix_track_mode == 1);
        tracking[0]->set_visible(key->fix_track_mode == 0);
      }
    }
  } else if (kind == led_processor_type) {
    update_led_processor_properties(&display);
  }
  if (kind == projector_type) {
    // Twister state belongs to the projector's current key, so these three controls wait for one.
    // The sigma below is read from the UI object and is refreshed even without a key.
    if (key != nullptr) {
      root->set_toggle_value_by_id(b + 11141, key->get_twister().is_active(), false);
      root->set_slider_value(b + 11142, key->get_twister().get_x_axis_control_points(), false);
      root->set_slider_value(b + 11143, key->get_twister().get_y_axis_control_points(), false);
    }
    root->set_slider_value(b + 11145, twister_sigma, false);
  }
}

}  // namespace oxel::sg
