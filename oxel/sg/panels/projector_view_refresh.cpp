// The Projector View each frame: which of its windows show, its calibration
// toggles and the LED options of the current quad; and the view's draw,
// pointer, hover and leave callbacks.
#include <algorithm>
#include <array>
#include <string>

#include "oxel/gl/engine.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/sg/camera_view.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/led_processor_view.h"
#include "oxel/sg/panels/list_refresh.h"
#include "oxel/sg/panels/projector_view_visibility.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/input_tools.h"
#include "oxel/timing/clock.h"

namespace oxel::sg {

namespace {

using oglui::toolkit;

// The LED processor and its quad the view edits; null when the processor's
// current key is no LED key or has no current quad.
led_processor_quad* current_led_quad(primitive* p, led_processor*& processor) {
  // The out parameter is written on every call, even when the result is null, because the cast
  // yields null for a null or differently typed primitive. A caller that gets a quad back may
  // therefore use the processor, and its current key as an LED key, without testing either again.
  processor = dynamic_cast<led_processor*>(p);
  auto* key = processor != nullptr ? dynamic_cast<led_processor_animation_key*>(processor->get_current_key()) : nullptr;
  return key != nullptr ? key->get_current_quad() : nullptr;
}

}  // namespace

// In Calibration the selected calibration display decides alone, so the result can be null there
// even while the view's id names a primitive. In the other modes an id of -1 stands for no choice
// and is not looked up.
primitive* sg_ui::get_projector_view_primitive() {
  if (sg_ == nullptr) return nullptr;
  if (task_mode == 1) return get_selected_calibration_display();
  return projector_view_id() != -1 ? sg_->get_primitive(projector_view_id()) : nullptr;
}

// Runs in a fixed order. The camera settings and the display list are brought up to date first,
// then the two primitives are looked up and turned into one set of visibility flags. The flags are
// applied window by window, and only then are values written into the controls and the view
// fitted. Without a toolkit or a scene graph nothing is touched.
void sg_ui::update_calibration_tools_panel() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || sg_ == nullptr) return;
  update_camera_settings_panel();
  update_display_list();
  // Items are found by the same offsets from ui_id_base that the create methods gave them. The
  // search is made with type 0, so code that needs a toggle casts the result, and each use below
  // tests for null.
  const auto find = [&](int offset) { return ui->get_item_in_container(ui_container_id, ui_id_base + offset, 0); };
  primitive* viewed = projector_view_id() != -1 ? sg_->get_primitive(projector_view_id()) : nullptr;
  // Outside Calibration both pointers name the same primitive. In Calibration they can differ:
  // viewed still follows the view's id while display is the device being calibrated, and the
  // visibility rules read both.
  primitive* display = task_mode == 1 ? get_selected_calibration_display() : viewed;
  const projector_view_visibility shown =
      projector_view_visibility_for(task_mode, viewed, display, sav);
  const auto show = [&](int offset, bool visible) {
    // Since this runs every frame, the setter is called only on a real change; a window already in
    // the wanted state is left alone.
    if (oglui::item* it = find(offset); it != nullptr && it->is_visible() != visible) it->set_visible(visible);
  };
  show(projector_view_window_item, shown.projector_view);
  show(primitives_presets_item, shown.primitives_presets);
  // Enabling is separate from showing: in Calibration with no display selected the presets window
  // stays on screen but is disabled.
  if (oglui::item* presets = find(primitives_presets_item)) presets->set_enabled(shown.primitives_presets_enabled);
  show(projector_stats_item, shown.projector_stats);
  show(input_tools_item, shown.input_tools);
  show(orientation_item, shown.orientation);
  show(twister_item, shown.twister);
  show(fixture_control_item, shown.fixture_control);
  show(preview_panel_item, shown.preview);
  show(led_options_item, shown.led_options);
  show(controls_locked_item, shown.calibration_toggles);
  show(enable_calibration_item, shown.calibration_toggles);
  // Both toggles are overwritten from cdo at each refresh, so cdo holds the state and the toggles
  // only mirror it. A toggle change that does not reach cdo is gone at the next refresh.
  if (auto* locked = dynamic_cast<oglui::toggle*>(find(controls_locked_item))) locked->set_value(cdo.lock_control);
  if (auto* enable = dynamic_cast<oglui::toggle*>(find(enable_calibration_item))) enable->set_value(cdo.enable);
  if (shown.led_options) update_led_processor_properties(display);
  if (shown.projector_view) fit_projector_view();
  update_calibration_panels();
}

