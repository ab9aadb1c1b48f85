/*
 * Draws the frames of a program window and passes its keyboard and pointer events to the
 * controller. A frame runs in a fixed order: headsets, view, projector outputs, user interface,
 * status overlay, fade, frame hook, buffer swap, and then the work that needs the frame to be out.
 * A dialog with a view serves the headsets and the interface, while one without a view gives its
 * whole area to the outputs. The learning and recording flags and the hooks are held at file
 * level, so they are shared by the dialogs. The view, layout and controller are borrowed pointers
 * and may be null.
 */
#include "header/varelo_dialog.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <optional>
#include <sstream>
#include <vector>

#include "header/menu_window_support.h"
#include "header/varelo_controller.h"
#include "header/varelo_model.h"
#include "header/views.h"
#include "oxel/assert.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/io/htc_vive.h"
#include "oxel/io/oculus_rift.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "platform/os/input.h"
#include "platform/window/events.h"
#include "platform/window/window.h"

namespace {

using slac_engine = oxel::calibration::structured_light_auto_calibration;

constexpr const char* window_title = "Varelo Drevan";
constexpr const char* status_version = "Varelo-Drevan 9.1.8531";
constexpr int default_width = 1920;
constexpr int default_height = 1080;

// Atomic, so a thread other than the drawing one may set them; draw_status_overlay() reads them
// afresh for each frame.
std::atomic<bool> learning_state{false};
std::atomic<bool> recording_state{false};

// The function-local static is built on first use, so a hook can be set during static
// initialisation without depending on the order of source files.
std::function<void(varelo_dialog&)>& frame_hook() {
  static std::function<void(varelo_dialog&)> hook;
  return hook;
}

std::vector<std::function<void(const varelo_dialog&)>>& shown_hooks() {
  static std::vector<std::function<void(const varelo_dialog&)>> hooks;
  return hooks;
}

oxel::oglui::oglui_interface* toolkit() {
  return oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
}

// A quad over the current viewport in the current colour.
// The toolkit fits a window to one of the screens it is told of (the
// maximise button of a window's title bar): the surface it draws on is the
// controller's screen.
void keep_toolkit_screen(oxel::oglui::oglui_interface& ui, int width, int height) {
  // Nothing is touched while the one known screen already matches, so the list is rebuilt only
  // when the surface size changes or the list holds something else.
  const std::vector<oxel::oglui::screen_rectangle>& screens = ui.get_screens();
  if (screens.size() == 1 && screens.front().x == 0 && screens.front().y == 0 && screens.front().width == width &&
      screens.front().height == height)
    return;
  ui.clear_screens();
  ui.add_screen({0, 0, width, height});
}

// The projection maps 0..1 to the viewport on both axes, so the unit quad fills it at whatever
// size. Both matrices are restored, but the matrix mode is left at GL_MODELVIEW whatever it was
// before.
void fill_viewport() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glVertex2f(0.0f, 0.0f);
  glVertex2f(1.0f, 0.0f);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(0.0f, 1.0f);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// "Varelo-Drevan 9.1.8531    -    " + local date + five blanks + hh:mm:ss.
std::string status_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::ostringstream text;
  text << status_version << "    -    " << std::put_time(&local, "%x") << "     "
       << std::put_time(&local, "%H:%M:%S");
  return text.str();
}

}  // namespace

varelo_dialog::varelo_dialog(varelo_view* view, projector_window_layout* layout,
                             varelo_controller* controller)
    : oxel::gl::gl_window(window_title, 0, 0, default_width, default_height,
                          platform::window::style_popup, true),
      view_(view),
      layout_(layout),
      controller_(controller) {
  if (is_created()) set_focus();
}

varelo_dialog::~varelo_dialog() {
  // The pointers are dropped, not deleted, and this happens before destroy(), so a handler that
  // runs during destruction finds null instead of objects that may be gone.
  view_ = nullptr;
  layout_ = nullptr;
  controller_ = nullptr;
  destroy();
}

int varelo_dialog::get_client_width() const {
  // The sizes start at 0, which draw() takes as nothing to draw.
  int x = 0, y = 0, w = 0, h = 0;
  get_position(x, y, w, h);
  return w;
}

int varelo_dialog::get_client_height() const {
  int x = 0, y = 0, w = 0, h = 0;
  get_position(x, y, w, h);
  return h;
}

