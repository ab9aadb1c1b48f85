// How a container answers the pointer and the keyboard: its title-bar
// buttons, dragging by the title bar with edge snapping, the resize grip and
// wheel scrolling.
#include <array>
#include <cstdlib>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/container_internal.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/item_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/keyboard.h"
#include "platform/window/virtual_keys.h"

namespace oxel::oglui {
namespace {

namespace vk = platform::window::vk;

// Diagonal size cursors over the resize grip.
constexpr int cursor_size_nwse = 32642;
constexpr int cursor_size_nesw = 32643;

// Each value has its own pressed flag in the container, reached through pressed_flag, so a press
// and its release can be matched to the same button.
enum class bar_button { close, fit, minimize, info, fold };

}  // namespace

namespace detail {

// The container's input steps, with access to its state.
struct container_input {
  // The buttons shown, from the right edge leftwards; drawing uses the same order.
  static std::vector<bar_button> buttons(const container& c) {
    // A button's place in this list plus one is its slot, so a hidden button leaves no gap. With
    // only close and info shown, close takes slot 1 and info slot 2.
    std::vector<bar_button> shown;
    if (c.close_button_) shown.push_back(bar_button::close);
    if (c.fit_button_) shown.push_back(bar_button::fit);
    if (c.minimize_button_) shown.push_back(bar_button::minimize);
    if (c.info_button_) shown.push_back(bar_button::info);
    if (c.fold_button_) shown.push_back(bar_button::fold);
    return shown;
  }

  // Returns a reference, so press can set the flag and release can read and clear it through the
  // same switch. Fold leaves the switch by break, which gives every path a flag to return.
  static bool& pressed_flag(container& c, bar_button b) {
    switch (b) {
      case bar_button::close: return c.close_pressed_;
      case bar_button::fit: return c.fit_pressed_;
      case bar_button::minimize: return c.minimize_pressed_;
      case bar_button::info: return c.info_pressed_;
      case bar_button::fold: break;
    }
    return c.fold_pressed_;
  }

  // Slot i (1 the rightmost) holds x strictly between width - i bw and width - (i - 1) bw.
  static bool over_button(const container& c, int slot, const vector2i& p) {
    // A hidden bar has no buttons to hit, whatever the flags say.
    if (!c.bar_visible_) return false;
    const int width = c.get_width();
    const int bw = c.bar_button_size_.x();
    // With a width of 200 and buttons 20 wide, slot 2 covers 160 < x < 180. A pointer at exactly
    // 180 is on neither slot 1 nor slot 2. The bar's bottom line still counts here, unlike in
    // in_bar.
    return p.x() > width - slot * bw && p.x() < width - (slot - 1) * bw && p.y() >= 0 &&
           p.y() <= c.bar_size_.y();
  }

  // Writes `found` only when it returns true; a caller must not read it after false.
  static bool button_at(const container& c, const vector2i& p, bar_button& found) {
    const std::vector<bar_button> shown = buttons(c);
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (over_button(c, static_cast<int>(i) + 1, p)) {
        found = shown[i];
        return true;
      }
    return false;
  }

  // Also true over the buttons, so press has to test the buttons before it tests the bar.
  static bool in_bar(const container& c, const vector2i& p) {
    return c.bar_visible_ && p.y() >= 0 && p.y() < c.bar_size_.y() && p.x() >= 0 &&
           p.x() < c.get_width();
  }

  static bool on_grip(const container& c, const vector2i& p) {
    return !c.minimized_ && c.resizable_ &&
           on_resize_grip(p, c.get_size(), c.resize_grip_size_, c.grip_corner_);
  }

  // Keeps the position at the start of the drag. Each drag step adds the whole pointer travel to
  // it, so a shift made by snapping does not build up and the pointer can pull the container free
  // again.
  static void start_drag(container& c) {
    c.dragging_ = true;
    c.drag_origin_ = c.position_;
  }

