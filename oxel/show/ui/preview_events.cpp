// The preview windows' events: their toolbar items, the view settings and
// the navigation of the canvas (wheel and middle-button zoom, right-button pan).
#include <algorithm>
#include <cstdlib>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Items and events of a preview window, by offset from the id base.
constexpr int pe_window_offset = 37;
constexpr int pe_canvas_offset = 127;
constexpr int pe_view_types_offset = 1848;
constexpr int pe_tools_combo_offset = 50643030;
constexpr int pe_reset_view_offset = 50643032;
// Distinct from the combo at offset 1848: that one sets the preview mode, this one the view type.
constexpr int pe_view_type_offset = 50643033;
constexpr int pe_path_opacity_offset = 50643035;
constexpr int pe_size_windows_offset = 50643057;
constexpr int pe_ease_points_offset = 50643058;
constexpr int pe_tools_panel_offset = 50643064;
constexpr int pe_checkerboard_offset = 50643089;
constexpr int pe_uv_preview_offset = 50643090;
constexpr int pe_blend_value_offset = 50643091;

// Zoom steps of the wheel and of the middle-button drag, and the smallest zoom.
constexpr double zoom_step = 0.06;
constexpr double smallest_zoom = 0.06;

oglui::oglui_interface* events_ui() {
  return singleton<oglui::oglui_interface>::exists() ? singleton<oglui::oglui_interface>::get_instance() : nullptr;
}

// The string id carries the window's index as decimal text, written by build_oglui_interface;
// empty or non-numeric text reads as window 0.
int read_window_number(const std::string& text) { return text.empty() ? 0 : std::atoi(text.c_str()); }

bool is_canvas_edit(int offset) {
  return (offset >= 50643036 && offset <= 50643039) || (offset >= 50643060 && offset <= 50643063);
}

}  // namespace

int preview_window_manager::get_canvas_tool(int index) const {
  // An index without a window answers with tool 1, the 2D transform.
  if (index < 0 || index >= static_cast<int>(preview_windows.size())) return 1;
  return preview_windows[static_cast<std::size_t>(index)].canvas_manipulation_tool;
}

std::pair<double, double> preview_window_manager::get_view_pan(int index) const {
  if (index < 0 || index >= static_cast<int>(preview_windows.size())) return {0.0, 0.0};
  const preview_window& w = preview_windows[static_cast<std::size_t>(index)];
  return {w.pan_x, w.pan_y};
}

void preview_window_manager::on_blend_value_changed(int index) {
  preview_window* w = get_window(index);
  oglui::oglui_interface* ui = events_ui();
  if (w == nullptr || ui == nullptr) return;
  // The value is read from the slider and not from the event. The slider is looked up inside its
  // own window, because the windows share the same item ids; a missing item or one of another type
  // leaves uv_blend as it was.
  auto* slider = dynamic_cast<oglui::slider*>(ui->get_item_in_container(
      ui_id_base + pe_window_offset + index, ui_id_base + pe_blend_value_offset, oglui::type_slider));
  if (slider != nullptr) w->uv_blend = slider->get_value();
}

// Tells whether the gizmo must be inert. The FX tool locks it outright. Under the other tools a
// clip without keyframes on ids 0 to 3 is never locked; otherwise playback decides, first that of
// a followed composition, then the master clock. With no clip selected the playback test still
// runs.
bool preview_window_manager::is_transform_locked(int index) const {
  if (index < 0 || index >= static_cast<int>(preview_windows.size())) return false;
  if (preview_windows[static_cast<std::size_t>(index)].canvas_manipulation_tool == 3) return true;
  const show_data* data = get_show_data();
  if (data == nullptr) return false;
  const sequence* current = data->sequence_iface.get_current_sequence(true);
  const std::shared_ptr<layer_container> clip = current != nullptr ? current->get_single_selected_container() : nullptr;
  if (clip) {
    bool animated = false;
    for (std::int64_t id = 0; id <= 3; ++id) animated = animated || clip->is_keyframes_enabled(id);
    if (!animated) return false;
  }
  // The geometry of an animated clip stands still only while its playback does.
  if (data->sequence_iface.follow_composition) {
    const sequence* outer = data->sequence_iface.get_current_sequence(false);
    const std::shared_ptr<layer_container> composition =
        outer != nullptr ? outer->get_single_selected_container() : nullptr;
    if (composition && composition->state.mm == clip_kind_composition) {
      const layer* row = outer->get_current_layer();
      // The composition's own state settles it and the master clock is not asked: at speed 0, or
      // on a paused row, the clip stays editable while the clock runs.
      return composition->values.speed != 0.0 && (row == nullptr || !row->clock_paused);
    }
  }
  return data->master_clock.is_running();
}