// Copies the current quad into the LED option controls, one way only: nothing is read back from
// them. With no current quad it returns early and the controls keep what they showed before. Each
// control is looked up and tested by itself, so a missing one does not stop the rest.
void sg_ui::update_led_processor_properties(primitive* display) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || sg_ == nullptr) return;
  led_processor* processor = nullptr;
  led_processor_quad* quad = current_led_quad(display, processor);
  if (quad == nullptr) return;
  const auto find = [&](int offset, int type) {
    return ui->get_item_in_container(ui_container_id, ui_id_base + offset, type);
  };
  if (auto* sources = dynamic_cast<oglui::combo*>(find(12001, oglui::type_combo))) {
    // The key's source primitives by label; a renamed source is relabelled
    // in place, a changed list refills the combo.
    auto* key = dynamic_cast<led_processor_animation_key*>(processor->get_current_key());
    std::vector<oglui::combo_item> expected;
    // Ids that no longer resolve to a primitive are left out, so the combo can hold fewer entries
    // than the key has ids. The primitive's id travels with the label because the selection below
    // is made by id, which keeps two sources of the same name apart.
    for (const std::int32_t id : key->get_primitive_ids())
      if (primitive* source = sg_->get_primitive(id)) expected.emplace_back(source->get_label(), id);
    panels::mirror_entries(*sources, expected);
    sources->set_selected_by_id(quad->prim);
  }
  if (auto* turns = dynamic_cast<oglui::combo*>(find(12004, oglui::type_combo))) turns->set_selected_by_id(quad->orientation);
  if (auto* flip = dynamic_cast<oglui::toggle*>(find(12002, oglui::type_toggle))) flip->set_value(quad->flip);
  if (auto* flop = dynamic_cast<oglui::toggle*>(find(12003, oglui::type_toggle))) flop->set_value(quad->flap);
  // The quad stores its rectangles as fractions. The texture pair is scaled by the resolution of
  // the quad's source and the output pair by the processor's own output size.
  const led_options_values v = led_options_values_for(
      *quad, led_quad_source_resolution(sg_->get_primitive(quad->prim)), {processor->out_w, processor->out_h});
  const auto put = [&](int offset, const std::array<double, 2>& maximum, const std::array<double, 2>& value) {
    auto* s = dynamic_cast<oglui::slider_2d*>(find(offset, oglui::type_slider_2d));
    if (s == nullptr) return;
    // The maximum goes in before the value, so the value is set against the range of the quad now
    // shown and not that of the quad shown before.
    s->set_max_value({maximum[0], maximum[1]});
    s->set_value({value[0], value[1]}, false);
    s->set_enabled(!cdo.lock_control);
  };
  put(12005, v.texture_max, v.texture_position);
  put(12006, v.texture_max, v.texture_size);
  put(12007, v.output_max, v.output_position);
  put(12008, v.output_max, v.output_size);
}

void sg_ui::on_calibration_view_draw(int width, int height, float alpha) {
  primitive* p = get_projector_view_primitive();
  if (p == nullptr || sg_ == nullptr) return;
  // The view sets no camera of its own: the device's view starts from
  // identity matrices, not from the toolkit's.
  gl::engine& gfx = *singleton<gl::engine>::get_instance();
  // Both pushes are undone in reverse order at the end. No return may be placed between them and
  // the pops, or the matrix stacks would stay one level too deep for whatever is drawn next.
  gfx.push_projection(true);
  gfx.push_modelview(true);
  if (auto* processor = dynamic_cast<led_processor*>(p)) {
    draw_led_processor_view(*processor, width, height, false, alpha);
  } else {
    render_camera_view(*this, p, width, height, false, task_mode == 1, alpha, false);
  }
  gfx.pop_modelview();
  gfx.pop_projection();
}