  static bool press(container& c, const mouse_state& m) {
    const vector2i p = m.pointer_local;
    bar_button b;
    // Alt takes the press anywhere in the container, ahead of buttons and grip. It starts a drag
    // even when the container is fixed or has no bar, but drag then consumes the movement without
    // moving it.
    if (m.alt) {
      start_drag(c);
      return true;
    }
    if (button_at(c, p, b)) {
      pressed_flag(c, b) = true;
      return true;
    }
    // Comes after the buttons, which lie within the bar, and before the grip. Where a grip in a
    // top corner overlaps the bar, a container that is not fixed is moved, not resized.
    if (!c.fixed_ && in_bar(c, p)) {
      start_drag(c);
      return true;
    }
    if (on_grip(c, p)) {
      // The starting size is kept for the same reason as the drag origin: resize works from the
      // total travel since the press.
      c.resizing_ = true;
      c.resize_origin_ = c.get_size();
      return true;
    }
    return false;
  }

  static void flip_minimized(container& c) {
    if (c.minimized_) {
      c.restore();
      c.post_simple_event(event_type::restore);
    } else {
      c.minimize();
      c.post_simple_event(event_type::minimize);
    }
  }

  static bool double_click(container& c, const mouse_state& m) {
    // With Alt held, the second click of a pair starts a drag just as a single press does.
    if (m.alt) return press(c, m);
    if (!in_bar(c, m.pointer_local)) return false;
    // Editing the title takes precedence over minimizing when both are possible. With neither, the
    // click is not consumed and on_mouse reports it to the application.
    if (c.title_editable_) {
      c.start_title_edit();
      return true;
    }
    if (c.minimize_button_) {
      flip_minimized(c);
      return true;
    }
    return false;
  }

  static void post_fit_request(container& c, const mouse_state& m) {
    event e;
    e.type = c.get_type();
    e.id = c.id_;
    e.string_id = c.str_id_;
    e.event_type = event_type::fit_request;
    e.s_value = c.label_;
    // The event carries the point where the button was pressed, not the one where it was released.
    e.a_data = m.press.x();
    e.b_data = m.press.y();
    c.post_event(std::move(e));
  }

  static void act(container& c, bar_button b, const mouse_state& m) {
    switch (b) {
      case bar_button::close:
        // The state changes before the event is posted, here and for minimize and fold, so a
        // handler finds the container already in its new state.
        c.hide();
        c.post_simple_event(event_type::close);
        break;
      case bar_button::fit: post_fit_request(c, m); break;
      case bar_button::minimize: flip_minimized(c); break;
      case bar_button::info: c.post_simple_event(event_type::info); break;
      case bar_button::fold:
        c.flip_fold();
        c.post_simple_event(event_type::fold);
        break;
    }
  }

  // Ends whatever press began. It returns true if a drag, a resize or a held button was under way,
  // and on_mouse calls it for any mouse button, so releasing another one ends a drag too.
  static bool release(container& c, const mouse_state& m) {
    bool any = c.dragging_ || c.resizing_;
    // Taken once before any action runs, because an action can change which buttons are shown:
    // flip_fold drops the fold button when there is nothing to fold.
    const std::vector<bar_button> shown = buttons(c);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (!pressed_flag(c, shown[i])) continue;
      any = true;
      // A button acts only if the pointer is still over it. Sliding off before letting go cancels
      // the action, yet the release still counts as consumed.
      if (over_button(c, static_cast<int>(i) + 1, m.pointer_local)) act(c, shown[i], m);
    }
    // Goes through all five flags, not just those of the shown buttons. A button hidden while held
    // would otherwise keep its flag and act on some later release once shown again.
    for (bar_button b : {bar_button::close, bar_button::fit, bar_button::minimize, bar_button::info,
                         bar_button::fold}) {
      any = any || pressed_flag(c, b);
      pressed_flag(c, b) = false;
    }
    c.dragging_ = false;
    c.resizing_ = false;
    return any;
  }

  // The candidate moves that make one of the moved span's edges meet one of
  // the other's; the smallest wins when it is within `d`.
  static void nearest_edge(int a0, int a1, int b0, int b1, int& best) {
    // Each candidate is a signed move: an edge at 100 and a target at 104 give +4. The comparison
    // is strict, so of two equally short moves the first one tried is kept.
    for (int a : {a0, a1})
      for (int b : {b0, b1})
        if (std::abs(b - a) < std::abs(best)) best = b - a;
  }

