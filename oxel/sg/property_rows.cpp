// The property panels' rows, table by table. Each row writes one field of
// its target through the target's setter; a row whose kind condition fails
// leaves the target as it is but still counts as a row of its table.
#include "oxel/sg/property_rows.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>

#include "oxel/calibration_tools/slac_data.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/io/io_module.h"
#include "oxel/sg/device_model_library.h"
#include "oxel/sg/morvane_primitive.h"
#include "oxel/sg/null_primitive.h"
#include "oxel/sg/object.h"
#include "oxel/sg/particle_system_primitive.h"
#include "oxel/sg/projector.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/timing/clock.h"

namespace oxel::sg::property_rows {

namespace {

using vector3 = math::vector<3, double>;

// Factor from degrees to radians: 90 * degrees is 1.5708. The rows take degrees, the calibration
// stores radians.
constexpr double degrees = std::numbers::pi / 180.0;

// Cameras are left out on purpose of this test: rows that also serve a camera check its type
// separately.
bool is_device(const primitive& p) { return p.type() == projector_type || p.type() == moving_light_type; }

// The state key of a projector or moving light, else null.
projector_animation_key* device_key(primitive& p) { return is_device(p) ? p.get_current_projector_key() : nullptr; }

// A projector's key, or the key of a camera's first child when that is a
// projector (the camera panel drives its projector).
projector_animation_key* projector_or_child_key(primitive& p) {
  // Only the first child counts: a camera whose projector comes second in the list gets null.
  if (p.type() == projector_type) return p.get_current_projector_key();
  if (p.type() == camera_type) {
    const std::vector<primitive*> children = p.get_children();
    if (!children.empty() && children.front()->type() == projector_type)
      return children.front()->get_current_projector_key();
  }
  return nullptr;
}

// A projector or moving light links through its state key, which passes the id on to every view's
// calibration. A morvane_primitive just stores the id, and other kinds ignore the row.
void link_fixture(primitive& p, std::int32_t fixture) {
  if (projector_animation_key* key = device_key(p)) key->set_fix_id(fixture);
  else if (auto* light = dynamic_cast<morvane_primitive*>(&p)) light->lfi = fixture;
}

// The view rows marked "re-applied": the camera takes the view's pose.
void reapply(virtual_camera& camera) { camera.apply_current_view_to_transform(); }

// Finds the settings inside the current scene preset's record for this camera, so an edit through
// the pointer changes that preset directly. Null means there is no camera, scene graph, current
// preset or record, and callers must test for it.
calibration::slac_input_settings* capture_settings(sg_ui& editor, primitive& p, int group) {
  if (p.type() != camera_type || editor.sg_ == nullptr) return nullptr;
  scene_state_key* preset = editor.sg_->get_scene_presets().get_current_scene_preset();
  calibration::slac_preset_data* record = preset != nullptr ? preset->find_slac_preset_data(p.get_id()) : nullptr;
  if (record == nullptr) return nullptr;
  return group == 0 ? &record->input_settings : group == 1 ? &record->output_settings : &record->recon_settings;
}

// One field of a capture settings group: the rows of the three groups share
// this order ("Gain", "IR Power", "Frame Rate", "Exposure", "Video Mode",
// "IR Filter", "threshold", "Track Ostrels").
void set_capture_field(calibration::slac_input_settings& s, int field, const oglui::event& e) {
  // The field numbers are the ones capture_row computes, so the two must change together. Frame
  // rate and exposure are cut to whole numbers: 29.97 becomes 29.
  switch (field) {
    case 0: s.gain = e.d_value; break;
    case 1: s.ir_power = e.d_value; break;
    case 2: s.frame_rate = static_cast<std::int32_t>(e.d_value); break;
    case 3: s.exposure = static_cast<std::int32_t>(e.d_value); break;
    case 4: s.video_mode = e.i_value; break;
    case 5: s.ir_filter = e.b_value; break;
    case 6: s.threshold = e.d_value; break;
    case 7: s.track_ostrels = e.b_value; break;
    default: break;
  }
}

// The capture row's group (0 input, 1 output, 2 reconstruction) and field.
std::optional<std::pair<int, int>> capture_row(int id) {
  // The ids run in field order, so subtracting the first id gives the field: 11080 is field 2, the
  // frame rate.
  if (id >= 11078 && id <= 11083) return std::pair{0, id - 11078};
  // The last two input fields lie outside that run: 11096 maps to 6 and 11097 to 7.
  if (id == 11096 || id == 11097) return std::pair{0, id - 11096 + 6};
  // The output group has rows for fields 0 to 5 only; the reconstruction group below covers all
  // eight.
  if (id >= 11084 && id <= 11089) return std::pair{1, id - 11084};
  if (id >= 11118 && id <= 11125) return std::pair{2, id - 11118};
  return std::nullopt;
}

// The state-key list of the Properties panel, by the list's event kind:
// choose (the scene presets take the new key), rename, remove, move.
void edit_state_keys(sg_ui& editor, primitive& p, const oglui::event& e) {
  // Each action first checks the index against the present number of keys, so an empty list or an
  // index of -1 changes nothing.
  primitive_animation_key_set& keys = p.get_animation_keys();
  const int index = e.i_value;
  const bool valid = index >= 0 && index < keys.get_key_count();
  switch (e.event_type) {
    case oglui::event_type::selection_changed:
      if (!valid) return;
      // The key becomes current before the scene preset is saved, since saving first would record
      // the previous choice.
      keys.set_current_key_index(index);
      if (editor.sg_ != nullptr) editor.sg_->get_scene_presets().save_current_scene_preset();
      break;
    case oglui::event_type::rename:
      if (valid) keys.get_key(index)->name = e.s_value;
      break;
    case oglui::event_type::button_pressed:
      if (valid) keys.remove_key_at(index);
      break;
    case oglui::event_type::selection_moved: {
      if (!valid) return;
      // One swap with a neighbour at a time, as the other lists move rows.
      const int to = std::clamp(static_cast<int>(e.a_data) + static_cast<int>(e.c_data), 0, keys.get_key_count());
      // The target is a gap between rows, counted before the row leaves its place, so a move down
      // stops one short. With five keys, row 1 moved to gap 4 swaps twice and ends at 3; row 3
      // moved to gap 1 ends at 1. A target equal to the row itself moves nothing.
      int at = index;
      if (to > at) {
        while (at < to - 1) keys.move_key(at++, false);
      } else {
        while (at > to) keys.move_key(at--, true);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

// Returns true for each id of this table, even when the primitive is of the wrong kind for the
// row, and false only for ids it doesn't list. The quad is read once up front because four rows
// replace a single number of it.
bool apply_primitive_row(sg_ui& editor, primitive& p, int id, const oglui::event& e) {
  const math::quad quad = p.get_csbbm();
  const math::vector<2, double> origin = quad.get_origin(), size = quad.get_size();
  switch (id) {
    case 10001: p.reset_poses(); return true;
    case 10004: p.reset_transformation(); return true;
    // Folds the pose into the initial pose and clears it, so the product of the two stays the
    // same. Clearing the pose first would lose the movement.
    case 10005: p.set_init_pose(p.get_init_pose() * p.get_pose_matrix()); p.set_pose_matrix(matrix4::identity()); return true;
    case 10023: p.set_front_face_culling(e.b_value); return true;
    case 10024: p.set_model_culling(e.b_value); return true;
    case 10046:
      // A key toggles with a fade; the slider sets the value.
      if (e.event_type == 6) {
        p.set_fade_duration(500);
        // An opacity of exactly 0.5 counts as visible and fades out to 0; anything below fades in
        // to 1.
        p.start_fade(p.get_opacity() >= 0.5 ? 0.0 : 1.0, timing::get_system_time_ms_64());
      } else {
        p.set_opacity(e.d_value, true);
      }
      return true;
    case 10047:
      if (auto* particles = dynamic_cast<particle_system_primitive*>(&p)) particles->graph_id = e.i_value;
      return true;
    case 10048: p.set_silhouette_opacity(e.d_value); return true;
    case 10049: p.set_silh_aa(e.b_value); return true;
    case 10050: p.set_normalize_tex(e.b_value); return true;
    case 10180: p.freeze_transformation(); return true;
    case 10181: p.reset_freeze(); return true;
    case 10185: p.reset_all(); return true;
    case 10186: p.set_max_speed_t(e.d_value); return true;
    case 10187: p.set_max_acc_t(e.d_value); return true;
    case 10188: p.set_max_speed_r(e.d_value); return true;
    case 10189: p.set_max_acc_r(e.d_value); return true;
    case 10190: p.set_max_speed_s(e.d_value); return true;
    case 10191: p.set_max_acc_s(e.d_value); return true;
    case 10192: case 11056:
      edit_state_keys(editor, p, e);
      apply_view_row(editor, p, id, e);
      return true;
    case 10193: {
      primitive_animation_key_set& keys = p.get_animation_keys();
      keys.add_key("");
      // Clears the name on the current key after the addition, so this relies on add_key having
      // made the new key current.
      if (primitive_animation_key* added = keys.get_current_key()) added->name.clear();
      return true;
    }
    case 10194: p.get_animation_keys().auto_save_locked = e.b_value; return true;
    case 10197: p.reset_translation_offset(); return true;
    case 10198: p.reset_rotation_offset(); return true;
    // The setter takes both axes at once, so this row and the next pass the other axis's present
    // flag along to keep it.
    case 10209: p.set_texture_quad_follow(e.b_value, p.get_ucsy()); return true;
    case 10223: p.set_texture_quad_follow(p.get_ucsx(), e.b_value); return true;
    case 10216: p.reset_tco(); return true;
    // These four rows each replace one number and keep three: with origin (0.1, 0.2) and size
    // (0.5, 0.5), the value 0.3 in row 10219 gives origin (0.1, 0.3) and the same size.
    case 10218: p.set_csbbm(math::quad::from_origin_size({e.d_value, origin.y()}, size)); return true;
    case 10219: p.set_csbbm(math::quad::from_origin_size({origin.x(), e.d_value}, size)); return true;
    case 10220: p.set_csbbm(math::quad::from_origin_size(origin, {e.d_value, size.y()})); return true;
    case 10221: p.set_csbbm(math::quad::from_origin_size(origin, {size.x(), e.d_value})); return true;
    case 10222: p.reset_texture_quad_reference(); return true;
    case 10227: p.set_csbbo({e.d_value, p.get_csbbo().y()}); return true;
    case 10228: p.set_csbbo({p.get_csbbo().x(), e.d_value}); return true;
    case 10075: p.clear_ps_items(); return true;
    case 10512: case 11001: return true;  // claimed: the step is recorded
    case 10514: p.set_fade_bbox(e.i_value); return true;
    case 11002: case 11107:
      // The index must name an existing item; with an empty list no index passes.
      if (e.i_value >= 0 && e.i_value < static_cast<int>(p.get_ps_items().size())) p.select_ps_item(e.i_value);
      apply_view_row(editor, p, id, e);
      return true;
    case 11003: p.set_selected_ps_item_tracker_id(e.i_value); return true;
    // Both resolution rows drop the fraction and hand back the other axis unchanged.
    case 11042: p.set_pix_res(static_cast<std::int32_t>(e.d_value), p.get_pix_res_y()); return true;
    case 11043: p.set_pix_res(p.get_pix_res_x(), static_cast<std::int32_t>(e.d_value)); return true;
    case 11044: p.set_v_radius(e.d_value); return true;
    case 11045: p.set_v_sigma(e.d_value); return true;
    case 11046:
      p.set_v_tracking(e.b_value);
      // Leaves mode 5 whether tracking was switched on or off; other values of sg_tm stay.
      if (editor.sg_tm == 5) editor.sg_tm = 0;
      return true;
    case 11047: p.set_v_max_track(static_cast<std::int32_t>(e.d_value)); return true;
    case 11048: p.clear_vertex_info(); return true;
    case 11049: p.set_v_gauss_norm(e.d_value); return true;
    case 11050: p.set_v_fade_time(e.d_value); return true;
    case 11115: p.set_silhouette_pj_size(e.d_value); return true;
    // Rounds instead of cutting, so a value that arrives as 2.9999 gives 3 and not 2.
    case 11154:
      // The null primitive's tracker id, a whole number.
      if (auto* null = dynamic_cast<null_primitive*>(&p)) null->null_id = static_cast<std::int32_t>(std::lround(e.d_value));
      return true;
    default: return false;
  }
}

// The order matters for a moving light: refresh_fixture_home poses view 0 from its calibration, so
// a stale solution would end up in the captured reference. Projectors and cameras go straight to
// the capture, and primitives of other classes are ignored.
void take_fixture_reference(primitive& p) {
  auto* device = dynamic_cast<projector*>(&p);
  if (device == nullptr) return;
  // A moving light's calibration is first solved anew from its points (it
  // stays without enough of them); the home then turns it by the fixture.
  projector_animation_key* key = device->get_current_projector_key();
  // View 0 is the one that refresh_fixture_home reads, whichever view is current.
  view_control* first = key != nullptr ? key->get_view(0) : nullptr;
  if (first != nullptr && p.type() == moving_light_type) {
    calibration::calibration_3d_interface& calib = first->get_calib_interface();
    if (calib.has_enough_active_points()) calib.update_calibration();
  }
  device->refresh_fixture_home();
}

// Handles the rows that edit the camera's current view, its calibration and its array. The id list
// comes before the switch, so a new row must be entered in both; a case missing from the list is
// never reached. Listed ids return true even for a primitive that is no camera.
bool apply_view_row(sg_ui& editor, primitive& p, int id, const oglui::event& e) {
  static constexpr int rows[] = {10059, 10064, 10065, 10066, 10067, 10068, 10069, 10071, 10072, 10073, 11010,
                                 11041, 11051, 11052, 11068, 11070, 11071, 11072, 11073, 11126, 11112, 11113,
                                 11114, 11132, 11133, 11134, 11135, 11136, 11137, 11138, 11139, 11166, 11167,
                                 11168, 11169, 11205, 11170, 11206, 11172, 11173, 11174, 11175, 11176, 11177,
                                 11178, 11179, 11180, 11181, 11182, 11183, 11184, 11185};
  if (std::find(std::begin(rows), std::end(rows), id) == std::end(rows)) return false;
  auto* camera = dynamic_cast<virtual_camera*>(&p);
  if (camera == nullptr) return true;
  // Every row below works on the current view and that view's calibration; the other views of the
  // key stay as they are.
  view_control& view = camera->get_current_view_control();
  calibration::calibration_3d_interface& calib = view.get_calib_interface();
  const auto array_edit = [&](auto&& edit) {
    // The array belongs to a camera that is not itself a copy in an array.
    const primitive* parent = p.get_parent();
    if (parent != nullptr && parent->is_type_of(virtual_camera_type)) return;
    // The copy taken before the edit shows what changed. Going from 3 to 4 columns asks for new
    // copies, a new spacing alone asks only for a move, and entering the same value again asks for
    // nothing.
    const array_data before = camera->array;
    edit(camera->array);
    const array_data& now = camera->array;
    // A new size makes new copies; a new layout moves the copies there are.
    if (now.aw != before.aw || now.ah != before.ah)
      editor.request_projector_array(p.get_id(), true);
    else if (now.ad != before.ad || now.awo != before.awo || now.aho != before.aho || now.alt != before.alt ||
             now.atl != before.atl || now.z_offset != before.z_offset)
      editor.request_projector_array(p.get_id(), false);
  };
  switch (id) {
    // The dolly call takes a step and not a distance: at distance 10, an entered 7 gives a step of
    // 3.
    case 10059: view.dolly(view.get_distance() - e.d_value); reapply(*camera); break;
    case 10064: view.set_view_fovy(e.d_value); reapply(*camera); break;
    case 10065: view.set_look_at_x(e.d_value); reapply(*camera); break;
    case 10066: view.set_look_at_y(e.d_value); reapply(*camera); break;
    case 10067: view.set_look_at_z(e.d_value); reapply(*camera); break;
    case 10068: view.view_aspect_ratio = e.d_value; reapply(*camera); break;
    // Only z takes the value; x and y go back to 1 whatever they were.
    case 10069: p.set_scale({1.0, 1.0, e.d_value}, true); break;
    case 10071: view.ortho_width = e.d_value; break;
    case 10072: view.ortho_height = e.d_value; break;
    case 10073: camera->set_linked_camera_data_id(e.i_value); break;
    case 11010: camera->enable_shadow_map = e.b_value; break;
    case 11041: view.portrait_mode = e.b_value; reapply(*camera); break;
    case 11051: case 11052:
      // The row shows percent and the view stores a fraction, so 25 becomes 0.25. Index 0 is x and
      // 1 is y.
      view.c_offset[id - 11051] = e.d_value * 0.01;
      if (calib.has_computed_calibration() || calib.is_manual_mode()) {
        // The calibration counts the x shift the other way round: a view shift of 0.25 becomes
        // -0.25 there, while y keeps its sign. Without a computed or manual calibration only the
        // view changes.
        calib.set_shift_x(-view.c_offset[0]);
        calib.set_shift_y(view.c_offset[1]);
      }
      reapply(*camera);
      break;
    case 11068:
      if (auto* device = dynamic_cast<projector*>(&p)) {
        // The order of this table is the order of the choices in the row. The change goes through
        // set_type, which also resets the colour, lens, resolution and body.
        static constexpr std::int32_t kinds[] = {projector_type, camera_type, moving_light_type};
        if (e.i_value >= 0 && e.i_value < 3) device->set_type(kinds[e.i_value]);
      }
      break;
    case 11070: calib.set_k1(e.d_value); break;
    case 11071: calib.set_k2(e.d_value); break;
    case 11072: case 11073: case 11126:
      if (is_device(p) || p.type() == camera_type)
        if (const auto model = singleton<device_model_library>::get_instance()->get_device_model(e.i_value, p.type()))
          camera->body_model = *model;
      break;
    case 11114: view.projection_mode = e.i_value; break;
    // The number of columns is cut to a whole number, as is the number of rows below.
    case 11132: array_edit([&](array_data& a) { a.aw = static_cast<std::int32_t>(e.d_value); }); break;
    case 11133: array_edit([&](array_data& a) { a.ah = static_cast<std::int32_t>(e.d_value); }); break;
    case 11134: array_edit([&](array_data& a) { a.awo = e.d_value; }); break;
    case 11135: array_edit([&](array_data& a) { a.aho = e.d_value; }); break;
    // Choosing mode 2 or 3 switches alt on and any other mode switches it off, so a setting made
    // earlier in row 11137 is overwritten.
    case 11136: array_edit([&](array_data& a) {
        a.ad = e.i_value;
        a.alt = e.i_value == 2 || e.i_value == 3;
      });
      break;
    case 11137: array_edit([&](array_data& a) { a.alt = e.b_value; }); break;
    case 11138: array_edit([&](array_data& a) { a.atl = e.d_value; }); break;
    case 11139: array_edit([&](array_data& a) { a.z_offset = e.d_value; }); break;
    case 11166: calib.has_lens_shift = e.b_value; break;
    // Lens shift is entered as an angle here and stored in radians: 10 degrees becomes 0.1745. The
    // prior lens shifts further down are percentages instead.
    case 11167: calib.lens_shift[0] = e.d_value * degrees; break;
    case 11168: calib.lens_shift[1] = e.d_value * degrees; break;
    // The new reference is stored before the editor sets the parent prior position. Row 11205
    // follows the same order.
    case 11169: calib.priors_position_reference_id = e.i_value; editor.set_parent_prior_position(&p); break;
    case 11205: calib.priors_transformation_selection = e.i_value; editor.set_parent_prior_position(&p); break;
    case 11170: calib.priors_position_deviation = e.d_value; break;
    case 11206: calib.priors_orientation_deviation = e.d_value * degrees; break;
    // Changes the mode only. A focal length already stored is not converted; row 11173 reads the
    // mode when its own value arrives.
    case 11172: calib.priors_focal_mode = e.i_value; break;
    // In mode 1, 90 degrees gives 0.5 / tan(45 degrees) = 0.5 and 60 degrees gives 0.866. Other
    // modes store the value as entered.
    case 11173:
      // In field-of-view mode the degrees are stored as the throw ratio.
      calib.priors_focal_length =
          calib.priors_focal_mode == 1 ? 0.5 / std::tan(e.d_value * std::numbers::pi / 360.0) : e.d_value;
      break;
    case 11174: calib.priors_focal_length_deviation = e.d_value * 0.01; break;
    case 11175: calib.priors_use_lens_shift = e.b_value; break;
    // The id picks the axis, x for 11176 and y for 11177, and percent becomes a fraction: 5 is
    // stored as 0.05.
    case 11176: case 11177: calib.priors_lens_shift[id - 11176] = e.d_value * 0.01; break;
    case 11178: case 11179: calib.priors_lens_shift_deviation[id - 11178] = e.d_value * 0.01; break;
    case 11180: calib.lens_distortion = e.b_value; break;
    // Distortion terms are stored as entered, without the percent factor of the lens shift rows.
    case 11181: case 11182: calib.priors_lens_distortion[id - 11181] = e.d_value; break;
    case 11183: case 11184: calib.priors_lens_distortion_deviation[id - 11183] = e.d_value; break;
    case 11185: calib.priors_role = e.i_value; break;
    case 11112: view.fmin = e.d_value; break;
    case 11113: view.fmax = e.d_value; break;
    default: break;
  }
  return true;
}

// Serves a few rows for any primitive first, then the rows that need a camera. Those return true
// for other primitives too, but change nothing there.
bool apply_render_row(sg_ui&, primitive& p, int id, const oglui::event& e) {
  switch (id) {
    case 10206: p.set_smd(e.s_value); return true;
    case 10499: p.set_model_name(e.s_value, false); return true;
    case 11110: p.ipt = e.b_value; return true;
    case 14002:
      // "New..." is the dialog's, which the handler opens.
      if (e.i_value != -2) link_fixture(p, e.i_value);
      return true;
    default: break;
  }
  // Acts as the gate to the second switch, so each case there needs its id here as well.
  static constexpr int camera_rows[] = {11004, 11005, 11006, 11007, 11008, 11009, 11011, 11012, 11013, 11014,
                                        11015, 11031, 11032, 11033, 11094, 11116, 11117, 11188, 11189, 11190,
                                        11191, 11195, 11196, 11197};
  if (std::find(std::begin(camera_rows), std::end(camera_rows), id) == std::end(camera_rows)) return false;
  auto* camera = dynamic_cast<virtual_camera*>(&p);
  if (camera == nullptr) return true;
  // Set only when the type is moving light. Projectors and cameras can share the projector class,
  // so the cast alone would let the moving light rows change them.
  auto* light = p.type() == moving_light_type ? dynamic_cast<projector*>(&p) : nullptr;
  switch (id) {
    case 11004: camera->enable_shading = e.b_value; break;
    // The three ids map to components 0 to 2 of the colour; the fourth keeps its value.
    case 11005: case 11006: case 11007: camera->projection_color[static_cast<std::size_t>(id - 11005)] = e.d_value; break;
    case 11008: camera->texture_projection_mix = e.d_value; break;
    case 11009: camera->texture_colorize = e.d_value; break;
    case 11011: camera->shadow_map_resolution.first = static_cast<int>(e.d_value); break;
    case 11012: camera->shadow_map_resolution.second = static_cast<int>(e.d_value); break;
    case 11013: camera->shadow_map_z_offset = e.d_value; break;
    case 11014: camera->portal_density = e.d_value; break;
    case 11015: camera->portal_intensity = e.d_value; break;
    case 11031: camera->projector_power = e.d_value; break;
    // Only the resolution changes; the view's aspect ratio is a row of its own, 10068.
    case 11032: camera->projector_resolution.first = static_cast<int>(e.d_value); break;
    case 11033: camera->projector_resolution.second = static_cast<int>(e.d_value); break;
    case 11094: camera->blend_channel = static_cast<std::uint32_t>(e.i_value); break;
    case 11116: camera->beam_opacity = e.d_value; break;
    case 11117: camera->beam_noise_scale = e.d_value; break;
    case 11195: camera->light_channel = static_cast<std::uint32_t>(e.i_value); break;
    // This one belongs to the current view and not to the camera, so each view keeps its own
    // value.
    case 11197: camera->get_current_view_control().max_plength = e.d_value; break;
    case 11188: if (light != nullptr) light->mlf = e.d_value; break;
    case 11189: if (light != nullptr) light->mlgi = static_cast<std::int32_t>(e.d_value); break;
    case 11190: if (light != nullptr) light->mlgs = e.d_value; break;
    case 11191: if (light != nullptr) light->ml_iris = e.d_value; break;
    case 11196: if (light != nullptr) light->mlvi = e.d_value; break;
    default: break;
  }
  return true;
}

// apply_object_row returns nothing, so this test is how a caller learns whether an id belongs to
// that table. The list must hold the same ids as the switch there.
bool is_object_row(int id) {
  static constexpr int rows[] = {10022, 10028, 10042, 10044, 10045, 10056, 10057, 10058, 10074, 10207, 10212,
                                 10213, 10215, 10217, 10229, 11016, 11018, 11019, 11020, 11022, 11023, 11024,
                                 11026, 11027, 11028, 11029, 11053};
  return std::find(std::begin(rows), std::end(rows), id) != std::end(rows);
}

// Expects an id that is_object_row accepts; any other falls to the default and is dropped
// silently.
void apply_object_row(sg_ui& editor, object& o, int id, const oglui::event& e) {
  switch (id) {
    // This mode steers the output: set_shader_shadow_boxes picks its objects by it, and
    // set_shader_object_parameters lets only some modes blend from the mask.
    case 10022: o.blend_mode = static_cast<std::uint32_t>(e.i_value); break;
    case 10028: o.display_mode = static_cast<std::uint32_t>(e.i_value); break;
    case 10042: o.center_pivot = e.b_value; break;
    // Goes through the setter, unlike the plain fields around it.
    case 10044: o.set_hierarchy_mode(static_cast<std::uint32_t>(e.i_value), true); break;
    case 10045: o.convergence = e.d_value; break;
    case 10056: o.normal_based_blending = e.b_value; break;
    case 10057: o.normal_culling = e.b_value; break;
    case 10058: o.normal_invert = e.b_value; break;
    case 10074: o.preview_transformation = e.b_value; break;
    case 10207: o.ignore_blending = e.b_value; break;
    case 10212: o.blending_threshold = e.d_value; break;
    case 10213: o.splitting = e.b_value; break;
    case 10215: o.shadow_check = e.b_value; break;
    case 10217: o.use_alpha = e.b_value; break;
    case 10229: o.tex_repeat = e.b_value; break;
    // Written to the editor and not to the object, so it is shared by whatever object is edited
    // next.
    case 11016: editor.material_type = e.i_value; break;
    // For the three material colours the id gives the component, so 11019 is index 1; the fourth
    // component is not touched.
    case 11018: case 11019: case 11020: o.ambiant_c[static_cast<std::size_t>(id - 11018)] = e.d_value; break;
    case 11022: case 11023: case 11024: o.diffuse_c[static_cast<std::size_t>(id - 11022)] = e.d_value; break;
    case 11026: case 11027: case 11028: o.specular_c[static_cast<std::size_t>(id - 11026)] = e.d_value; break;
    case 11029: o.specular_decay = e.d_value; break;
    case 11053: o.rse = e.b_value; break;
    default: break;
  }
}

// Covers the capture settings, the fixture link, the output warp and the visibility lists. A row
// whose key, parent or preset is missing is still claimed, so false means only that the id is not
// in this table.
bool apply_device_row(sg_ui& editor, primitive& p, int id, const oglui::event& e) {
  // Capture rows are sorted out by id range before the switch, which has no cases for them.
  if (const auto row = capture_row(id)) {
    if (calibration::slac_input_settings* s = capture_settings(editor, p, row->first)) set_capture_field(*s, row->second, e);
    return true;
  }
  // Null for cameras and all other kinds, which is why the fixture rows below test it before
  // writing.
  projector_animation_key* key = device_key(p);
  switch (id) {
    case 11075: case 11076:
      // The type is tested besides the cast, because a camera or moving light can be of the
      // projector class too.
      if (auto* device = dynamic_cast<projector*>(&p); device != nullptr && p.type() == projector_type) {
        (id == 11075 ? device->view_rotation : device->view_flip) = e.i_value;
        // The keys go back to the device's view.
        if (singleton<oglui::oglui_interface>::exists())
          if (oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
              oglui::item* view = ui->get_item_in_container(editor.ui_container_id,
                                                            editor.ui_id_base + sg_ui::projector_view_window_item, 0))
            ui->set_focus_item(view);
      }
      return true;
    case 11064: if (key != nullptr) key->fix_rt_calib = e.b_value; return true;
    case 11104:
      // The row acts on the parent's key, not on this primitive's, and does nothing unless the
      // parent is a projector or moving light.
      if (primitive* parent = p.get_parent())
        if (projector_animation_key* parent_key = device_key(*parent)) parent_key->fix_rt_calib = e.b_value;
      return true;
    case 11065: if (key != nullptr) key->set_fix_id(e.i_value); return true;
    case 11067: if (key != nullptr) key->fix_vc = e.i_value; return true;
    case 11106:
      // Narrows the helper to cameras, as it would otherwise also return a projector's own key.
      if (p.type() == camera_type)
        if (projector_animation_key* child = projector_or_child_key(p)) child->fix_vc = e.i_value;
      return true;
    case 11111:
      // 1, 2, 3, then 1 again; anything else starts at 1.
      if (projector_animation_key* k = projector_or_child_key(p)) k->fix_vc = k->fix_vc == 1 ? 2 : k->fix_vc == 2 ? 3 : 1;
      return true;
    case 11100: if (key != nullptr) key->fix_screen_id = e.i_value; return true;
    case 11101: if (key != nullptr) take_fixture_reference(p); return true;
    case 11102: if (key != nullptr) key->fix_st_enable = e.b_value; return true;
    case 11146: if (key != nullptr) key->fix_track_mode = e.i_value; return true;
    case 11147: if (key != nullptr) key->fix_ost_id = static_cast<std::int32_t>(e.d_value); return true;
    case 11141: case 11142: case 11143: case 11144: {
      // Only the projector type has these rows; a moving light is turned away even though it has
      // the same kind of key. The warp lives in the state key, so an edit changes the current key
      // and leaves the others alone.
      projector_animation_key* k = p.type() == projector_type ? p.get_current_projector_key() : nullptr;
      if (k == nullptr) return true;
      gl::splines::warp& twister = k->get_twister();
      if (id == 11141) twister.set_active(e.b_value);
      else if (id == 11142) twister.set_x_axis_control_points(static_cast<int>(e.d_value));
      else if (id == 11143) twister.set_y_axis_control_points(static_cast<int>(e.d_value));
      else twister.reset();
      return true;
    }
    case 11145: editor.twister_sigma = e.d_value; return true;
    case 10225:
      if (auto* camera = dynamic_cast<virtual_camera*>(&p)) camera->set_linked_camera_data_id(e.i_value);
      return true;
    case 10226: editor.cdo.display_zoom = e.b_value; return true;
    case 11077: editor.camera_settings_mode = e.i_value; return true;
    case 11098:
      // The input devices stop their scan before the camera's device restarts.
      if (p.type() == camera_type) editor.restart_camera_device(p);
      return true;
    case 11099:
      if (p.type() == camera_type && editor.sg_ != nullptr)
        if (scene_state_key* preset = editor.sg_->get_scene_presets().get_current_scene_preset())
          if (calibration::slac_preset_data* record = preset->find_slac_preset_data(p.get_id())) {
            // Resets the three settings groups one by one from a default record, so the rest of
            // the camera's record in the preset is kept.
            const calibration::slac_preset_data defaults;
            record->input_settings = defaults.input_settings;
            record->output_settings = defaults.output_settings;
            record->recon_settings = defaults.recon_settings;
          }
      return true;
    case 11103:
      // Here the display is named by caller_id and p is the entry to remove, so p itself doesn't
      // change. Only event type 0 removes anything.
      if (e.type == 0 && editor.sg_ != nullptr)
        if (primitive* display = editor.sg_->get_primitive(e.caller_id))
          if (display->type() == projector_type)
            if (projector_animation_key* k = display->get_current_projector_key()) k->remove_visibility_id(p.get_id());
      return true;
    case 11105:
      // The counterpart of row 11103, with the display's id in i_value. Only displays of the
      // projector type take the entry, and it goes into their current state key.
      if (editor.sg_ != nullptr)
        if (primitive* display = editor.sg_->get_primitive(e.i_value))
          if (display->type() == projector_type)
            if (projector_animation_key* k = display->get_current_projector_key()) k->add_visibility_id(p.get_id());
      return true;
    default: return false;
  }
}

// The range is exactly the array rows that apply_view_row passes through array_edit; a new array
// row outside it would need this test widened.
bool is_first_target_row(int id) { return id >= 11132 && id <= 11139; }

}  // namespace oxel::sg::property_rows