// Picks one state in the order locked, sleep, learning, recording, so a locked window that is also
// learning shows only the locked text. The first two give a half-opaque blue with centred text,
// the others a faint red with the text in the corner. With no flag set the overlay keeps its
// defaults.
varelo_dialog::overlay varelo_dialog::choose_overlay(bool locked, bool sleep, bool learning,
                                                     bool recording) {
  overlay chosen;
  const float blue[4] = {0.0f, 0.0f, 1.0f, 0.5f};
  const float red[4] = {1.0f, 0.0f, 0.0f, 0.1f};
  const float* tint = nullptr;
  if (locked) {
    chosen.text = locked_text, tint = blue, chosen.centred = true;
  } else if (sleep) {
    chosen.text = sleep_text, tint = blue, chosen.centred = true;
  } else if (learning) {
    chosen.text = learning_text, tint = red;
  } else if (recording) {
    chosen.text = recording_text, tint = red;
  }
  if (tint != nullptr)
    for (int i = 0; i < 4; ++i) chosen.tint[i] = tint[i];
  return chosen;
}

void varelo_dialog::set_learning(bool on) { learning_state = on; }
void varelo_dialog::set_recording(bool on) { recording_state = on; }
// There is a single frame hook: a new one replaces the last, and an empty function switches it off
// because draw() tests it before the call.
void varelo_dialog::set_frame_hook(std::function<void(varelo_dialog&)> hook) { frame_hook() = std::move(hook); }

// Unlike the frame hook, these add up and run in the order they were added.
void varelo_dialog::add_shown_hook(std::function<void(const varelo_dialog&)> hook) {
  shown_hooks().push_back(std::move(hook));
}