  // Tells whether two spans overlap or lie at most `d` apart. With d = 10, the spans 0..50 and
  // 58..90 pass, since 58 <= 60.
  static bool overlaps(int a0, int a1, int b0, int b1, int d) { return a0 <= b1 + d && b0 <= a1 + d; }

  static void snap(container& c) {
    oglui_interface* ui = singleton<oglui_interface>::get_instance();
    const int d = ui->get_snap_distance();
    if (d <= 0 || !ui->is_ui_visible()) return;
    const std::vector<container*>& tops = ui->get_top_containers();
    // Only a container in the interface's top list snaps; one that is not in it keeps the position
    // the drag gave it.
    bool registered = false;
    for (const container* top : tops) registered = registered || top == &c;
    if (!registered) return;
    const vector2i a = c.position_;
    const vector2i as = c.get_size();
    // One more than the snap distance stands for "nothing near". Only a shorter move can replace
    // it, and the tests against `d` below then ignore an axis that found none.
    int best_x = d + 1;
    int best_y = d + 1;
    for (const container* other : tops) {
      if (other == &c || !other->is_visible()) continue;
      if (other->get_parent() && !other->is_displayed()) continue;
      const vector2i b = other->get_position();
      const vector2i bs = other->get_size();
      // Left and right edges are compared only with containers near in height, and top and bottom
      // edges only with those near in width. Both axes are measured from the unsnapped position,
      // so neither affects the other.
      if (overlaps(a.y(), a.y() + as.y(), b.y(), b.y() + bs.y(), d))
        nearest_edge(a.x(), a.x() + as.x(), b.x(), b.x() + bs.x(), best_x);
      if (overlaps(a.x(), a.x() + as.x(), b.x(), b.x() + bs.x(), d))
        nearest_edge(a.y(), a.y() + as.y(), b.y(), b.y() + bs.y(), best_y);
    }
    vector2i moved = a;
    if (std::abs(best_x) <= d) moved.x() += best_x;
    if (std::abs(best_y) <= d) moved.y() += best_y;
    if (moved != a) c.set_position(moved.x(), moved.y());
  }

  static void resize(container& c, const mouse_state& m) {
    const vector2i travel = m.pointer - m.press;
    const int dx = travel.x();
    const int dy = travel.y();
    const vector2i origin = c.resize_origin_;
    vector2i size = c.get_size();
    const vector2i before = size;
    // The sign of the travel depends on the corner held. At corner 8, the bottom left, moving the
    // pointer 30 to the left gives dx = -30 and a width 30 larger; an unknown corner leaves the
    // size as it is.
    switch (c.grip_corner_) {
      case 10: size = vector2i(origin.x() + dx, origin.y() + dy); break;
      case 8: size = vector2i(origin.x() - dx, origin.y() + dy); break;
      case 2: size = vector2i(origin.x() - dx, origin.y() - dy); break;
      case 4: size = vector2i(origin.x() + dx, origin.y() - dy); break;
      default: break;
    }
    // The ratio comes from the size before this step, and both sides must be positive to avoid
    // dividing by zero. From 200 x 100 at corner 10, a travel of (40, 10) gives 240 x 110; as dy <
    // dx the height follows the width and becomes 120.
    if ((m.shift || c.keep_aspect_) && before.x() > 0 && before.y() > 0) {
      const double ratio = static_cast<double>(before.y()) / before.x();
      if (dy < dx)
        size.y() = static_cast<int>(size.x() * ratio);
      else
        size.x() = static_cast<int>(size.y() / ratio);
    }
    c.set_size(size.x(), size.y());
    c.post_simple_event(event_type::resize);
  }

