// The toolkit side of the scene presets: the Scene Presets list, the fade
// sliders, the blending options and the projector blending parameters, their
// refresh from the presets and the scene, and the handling of their events.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "oxel/blending/mask_blending.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_stream.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/projector_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_animation_key_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_action.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

// Item offsets from ui_id_base.
enum panel_offset : int {
  // process_event subtracts ui_id_base from an event's id and switches on the result, so each
  // value here must stay distinct. It also tests the bare offsets 32, 34 and 45, which a new item
  // must not take.
  add_preset = 3,
  delete_preset = 4,
  save_preset = 5,
  preset_list = 6,
  auto_save_toggle = 7,
  presets_panel = 8,
  add_to_preset = 10,
  remove_from_preset = 11,
  add_all_primitives = 12,
  remove_all_primitives = 13,
  blending_options_panel = 43,
  enable_toggle = 44,
  type_combo = 46,
  compute_button = 47,
  width_slider = 48,
  height_slider = 49,
  blur_slider = 50,
  zone_slider = 53,
  debug_toggle = 56,
  reset_masks_button = 57,
  projector_blending_panel = 58,
  contrast_slider = 59,
  gamma_slider = 60,
  func_slider = 61,
  black_level_slider = 64,
  max_projector_slider = 65,
  fade_panel = 73,
  fade_out_slider = 74,
  fade_in_slider = 75,
  black_slider = 76,
  add_animation_to_preset = 77,
  remove_animation_from_preset = 78,
  reset_blending_button = 93,
  reference_combo = 36,
  reference_combo_b = 96,
  caci_slider = 52,
  add_select_preset = 132,
  primitive_presets_widget = 42,
  options_widget = 94,
  no_blend_surface_label = 98,
};

// Why a projector gets no blend mask (its visible objects name no surface
// that blends), or empty when it gets one. A new projector lists none.
std::string missing_blend_surfaces(scene_graph& scene, primitive& device) {
  // An empty result means there is nothing to report, not that a mask exists: a device that is no
  // projector also gives an empty string.
  if (device.type() != projector_type || blending::mask_blending::has_blending_surface(scene, device)) return {};
  projector_animation_key* key = device.get_current_projector_key();
  // A missing key counts as a key that lists nothing, so both cases end in the second message.
  const bool listed = key != nullptr && !key->get_visibility_ids(true).empty();
  return listed ? "no visible object takes part in blending" : "no visible objects listed";
}

// The skin icon that deletes a list row.
constexpr int delete_icon_style = 23;

using oglui::toolkit;

// The id is the complete one, with ui_id_base already added by the caller.
oglui::widget* make_box(const std::string& label, int id, bool title_bar) {
  auto* box = new oglui::widget(label, id, true, title_bar, true);
  box->set_margin(0);
  return box;
}

// Slider drags send a step per move; only the end of the drag (a true
// boolean value) records its undo.
bool is_slider_step(const oglui::event& e) {
  // An event type outside these five is never a step, whatever its boolean holds. For a drag of
  // three moves and a release, the moves return true and the release false, so only the release
  // passes the undo check.
  return (e.type == 4 || e.type == 5 || e.type == 6 || e.type == 7 || e.type == 15) && !e.b_value;
}

// The defaults of a new entry's blending parameters, also the panel's reset.
void reset_blending_parameters(blending::blending_parameters_data& p) { p = blending::blending_parameters_data(); }

}  // namespace

