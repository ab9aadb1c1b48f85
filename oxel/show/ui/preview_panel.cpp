// The widgets of one preview window: the window with its title, the GL view
// the canvas is drawn on, the "Tools" panel over the view's corner, the
// shared "Display" menu of the views and the window's key shortcuts.
#include <string>

#include "oxel/bit_field.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/key_shortcut.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

// Items of a preview window, by offset from the id base.
constexpr int pp_window_offset = 37;
// Change these together with the pe_ constants of the event handler, which recognises the items by
// the same offsets.
constexpr int pp_canvas_offset = 127;
constexpr int pp_view_types_offset = 1848;
constexpr int pp_tools_combo_offset = 50643030;
constexpr int pp_reset_view_offset = 50643032;
constexpr int pp_info_offset = 50643034;
constexpr int pp_size_windows_offset = 50643057;
constexpr int pp_ease_points_offset = 50643058;
constexpr int pp_tools_panel_offset = 50643064;
constexpr int pp_checkerboard_offset = 50643089;
constexpr int pp_uv_preview_offset = 50643090;
constexpr int pp_blend_value_offset = 50643091;
constexpr int pp_anonymous_id = -999999999;

constexpr int preview_bar_height = 18;
constexpr int toggle_width = 120;
constexpr int toggle_height = 16;

}  // namespace

// For a sub-sequence named Intro in mode 1 the title is "Preview - Intro - Layer View". Without a
// sequence or sub-sequence the name is left out, and a mode outside 0 to 2 adds nothing.
std::string get_preview_title(const sequence_interface& sequences, int mode) {
  std::string title = "Preview";
  const sequence* current = sequences.get_current_sequence(true);
  if (const sub_sequence* part = current != nullptr ? current->get_current_sub_sequence() : nullptr)
    title += " - " + part->name;
  if (mode == 0) title += " - Preview 2D";
  if (mode == 1) title += " - Layer View";
  if (mode == 2) title += " - Preview 3D";
  return title;
}

