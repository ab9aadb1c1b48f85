/*
 * Renders whole frames of the interface into the 160 by 120 offscreen surface and checks single
 * pixels, draw order, GL state and the lifetime of containers. A typical test builds windows with
 * add_window, clears the surface, calls render_frame and reads colours back in top-left
 * coordinates. Conditions that would otherwise need input or time, such as the pointer, dimming,
 * zoom or the tooltip clock, are written straight into the interface through the state alias.
 * Clearing matters because the frame does not erase the surface itself, so old pixels would blend
 * into the new ones.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/gl/texture.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/oglui_drawing_internal.h"
#include "oxel/gl/ui/oglui/oglui_interface_internal.h"
#include "oxel/log_level.h"
#include "tests/oxel/gl/ui/oglui/frame_test_support.h"
#include "tests/support/expect_assertions.h"
#include "tests/support/log_capture.h"

namespace oxel::oglui::test {
namespace {

using state = detail::interface_state;

// A window's background over black: a tenth of white at the widget opacity.
constexpr int background = 19;
// Skin styles under which bar_button_test supplies the pictures of the close and minimise buttons;
// they have to match the styles the widget asks for when it draws its bar.
constexpr int close_style = 12;
constexpr int minimize_style = 10;

// Blended colours are rounded to 8 bits, so a difference of up to 2 counts as equal: 17 passes for
// 19, 16 does not.
bool near(int got, int expected) { return std::abs(got - expected) <= 2; }

// A window of the test's size and place, registered in front of the others.
test_window* add_window(const std::string& name, int id, bool bar, int x, int y, int width,
                        int height) {
  // The interface owns the window once add_container has run; the returned pointer is only
  // borrowed.
  auto* w = new test_window(name, id, bar);
  w->set_background(true);
  ui().add_container(w);
  w->set_position(x, y);
  w->set_size(width, height);
  return w;
}

// A container that records the order in which the frame draws.
class recording_container : public container {
 public:
  recording_container(int id, std::vector<int>& order)
      : container("rec", id, true, false, false, vector2i(0, 0)), order_(order) {}
  int get_type() const override { return type_widget; }
  // Issues no GL calls, so the GL state checked after the frame is the frame's own doing.
  void draw(const vector2i&, float) override { order_.push_back(id_); }

 private:
  // Refers to a vector local to the test, while registered containers live on until TearDown; no
  // frame may be drawn after the test body has ended.
  std::vector<int>& order_;
};

using frame_test = frame_fixture;

TEST_F(frame_test, front_window_gets_outline_and_gradient_bar_others_the_bar_picture) {
  // The picture is pure red, so a green value of 0 identifies it, whereas the grey gradient has
  // equal red and green.
  set_skin_picture(7, skin_state_free, 8, 8, 200, 0, 0);
  add_window("back", 1, true, 5, 20, 70, 50);
  add_window("front", 2, true, 85, 20, 70, 50);
  clear();
  ui().render_frame();

  // Behind: the bar picture at intensity 0.9, which both the colour and the
  // program apply: 200 x 0.9 x 0.9.
  EXPECT_TRUE(near(red(35, 24), 162)) << red(35, 24);
  EXPECT_EQ(pixel(35, 24)[1], 0);
  // In front: a grey gradient, light on the left and dark on the right.
  EXPECT_GE(red(88, 24), 180);
  EXPECT_EQ(pixel(88, 24)[1], red(88, 24));
  EXPECT_LE(red(150, 24), 30);
  // Backgrounds below the bars, nothing between the windows.
  EXPECT_TRUE(near(red(40, 60), background)) << red(40, 60);
  EXPECT_TRUE(near(red(120, 60), background)) << red(120, 60);
  EXPECT_EQ(pixel(80, 60), (gl::test::rgba{0, 0, 0, 0}));
  // Only the front window's edge carries the half-transparent outline.
  EXPECT_TRUE(near(red(85, 60), 128)) << red(85, 60);
  // The back window's first column stays black, so the background starts inside the edge. The
  // front outline is therefore half of 255 over black, 128; over a background of 19 it would come
  // to about 137.
  EXPECT_EQ(red(5, 60), 0);
}

TEST_F(frame_test, draws_layers_back_to_front_then_modals_popup_and_bars_and_restores_gl_state) {
  std::vector<int> order;
  // Pairs of id and layer, deliberately out of order; ids 2 and 4 share layer 0 to show that
  // registration order decides within a layer.
  for (const auto& [id, layer] : {std::pair{1, 2}, {2, 0}, {3, 1}, {4, 0}}) {
    auto* c = new recording_container(id, order);
    c->set_layer(layer);
    ui().add_container(c);
  }
  ui().push_modal_container(new recording_container(5, order), false);
  ui().set_top_bar(new recording_container(6, order));
  ui().set_bottom_bar(new recording_container(7, order));
  // The test keeps ownership of the popup and lends the interface a plain pointer.
  auto popup = std::make_unique<recording_container>(8, order);
  ui().set_popup(popup.get());

  // Taken before the frame, so that a matrix push without its pop shows up as a difference
  // afterwards.
  GLint projection_depth = 0;
  GLint modelview_depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection_depth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);
  ui().render_frame();

  // Layer 0 gives 2 and 4, layer 1 gives 3, layer 2 gives 1; then come the modal 5, the popup 8,
  // the top bar 6 and the bottom bar 7.
  EXPECT_EQ(order, (std::vector<int>{2, 4, 3, 1, 5, 8, 6, 7}));
  GLint depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, projection_depth);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, modelview_depth);
  // Disabled blending and GL_LESS are the defaults of a new GL context.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint depth_function = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depth_function);
  EXPECT_EQ(depth_function, GL_LESS);
  // The popup is destroyed at the end of this body, before TearDown destroys the interface, so the
  // borrowed pointer has to be withdrawn first.
  ui().set_popup(nullptr);
}

TEST_F(frame_test, darkening_modal_dims_what_is_below_in_steps_and_lifts_after_it_closes) {
  add_window("below", 1, false, 10, 20, 60, 40);
  int destroyed = 0;
  auto* modal = new probe_container("modal", 3, type_widget, &destroyed);
  ui().push_modal_container(modal, false);
  state::dimming(ui()) = true;

  // Each frame raises the dim level by 0.1 up to 0.7, and what lies below is scaled by 1 minus
  // that level: 19 x 0.9 is 17 after the first frame, 19 x 0.3 is 6 at the end. The eighth frame
  // shows that the level holds.
  for (int frame = 1; frame <= 8; ++frame) {
    clear();
    ui().render_frame();
    if (frame == 1) {
      EXPECT_TRUE(near(red(40, 40), 17)) << red(40, 40);
    }
  }
  EXPECT_NEAR(state::dim_level(ui()), 0.7f, 1e-5f) << "seven steps, then it holds";
  EXPECT_TRUE(near(red(40, 40), 6)) << red(40, 40);
  EXPECT_FLOAT_EQ(ui().get_global_brightness(), 1.0f) << "restored after the frame";

  // Hiding does not delete the modal; the next render_frame does, and the pointer must not be used
  // after that.
  modal->hide();
  clear();
  ui().render_frame();
  EXPECT_EQ(destroyed, 1) << "a closed, faded modal is deleted by the frame";
  EXPECT_TRUE(ui().get_modal_containers().empty());
  EXPECT_FALSE(ui().is_dimming());
  // Ten frames are more than the way down from 0.7 needs, so the extra ones would expose a level
  // that drops below 0.
  for (int frame = 0; frame < 10; ++frame) ui().render_frame();
  EXPECT_EQ(state::dim_level(ui()), 0.0f) << "falls back to exactly 0, never below";
  clear();
  ui().render_frame();
  EXPECT_TRUE(near(red(40, 40), background)) << red(40, 40);
}

TEST_F(frame_test, modal_top_closing_hands_focus_to_the_next_and_lower_closed_ones_go) {
  int destroyed = 0;
  auto* lower = new probe_container("lower", 3, type_widget, &destroyed);
  auto* middle = new probe_container("middle", 4, type_widget, &destroyed);
  auto* top = new probe_container("top", 5, type_widget, &destroyed);
  for (container* c : {static_cast<container*>(lower), static_cast<container*>(middle),
                       static_cast<container*>(top)})
    ui().push_modal_container(c, false);
  state::dimming(ui()) = true;

  // The closed modal is not the top one here, so removing it must leave the order of the other two
  // intact.
  middle->hide();
  ui().render_frame();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(ui().get_modal_containers(), (std::vector<container*>{lower, top}));

  top->hide();
  ui().render_frame();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(ui().get_modal_containers(), (std::vector<container*>{lower}));
  EXPECT_EQ(ui().get_focus_item(), lower);
  EXPECT_FALSE(ui().is_dimming()) << "the new top does not darken";
  // The probes count through a pointer to the local counter, so the interface is destroyed here,
  // while that counter still exists, and not left to TearDown.
  singleton<oglui_interface>::destroy_instance();
  EXPECT_EQ(destroyed, 3) << "the interface deletes what is left on the stack";
}

// Hovering and pressing each take a fifth of 255 off a white button: 204 for one of them, 153 for
// both. The steps are subtracted; multiplying 0.8 by 0.8 would give 163.
struct hover_case {
  const char* name;
  bool hovered;
  bool close_pressed;
  // With the window at x 20, 90 lands on surface x 110 in the close button, 74 on 94 in the
  // minimise button, and 40 on 60, which is in neither.
  int pointer_x;  // relative to the window
  int close;      // red of the close button
  int minimize;   // red of the minimise button
};

// GoogleTest finds this overload through the namespace of hover_case and prints the name in place
// of the struct's raw bytes.
void PrintTo(const hover_case& c, std::ostream* os) { *os << c.name; }

class bar_button_test : public frame_fixture, public ::testing::WithParamInterface<hover_case> {};

TEST_P(bar_button_test, button_under_hovering_pointer_is_drawn_darker) {
  const hover_case& c = GetParam();
  set_skin_picture(close_style, skin_state_free, 16, 16, 255, 255, 255);
  set_skin_picture(minimize_style, skin_state_free, 16, 16, 255, 255, 255);
  test_window* w = add_window("window", 1, true, 20, 30, 100, 50);
  w->press_close(c.close_pressed);
  // The enter call is what makes the window hovered; a pointer position over the button is not
  // enough, as pointer_without_hover shows.
  if (c.hovered) w->on_mouse_enter(vector2i(c.pointer_x, 8));
  // Here the pointer is in surface coordinates, so the window's place (20, 30) is added to the
  // local point.
  state::mouse(ui()).pointer = vector2i(20 + c.pointer_x, 30 + 8);
  clear();
  ui().render_frame();
  // Close covers x 104 to 120 of the surface, minimise 88 to 104.
  EXPECT_TRUE(near(red(112, 38), c.close)) << red(112, 38);
  EXPECT_TRUE(near(red(96, 38), c.minimize)) << red(96, 38);
}

INSTANTIATE_TEST_SUITE_P(
    frame, bar_button_test,
    ::testing::Values(hover_case{"over_close", true, false, 90, 204, 255},
                      hover_case{"over_minimize", true, false, 74, 255, 204},
                      hover_case{"pointer_without_hover", false, false, 90, 255, 255},
                      hover_case{"pressed_close", false, true, 40, 204, 255},
                      hover_case{"pressed_close_under_pointer", true, true, 90, 153, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(frame_test, global_brightness_darkens_the_whole_surface_or_brightens_the_items) {
  // With a widget opacity of 0.75, a window pixel over white is 255 x (0.1 x 0.75 + 0.25) = 83.
  // Brightness 0.5 halves the finished picture to 41. Brightness 1.5 scales just the item's own
  // colour: 255 x (0.15 x 0.75 + 0.25) = 92.
  const struct {
    float brightness;
    int empty;
    int inside;
  } cases[] = {
      // Under 1: black at alpha 1 - brightness over everything, white clear included.
      {0.5f, 128, 41},
      // Over 1: the program brightens the items and leaves the rest.
      {1.5f, 255, 92},
  };
  add_window("window", 1, false, 10, 20, 60, 40);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.brightness);
    ui().set_global_brightness(c.brightness);
    clear(1, 1, 1);
    ui().render_frame();
    EXPECT_TRUE(near(red(120, 100), c.empty)) << red(120, 100);
    EXPECT_TRUE(near(red(40, 40), c.inside)) << red(40, 40);
  }
}

TEST_F(frame_test, suspended_frame_delivers_events_and_leaves_surface_and_state_alone) {
  add_window("window", 1, false, 10, 20, 60, 40);
  std::vector<int> delivered;
  ui().set_event_callback([&](event& e) {
    delivered.push_back(e.id);
    return true;
  });
  ui().post_event(event(type_label, 5));
  ui().set_suspended(true);
  // Both are switched off first, so a suspended frame that set up its drawing state would be
  // noticed.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  clear(0, 0, 1);
  ui().render_frame();
  EXPECT_EQ(delivered, std::vector<int>{5});
  EXPECT_EQ(pixel(40, 40), (gl::test::rgba{0, 0, 255, 0}));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  // The flag has to survive, because the first frame that really draws applies settings such as
  // multisampling unconditionally.
  EXPECT_TRUE(state::first_frame(ui())) << "a suspended frame does not count";
}

TEST_F(frame_test, internal_events_left_at_the_frame_are_reported_and_dropped) {
  probe_item source("source", 7);
  int calls = 0;
  item::set_event_callback(&source, [&](const event&) { ++calls; });
  ui().post_internal_event(event(type_label, 7), &source);
  // The capture and the expected-assertion scope must both exist before render_frame, which raises
  // the assertion about the leftover event.
  oxel::test::log_capture log;
  oxel::test::expect_assertions expected_assertions;
  ui().render_frame();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log.count(ERROR, "internal_events_.empty()"), 1);
}

TEST_F(frame_test, multisampling_is_switched_only_when_the_setting_changes) {
  ui().render_frame();
  // GL starts with GL_MULTISAMPLE enabled, so finding it disabled proves that the frame switched
  // it.
  EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE)) << "the first frame applies the setting";
  // Changed behind the interface's back: a frame that reapplied the setting each time would
  // disable it again.
  glEnable(GL_MULTISAMPLE);
  ui().render_frame();
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE)) << "unchanged setting, untouched state";
  ui().set_multisample(true);
  glDisable(GL_MULTISAMPLE);
  ui().render_frame();
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
  ui().set_multisample(false);
  ui().render_frame();
  EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
}

TEST_F(frame_test, drag_icon_sits_left_of_the_pointer_in_the_state_of_the_drop) {
  set_skin_picture(66, skin_state_free, 6, 6, 0, 0, 255);
  set_skin_picture(66, skin_state_selected, 6, 6, 0, 255, 0);
  drag_data drag;
  drag.icon_style = 66;
  ASSERT_TRUE(ui().start_drag(drag));
  state::mouse(ui()).pointer = vector2i(50, 40);
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    // A permitted drop selects the green picture of the selected state, a refused one the blue
    // picture of the free state.
    state::drop_allowed(ui()) = allowed;
    clear();
    ui().render_frame();
    // The icon covers x 40 to 46 and y 40 to 46.
    EXPECT_EQ(pixel(43, 42), (allowed ? gl::test::rgba{0, 255, 0, 255} : gl::test::rgba{0, 0, 255, 255}));
    // The surface is cleared to alpha 0, so alpha 0 right of the icon and above it marks its
    // borders.
    EXPECT_EQ(pixel(47, 42)[3], 0);
    EXPECT_EQ(pixel(43, 39)[3], 0);
  }
}

TEST_F(frame_test, zoom_moves_windows_but_not_the_pinned_bars) {
  add_window("window", 1, false, 40, 30, 20, 20);
  auto* bar = new test_window("bar", 2, false, true);
  bar->set_background(true);
  // The bar asks for a width of 10, so colour at x 150 shows that the interface stretched it.
  bar->set_size(10, 10);
  ui().set_top_bar(bar);
  // A point moves to centre + (point - centre) x 2: the left edge goes from 40 to 80 - 40 x 2 = 0,
  // and the right edge from 60 to 40, up to the pixel of rounding noted below.
  state::zoom(ui()) = 2.0f;
  clear();
  ui().render_frame();
  // Zoomed about the surface's centre (80, 60), the window covers about 1 to 41.
  EXPECT_TRUE(near(red(20, 25), background)) << red(20, 25);
  EXPECT_EQ(red(50, 40), 0) << "nothing where the window would be unzoomed";
  // The bar spans the surface's width at the top.
  EXPECT_TRUE(near(red(150, 5), background)) << red(150, 5);
}

// An item that paints its whole rectangle white and records the alpha it was given.
class painter : public probe_item {
 public:
  painter(int id, int width, int height) : probe_item("painter", id) { set_size(width, height); }
  void draw(const vector2i& origin, float alpha) override {
    ++draws;
    last_alpha = alpha;
    // The colour has to be set before the rectangle, which is drawn with the current shader state.
    ui().set_shader_state_color(color4(1, 1, 1, 1), 4, 1.0f, 1.0f, false);
    detail::draw_rectangle(static_cast<float>(origin.x()), static_cast<float>(origin.y()),
                           static_cast<float>(get_width()), static_cast<float>(get_height()));
  }
  float last_alpha = 0.0f;
};

TEST_F(frame_test, children_are_clipped_one_pixel_inside_unless_the_margin_is_0) {
  for (const int margin : {0, 1, 2}) {
    SCOPED_TRACE(margin);
    // Each pass starts with a new interface, which also removes the parent of the previous pass;
    // the surface size must then be set again.
    singleton<oglui_interface>::destroy_instance();
    ui().set_surface_size(surface_width, surface_height);
    auto* parent = new test_window("parent", 1, false, true);
    ui().add_container(parent);
    parent->set_position(20, 30);
    parent->set_size(40, 30);
    parent->set_margin(margin);
    // The child reaches from x 50 to 79, well past the parent's last column, so what stops it is
    // the clip.
    auto* child = new painter(2, 30, 10);
    parent->add_item(child);
    child->set_position(30, 5);
    clear();
    ui().render_frame();
    // The parent's last column is 59.
    EXPECT_EQ(red(58, 38), 255);
    // A margin of 2 still leaves column 58 visible above, so the inset is one pixel and does not
    // grow with the margin.
    EXPECT_EQ(red(59, 38), margin == 0 ? 255 : 0);
    EXPECT_EQ(red(60, 38), 0);
  }
}

TEST_F(frame_test, children_outside_the_content_are_skipped_and_disabled_ones_faded) {
  auto* parent = new test_window("parent", 1, false, true);
  ui().add_container(parent);
  parent->set_position(20, 30);
  parent->set_size(40, 30);
  auto* enabled = new painter(2, 10, 10);
  auto* disabled = new painter(3, 10, 10);
  auto* scrolled_away = new painter(4, 10, 10);
  auto* hidden = new painter(5, 10, 10);
  parent->add_items({enabled, disabled, scrolled_away, hidden});
  disabled->set_enabled(false);
  hidden->set_visible(false);
  // Set last: laying the parent out again gives its children the scroll offsets.
  scrolled_away->set_display_offset(vector2i(0, -50));
  // No clear is needed, since the checks read the painters' records and not the surface.
  ui().render_frame();
  EXPECT_EQ(enabled->last_alpha, 1.0f);
  // Disabling halves the alpha handed to draw; the item itself is still drawn.
  EXPECT_EQ(disabled->last_alpha, 0.5f);
  EXPECT_EQ(scrolled_away->draws, 0);
  EXPECT_EQ(hidden->draws, 0);
}

TEST_F(frame_test, cached_window_shows_its_snapshot_until_its_geometry_changes) {
  test_window* w = add_window("cached", 1, false, 10, 20, 60, 40);
  w->set_cache(true);
  clear();
  ui().render_frame();
  ASSERT_TRUE(near(red(40, 40), background)) << red(40, 40);
  // Twice the colour gives twice the background, 38 for 19, once the snapshot is renewed.
  w->set_colors(color4(2, 2, 2, 1), color4(1, 1, 1, 1));
  clear();
  ui().render_frame();
  EXPECT_TRUE(near(red(40, 40), background)) << "the snapshot still shows the old colour";
  // The snapshot must not spill beyond the window, which starts at (10, 20).
  EXPECT_EQ(red(5, 5), 0);
  // Changing the colours does not invalidate the snapshot; the dirty flag does.
  w->mark_dirty();
  clear();
  ui().render_frame();
  EXPECT_TRUE(near(red(40, 40), 38)) << red(40, 40);
}

// An item with a tooltip text and picture.
class pictured_item : public probe_item {
 public:
  pictured_item(int id, const std::string& tip, std::shared_ptr<gl::texture> picture)
      : probe_item("pictured", id) {
    set_tooltip(tip);
    // The item shares ownership of the picture with the test.
    texture_ = std::move(picture);
  }
};

TEST_F(frame_test, tooltip_waits_for_the_rest_stays_inside_the_surface_and_hides_on_press) {
  auto* w = add_window("window", 1, false, 100, 80, 60, 40);
  auto picture = std::make_shared<gl::texture_rectangle>();
  picture->create(8, 6, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  auto* target = new pictured_item(2, "hint", picture);
  w->add_item(target);
  // Hovering is set directly, so no pointer message has to be routed through the window.
  state::hover_item(ui()) = target;
  state::mouse(ui()).pointer = vector2i(150, 110);
  state::mouse(ui()).state = 2;
  ui().render_frame();
  widget* tip = ui().get_tooltip();
  ASSERT_NE(tip, nullptr);
  // Its own text label and picture icon, children 0 and 1.
  ASSERT_EQ(tip->get_items().size(), 2u);
  item* label = tip->get_items()[0];
  item* icon = tip->get_items()[1];
  ASSERT_EQ(label->get_type(), type_label);
  ASSERT_EQ(icon->get_type(), type_icon);

  // This start time lies far ahead of the clock, so the waiting time cannot have passed.
  state::tooltip_time(ui()) = 1e12;  // the pointer has just moved
  ui().render_frame();
  EXPECT_FALSE(tip->is_visible());

  state::tooltip_time(ui()) = 0.0;  // at rest long enough
  ui().render_frame();
  ASSERT_TRUE(tip->is_visible());
  EXPECT_EQ(label->get_label(), "hint");
  EXPECT_TRUE(label->is_visible());
  EXPECT_EQ(icon->get_size(), vector2i(8, 6));
  EXPECT_TRUE(icon->is_visible());
  const vector2i size = tip->get_size();
  // The pointer at (150, 110) leaves 10 pixels to the right and below, too few for the tooltip,
  // which is pushed back into the surface's corner.
  EXPECT_EQ(tip->get_position(), vector2i(surface_width - size.x(), surface_height - size.y()));

  state::mouse(ui()).state = 0;
  ui().render_frame();
  EXPECT_FALSE(tip->is_visible()) << "a press hides it";

  // Forced by an item that changed its tooltip: at once, and without text the label hides.
  target->set_tooltip("");
  state::tooltip_time(ui()) = 1e12;
  // The pointer state is still 0 and the time again lies ahead, so it is the forced flag alone
  // that shows the tooltip.
  state::tooltip_forced(ui()) = true;
  ui().render_frame();
  EXPECT_TRUE(tip->is_visible()) << "the picture alone is shown";
  EXPECT_FALSE(label->is_visible());
  EXPECT_EQ(label->get_label(), "");
}

}  // namespace
}  // namespace oxel::oglui::test