// The list is made without rows; update_ui finds it by its id and fills it from the presets. The
// commands of the buttons, the menu and the list all arrive in process_event.
oglui::container* sg_animation_key_interface::create_panel() {
  auto* panel = make_box("Scene Presets", ui_id_base + presets_panel, false);
  // Built on the first call only and kept in the member, so a panel created later shares the same
  // menu.
  if (!preset_menu) {
    preset_menu = std::make_shared<oglui::contextual_menu>("", oglui::invalid_id);
    // This entry removes the current preset (cur), while a button press on a row removes the
    // preset whose id the event carries.
    preset_menu->add_button(oglui::menu_button("Delete", ui_id_base + delete_preset));
    preset_menu->add_separator();
    preset_menu->add_button(oglui::menu_button("Add All Primmitives", ui_id_base + add_all_primitives));
    preset_menu->add_button(oglui::menu_button("Remove All Primitives", ui_id_base + remove_all_primitives));
  }
  auto* row = new oglui::widget("", oglui::invalid_id, true, false, true);
  row->set_layout_mode(1);
  row->set_margin(0);
  auto* add = new oglui::button("add animation key", ui_id_base + add_preset);
  add->set_style(60);
  row->add_item(add);
  auto* locked = new oglui::toggle("auto save locked", ui_id_base + auto_save_toggle, auto_save_locked);
  locked->set_style(132);
  // The toggle copies the button's size, so the button must be created and styled first.
  locked->set_size(add->get_width(), add->get_height());
  row->add_item(locked);
  auto* rows = new oglui::list("", ui_id_base + preset_list, true, false, true);
  rows->set_spacing(0);
  rows->set_margin(2);
  rows->set_editable(true);
  rows->set_items_draggable(true);
  rows->set_allow_internal_drops(true);
  rows->set_layout_alignment(1, 0);
  // The Delete key sends the list's own id; the handler removes the current preset.
  rows->set_key_shortcuts({oglui::key_shortcut("Delete Animation Key", "3D Scene", 46, oglui::invalid_id,
                                               bit_field<std::uint32_t>(2u), false)});
  rows->set_item_contextual_menu(preset_menu);
  // Row and list share a height of 230: with a row 30 high the list gets 200. Equal minimum and
  // maximum keep the list at that size. The row's height is read here, so both of its items have
  // to be added before this point.
  rows->set_min_size(240, 230 - row->get_height());
  rows->set_max_size(240, 230 - row->get_height());
  rows->set_items_size(220, rows->get_items_size().y());
  panel->add_item(row);
  panel->add_item(rows);
  return panel;
}

// The sliders start from the current durations, and their ids lead back to the same three members
// in process_event. Only the width is imposed; each slider keeps its own height.
oglui::container* sg_animation_key_interface::create_preset_fade_panel(int width) {
  auto* panel = new oglui::widget("Scene Preset", ui_id_base + fade_panel, true, true, true);
  const struct {
    const char* label;
    int offset;
    double value, maximum;
  } sliders[] = {{"fade out", fade_out_slider, pfod, 15.0},
                 {"black duration", black_slider, pbd, 20.0},
                 {"fade in", fade_in_slider, pfid, 15.0}};
  for (const auto& s : sliders) {
    auto* item = new oglui::slider(s.label, ui_id_base + s.offset, s.value, 0.0, s.maximum);
    item->set_size(width, item->get_height());
    panel->add_item(item);
  }
  return panel;
}

// Starting values come from the live blending options. Later changes made elsewhere reach the
// items through refresh_blending_options_panel, which looks them up by the same ids.
oglui::container* sg_animation_key_interface::create_blending_options_panel(int width) {
  const blending::blending_tools& o = blending_part.options;
  auto* panel = make_box("Blending", ui_id_base + blending_options_panel, true);
  panel->set_background_color(oglui::color4{0.2, 0.2, 0.2, 1.0});
  auto* top = new oglui::widget("", oglui::invalid_id, true, false, true);
  // Hands the item back so that creation, sizing and insertion fit in one expression.
  const auto sized = [width](oglui::item* it) {
    it->set_size(width, it->get_height());
    return it;
  };
  top->add_item(sized(new oglui::toggle("Enable", ui_id_base + enable_toggle, o.enable_blending)));
  auto* types = new oglui::combo("blending type", ui_id_base + type_combo);
  // Each entry's id is the blending type itself, not its position. Selection by id here and in the
  // refresh therefore stays right when gpu_types holds only some of the types or lists them in
  // another order.
  for (const int type : o.gpu_types) types->add_item(oglui::combo_item(blending::get_blending_type_name(type), type));
  types->set_selected_by_id(o.blending_type);
  types->set_undo_enabled(true);
  top->add_item(sized(types));
  top->add_item(sized(new oglui::button("Compute Mask", ui_id_base + compute_button)));
  auto* options = new oglui::widget("Options", ui_id_base + options_widget, true, true, true);
  options->set_minimize_button(true);
  // The sliders, like the type and the debug switch, are undoable.
  const auto undoable = [&sized](oglui::slider* s) {
    s->set_undo_on_release(true);
    return sized(s);
  };
  options->add_item(undoable(new oglui::slider("width", ui_id_base + width_slider, o.mask_width, 50.0, 2048.0)));
  options->add_item(undoable(new oglui::slider("height", ui_id_base + height_slider, o.mask_height, 50.0, 2048.0)));
  options->add_item(undoable(new oglui::slider("blur", ui_id_base + blur_slider, o.blending_blur, 0.0, 5.0)));
  options->add_item(
      undoable(new oglui::slider("blending zone size", ui_id_base + zone_slider, o.blending_zone_size, 0.0, 100.0)));
  auto* debug = new oglui::toggle("Blending Debug", ui_id_base + debug_toggle, o.show_blending_debug);
  debug->set_undo_options(bit_field<std::uint32_t>(1u << oglui::toggle::undo_value_bit));
  options->add_item(sized(debug));
  auto* reset = new oglui::button("Reset Blending Masks", ui_id_base + reset_masks_button);
  // The reset reaches further than the current preset: process_event also drops the stored mask of
  // every entry in every preset, hence the question first.
  reset->set_action_confirmation(true);
  reset->set_confirmation_message("Are you sure you want to reset all blending masks?");
  options->add_item(sized(reset));
  options->minimize();
  panel->add_item(top);
  panel->add_item(options);
  return panel;
}

