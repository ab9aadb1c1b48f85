// The layout of the editor's window: the 3D view fills its view window, the
// left column shares its height between the scene presets and the
// primitive list, the toolbars keep to the view's corners, and the windows
// docked beside the floating view follow its size. Also the container's
// own events: a resize sizes the view, a drop adds the dropped models.
#include <algorithm>
#include <string>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/sg/view_control.h"
#include "oxel/sg/virtual_camera.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::sg {

namespace {

// The toolkit draws its containers without a frame.
constexpr int container_border = 0;
// The media kind of the 3D model files.
constexpr int model_media_kind = 5;

using oglui::toolkit;

void set_height_range(oglui::item& it, int height) {
  it.set_min_size(it.get_min_size().x(), height);
  it.set_max_size(it.get_max_size().x(), height);
}

}  // namespace

void sg_ui::layout_view_panel() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const auto find = [&](int offset) { return ui->get_item_in_container(ui_container_id, ui_id_base + offset, 0); };
  oglui::item* window = find(view_window_item);
  if (window == nullptr) return;
  const int W = window->get_width();
  const int H = window->get_height();
  if (oglui::item* view = find(view_widget_item)) view->set_size(W - 4, H - 4);
  if (oglui::item* left = find(2346)) {
    // The column stands inside the view window's margins.
    const auto* frame = dynamic_cast<const oglui::container*>(window);
    int E = H - 10 - (frame != nullptr ? 2 * frame->get_margin() : 0);
    oglui::item* presets = find(2322);
    oglui::item* preset_list = find(506);
    if (presets != nullptr && preset_list != nullptr) {
      const auto* column = dynamic_cast<oglui::container*>(left);
      int list_height = 0;
      if (column != nullptr && column->is_minimized()) {
        presets->set_size(300, E);
        list_height = H - 88;
      } else {
        const int height = std::max(200, static_cast<int>(E * 0.3));
        presets->set_size(300, height);
        list_height = height - 60;
      }
      preset_list->set_size(preset_list->get_width(), list_height);
      set_height_range(*preset_list, list_height);
      E -= presets->get_height() + 42;
    }
    left->set_min_size(300, E);
    oglui::item* list = find(3);
    oglui::item* list_window = find(63);
    if (list != nullptr && list_window != nullptr) {
      list->set_min_size(240, E - 20);
      list_window->set_min_size(300 - 2 * container_border, E);
      list_window->set_max_size(300 - 2 * container_border, E);
    }
  }
  // The options panels and the Projector View start below the camera toolbar.
  int below_strips = 49;
  if (oglui::item* bar = find(1141)) {
    bar->set_position(W - bar->get_width() - 3, 25);
    if (bar->is_visible()) below_strips = std::max(below_strips, 25 + bar->get_height() + 2);
  }
  if (oglui::item* bar = find(2347)) bar->set_position(W - bar->get_width() - 2, below_strips);
  if (oglui::item* bar = find(85)) bar->set_position(W - bar->get_width() - 3, 5);
  if (oglui::item* bar = find(2351)) bar->set_position(bar->get_position().x(), H - bar->get_height() - 20);
  // The Projector View stands left of the options panels, below the strips,
  // and never over the left column.
  if (oglui::item* tools = find(projector_view_window_item)) {
    const oglui::item* options = find(2347);
    const oglui::item* left = find(26);
    const int least = left != nullptr && left->is_displayed() ? left->get_position().x() + left->get_width() + 4 : 2;
    const int beside = options != nullptr ? options->get_width() + 6 : 2;
    tools->set_position(std::max(least, W - tools->get_width() - beside), below_strips);
  }
  layout_floating_view_panels();
}

void sg_ui::keep_view_window_whole() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const auto find = [&](int offset) { return ui->get_item_in_container(ui_container_id, ui_id_base + offset, 0); };
  oglui::item* window = find(view_window_item);
  auto* frame = dynamic_cast<oglui::container*>(ui->get_item(ui_container_id, oglui::type_widget));
  if (window == nullptr || frame == nullptr) return;
  // Sized by its corner, the 3D Scene window keeps room for the view
  // window's smallest size.
  const oglui::vector2i least_frame = window->get_min_size() + frame->get_size() - window->get_size();
  if (frame->get_min_size() != least_frame) frame->set_min_size(least_frame.x(), least_frame.y());
  // The presets' columns change with the selected device.
  if (const oglui::item* side = find(542); side != nullptr && side->is_displayed())
    if (const oglui::item* floating = find(floating_view_item)) {
      const int width = primitive_presets_width(*side, floating->get_width());
      if (width > 0 && std::min(width, side->get_max_size().x()) != side->get_width()) layout_floating_view_panels();
    }
  const oglui::item* tools = find(projector_view_window_item);
  if (tools == nullptr || !tools->is_displayed()) return;
  const oglui::item* options = find(2347);
  const oglui::item* left = find(26);
  const int least = left != nullptr && left->is_displayed() ? left->get_position().x() + left->get_width() + 4 : 2;
  const int needed = least + tools->get_width() + (options != nullptr ? options->get_width() + 6 : 2);
  if (needed > window->get_width()) grow_view_window(needed);
}

void sg_ui::grow_view_window(int width) {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  oglui::item* window = ui->get_item_in_container(ui_container_id, ui_id_base + view_window_item, 0);
  auto* frame = dynamic_cast<oglui::container*>(ui->get_item(ui_container_id, oglui::type_widget));
  if (window == nullptr || frame == nullptr) return;
  // What the 3D Scene window takes around its view window; never wider than the surface.
  const int around = frame->get_width() - window->get_width();
  width = std::min(width, ui->get_screen_width() - around);
  if (width <= window->get_width()) return;
  window->set_min_size(width, window->get_min_size().y());
  set_view_size({width, window->get_height()});
}