  static bool drag(container& c, const mouse_state& m) {
    if (c.dragging_ && c.bar_visible_ && !c.fixed_) {
      const vector2i position = c.drag_origin_ + (m.pointer - m.press);
      c.set_position(position.x(), position.y());
      c.geometry_dirty_ = true;
      // Snapping starts from position_, so it has to follow set_position.
      if (c.snappable_) snap(c);
    } else if (c.resizing_ && !c.minimized_ && c.resizable_) {
      resize(c, m);
    }
    bool held = false;
    // A held button also consumes the movement, so pressing one and sliding away does not reach
    // the application's callback.
    for (bar_button b : buttons(c)) held = held || pressed_flag(c, b);
    return c.dragging_ || c.resizing_ || held;
  }

  // Hands what the container did not take to the application's mouse callback.
  static void report(container& c, const mouse_state& m) {
    // Without a valid id the application could not tell which container is meant, and movement
    // during a resize is not passed on.
    if (c.resizing_ || c.id_ == invalid_id) return;
    const vector2i size = c.get_size();
    singleton<oglui_interface>::get_instance()->forward_unhandled_mouse(
        mouse_event(m.pointer_local.x(), m.pointer_local.y(), size.x(), size.y(), m.button, m.state,
                    c.id_, c.str_id_, false, false, false));
  }

  static bool on_mouse(container& c, const mouse_state& m) {
    bool consumed = false;
    switch (m.state) {
      case mouse_action::wheel_forward:
      case mouse_action::wheel_backward: consumed = c.scroll_by_wheel(m.state); break;
      // Presses, double clicks and drags count only with the left button; with another one they go
      // unconsumed and are reported.
      case mouse_action::press: consumed = m.button == mouse_button::left && press(c, m); break;
      case mouse_action::double_click: consumed = m.button == mouse_button::left && double_click(c, m); break;
      case mouse_action::release: consumed = release(c, m); break;
      case mouse_action::drag: consumed = m.button == mouse_button::left && drag(c, m); break;
      default: break;
    }
    if (!consumed) report(c, m);
    return consumed;
  }
};

}  // namespace detail

bool container::on_key(int key, int key_phase) {
  if (item::on_key(key, key_phase)) return true;
  const system::modifier_keys keys = system::get_modifier_keys();
  // Ctrl+F4 closes just as the close button does, and only when that button is shown. Requiring
  // the first press keeps a key held down from closing repeatedly.
  if (key != vk::f4 || key_phase != key_phases::first_press || !keys.control || keys.alt || keys.shift ||
      !close_button_)
    return false;
  hide();
  post_simple_event(event_type::close);
  return true;
}

bool container::on_mouse(mouse_state& mouse) {
  if (!is_displayed()) return false;
  return detail::container_input::on_mouse(*this, mouse);
}

void container::on_mouse_enter(const vector2i& point) {
  if (!minimized_ && resizable_ &&
      detail::on_resize_grip(point, get_size(), bar_button_size_, grip_corner_)) {
    grip_hovered_ = true;
    // Corners 2 (top left) and 10 (bottom right) lie on one diagonal, 4 and 8 on the other.
    cursor_ = grip_corner_ == 2 || grip_corner_ == 10 ? cursor_size_nwse : cursor_size_nesw;
  } else if (grip_hovered_) {
    cursor_ = cursor_arrow;
    grip_hovered_ = false;
    // The size cursor goes even when the item's own cursor is the arrow.
    detail::install_cursor(cursor_arrow);
  }
  item::on_mouse_enter(point);
}

void container::on_mouse_leave() {
  item::on_mouse_leave();
  // Reset only if the grip had changed it, so that a cursor set for another reason stays.
  if (grip_hovered_) cursor_ = cursor_arrow;
  grip_hovered_ = false;
}

void container::flip_fold() {
  // With nothing to fold, the button removes itself from the bar instead of toggling a state that
  // has no effect.
  if (fold_items_.empty()) {
    fold_button_ = false;
    return;
  }
  folded_ = !folded_;
  for (container* it : fold_items_) {
    if (!it) continue;
    if (folded_)
      it->hide();
    else
      it->show();
  }
  // The parent is laid out once, after every item has been shown or hidden.
  if (parent_) parent_->update_layout();
}

}  // namespace oxel::oglui