void varelo_dialog::draw() {
  OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
  if (controller_ == nullptr) return;
  // The context has to be current before the first GL call below; a hidden, minimised or uncreated
  // window skips the frame, headsets included.
  oxel::gl::gl_context* context = get_context();
  if (!is_created() || !is_visible() || is_minimized() || context == nullptr ||
      !context->make_current())
    return;
  // The headsets get one frame per step: only the main window (the one with
  // the view) serves them, with its own context current, Oculus first.
  // A module switched off ends its live period: switched on again, a module
  // that failed to start is initialised once more.
  if (view_ != nullptr) {
    oculus_rift* oculus = oxel::singleton<oculus_rift>::get_instance();
    if (oculus->is_headset_enabled()) update_oculus();
    else oculus->end_live_period();
    htc_vive* vive = oxel::singleton<htc_vive>::get_instance();
    if (vive->is_headset_enabled()) update_vive();
    else vive->end_live_period();
  }
  const int w = get_client_width();
  const int h = get_client_height();
  // The headsets have been served by now, so an empty window area does not cost them their frame.
  if (w <= 0 || h <= 0) return;
  // The view and the interface keep to the width the display shows of the window.
  const int shown_w = screen_width_ > 0 ? std::min(w, screen_width_) : w;
  glViewport(0, 0, w, h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLineWidth(1.0f);
  if (view_ != nullptr) {
    const oxel::monitoring::profiler_scope section("varelo_view::draw()");
    view_->draw(draw_canvas_, {std::min(view_->width, shown_w), std::min(view_->height, h)});
  }
  { const oxel::monitoring::profiler_scope section("projector_view::draw()"); }
  // The scene's projector outputs of this window, drawn by the 3D editor's
  // frame: beside the user interface, or over the whole window without it.
  if (layout_ != nullptr && layout_->model != nullptr) {
    // With a view and the canvas drawn, the outputs start at the view's right edge: a view 1920
    // wide puts them at x = 1920. Otherwise they start at 0.
    const int x_offset = view_ != nullptr && draw_canvas_ ? view_->width : 0;
    oxel::gl::texture_rectangle* picture = nullptr;
    if (view_ != nullptr) picture = view_->get_show_output();
    else picture = varelo_view::find_show_output(layout_->model);
    if (oxel::sg::scene_graph* scene = menu_windows::scene_of(layout_->model)) {
      // The window's projector outputs are a place the auto-calibration's
      // code frames come out, once the window swaps (below).
      std::optional<slac_engine::pattern_place_scope> place;
      // The optional keeps the scope alive until render_outputs() has returned, and leaves it
      // empty when there is no engine. The dialog passed here is the same one given to
      // put_out_pattern() after the swap.
      if (oxel::singleton<slac_engine>::exists()) place.emplace(*oxel::singleton<slac_engine>::get_instance(), this);
      scene->sg_ui_.render_outputs(views::output_viewports(*layout_, x_offset, h), picture);
    }
  }
  if (view_ != nullptr) {
    const oxel::monitoring::profiler_scope section("varelo_dialog - UI rendering");
    const int vw = std::min(view_->width, shown_w);
    glViewport(0, 0, vw, h);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    auto* ui = toolkit();
    {
      const oxel::monitoring::profiler_scope ui_section("oglui::draw()");
      // The surface is what can be seen, while the layout is given the view's full width and the
      // asked height. With a view and window 1920 wide on a display showing 1600, the interface is
      // drawn on 1600 but laid out for 1920.
      ui->set_surface_origin(oxel::oglui::vector2i(0, 0));
      ui->set_surface_size(vw, h);
      ui->set_layout_surface_size(view_->width, asked_height_ > 0 ? asked_height_ : h);
      keep_toolkit_screen(*ui, vw, h);
      ui->render_frame();
    }
    // This comes after render_frame(), so the frame just rendered still used the earlier text.
    if (ui->is_ui_visible()) ui->set_status_info_text(status_text());
    draw_status_overlay(vw, h);
  }
  // The interface narrowed the viewport to its own width; it is widened again so that the fade
  // also covers the projector outputs.
  glViewport(0, 0, w, h);
  draw_fade();
  // Runs before the swap, so what the hook draws is part of this frame.
  if (frame_hook()) frame_hook()(*this);
  context->swap_buffers();
  if (oxel::singleton<slac_engine>::exists()) oxel::singleton<slac_engine>::get_instance()->put_out_pattern(this);
  // Runs after the swap, when the frame has been handed over. A hook must not call
  // add_shown_hook(): growing the vector would invalidate this loop.
  for (const auto& hook : shown_hooks()) hook(*this);
}

void varelo_dialog::draw_status_overlay(int vw, int h) {
  oxel::varelo_model* model = controller_ != nullptr ? controller_->get_model() : nullptr;
  // Mode 2 counts as locked and mode 1 as sleep. Without a model all four states are false and no
  // overlay is drawn.
  const int lock = model != nullptr ? model->get_input_lock_mode() : 0;
  const bool locked = model != nullptr && lock == 2;
  const bool sleep = model != nullptr && lock == 1;
  const bool learning =
      model != nullptr && (learning_state || (oxel::singleton<oxel::mapping::mapping_manager>::exists() &&
                                              oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->is_learning()));
  const bool recording = model != nullptr && recording_state;
  if (!draw_canvas_ && !toolkit()->is_ui_visible()) return;
  const overlay chosen = choose_overlay(locked, sleep, learning, recording);
  if (chosen.text.empty()) return;

  const oxel::gl::font_style style(overlay_font, overlay_font_size);
  auto* fonts = oxel::singleton<oxel::font_manager>::get_instance();
  const int text_width = fonts->get_text_width(chosen.text, style);
  const int font_height = fonts->get_text_height(style);
  int x = 0;
  int y = 0;
  // For a 1920 x 1080 area, a text 300 wide and a font height of 40, the centred text gets x = 960
  // - 150 = 810 and y = 540 - 20 = 520. In the corner it gets x = 1920 - 300 - 10 = 1610 and y =
  // 1080 - 80 = 1000, which leaves one text height free below it.
  if (chosen.centred) {
    x = vw / 2 - text_width / 2;
    y = h / 2 - font_height / 2;
  } else {
    x = vw - text_width - 10;
    y = h - 2 * font_height;
  }
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Depth left by the scene could reject the tint quad, and the quad's own depth could reject the
  // text, so the depth buffer is cleared before each of them.
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  glColor4f(chosen.tint[0], chosen.tint[1], chosen.tint[2], chosen.tint[3]);
  fill_viewport();
  glClear(GL_DEPTH_BUFFER_BIT);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Top is 0 and bottom is h, so y runs downwards in pixels, matching the positions worked out
  // above.
  glOrtho(0.0, vw, h, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Alignment 6 shifts nothing: the text's bottom line sits at y + height.
  fonts->create_text(chosen.text, static_cast<float>(x), static_cast<float>(y + font_height), style,
                     6);
  // Each matrix mode has its own stack, so the mode must be switched between the two pops.
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_BLEND);
  glPopAttrib();
}

// A fade_ of 1 or more shows the picture untouched and 0 is fully black: 0.25 lays black over it
// at alpha 0.75. Negative values are raised to 0, which keeps the alpha at 1.
void varelo_dialog::draw_fade() {
  if (fade_ >= 1.0) return;
  glClear(GL_DEPTH_BUFFER_BIT);
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_RECTANGLE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, static_cast<float>(1.0 - std::max(0.0, fade_)));
  fill_viewport();
  glDisable(GL_BLEND);
  glPopAttrib();
  // The attribute groups saved above do not include the current colour, so it is set back to white
  // by hand.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Decides whether the pointer should show and steps the system's display counter to match. Without
// an input backend or a pointer position it changes nothing.
void varelo_dialog::update_cursor_visibility() {
  int left = 0, top = 0, width = 0, height = 0;
  get_position(left, top, width, height);
  platform::os::input_backend* input = platform::os::registered_input_backend();
  if (input == nullptr) return;
  int cursor_x = 0;
  int cursor_y = 0;
  if (!input->get_pointer_position(cursor_x, cursor_y)) return;
  bool wanted = false;
  if (view_ != nullptr) {
    // A view without a layout has no outputs beside it, so the cursor is always wanted. With a
    // layout and the canvas drawn, it is wanted up to the view's right and bottom edges: in a
    // window at x = 100 with a view 1920 wide, a pointer at 1900 counts as 1800 and shows, one at
    // 2100 counts as 2000 and hides. A window without a view hides it.
    if (layout_ == nullptr) {
      wanted = true;
    } else if (draw_canvas_) {
      wanted = cursor_x - left < view_->width && cursor_y - top < view_->height;
    } else {
      wanted = toolkit()->is_ui_visible();
    }
  }
  const int state = toolkit()->get_mouse_state();
  // In these two states a wanted cursor is left as it is; hiding an unwanted one does not depend
  // on the state.
  if (wanted && (state == 0 || state == 3)) return;
  // Step the display counter until the cursor shows (0 or more) or hides.
  if (wanted && !input->is_cursor_showing()) {
    // Each step returns the new count: from -3 it takes three steps to reach 0 and show. The limit
    // of 64 ends the loop if the count never gets there.
    for (int i = 0; i < 64 && input->step_cursor_counter(true) < 0; ++i) {
    }
  } else if (!wanted && input->is_cursor_showing()) {
    // From a count of 1, two steps reach -1 and the cursor is hidden.
    for (int i = 0; i < 64 && input->step_cursor_counter(false) >= 0; ++i) {
    }
  }
}

bool varelo_dialog::on_window_event(const platform::window::event& message) {
  using platform::window::event_type;
  // Keys and the pointer go through the controller (lock chords, mouse
  // translation); without one the window's own handling runs.
  int window_message = 0;
  int key = 0;
  unsigned button_flags = 0;
  switch (message.type) {
    case event_type::key_down:
    case event_type::key_up:
    case event_type::character:
      OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
      if (controller_ == nullptr) return gl_window::on_window_event(message);
      // An event that has no translation is not forwarded, yet it is still reported as handled.
      if (varelo_controller::to_window_message(message, window_message, key, button_flags))
        controller_->on_key(window_message, key);
      return true;
    case event_type::button_double_click:
      // Only the left button's double click is taken; the others go to the default handling.
      if (message.button != platform::window::mouse_button::left) return false;
      [[fallthrough]];
    case event_type::button_down:
    case event_type::button_up:
    case event_type::mouse_move:
    case event_type::mouse_wheel:
      OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
      // Comes before the controller test, so the cursor follows the pointer even in a window
      // without a controller.
      update_cursor_visibility();
      if (controller_ == nullptr) return gl_window::on_window_event(message);
      // While captured, the mouse keeps reporting to this window, so a drag that leaves it still
      // delivers its moves and the button's release.
      if (message.type == event_type::button_down || message.type == event_type::button_double_click)
        platform::window::capture_mouse(true);
      else if (message.type == event_type::button_up)
        platform::window::capture_mouse(false);
      if (varelo_controller::to_window_message(message, window_message, key, button_flags))
        controller_->on_mouse(window_message, button_flags, message.x, message.y, message.wheel_delta);
      return true;
    default:
      return gl_window::on_window_event(message);
  }
}