// The id less the base names the item, and the string id names the window. True means handled;
// false is returned for canvas events other than a resize and for offsets that match no case.
bool preview_window_manager::oglui_callback(oglui::event& e) {
  const int index = read_window_number(e.string_id);
  const int offset = e.id - ui_id_base;
  oglui::oglui_interface* ui = events_ui();
  const int window_id = ui_id_base + pe_window_offset + index;
  // Null without an interface as well as for a missing item, so each caller tests the result.
  const auto find = [&](int item_offset, int type) -> oglui::item* {
    return ui != nullptr ? ui->get_item_in_container(window_id, ui_id_base + item_offset, type) : nullptr;
  };
  switch (offset) {
    case pe_canvas_offset: {
      if (e.event_type != oglui::event_type::resize) return false;
      oglui::item* view = find(pe_canvas_offset, oglui::type_widget_gl);
      oglui::item* tools = find(pe_tools_panel_offset, oglui::type_widget);
      if (ui != nullptr && ui->get_item(window_id, oglui::type_widget) != nullptr && view != nullptr &&
          tools != nullptr) {
        const oglui::vector2i at = view->get_position();
        tools->set_position(at.x() + 2, at.y() + 2);
      }
      call_update_callback(7);
      return true;
    }
    case pe_view_types_offset:
      set_preview_mode(e.i_value, index);
      return true;
    case pe_tools_combo_offset: {
      set_canvas_manipulation_tool(e.i_value, index);
      // The path opacity item and the display menu go with tool 1 alone; build_oglui_interface
      // applies the same rule to the menu.
      const bool transform = e.i_value == 1;
      if (oglui::item* opacity = find(pe_path_opacity_offset, oglui::type_any)) opacity->set_enabled(transform);
      if (oglui::item* view = find(pe_canvas_offset, oglui::type_widget_gl)) {
        if (transform)
          view->set_contextual_menu(canvas_menu);
        else
          view->reset_contextual_menu();
      }
      return true;
    }
    case pe_reset_view_offset:
      reset_view(index);
      return true;
    case pe_view_type_offset:
      set_view_type(e.i_value, index);
      return true;
    case pe_path_opacity_offset:
      set_path_opacity(e.d_value, index);
      return true;
    case pe_size_windows_offset:
      // An index without a window changes nothing but still counts as handled.
      if (preview_window* w = get_window(index)) w->show_item_boxes = e.b_value;
      return true;
    case pe_ease_points_offset:
      if (preview_window* w = get_window(index)) w->show_item_points = e.b_value;
      return true;
    case pe_checkerboard_offset:
      toggle_checkerboard(index);
      return true;
    case pe_uv_preview_offset:
      toggle_uv_preview(index);
      return true;
    case pe_blend_value_offset:
      on_blend_value_changed(index);
      return true;
    default:
      break;
  }
  if (is_canvas_edit(offset)) {
    apply_canvas_edit(e, offset);
    return true;
  }
  return false;
}

// Gives the active tool the first chance at the event, and zooms or pans only if the tool did not
// consume it. The result is false in every case; consumption matters only inside this method.
bool preview_window_manager::on_mouse_event(const oglui::mouse_event& e) {
  if (e.item_id != ui_id_base + pe_canvas_offset) return false;
  const int index = read_window_number(e.string_id);
  if (get_window(index) == nullptr || get_window(index)->preview_mode == 2) return false;
  // The vertical axis is flipped so that up is positive: at height 340, y 40 becomes 300.
  const std::array<double, 2> pointer{static_cast<double>(e.x), static_cast<double>(e.height - e.y)};
  // The first event only seeds last_mouse; otherwise its movement would be measured from a
  // position no event had set.
  if (!has_last_mouse) {
    last_mouse = pointer;
    has_last_mouse = true;
  }
  bool consumed = false;
  const int tool = get_window(index)->canvas_manipulation_tool;
  if (tool == 3)
    consumed = on_fx_tool_mouse(e, index);
  else if (tool == 1)
    consumed = on_transform_tool_mouse(e, index);
  if (!consumed) {
    preview_window& w = *get_window(index);
    if (e.state == 6) {
      // The floor holds the zoom at 0.06: 0.1 less one step would be 0.04 and is raised to 0.06.
      // Zooming in has no upper limit.
      w.zoom = std::max(w.zoom - zoom_step, smallest_zoom);
    } else if (e.state == 5) {
      w.zoom += zoom_step;
    } else if (e.state == 3 && e.button == 1 && e.height > 0) {
      // The drag keeps the wheel's floor: the pan divides by the zoom.
      w.zoom = std::max(w.zoom + (pointer[1] - last_mouse[1]) / e.height * zoom_step, smallest_zoom);
    } else if (e.state == 3 && e.button == 2 && e.width > 0 && e.height > 0) {
      // Pixels become fractions of the view, divided by the zoom so that the picture keeps pace
      // with the pointer: 80 pixels of 800 at zoom 2 move the pan by 0.05.
      w.pan_x += (pointer[0] - last_mouse[0]) / e.width / w.zoom;
      w.pan_y += (pointer[1] - last_mouse[1]) / e.height / w.zoom;
    }
  }
  // Updated for consumed events too, so that a pan after a tool drag does not start with a jump.
  last_mouse = pointer;
  return false;
}

}  // namespace oxel::show
