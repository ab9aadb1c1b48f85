// The preview windows every frame: title, "Info" text, tool and mode combos,
// and the drawing of the GL view (the canvas, or the 3D scene).
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "oxel/gl/engine.h"
#include "oxel/gl/state_keeper.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/widget_gl.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "platform/window/window.h"

namespace oxel::show {
namespace {

constexpr int pr_window_offset = 37;
constexpr int pr_canvas_offset = 127;
constexpr int pr_view_types_offset = 1848;
constexpr int pr_tools_combo_offset = 50643030;
constexpr int pr_info_offset = 50643034;

}  // namespace

std::string preview_window_manager::get_info_text(sequence& current, const sub_sequence& sub) {
  const std::pair<int, int> screen = current.get_screen_resolution(sub.screen_id);
  std::string text = "Screen : " + std::to_string(screen.first) + "x" + std::to_string(screen.second);
  const layer* row = sub.get_current_layer();
  const std::shared_ptr<layer_container> clip = row != nullptr ? row->get_current_container() : nullptr;
  // A clip is fetched through a non-null row, so row needs no test of its own inside this block.
  // Without a clip the text ends after the screen line.
  if (clip) {
    const auto w = static_cast<long long>(std::fabs(screen.first * clip->values.size_x));
    const auto h = static_cast<long long>(std::fabs(screen.second * clip->values.size_y));
    text += "\nLayer : " + std::to_string(w) + "x" + std::to_string(h);
    text += "\nMedia : " + std::to_string(row->output_texture.get_width()) + "x" +
            std::to_string(row->output_texture.get_height());
  }
  return text;
}

// Runs through the windows once per call: refreshes the title, texts and combos of each visible
// one, then redraws its canvas if the inputs differ from those recorded after its last draw. The
// two parts are separate, so an unchanged picture still gets a fresh title and info text.
void preview_window_manager::update_oglui_interface() {
  if (!singleton<oglui::oglui_interface>::exists()) return;
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  show_data* data = get_show_data();
  if (!ui->is_ui_visible() || data == nullptr || preview_windows.empty()) return;
  sequence* current = data->sequence_iface.get_current_sequence(true);
  if (current == nullptr) return;
  sub_sequence* part = current->get_current_sub_sequence();
  for (std::size_t i = 0; i < preview_windows.size(); ++i) {
    const int index = static_cast<int>(i);
    // Window ids follow the index, so the third window (index 2) is base + 39. The items inside
    // share the same ids in each window, which is why they are looked up through the window and
    // not through the interface.
    const int window_id = ui_id_base + pr_window_offset + index;
    auto* window = dynamic_cast<oglui::container*>(ui->get_item(window_id, oglui::type_widget));
    // A skipped window keeps the width and height of its last visible frame in its record, as they
    // are written further down.
    if (window == nullptr || !window->is_displayed() || window->is_minimized() || part == nullptr) continue;
    const int mode = preview_windows[i].preview_mode;
    window->set_label(get_preview_title(data->sequence_iface, mode));
    if (auto* info = dynamic_cast<oglui::label*>(window->find_item(ui_id_base + pr_info_offset, oglui::type_label)))
      info->set_label(get_info_text(*current, *part));

    // The picture: the screen's output, or in "Layer View" the current layer's.
    layer* row = part->get_current_layer();
    // Stays null in the 3D mode and in the layer mode without a current layer; draw_canvas is
    // still called with the null picture in the latter case.
    gl::texture* picture = nullptr;
    std::uint64_t revision = 0;
    if (mode == 0) {
      picture = &part->output_texture;
      revision = part->output_revision;
    } else if (mode == 1 && row != nullptr) {
      // A layer whose first clip is of the master kind shows the sub-sequence's output instead of
      // its own. The revision must come from the same source as the picture, or a change of the
      // picture would not lead to a redraw.
      const bool header = !row->containers.empty() && row->containers.front()->state.mm == clip_kind_master;
      picture = header ? static_cast<gl::texture*>(&part->output_texture) : &row->output_texture;
      revision = header ? part->output_revision : row->output_revision;
    }

    if (auto* tools = dynamic_cast<oglui::combo*>(window->find_item(ui_id_base + pr_tools_combo_offset, oglui::type_combo)))
      tools->set_selected_by_id(preview_windows[i].canvas_manipulation_tool);
    if (auto* views = dynamic_cast<oglui::combo*>(window->find_item(ui_id_base + pr_view_types_offset, oglui::type_combo)))
      views->set_selected_by_id(mode);

    auto* view = dynamic_cast<oglui::widget_gl*>(window->find_item(ui_id_base + pr_canvas_offset, oglui::type_widget_gl));
    if (view == nullptr) continue;
    const oglui::vector2i size = view->get_size();
    // The record takes the size of the whole widget, while the drawing below uses its content
    // area. It is written before the context test, so it is kept up to date even when nothing can
    // be drawn.
    preview_windows[i].width = size.x();
    preview_windows[i].height = size.y();
    // Drawing needs the program's GL context.
    if (platform::window::get_current_context() == nullptr) continue;
    view->update_content_size();
    const oglui::vector2i area = view->get_content_size();
    // The list must grow before the reference below is taken, because a resize may move its
    // elements.
    if (drawn_canvases.size() < preview_windows.size()) drawn_canvases.resize(preview_windows.size());
    std::optional<canvas_inputs>& drawn = drawn_canvases[i];
    const std::optional<canvas_inputs> inputs = get_canvas_inputs(*current, *view, picture, revision, index);
    // Two empty optionals compare equal, so inputs has to be tested first: a 3D view has none, and
    // without the test it would be drawn once and then skipped for good.
    if (inputs && drawn == inputs) continue;
    ++canvas_draws;
    // With GL_MULTISAMPLE off, samples only repeat the pixel: the picture-only
    // canvas (the one with inputs) then draws the same pixels single-sampled,
    // without the resolve. The 3D scene and the overlays may turn it on.
    const bool multisampled = !inputs || glIsEnabled(GL_MULTISAMPLE) == GL_TRUE;
    view->begin_draw(false, multisampled);
    gl::engine& g = *singleton<gl::engine>::get_instance();
    {
      // The inner block ends the keeper's life before end_draw, so the depth test changes made
      // here are confined to this drawing.
      gl::state_keeper depth(gl::graphic_state::depth_test);
      if (mode == 2) {
        g.clear();
        g.enable_depth_test(true);
        if (data->sequence_iface.scene_graph != nullptr)
          data->sequence_iface.scene_graph->sg_ui_.render_scene(area.x(), area.y(), false);
      } else {
        g.enable_depth_test(false);
        // A collapsed area of 0x0 is drawn as 1x1. get_canvas_inputs clamps in the same way, and
        // the two must agree for its size comparison to hold.
        draw_canvas(picture, std::max(1, area.x()), std::max(1, area.y()), index);
      }
    }
    view->end_draw();
    // The drawing keeps the fit of the picture in the record.
    drawn = get_canvas_inputs(*current, *view, picture, revision, index);
  }
}

std::optional<preview_window_manager::canvas_inputs> preview_window_manager::get_canvas_inputs(
    const sequence& current, const oglui::widget_gl& view, const gl::texture* picture, std::uint64_t revision,
    int index) {
  // An empty result means that the canvas cannot be compared and is drawn each time. A filled one
  // gathers what the canvas depends on: a new dependency of draw_canvas has to be added here too,
  // or its changes would not show until something else changes.
  const preview_window* win = get_window(index);
  const show_data* data = get_show_data();
  if (win == nullptr || data == nullptr) return std::nullopt;
  // The 3D scene, the UV layout and the selected clip's frame move without
  // a picture revision of their own.
  const int mode = win->preview_mode;
  const int tool = win->canvas_manipulation_tool;
  if (mode != 0 && mode != 1) return std::nullopt;
  if (mode == 0 && win->uv_preview) return std::nullopt;
  if ((tool == 1 || tool == 3) && current.get_single_selected_container()) return std::nullopt;
  canvas_inputs inputs;
  const oglui::vector2i area = view.get_content_size();
  inputs.width = std::max(1, area.x());
  inputs.height = std::max(1, area.y());
  const gl::texture_rectangle& shown = view.get_render_texture();
  // When the view's texture is missing or has another size, the inputs carry just the size and
  // leave the other fields at their defaults, so they differ from a record that names a view and
  // its texture.
  if (!shown.is_valid() || shown.get_width() != inputs.width || shown.get_height() != inputs.height) return inputs;
  inputs.view = &view;
  inputs.view_texture = shown.get_id();
  if (picture != nullptr) {
    inputs.picture = picture;
    // An invalid texture counts as id 0, so the same texture object becoming valid later changes
    // the inputs and brings a redraw.
    inputs.picture_id = picture->is_valid() ? picture->get_id() : 0;
    inputs.picture_width = picture->get_width();
    inputs.picture_height = picture->get_height();
    inputs.revision = revision;
  }
  const auto low = data->canvas_quad.get_vertex(0);
  const auto high = data->canvas_quad.get_vertex(2);
  inputs.canvas = {low[0], low[1], high[0], high[1]};
  // The whole window record takes part, so a change of zoom, pan or tool also counts as a change
  // of the canvas.
  inputs.record = *win;
  return inputs;
}

}  // namespace oxel::show