// The starting values are fixed and belong to no projector. refresh_blending_parameters_panel
// replaces them once a projector with parameters is the editor's device. Contrast and black level
// are shown scaled, as 100 and 1000 times the stored values.
oglui::container* sg_animation_key_interface::create_blending_panel() {
  auto* panel = make_box("Blending", ui_id_base + projector_blending_panel, true);
  panel->set_spacing(1);
  panel->set_layout_alignment(0, 0);
  const struct {
    const char* label;
    int offset;
    double value, minimum, maximum;
    const char* tooltip;
  } sliders[] = {
      {"contrast", contrast_slider, 100.0, 0.0, 400.0, ""},
      {"gamma", gamma_slider, 2.2, 0.5, 5.0, ""},
      {"func", func_slider, 1.0, 1.0, 5.0, ""},
      {"black level", black_level_slider, 0.0, 0.0, 100.0, "Amount of black-level compensation"},
      {"max projector", max_projector_slider, 2.0, 1.0, 5.0,
       "Max number of projectors blending onto surface for current blending-channel.\nRequired to compute "
       "black-level compensation."},
  };
  int made = 0;
  for (const auto& s : sliders) {
    auto* item = new oglui::slider(s.label, ui_id_base + s.offset, s.value, s.minimum, s.maximum);
    // Counts table rows, so the first three sliders (contrast, gamma, func) get the small size and
    // the other two keep their default one. Reordering the table changes which sliders are
    // resized.
    if (made++ < 3) item->set_size(120, 16);
    if (*s.tooltip != '\0') item->set_tooltip(s.tooltip);
    panel->add_item(item);
  }
  auto* reset = new oglui::button("Reset", ui_id_base + reset_blending_button);
  reset->set_size(120, 16);
  panel->add_item(reset);
  // Shown for a projector that gets no mask, saying why.
  auto* missing = new oglui::label("", ui_id_base + no_blend_surface_label);
  missing->set_size(150, 16);
  // Hidden and empty until the refresh has a reason to show.
  missing->set_visible(false);
  panel->add_item(missing);
  return panel;
}

