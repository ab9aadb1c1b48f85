// The LED processor's mapping in the calibration view: the handles of the
// current quad, its drags with snapping onto borders and neighbours, the
// wheel, the LED options' rows, and one state event per change so that the
// other servers follow.
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/mouse_state.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/running_toolkit.h"
#include "oxel/sg/led_processor.h"
#include "oxel/sg/led_processor_animation_key.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/sg/sg_ui.h"
#include "oxel/singleton.h"
#include "oxel/system/win32/input_tools.h"
#include "oxel/undo_manager.h"

namespace oxel::sg {

namespace {

using vector2 = math::vector<2, double>;

constexpr int pressed = 0, released = 1, dragged = 3, double_clicked = 4, wheel_forward = 5, wheel_backward = 6;
// In view pixels, so the grip on an edge stays the same whatever the size of the quad. It reaches
// to both sides of the edge.
constexpr double margin = 5.0;
constexpr double snap_pixels = 15.0;
// A normalised size, unlike the two pixel distances above; it keeps a dragged rectangle from
// collapsing or turning inside out.
constexpr double min_size = 0.0001;

using oglui::toolkit;

// The edited rectangle of a quad.
struct rectangle_ref {
  // These refer into the quad itself, so a write through them edits it, and they must not outlive
  // it.
  vector2& pos;
  vector2& size;
};
rectangle_ref edited(led_processor_quad& q, bool source_side) {
  return source_side ? rectangle_ref{q.src_pos, q.src_size} : rectangle_ref{q.dst_pos, q.dst_size};
}

// Which edges a handle moves.
bool moves_left(int h) { return h == 1 || h == 5 || h == 7 || h == 9; }
// Handles: 1 is the whole rectangle, 2 top, 3 bottom, 4 right, 5 left, 6 top right, 7 top left, 8
// bottom right, 9 bottom left; 0 is none. Handle 1 answers true for all four edges.
bool moves_right(int h) { return h == 1 || h == 4 || h == 6 || h == 8; }
bool moves_top(int h) { return h == 1 || h == 2 || h == 6 || h == 7; }
bool moves_bottom(int h) { return h == 1 || h == 3 || h == 8 || h == 9; }

// The rectangle in view pixels: x to the right, y downwards.
struct pixel_edges {
  double left, right, top, bottom;
};
// The stored position is the lower left corner with y up, so y is flipped here. With height 100, y
// 0.2 and size 0.3 the top is at 50 and the bottom at 80.
pixel_edges edges_of(const vector2& pos, const vector2& size, int width, int height) {
  return {pos[0] * width, (pos[0] + size[0]) * width, (1.0 - pos[1] - size[1]) * height, (1.0 - pos[1]) * height};
}

// Changes the rectangle for the handle by (dx, dy), normalised with y up.
void drag_rectangle(rectangle_ref r, int handle, double dx, double dy) {
  double& x = r.pos[0];
  double& y = r.pos[1];
  double& w = r.size[0];
  double& h = r.size[1];
  // Moves the lower edge and holds the upper one: y 0.2 and height 0.3 dragged by 0.1 become 0.3
  // and 0.2, the top staying at 0.5. A step that would leave too little height is dropped whole,
  // since clamping the height afterwards would shift the top.
  const auto bottom = [&] {
    if (h - dy > min_size) {
      h -= dy;
      y += dy;
    }
  };
  // The same for the left edge, with the right one held.
  const auto left = [&] {
    if (w - dx > min_size) {
      w -= dx;
      x += dx;
    }
  };
  switch (handle) {
    case 1: x += dx; y += dy; break;
    case 2: h += dy; break;
    case 3: bottom(); break;
    case 4: w += dx; break;
    case 5: left(); break;
    case 6: h += dy; w += dx; break;
    case 7: h += dy; left(); break;
    case 8: bottom(); w += dx; break;
    case 9: bottom(); left(); break;
    default: break;
  }
  // Right and top drags change only the size and have no check of their own, so they are limited
  // here: width 0.1 dragged by -0.2 ends at 0.0001 with the position untouched.
  w = std::max(w, min_size);
  h = std::max(h, min_size);
}

// The source picture's size in pixels; the processor's output size when the
// quad's primitive is gone.
std::array<double, 2> source_pixels(scene_graph& scene, std::int32_t prim, const led_processor& processor) {
  const primitive* source = scene.get_primitive(prim);
  if (source == nullptr) return {processor.out_w, processor.out_h};
  return {static_cast<double>(source->get_pix_res_x()), static_cast<double>(source->get_pix_res_y())};
}

}  // namespace

int sg_ui::pick_led_quad_handle(const led_processor_quad& quad, int width, int height, const std::array<int, 2>& pointer,
                                bool source_side) {
  const vector2& pos = source_side ? quad.src_pos : quad.dst_pos;
  const vector2& size = source_side ? quad.src_size : quad.dst_size;
  const pixel_edges e = edges_of(pos, size, width, height);
  const double px = pointer[0];
  const double py = pointer[1];
  // The inside begins a margin away from each edge, so a rectangle less than 10 pixels high or
  // wide has no inside and can be gripped only at its edges or corners.
  const bool rows = py >= e.top + margin && py <= e.bottom - margin;
  const bool columns = px >= e.left + margin && px <= e.right - margin;
  const bool near_left = std::abs(px - e.left) <= margin;
  const bool near_right = std::abs(px - e.right) <= margin;
  const bool near_top = std::abs(py - e.top) <= margin;
  const bool near_bottom = std::abs(py - e.bottom) <= margin;
  // The order settles overlaps. A pointer exactly 5 pixels inside the left edge is both inside and
  // near it, and moves the whole rectangle. Where a narrow rectangle has both sides in reach, left
  // is tested before right.
  if (rows && columns) return 1;
  if (near_left && rows) return 5;
  if (near_right && rows) return 4;
  if (near_top && columns) return 2;
  if (near_bottom && columns) return 3;
  if (near_left && near_top) return 7;
  if (near_left && near_bottom) return 9;
  if (near_right && near_top) return 6;
  if (near_right && near_bottom) return 8;
  return 0;
}

// Returns bit 1 when x snapped and bit 2 when y did. dx and dy come in as the wanted normalised
// step and are rewritten only on an axis that snapped.
int sg_ui::snap_led_quad(const led_processor_quad& quad, const led_processor_animation_key& key, int handle,
                         bool source_side, int width, int height, double& dx, double& dy) const {
  const vector2& pos = source_side ? quad.src_pos : quad.dst_pos;
  const vector2& size = source_side ? quad.src_size : quad.dst_size;
  const pixel_edges e = edges_of(pos, size, width, height);
  std::vector<double> columns{0.0, static_cast<double>(width)};
  std::vector<double> rows{0.0, static_cast<double>(height)};
  if (!source_side) {
    auto& quads = const_cast<led_processor_animation_key&>(key);
    for (int i = 0; i < quads.get_quad_count(); ++i) {
      const led_processor_quad* other = quads.get_quad(i);
      // The quad is told from its neighbours by address, so the caller has to pass the key's own
      // quad; a copy would snap onto the original's edges.
      if (other == nullptr || other == &quad) continue;
      const pixel_edges o = edges_of(other->dst_pos, other->dst_size, width, height);
      columns.push_back(o.left);
      columns.push_back(o.right);
      rows.push_back(o.top);
      rows.push_back(o.bottom);
    }
  }
  // Each moving edge where the pointer would put it, in pixels; the nearest
  // candidate strictly within reach wins, the later on equal distances.
  const auto best_offset = [](const std::vector<double>& edges, const std::vector<double>& candidates,
                              double& offset) {
    double best = snap_pixels;
    bool found = false;
    for (const double edge : edges)
      for (const double c : candidates) {
        const double d = std::abs(c - edge);
        if (d < snap_pixels && d <= best) {
          best = d;
          offset = c - edge;
          found = true;
        }
      }
    return found;
  };
  int snapped = 0;
  std::vector<double> moving_x, moving_y;
  const double px = dx * width;
  // From here on the work is in pixels, where y has the opposite sign to dy.
  const double py = -dy * height;  // pixels grow downwards
  if (moves_left(handle)) moving_x.push_back(e.left + px);
  if (moves_right(handle)) moving_x.push_back(e.right + px);
  if (moves_top(handle)) moving_y.push_back(e.top + py);
  if (moves_bottom(handle)) moving_y.push_back(e.bottom + py);
  double offset = 0.0;
  // A whole move offers both its left and right edges but takes one offset, so it keeps its size.
  // In a view 1000 wide, a right edge at 500 dragged by 90 pixels reaches 590; a border at 600
  // adds 10, and dx becomes 0.1.
  if (!moving_x.empty() && best_offset(moving_x, columns, offset)) {
    dx = (px + offset) / width;
    snapped |= 1;
  }
  if (!moving_y.empty() && best_offset(moving_y, rows, offset)) {
    dy = -(py + offset) / height;
    snapped |= 2;
  }
  return snapped;
}

// False means the event was not taken: nothing has been changed, no state sent and no undo
// recorded.
bool sg_ui::on_led_mapping_mouse(const oglui::mouse_state& mouse, int width, int height) {
  if (task_mode != 1 || cdo.lock_control || sg_ == nullptr || width <= 0 || height <= 0) return false;
  auto* processor = dynamic_cast<led_processor*>(get_projector_view_primitive());
  auto* key = processor != nullptr ? dynamic_cast<led_processor_animation_key*>(processor->get_current_key()) : nullptr;
  if (key == nullptr) return false;
  // Saved ahead of all edits below, because the undo action needs the state from before the press.
  const std::string before = can_record_undo() ? write_primitive_save({processor}) : std::string();
  const bool source_side = processor->coordinate_mode == 0;
  const double n = mouse.shift ? 0.1 : 1.0;
  const std::array<int, 2> pointer{mouse.pointer_local.x(), mouse.pointer_local.y()};
  // The pointer in normalised view coordinates with y up: pixel row 25 of 100 gives m = 0.75.
  const double o = static_cast<double>(pointer[0]) / width;
  const double m = static_cast<double>(height - pointer[1]) / height;
  // The step since the last stored position, not since the press. Shift cuts it to a tenth for
  // fine work.
  double dx = (o - led_drag_last_[0]) * n;
  double dy = (m - led_drag_last_[1]) * n;
  const int count = key->get_quad_count();

  if (mouse.state == wheel_forward || mouse.state == wheel_backward) {
    const bool forward = mouse.state == wheel_backward;  // kind 6 walks forwards
    if (mouse.ctrl) {
      // Ctrl with the wheel steps through the quads and wraps at both ends: of three, 2 is
      // followed by 0 and 0 is preceded by 2. Without the count check an empty key would get index
      // -1.
      if (count > 0) key->cur_q = forward ? (key->cur_q + 1 >= count ? 0 : key->cur_q + 1)
                                          : (key->cur_q - 1 < 0 ? count - 1 : key->cur_q - 1);
    } else if (led_processor_quad* quad = key->get_current_quad()) {
      // The wheel resizes the source rectangle whichever side is being edited. Moving the position
      // by half the step holds the centre: 0.2 with size 0.5 becomes 0.195 with 0.51, still
      // centred on 0.45.
      const double step = (mouse.shift ? 0.001 : 0.01) * (forward ? -1.0 : 1.0);
      quad->src_size = {quad->src_size[0] + step, quad->src_size[1] + step};
      quad->src_pos = {quad->src_pos[0] - step / 2.0, quad->src_pos[1] - step / 2.0};
    } else {
      return false;
    }
  } else if (mouse.state == double_clicked && mouse.button == 0 && !source_side) {
    // Searched from the end, so where quads overlap the one with the highest index becomes
    // current. A miss leaves the selection as it was.
    for (int i = count - 1; i >= 0; --i) {
      const led_processor_quad* q = key->get_quad(i);
      if (q != nullptr && o >= q->dst_pos[0] && o <= q->dst_pos[0] + q->dst_size[0] && m >= q->dst_pos[1] &&
          m <= q->dst_pos[1] + q->dst_size[1]) {
        key->cur_q = i;
        led_drag_handle_ = pick_led_quad_handle(*q, width, height, pointer, false);
        break;
      }
    }
  } else {
    led_processor_quad* quad = key->get_current_quad();
    if (quad == nullptr) return false;
    const std::array<double, 2> pixels =
        source_side ? source_pixels(*sg_, quad->prim, *processor) : std::array<double, 2>{processor->out_w, processor->out_h};
    if (mouse.state == pressed) {
      led_drag_handle_ = pick_led_quad_handle(*quad, width, height, pointer, source_side);
      // The read-out counts pixels from the top, so m is flipped back.
      projector_view_cursor = {static_cast<std::int32_t>(o * pixels[0]), static_cast<std::int32_t>((1.0 - m) * pixels[1])};
      // The first drag event measures its step from here.
      led_drag_last_ = {o, m};
    } else if (mouse.state == released) {
      // With handle 0 a drag moves no edge until a press or double click picks a handle again.
      led_drag_handle_ = 0;
      win32::set_cursor(win32::system_cursor::arrow);
    } else if (mouse.state == dragged && mouse.button == 1 && !source_side && led_drag_handle_ == 1) {
      // Button 1 slides the picture inside an output quad that itself stays put. The mirroring has
      // to come before the turn: with flip and orientation 1, a step of (0.1, 0) becomes (-0.1, 0)
      // and then (0, -0.1); in the other order the flip would have no effect on it.
      double ddx = quad->flip ? -dx : dx;
      double ddy = quad->flap ? -dy : dy;
      std::array<double, 2> turned{ddx, ddy};
      switch (quad->orientation) {
        case 1: turned = {-ddy, ddx}; break;
        case 2: turned = {-ddx, -ddy}; break;
        case 3: turned = {ddy, -ddx}; break;
        default: break;
      }
      // Subtracted, because the source window has to move against the pointer for the picture to
      // go along with it.
      quad->src_pos = {quad->src_pos[0] - turned[0], quad->src_pos[1] - turned[1]};
      led_drag_last_ = {o, m};
    } else if (mouse.state == dragged && mouse.button == 0) {
      const int snapped =
          mouse.ctrl ? snap_led_quad(*quad, *key, led_drag_handle_, source_side, width, height, dx, dy) : 0;
      drag_rectangle(edited(*quad, source_side), led_drag_handle_, dx, dy);
      // The read-out follows the dragged edge.
      const rectangle_ref r = edited(*quad, source_side);
      // The right or top edge is shown only when it moves without its opposite; a whole move shows
      // the lower left corner.
      const double edge_x = moves_right(led_drag_handle_) && !moves_left(led_drag_handle_) ? r.pos[0] + r.size[0] : r.pos[0];
      const double edge_y = moves_top(led_drag_handle_) && !moves_bottom(led_drag_handle_) ? r.pos[1] + r.size[1] : r.pos[1];
      projector_view_cursor = {static_cast<std::int32_t>(edge_x * pixels[0]),
                               static_cast<std::int32_t>((1.0 - edge_y) * pixels[1])};
      // A snapped axis keeps its old reference so that small steps add up. With steps of 3 pixels
      // and no other candidate near, the edge is held at 3, 6, 9 and 12 and breaks free at 15.
      // Were the reference moved each time, every 3 pixel step would be pulled back and the edge
      // could not leave.
      if ((snapped & 1) == 0) led_drag_last_[0] = o;
      if ((snapped & 2) == 0) led_drag_last_[1] = m;
    }
  }

  if (oglui::oglui_interface* ui = toolkit()) {
    std::ostringstream record;
    processor->save(record);
    oglui::event state(custom_item_type, ui_id_base + led_state_command);
    // The receiver finds the processor by this id and loads the whole record, so the event does
    // not depend on earlier ones having arrived.
    state.i_value = processor->get_id();
    state.s_value = record.str();
    ui->dispatch_event(state);
  }
  // Only a press records an undo action; the drag events after it add none, so one gesture does
  // not fill the undo list.
  if (mouse.state == pressed && can_record_undo())
    singleton<undo_manager>::get_instance()->push_action(make_primitive_undo_action(before));
  return true;
}

bool sg_ui::apply_led_mapping_event(primitive* p, const oglui::event& e) {
  auto* processor = dynamic_cast<led_processor*>(p);
  auto* key = processor != nullptr ? dynamic_cast<led_processor_animation_key*>(processor->get_current_key()) : nullptr;
  if (key == nullptr || sg_ == nullptr) return false;
  const int id = e.id - ui_id_base;
  if (id == led_state_command) {
    // A local state event reports what the mouse handler has already applied, so it is consumed
    // without loading.
    if (!e.network_event) return true;
    // The target comes from the event's id and may be another processor than p. One that does not
    // exist here still counts as handled.
    auto* target = dynamic_cast<led_processor*>(sg_->get_primitive(e.i_value));
    if (target == nullptr) return true;
    std::istringstream in(e.s_value);
    target->load(in);
    return true;
  }
  if (id < 12001 || id > 12008) return false;
  led_processor_quad* quad = key->get_current_quad();
  if (quad == nullptr) return false;
  const primitive* source = sg_->get_primitive(quad->prim);
  // Without a source primitive the divisor is 1, so the values entered are taken as normalised
  // ones.
  const double sw = source != nullptr ? source->get_pix_res_x() : 1.0;
  const double sh = source != nullptr ? source->get_pix_res_y() : 1.0;
  const double a = e.a_data;
  const double b = e.b_data;
  switch (id) {
    case 12001: quad->prim = e.i_value; break;
    case 12002: quad->flip = e.b_value; break;
    case 12003: quad->flap = e.b_value; break;
    case 12004: quad->orientation = e.i_value; break;
    // The row gives the upper left corner in pixels from the top, while the stored position is the
    // lower one with y up. For a source 100 high, size 0.3 and b = 20 give 1 - 0.3 - 0.2 = 0.5,
    // which puts the top at 0.8.
    case 12005: quad->src_pos = {a / sw, 1.0 - quad->src_size[1] - b / sh}; break;
    case 12006: {
      // The old height is needed to hold the top edge: from position 0.5 and height 0.3, a new
      // height of 0.2 moves the position to 0.6 and the top stays at 0.8.
      const double old_height = quad->src_size[1];
      quad->src_size = {a / sw, b / sh};
      quad->src_pos[1] += old_height - quad->src_size[1];
      break;
    }
    case 12007: quad->dst_pos = {a / processor->out_w, 1.0 - quad->dst_size[1] - b / processor->out_h}; break;
    // Only 12008 gets here, as the range check above has turned away other ids. It holds the top
    // edge in the same way.
    default: {
      const double old_height = quad->dst_size[1];
      quad->dst_size = {a / processor->out_w, b / processor->out_h};
      quad->dst_pos[1] += old_height - quad->dst_size[1];
      break;
    }
  }
  return true;
}

sg_ui::led_view_plan sg_ui::plan_led_processor_view(const led_processor& processor, bool preview) const {
  led_view_plan plan;
  const bool calibrating = task_mode == 1;
  if (preview && calibrating && cdo.enable)
    plan.drawn = solo_display_id != -1 ? solo_display_id == processor.get_id() : processor.calib_view;
  const bool grid_shown = calibrating && cdo.display_grid && !cdo.silent_calibration;
  // The grid replaces the pictures only while cdo.enable is set. With it off, the editing view
  // shows both and the preview shows pictures without a grid.
  plan.pictures = !(grid_shown && cdo.enable);
  plan.edit_off = preview || !calibrating;
  plan.grid = grid_shown && (cdo.enable || !preview);
  // The same coordinate_mode test as in on_led_mapping_mouse; the two have to agree, or the
  // handles would act on a rectangle other than the one in view.
  plan.source_side = !preview && calibrating && processor.coordinate_mode == 0;
  return plan;
}

}  // namespace oxel::sg