// Gets its picture in three steps: the plan says whether anything is drawn and with which aids,
// the loop collects what the quads need from their source primitives, and the renderer receives it
// all in one call.
void sg_ui::draw_led_processor_view(led_processor& processor, int width, int height, bool preview, float alpha) {
  if (sg_ == nullptr) return;
  // Only the real view sets the aspect, so drawing a preview leaves it alone. An output of 1920 by
  // 1080 gives about 1.78; a height of zero keeps the former aspect instead of dividing by it.
  if (!preview && processor.out_h > 0.0) view_aspect = processor.out_w / processor.out_h;
  const led_view_plan plan = plan_led_processor_view(processor, preview);
  if (!plan.drawn) return;
  led_quad_textures textures;
  if (auto* key = dynamic_cast<led_processor_animation_key*>(processor.get_current_key()))
    for (int i = 0; i < key->get_quad_count(); ++i) {
      // A quad that is null or whose source is gone is passed over: it gets no texture entry and
      // keeps the alpha it had.
      led_processor_quad* quad = key->get_quad(i);
      const primitive* source = quad != nullptr ? sg_->get_primitive(quad->prim) : nullptr;
      if (source == nullptr) continue;
      if (plan.pictures) textures[quad->id] = source->get_texture();
      // This writes into the key's own quad, so drawing changes stored state: the quad's alpha
      // follows the opacity of its source, even when the plan wants no pictures.
      quad->alpha = source->get_opacity();
    }
  render_led_processor_view(sg_->sg_renderer_, width, height, processor, textures, plan.source_side, plan.grid,
                            plan.edit_off, alpha, projector_view_cursor);
}

bool sg_ui::on_calibration_view_mouse(const oglui::mouse_state& mouse, int width, int height) {
  // Pointer moves closer than 16 ms apart only keep the pointer's place.
  const std::int64_t now = timing::get_system_time_ms_64();
  // Only drags are held back. Dropped drags do not move the time stamp: with drags at 1000, 1010
  // and 1018 ms the second is dropped, and the third passes because it is 18 ms after the first. A
  // negative stamp means no earlier event to compare with.
  if (mouse.state == oglui::mouse_action::drag && last_calibration_view_event_ms_ >= 0 &&
      now - last_calibration_view_event_ms_ < 16) {
    sg_last_x = mouse.pointer.x();
    sg_last_y = mouse.pointer.y();
    return false;
  }
  last_calibration_view_event_ms_ = now;
  primitive* display = task_mode == 1 ? get_selected_calibration_display() : get_selected_primitive();
  if (display == nullptr) return false;
  if (display->is_type_of(led_processor_type)) return on_led_mapping_mouse(mouse, width, height);
  return on_projector_view_mouse(mouse, width, height);
}

void sg_ui::on_calibration_view_hover(const std::array<int, 2>& pointer, int width, int height) {
  // Width and height are divisors further down, so an empty view has to leave here.
  if (task_mode != 1 || width <= 0 || height <= 0) return;
  auto* processor = dynamic_cast<led_processor*>(get_projector_view_primitive());
  auto* key = processor != nullptr ? dynamic_cast<led_processor_animation_key*>(processor->get_current_key()) : nullptr;
  if (key == nullptr || sg_ == nullptr) return;
  const led_processor_quad* quad = key->get_current_quad();
  // While a handle is being dragged the pointer may cross other handles; the cursor shape is then
  // left as it is.
  if (quad != nullptr && led_drag_handle_ == 0) {
    const int handle = pick_led_quad_handle(*quad, width, height, pointer, processor->coordinate_mode == 0);
    // Handle 1 gets the four-way arrow, 4 and 5 the horizontal one, 2 and 3 the vertical one, 7
    // and 8 one diagonal, and any other nonzero handle the opposite diagonal. Handle 0 means
    // nothing was hit.
    if (handle != 0) win32::set_cursor(handle == 1                   ? win32::system_cursor::size_all
                                       : handle == 4 || handle == 5 ? win32::system_cursor::size_we
                                       : handle == 2 || handle == 3 ? win32::system_cursor::size_ns
                                       : handle == 7 || handle == 8 ? win32::system_cursor::size_nwse
                                                                    : win32::system_cursor::size_nesw);
  }
  // Coordinate mode 1 counts in output pixels, any other mode in pixels of the quad's source.
  // Without a quad or source the resolution is 1 by 1.
  const std::array<double, 2> pixels = processor->coordinate_mode == 1
                                           ? std::array<double, 2>{processor->out_w, processor->out_h}
                                           : led_quad_source_resolution(quad != nullptr ? sg_->get_primitive(quad->prim) : nullptr);
  // Scales the pointer from view to device pixels and cuts off the fraction: pointer x 400 in a
  // view 800 wide over 1920 pixels gives 960.
  projector_view_cursor = {static_cast<std::int32_t>(static_cast<double>(pointer[0]) / width * pixels[0]),
                           static_cast<std::int32_t>(static_cast<double>(pointer[1]) / height * pixels[1])};
}

void sg_ui::on_calibration_view_leave() {
  // Hovering over a quad's handles may have left a sizing cursor, which must not follow the
  // pointer out of the view.
  win32::set_cursor(win32::system_cursor::arrow);
  projector_view_cursor[0] = 0;
}

}  // namespace oxel::sg