// Brings the widgets in line with the presets and the scene, and is run by process_event after the
// commands it handles. Each widget is looked up by id and type, and a failed cast skips its part,
// so a panel that is not open does no harm.
void sg_animation_key_interface::update_ui() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  if (auto* rows = dynamic_cast<oglui::list*>(ui->get_item(ui_id_base + preset_list, oglui::type_list))) {
    // Relabelled in place while the count holds, built again otherwise.
    if (rows->get_row_count() == get_scene_preset_count()) {
      // Name and id are both rewritten, because an equal count does not mean equal presets: after
      // two presets swap places the count is the same, but rows and ids must follow the new order.
      for (int i = 0; i < get_scene_preset_count(); ++i) {
        oglui::list_item* row = rows->get_list_item(i);
        if (row == nullptr) continue;
        if (row->get_label() != presets[static_cast<std::size_t>(i)].name)
          row->set_label(presets[static_cast<std::size_t>(i)].name);
        row->set_custom_id(presets[static_cast<std::size_t>(i)].id);
      }
    } else {
      // Every row is made anew, so the selection has to be restored from cur below.
      rows->clear();
      std::vector<oglui::list_item*> made;
      for (const scene_state_key& p : presets) {
        auto* row = new oglui::list_item(p.name, p.id);
        row->set_icon(true, delete_icon_style);
        made.push_back(row);
      }
      rows->add_list_items(made);
    }
    // Searches by the custom ids written just above, so it must follow the row update. The
    // comparison avoids selecting again a row that is already selected.
    const int current = rows->get_index_by_custom_id(cur);
    if (current != rows->get_selected_index()) rows->select_item(current);
  }
  if (auto* locked = dynamic_cast<oglui::toggle*>(ui->get_item(ui_id_base + auto_save_toggle, oglui::type_toggle)))
    locked->set_value(auto_save_locked);
  // The Primitive Presets widget names the device it shows and its items
  // act on the primitives selected now.
  auto* widget = dynamic_cast<oglui::container*>(ui->get_item(ui_id_base + primitive_presets_widget, oglui::type_widget));
  // Without this widget the rest is skipped, including the refresh of the projector blending
  // parameters.
  if (widget == nullptr) return;
  primitive* device = get_editor_device();
  widget->set_label(device != nullptr ? "Primitive Preset - " + device->get_label() : "Primitive Preset");
  // Clears the old texts before the two refreshes write theirs. Otherwise a text left from the
  // previous refresh would look like an item's own, and the last call would leave it naming the
  // earlier selection.
  widget->set_string_id_recursive("", true, true);
  update_primitive_preset_panel();
  refresh_blending_parameters_panel();
  // Items the refresh gave a text of their own (with user data) keep it.
  widget->set_string_id_recursive(get_panel_selection_text(), true, false);
}

// The reverse of the three fade cases in process_event: members to sliders. The caller supplies
// the panel; a null one is ignored.
void sg_animation_key_interface::update_fade_sliders(oglui::container* panel) {
  if (panel == nullptr) return;
  panel->set_slider_value(ui_id_base + fade_out_slider, pfod, false);
  panel->set_slider_value(ui_id_base + fade_in_slider, pfid, false);
  panel->set_slider_value(ui_id_base + black_slider, pbd, false);
}

void sg_animation_key_interface::refresh_blending_options_panel(oglui::container* panel) {
  if (panel == nullptr) return;
  const blending::blending_tools& o = blending_part.options;
  // With the test on the compute button below, this gives three cases: a type under 7 shows the
  // options and the button, type 7 shows neither, and a type above 7 shows the button alone.
  for (oglui::item* it : panel->find_items(ui_id_base + options_widget, oglui::type_widget))
    it->set_visible(o.blending_type < 7);
  for (oglui::item* it : panel->find_items(ui_id_base + compute_button, oglui::type_button))
    it->set_visible(o.blending_type != 7);
  panel->set_toggle_value_by_id(ui_id_base + enable_toggle, o.enable_blending, false);
  panel->set_combo_selection_by_id(ui_id_base + type_combo, o.blending_type, false);
  panel->set_slider_value(ui_id_base + width_slider, o.mask_width, false);
  panel->set_slider_value(ui_id_base + height_slider, o.mask_height, false);
  panel->set_slider_value(ui_id_base + blur_slider, o.blending_blur, false);
  panel->set_slider_value(ui_id_base + zone_slider, o.blending_zone_size, false);
  panel->set_toggle_value_by_id(ui_id_base + debug_toggle, o.show_blending_debug, false);
}

// Only writes warnings, one for each projector without a mask; it neither changes the scene nor
// stops the computation that process_event starts next. With blending disabled it stays silent.
void sg_animation_key_interface::report_projectors_without_blend_surfaces() {
  if (sg_ == nullptr || !blending_part.options.enable_blending) return;
  for (primitive* p : sg_->get_projection_primitives(true, true)) {
    const std::string missing = p != nullptr ? missing_blend_surfaces(*sg_, *p) : std::string();
    if (missing.empty()) continue;
    log_warning.begin_message("sg") << "Compute Mask: projector \"" << p->get_label() << "\" gets no blend mask: "
                                    << missing << " (add the surfaces it lights to its Objects Visibility list)"
                                    << log_end;
  }
}

// A selected calibration display takes precedence over the ordinary selection. The panel title,
// the blending sliders and the calibration paste all ask here, so they agree on one device. Null
// without a scene, and callers must also expect null when nothing is selected.
primitive* sg_animation_key_interface::get_editor_device() {
  if (sg_ == nullptr) return nullptr;
  sg_ui& editor = sg_->sg_ui_;
  if (primitive* display = editor.get_selected_calibration_display()) return display;
  return editor.get_selected_primitive();
}