void sg_ui::layout_floating_view_panels() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  oglui::item* window = ui->get_item_in_container(ui_container_id, ui_id_base + view_window_item, 0);
  auto* frame = dynamic_cast<oglui::container*>(window);
  oglui::item* floating = frame != nullptr ? frame->find_item(ui_id_base + floating_view_item, 0) : nullptr;
  if (floating == nullptr) return;
  const int w = floating->get_width();
  const int h = floating->get_height();
  const auto find = [&](int offset) { return ui->get_item_in_container(ui_container_id, ui_id_base + offset, 0); };
  if (oglui::item* side = find(542); side != nullptr && side->is_displayed())
    if (const int width = primitive_presets_width(*side, w); width > 0) side->set_size(width, side->get_height());
  if (oglui::item* list = find(11103); list != nullptr && list->is_displayed()) {
    const oglui::item* header = find(11140);
    set_height_range(*list, h - (40 + (header != nullptr ? header->get_height() : 0)));
  }
  if (oglui::item* list = find(11063); list != nullptr && list->is_displayed()) set_height_range(*list, h - 5);
  fit_projector_view();
}

int sg_ui::primitive_presets_width(const oglui::item& presets, int view_width) const {
  const int share = task_mode == 1 ? view_width + 294 : task_mode == 3 ? view_width + 140 : 0;
  if (share == 0) return 0;
  // Its panel sizes itself to the columns the selected device shows; the
  // devices' columns take more than the share, which would cut the last of
  // them (the blending parameters) behind a scroll bar.
  const auto* window = dynamic_cast<const oglui::container*>(&presets);
  int columns = 0;
  if (window != nullptr)
    for (const oglui::item* panel : window->get_items())
      if (panel->is_visible()) columns = std::max(columns, panel->get_width() + 2 * window->get_margin());
  return std::max(share, columns);
}

namespace {

// The width-to-height ratio of what the Projector View shows: a camera's,
// projector's or moving light's lens (portrait turns it), an LED
// processor's output; 0 for anything else, whose picture fills the view.
double projector_view_aspect(const primitive* p) {
  if (const auto* processor = dynamic_cast<const led_processor*>(p))
    return processor->out_h > 0.0 ? processor->out_w / processor->out_h : 0.0;
  const auto* camera = dynamic_cast<const virtual_camera*>(p);
  if (camera == nullptr) return 0.0;
  const view_control& view = const_cast<virtual_camera*>(camera)->get_current_view_control();
  const double a = view.view_aspect_ratio;
  if (!(a > 0.0)) return 0.0;
  return view.portrait_mode ? 1.0 / a : a;
}

}  // namespace

void sg_ui::fit_projector_view() {
  oglui::oglui_interface* ui = toolkit();
  if (ui == nullptr) return;
  const auto find = [&](int offset) { return ui->get_item_in_container(ui_container_id, ui_id_base + offset, 0); };
  const oglui::item* area = find(floating_view_item);
  if (area == nullptr) return;
  int w = area->get_width(), h = area->get_height();
  // The picture keeps the device's proportions, as large as the area lets
  // it, centred in it (both items are placed in the middle of the area).
  if (const double aspect = projector_view_aspect(get_projector_view_primitive()); aspect > 0.0 && h > 0) {
    if (w > h * aspect) w = std::max(1, static_cast<int>(h * aspect + 0.5));
    else h = std::max(1, static_cast<int>(w / aspect + 0.5));
  }
  for (const int offset : {overlay_item, view_widget_offset})
    if (oglui::item* it = find(offset); it != nullptr && (it->get_width() != w || it->get_height() != h))
      it->set_size(w, h);
}

void sg_ui::set_view_size(const std::array<std::int32_t, 2>& size) {
  view_size = size;
  oglui::oglui_interface* ui = toolkit();
  if (ui != nullptr)
    if (oglui::item* window = ui->get_item_in_container(ui_container_id, ui_id_base + view_window_item, 0)) {
      window->set_size(size[0], size[1]);
      if (window->get_height() > 0) view_aspect = static_cast<double>(window->get_width()) / window->get_height();
    }
  layout_view_panel();
}

void sg_ui::on_container_event(const oglui::event& e) {
  if (e.event_type == 9) {
    if (e.network_event) return;
    oglui::oglui_interface* ui = toolkit();
    const auto* container =
        ui != nullptr ? dynamic_cast<const oglui::container*>(ui->get_item(ui_container_id, 0)) : nullptr;
    if (container == nullptr) return;
    const int title = container->get_bar_size().y();
    const int margin = container->get_margin();
    set_view_size({static_cast<std::int32_t>(e.a_data) - 2 * container_border - 2 * margin,
                   static_cast<std::int32_t>(e.b_data) - container->get_menu_bar_height() - title -
                       2 * container_border - 2 * margin});
    layout_view_panel();
    return;
  }
  if (e.event_type != 10 || sg_ == nullptr) return;
  for (const std::string& path : string_utils::split(e.caller_string_id, '|', false)) {
    if (path.empty()) continue;
    if (media_link && media_link(path) != model_media_kind) continue;
    sg_->add_primitive(path, nullptr);
  }
}

}  // namespace oxel::sg
