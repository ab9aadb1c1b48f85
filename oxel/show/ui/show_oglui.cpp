// The show's windows: built once from the show's id base, in a fixed order,
// the File Manager window, the fit of the timeline editor under the preview
// canvas, and the builders of the panels that come later.
#include <algorithm>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/log_manager.h"
#include "oxel/media/media_controller.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_view.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/singleton.h"

namespace oxel::show {
namespace {

oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

oglui::container* find_widget(int id) { return oglui::as_container(ui().get_item(id, oglui::type_widget)); }

// The fit's sizes, from the canvas size: the editor's width is the
// canvas's plus this, and H leaves the canvas and this much above the editor.
constexpr int fit_width_extra = 475;
constexpr int fit_height_extra = 154;
constexpr int fit_editor_gap = 138;

}  // namespace

void show_interface::build_oglui_interface(int id_base) {
  const auto announce = [this](const char* step) {
    if (build_hook) build_hook(step);
  };
  // 1. The show and every panel number their items from the one base.
  announce("set_ui_id_base");
  set_ui_id_base(id_base);

  // 2. The Timeline window; it is registered once everything is inside.
  announce("timeline_window");
  remove_oglui();
  auto* timeline = new oglui::widget("Timeline", id_base + timeline_window_offset, true, true, false,
                                     oglui::vector2i(0, 0));
  timeline->set_layer(0);
  timeline->set_bar_height(timeline_bar_height);
  timeline->set_scroll_bar_size(timeline_scroll_bar_size);
  timeline->set_layout_alignment(1, 1);
  timeline->set_fit_button(true);

  // 3. The standalone preview window.
  announce("preview_window_manager().build_oglui_interface()");
  get_preview_window_manager().build_oglui_interface(nullptr, -1);

  // 4. The clip editor inside the Timeline window, its pages once.
  announce("layer_interface().build_oglui_interface()");
  get_layer_interface().build_oglui_interface(id_base, timeline);
  // The Timeline window is not registered yet: the clip editor is looked for inside it.
  if (timeline->find_item(id_base + 4, oglui::type_widget) != nullptr) {
    announce("layer_interface().update_shared_properties_w()");
    get_layer_interface().update_shared_properties_w();
    announce("layer_interface().update_selection_properties_w()");
    get_layer_interface().update_selection_properties_w();
  }
  // 5. The audio configuration, whether or not the clip editor exists.
  announce("layer_interface().update_audio_config_w()");
  get_layer_interface().update_audio_config_w();

  // 6. The keyframe editor.
  announce("keyframe_editor().build_oglui_interface()");
  get_keyframe_editor().build_oglui_interface(id_base);

  // 7. The timeline editor inside the Timeline window.
  announce("time_line().build_editor_window()");
  get_time_line().build_editor_window(id_base, timeline);

  // 8. The time code.
  announce("time_code_interface().build_oglui()");
  get_time_code_interface().build_oglui(id_base);

  // 9. The rendering dialog, reported to the show, starts hidden.
  announce("rendering_interface().build_oglui()");
  get_rendering_interface().build_oglui(id_base);
  get_rendering_interface().call_update_callback(1);
  if (oglui::item* rendering = ui().get_item(id_base + rendering_interface::rendering_window_offset,
                                              oglui::type_widget))
    rendering->set_visible(false);

  // 10. The File Manager.
  announce("media_file_interface().build_oglui_interface()");
  get_media_file_interface().build_oglui_interface(id_base);

  // 11. The effect graph.
  announce("fx_graph_interface().build_oglui_interface()");
  get_fx_tree_interface().build_oglui_interface(id_base);

  // 12. The Timeline window joins the toolkit's windows.
  announce("add_container(Timeline)");
  ui().add_container(timeline);

  // 13. The timeline editor under the preview canvas.
  announce("fit_timeline_editor()");
  fit_timeline_editor();
}

void show_interface::fit_timeline_editor() {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::container* timeline = find_widget(ui_id_base + timeline_window_offset);
  if (timeline == nullptr) return;
  oglui::item* canvas = timeline->find_item(ui_id_base + preview_canvas_offset, oglui::type_widget_gl);
  if (canvas == nullptr) return;
  const int canvas_height = canvas->get_height();
  const int width = canvas->get_width() + fit_width_extra;
  int& height = si_super_widget_size.second;
  if (height == 0) height = 2 * canvas_height + fit_height_extra;
  oglui::item* editor = timeline->find_item(ui_id_base + time_line::editor_window_offset, oglui::type_widget);
  if (editor == nullptr) return;
  editor->set_size(std::max(width, time_line::editor_min_width), height - canvas_height - fit_editor_gap);
  get_time_line().update_widget_sizes();
}

bool show_interface::is_timeline_displayed() const {
  if (!singleton<oglui::oglui_interface>::exists()) return false;
  const oglui::item* timeline = ui().get_item(ui_id_base + timeline_window_offset, oglui::type_widget);
  return timeline != nullptr && timeline->is_displayed();
}

void show_interface::set_interface_mode(bool on) { interface_mode = on; }

void show_interface::remove_oglui() {
  // The clip editor's window goes with the Timeline window.
  get_layer_interface().forget_window();
  // The toolkit may be gone already at the end of the program; its windows went with it.
  if (!singleton<oglui::oglui_interface>::exists()) return;
  get_time_line().destroy_window();
  get_media_file_interface().remove_window();
  get_time_code_interface().remove_window();
  get_fx_tree_interface().window = nullptr;
  for (const int offset :
       {timeline_window_offset, rendering_interface::rendering_window_offset, fx_graph_interface::window_offset})
    for (oglui::container* top : ui().get_top_containers())
      if (top->get_id() == ui_id_base + offset && top->get_type() == oglui::type_widget) {
        ui().remove_container(top, true);
        break;
      }
}

void media_file_interface::build_oglui_interface(int id_base) {
  const int manager_base = id_base + media_manager_base_offset;
  media::media_system* system = get_media_system();
  if (system != nullptr) system->get_controller().register_commands(manager_base);
  // "Show Error(s)" opens the Logs window on the media errors.
  media::media_controller::set_log_view_opener([](const std::string& channel, std::uint32_t level_mask) {
    log_manager* log = singleton<log_manager>::get_instance();
    log->set_filter(channel, level_mask);
    log->show_oglui(true);
  });
  // A window built before (for the media system of another project) leaves
  // its place, size and shown state to the new one.
  const oglui::item* before = window;
  const oglui::vector2i place = before != nullptr ? before->get_position() : oglui::vector2i(700, 0);
  const oglui::vector2i size = before != nullptr ? before->get_size() : oglui::vector2i(0, 0);
  const bool shown = before != nullptr && before->is_visible();
  remove_window();
  auto* built = new oglui::widget("File Manager", id_base + window_offset, false, true, false, place);
  built->set_bar_height(show_interface::timeline_bar_height);
  built->set_scroll_bar_size(show_interface::timeline_scroll_bar_size);
  built->set_layout_mode(0);
  built->set_layout_alignment(1, 0);
  if (system != nullptr) built->add_item(system->get_view().build(manager_base));
  built_for_ = system;
  ui().add_container(built);
  window = built;
  if (before != nullptr) {
    built->set_position(place.x(), place.y());
    built->set_size(size.x(), size.y());
  }
  if (shown) show_panel(true);
}

void media_file_interface::remove_window() {
  if (window == nullptr) return;
  // The panels let go of the widgets the window takes with it.
  if (built_for_ != nullptr && built_for_ == get_media_system()) built_for_->get_view().forget_widgets();
  built_for_ = nullptr;
  if (singleton<oglui::oglui_interface>::exists()) {
    for (oglui::container* top : ui().get_top_containers())
      if (top == window) {
        ui().remove_container(top, true);
        break;
      }
  }
  window = nullptr;
}

bool media_file_interface::is_oglui_displayed() const { return window != nullptr && window->is_displayed(); }

void layer_interface::update_oglui() {
  ++panel_rebuilds_;
  if (singleton<oglui::oglui_interface>::exists() &&
      ui().get_item(ui_id_base + 4, oglui::type_widget) != nullptr) {
    update_shared_properties_w();
    update_selection_properties_w();
  }
  update_audio_config_w();
}

}  // namespace oxel::show