// Null when there is no device, or when the lookup finds no parameters for it; callers have to
// test the result.
blending::blending_parameters_data* sg_animation_key_interface::get_display_blending_parameters() {
  primitive* device = get_editor_device();
  return device != nullptr ? get_blending_parameters(device->get_id()) : nullptr;
}

// Called from update_ui between the clearing and the final filling of the string ids, which is why
// the ids set at its end survive.
void sg_animation_key_interface::refresh_blending_parameters_panel() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr || sg_ == nullptr) return;
  auto* panel = dynamic_cast<oglui::container*>(ui->get_item(ui_id_base + projector_blending_panel, oglui::type_widget));
  if (panel == nullptr) return;
  primitive* device = get_editor_device();
  // The type is tested before the lookup, so a device that is no projector leaves the panel
  // disabled even if parameters are stored under its id.
  blending::blending_parameters_data* p =
      device != nullptr && device->type() == projector_type ? get_display_blending_parameters() : nullptr;
  if (p != nullptr) {
    // Stored 0.8 shows as 80; process_event multiplies by 0.01 on the way back. The two factors
    // must change together, as must 1000 and 0.001 for the black level. Without parameters the
    // sliders keep their last values.
    panel->set_slider_value(ui_id_base + contrast_slider, p->alpha_contrast * 100.0, false);
    panel->set_slider_value(ui_id_base + gamma_slider, p->alpha_gamma_new, false);
    panel->set_slider_value(ui_id_base + func_slider, p->alpha_blend_1, false);
    panel->set_slider_value(ui_id_base + black_level_slider, p->black_level * 1000.0, false);
    // The slider labelled "max projector" reads and writes the field black_level_gamma.
    panel->set_slider_value(ui_id_base + max_projector_slider, p->black_level_gamma, false);
  }
  // No device: visible but disabled. A projector: visible, and enabled only if it has parameters.
  // Any other device: hidden.
  panel->set_visible_in_place(device == nullptr || device->type() == projector_type);
  panel->set_enabled(p != nullptr);
  panel->set_children_enabled(p != nullptr);
  const std::string missing = device != nullptr ? missing_blend_surfaces(*sg_, *device) : std::string();
  for (oglui::item* it : panel->find_items(ui_id_base + no_blend_surface_label, oglui::type_label)) {
    const std::string text = missing.empty() ? std::string() : "No mask: " + missing;
    if (it->get_label() != text) it->set_label(text);
    it->set_visible(!missing.empty());
  }
  // The items act on the device they show.
  std::vector<std::int32_t> ids;
  // The ids become the string id of the panel's items, and process_event parses that string to
  // find which primitives a slider changes. With no device the list is empty.
  if (device != nullptr) ids.push_back(device->get_id());
  panel->set_string_id_recursive(make_selection_string(ids, ""), true, true);
}

// Called after the change, with the state saved before it. An empty state means undo was off or
// there was no scene when the event arrived, and nothing is recorded.
void sg_animation_key_interface::push_preset_undo(const std::string& before, const oglui::event& e) {
  if (before.empty() || sg_ == nullptr) return;
  if (is_slider_step(e)) return;
  singleton<undo_manager>::get_instance()->push_action(sg_->sg_ui_.make_named_undo_action(before, "scene_preset_undo"));
}