// Builds the widgets from the window's record and returns the window, or null when no interface
// exists. A container that already has a record gets it back, so its mode, tool and options carry
// over. Nothing made with new is deleted here; each object is handed on through insert_item,
// add_item or add_container.
oglui::container* preview_window_manager::build_oglui_interface(oglui::container* parent, int owner_id) {
  if (!singleton<oglui::oglui_interface>::exists()) return nullptr;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  // 1. The record: the one of this container, else a new one.
  int index = find_window_index(owner_id);
  if (index < 0) {
    // The new record goes to the end of the list, so the last index is its own.
    add_window();
    index = static_cast<int>(preview_windows.size()) - 1;
  }
  const int window_id = ui_id_base + pp_window_offset + index;
  // A window without a parent is its own base container. Its id depends on the index, so it can be
  // stored only now.
  preview_windows[static_cast<std::size_t>(index)].base_container_id = parent != nullptr ? owner_id : window_id;
  // A copy, so the values used below stay the same even if preview_windows changes or reallocates
  // during the build.
  const preview_window record = preview_windows[static_cast<std::size_t>(index)];

  // 2. The display menu, once, with this window's options.
  if (!canvas_menu) {
    canvas_menu = std::make_shared<oglui::contextual_menu>("", pp_anonymous_id);
    auto* display = new oglui::contextual_menu("Display", pp_anonymous_id);
    display->add_toggle(oglui::menu_toggle("Size Windows", ui_id_base + pp_size_windows_offset, record.show_item_boxes));
    display->add_toggle(oglui::menu_toggle("Ease Points", ui_id_base + pp_ease_points_offset, record.show_item_points));
    canvas_menu->insert_item(display);
  }

  // 3. The window, titled by the current screen and the mode.
  const show_data* data = get_show_data();
  const std::string title =
      data != nullptr ? get_preview_title(data->sequence_iface, record.preview_mode) : std::string("Preview");
  auto* window = new oglui::widget(title, window_id, true, true, false, oglui::vector2i(500, 500));
  window->set_layout_mode(1);
  window->set_bar_height(preview_bar_height);

  // 4. The GL view and the Tools panel over its corner.
  auto* view = new oglui::widget_gl("Widget GL", ui_id_base + pp_canvas_offset, true, false, false);
  view->set_min_size(630, 340);
  // The stored size is used, so a rebuilt view opens as large as the record says.
  view->set_size(static_cast<int>(record.width), static_cast<int>(record.height));
  view->set_resizable(true);
  // The menu is one object shared by the views and offered only under the 2D transform;
  // oglui_callback sets and resets it when the tool changes.
  if (record.canvas_manipulation_tool == 1) view->set_contextual_menu(canvas_menu);
  window->add_item(view);

  auto* tools = new oglui::widget("Tools", ui_id_base + pp_tools_panel_offset, true, false, false);
  tools->set_layout_mode(1);
  tools->set_force_draw_background(true);
  tools->set_margin(4);
  tools->set_spacing(4);
  tools->set_layout_alignment(1, 0);
  tools->set_position_policy(0);

  auto* info = new oglui::label("Screen : 0x0\nLayer : 0x0\nMedia : 0x0", ui_id_base + pp_info_offset);
  info->set_alignment(1, 0);
  info->set_text_mode(2);
  tools->add_item(info);

  auto* views = new oglui::combo("Canvas View Types", ui_id_base + pp_view_types_offset);
  views->add_item(oglui::combo_item("Preview 2D", 0));
  views->add_item(oglui::combo_item("Layer View", 1));
  views->add_item(oglui::combo_item("Preview 3D", 2));
  // Selecting by position works here because the entries' ids equal their positions.
  views->set_selected_index(record.preview_mode);
  tools->add_item(views);

  auto* tool_choice = new oglui::combo("Canvas Tools", ui_id_base + pp_tools_combo_offset);
  tool_choice->add_item(oglui::combo_item("No Transform", 0));
  tool_choice->add_item(oglui::combo_item("2D Transform", 1));
  tool_choice->add_item(oglui::combo_item("FX Transform", 3));
  // Selected by id, since ids and positions differ: FX Transform has id 3 but stands at position
  // 2.
  tool_choice->set_selected_by_id(record.canvas_manipulation_tool);
  tools->add_item(tool_choice);

  auto* checker = new oglui::toggle("Checkerboard", ui_id_base + pp_checkerboard_offset, record.checkerboard);
  checker->set_size(toggle_width, toggle_height);
  // The checkerboard toggle is offered in the layer view and the UV toggle in the 2D preview; in
  // the 3D preview both are hidden.
  checker->set_visible(record.preview_mode == 1);
  tools->add_item(checker);

  auto* uv = new oglui::toggle("UV Preview", ui_id_base + pp_uv_preview_offset, record.uv_preview);
  uv->set_size(toggle_width, toggle_height);
  uv->set_visible(record.preview_mode == 0);
  tools->add_item(uv);

  auto* blend = new oglui::slider("blend value", ui_id_base + pp_blend_value_offset, record.uv_blend, 0.0, 1.0);
  // The blend value matters only while the UV overlay is on, so the slider follows that option.
  blend->set_visible(record.uv_preview);
  tools->add_item(blend);

  auto* reset = new oglui::button("Reset View", ui_id_base + pp_reset_view_offset);
  reset->set_size(toggle_width, toggle_height);
  tools->add_item(reset);

  window->add_item(tools);
  // The panel lies over the view, so it is placed by hand 2 pixels in from the view's corner; the
  // resize case of oglui_callback repeats this for the new position.
  const oglui::vector2i at = view->get_position();
  tools->set_position(at.x() + 2, at.y() + 2);

  // Each shortcut is registered under this window's id and targets the same id as the matching
  // panel item, so both lead to the same case in oglui_callback.
  const auto bind = [&](const char* action, int key, int target_offset) {
    ui->add_key_shortcut(window_id, oglui::key_shortcut(action, "Timeline", key, ui_id_base + target_offset,
                                                        bit_field<std::uint32_t>(2), false));
  };
  bind("Toggle Checker", 67, pp_checkerboard_offset);
  bind("Toggle UV Preview", 85, pp_uv_preview_offset);
  bind("Reset View", 82, pp_reset_view_offset);

  // 5. Every item names its window.
  window->set_string_id_recursive(std::to_string(index), true, true);

  // 6. Inside the parent, or a window of its own.
  if (parent != nullptr)
    parent->add_item(window);
  else
    ui->add_container(window);
  // By now the window has been handed to the parent or the interface; the caller gets the pointer
  // only to refer to it.
  return window;
}

}  // namespace oxel::show