// Offers the event to its handlers in a fixed order: preset and option commands, the add-or-select
// dialog, calibration copy and paste, other primitive events, then projector blending. The first
// that accepts it ends the search. Returns whether the event was handled.
bool sg_animation_key_interface::process_event(oglui::event& e) {
  const int offset = e.id - ui_id_base;
  blending::blending_tools& o = blending_part.options;
  // The state before the change, for the undo.
  std::string before;
  // Taken before it is known whether the event changes anything, since the switch below applies
  // changes at once. This makes each event pay for writing the presets while undo is enabled.
  if (sg_ != nullptr && sg_->sg_ui_.is_undo_enabled()) {
    std::ostringstream saved;
    write_xml(saved);
    before = saved.str();
  }
  // Stays true for every listed case, even one that found nothing to do; only the default clears
  // it and lets the later handlers try.
  bool preset_command = true;
  switch (offset) {
    case add_preset: add_scene_preset(""); break;
    case delete_preset: remove_scene_preset(cur); break;
    case save_preset: save_current_scene_preset(); break;
    // One id serves the whole list, so the event type tells a row's button, the shortcut, a
    // rename, a selection and a drag apart.
    case preset_list:
      if (e.event_type == oglui::event_type::button_pressed) {
        remove_scene_preset(e.caller_id);
      } else if (e.event_type == oglui::event_type::shortcut_key) {
        // 46 is the key code given to the list's shortcut in create_panel; the two must match. All
        // three data values must be zero as well.
        if (e.i_value == 46 && e.a_data == 0.0 && e.b_data == 0.0 && e.c_data == 0.0) remove_scene_preset(cur);
      } else if (e.event_type == oglui::event_type::rename) {
        if (scene_state_key* p = find_scene_preset(e.caller_id)) p->name = e.s_value;
      } else if (e.event_type == oglui::event_type::selection_changed) {
        // The id is checked first, so an event for a preset that no longer exists applies nothing.
        if (find_scene_preset(e.caller_id) != nullptr) {
          apply_scene_preset(e.caller_id);
          sort_current_preset_entries();
        }
      } else if (e.event_type == oglui::event_type::selection_moved) {
        const int from = e.i_value;
        // The drop position counts gaps between rows as they were before the move, from 0 (before
        // the first) to count (after the last).
        const int to = static_cast<int>(e.a_data + e.c_data);
        const int count = get_scene_preset_count();
        if (from >= 0 && from < count) {
          // One neighbour swap at a time: down ends before the drop position, up at it.
          const auto swap_with_next = [this](int i) {
            std::swap(presets[static_cast<std::size_t>(i)], presets[static_cast<std::size_t>(i + 1)]);
          };
          // With A B C D, moving row 0 to position 3 stops at index 2 and gives B C A D; moving
          // row 3 to position 1 gives A D B C. Dropping a row on either gap beside it, such as row
          // 1 to position 1 or 2, changes nothing.
          int at = from;
          // Clamping keeps each swap inside the list: at count, the downward loop ends at the last
          // index, count - 1.
          const int end = std::clamp(to, 0, count);
          for (; at < end - 1; ++at) swap_with_next(at);
          for (; at > end; --at) swap_with_next(at - 1);
          // The moved preset becomes the current one, and update_ui then selects its row.
          cur = presets[static_cast<std::size_t>(at)].id;
        }
      }
      break;
    case add_to_preset:
    case add_animation_to_preset:
    case remove_from_preset:
    case remove_animation_from_preset:
      if (sg_ != nullptr) {
        // The two animation commands differ from the plain ones only in where the primitives come
        // from: the animation selection instead of the selected primitives.
        const bool animation = offset == add_animation_to_preset || offset == remove_animation_from_preset;
        std::vector<primitive*> chosen = animation ? sg_->get_animation_selection() : sg_->get_selected_primitives();
        if (offset == add_to_preset || offset == add_animation_to_preset) {
          register_primitives(get_current_scene_preset(), chosen);
        } else if (scene_state_key* p = get_current_scene_preset()) {
          for (primitive* q : chosen) p->remove_entry(q->get_id());
        }
      }
      break;
    case reference_combo:
    case reference_combo_b: reference_primitive_id = e.i_value; break;
    // The cast drops the fraction, so 7.9 is stored as 7.
    case caci_slider: caci = static_cast<std::int32_t>(e.d_value); break;
    case auto_save_toggle: auto_save_locked = e.b_value; break;
    case add_all_primitives:
      if (sg_ != nullptr) register_primitives(get_current_scene_preset(), sg_->get_primitive_list());
      break;
    case remove_all_primitives:
      // Empties the preset but keeps it in the list.
      if (scene_state_key* p = get_current_scene_preset()) p->get_entries().clear();
      break;
    case enable_toggle: o.enable_blending = e.b_value; break;
    case type_combo: o.blending_type = e.i_value; break;
    case compute_button:
      // Runs first so that the warnings precede the computation, which goes ahead whatever they
      // say.
      report_projectors_without_blend_surfaces();
      compute_blending_masks();
      break;
    // A slider value of 1023.9 becomes a width of 1023; the height is cut the same way.
    case width_slider: o.mask_width = static_cast<std::int32_t>(e.d_value); break;
    case height_slider: o.mask_height = static_cast<std::int32_t>(e.d_value); break;
    case blur_slider: o.blending_blur = e.d_value; break;
    case zone_slider: o.blending_zone_size = e.d_value; break;
    case debug_toggle: o.show_blending_debug = e.b_value; break;
    case reset_masks_button:
      blending_part.get_mask_blending().reset_masks();
      // Entries hold masks of their own, so resetting the blending part alone would leave them in
      // place. All presets are covered, not just the current one.
      for (scene_state_key& p : presets)
        for (scene_animation_key_data& entry : p.get_entries()) entry.mask = gl::texture_rectangle();
      break;
    case fade_out_slider: pfod = e.d_value; break;
    case fade_in_slider: pfid = e.d_value; break;
    case black_slider: pbd = e.d_value; break;
    default: preset_command = false; break;
  }
  // Order matters for the undo: the change is already made, and "before" still holds the earlier
  // state.
  if (preset_command) {
    update_ui();
    push_preset_undo(before, e);
    return true;
  }
  // Returns without an undo action.
  if (offset == add_select_preset) {
    show_add_preset_dialog(true, e.string_id);
    return true;
  }
  // The primitives the event names, as they are before it, for the undo.
  // A calibration paste acts on the editor's device.
  std::string primitives_before;
  // A filled "before" also proves that sg_ is set, which the dereferences in this block rely on.
  if (!before.empty()) {
    std::string ignored;
    std::vector<primitive*> named = parse_selection(*sg_, e.string_id, ignored);
    // A paste changes the editor's device rather than the primitives the event names, so that
    // device is what must be saved. With no device the list is empty.
    if (offset == 45) {
      primitive* device = get_editor_device();
      named = device != nullptr ? std::vector<primitive*>{device} : std::vector<primitive*>{};
    }
    // Must come before the handlers below, since they change the primitives directly.
    primitives_before = sg_->sg_ui_.write_primitive_save(named);
  }
  // The flag is true only for the projector blending sliders, whose drag steps must not each add
  // an undo action. The other callers record every event they handled.
  const auto push_primitive_undo = [&](bool slider_rule) {
    if (primitives_before.empty()) return;
    if (slider_rule && is_slider_step(e)) return;
    singleton<undo_manager>::get_instance()->push_action(sg_->sg_ui_.make_primitive_undo_action(primitives_before));
  };
  // Copy and paste of calibration presets on the key lists act on the
  // editor's device, and never for an event from the network.
  if ((offset == 32 || offset == 34) &&
      (e.event_type == oglui::event_type::copy || e.event_type == oglui::event_type::paste)) {
    if (e.network_event) return false;
    return e.event_type == oglui::event_type::copy ? copy_calibration(e) : open_paste_calibration_box(e);
  }
  if (offset == 45) {
    const bool pasted = paste_calibration(e);
    // A refused paste causes no refresh and no undo, and the event is reported as unhandled.
    if (pasted) {
      update_ui();
      push_primitive_undo(false);
    }
    return pasted;
  }
  // Has priority over the blending commands: an event accepted here never reaches the loop below.
  if (process_primitive_event(e)) {
    update_ui();
    push_primitive_undo(false);
    return true;
  }
  // The projector blending commands, on the primitives the items name.
  if (sg_ == nullptr) return false;
  std::string user_data;
  bool applied = false;
  // One event can change several primitives. Those without blending parameters are skipped, and if
  // none has any, the event counts as unhandled.
  for (primitive* p : parse_selection(*sg_, e.string_id, user_data)) {
    blending::blending_parameters_data* b = get_blending_parameters(p->get_id());
    if (b == nullptr) continue;
    applied = true;
    switch (offset) {
      // Undoes the panel's scaling: 150 on the slider is stored as 1.5.
      case contrast_slider: b->alpha_contrast = e.d_value * 0.01; break;
      case gamma_slider: b->alpha_gamma_new = e.d_value; break;
      case func_slider: b->alpha_blend_1 = e.d_value; break;
      // 50 on the slider is stored as 0.05.
      case black_level_slider: b->black_level = e.d_value * 0.001; break;
      case max_projector_slider: b->black_level_gamma = e.d_value; break;
      case reset_blending_button: reset_blending_parameters(*b); break;
      // The flag was set before the switch, so an offset unknown here has to clear it again;
      // otherwise a foreign event would be reported as handled.
      default: applied = false; break;
    }
  }
  // One action covers all the primitives changed by the loop.
  if (applied) push_primitive_undo(true);
  return applied;
}

}  // namespace oxel::sg
