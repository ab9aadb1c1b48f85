/*
 * Puts the show, the 3D scene and a background picture into the main view, and creates, sizes and
 * places the windows that carry that view and the projector outputs. The window set is built
 * either from the list of displays or from the station's settings: layout records come first, then
 * the windows, then their GL contexts, which share lists with the main window's. The first window
 * is the main one; the windows hold plain pointers to the layout records and to the view that are
 * owned here, so those must outlive their use. Each update draws the windows in turn, and the
 * first one also starts the fade-in.
 */
#include "header/views.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>

#include "header/program_folders.h"
#include "header/varelo_data.h"
#include "header/varelo_controller.h"
#include "header/varelo_model.h"
#include "header/watched_outputs.h"
#include "oxel/assert.h"
#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/duration_log.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/log_stream.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "platform/window/window.h"

namespace {

constexpr const char* background_file = "background_drevan.png";
// Marker values, not widths to use as they are: head_width turns 12803 into 1280 and 10243 into
// 1024, and passes other numbers through.
constexpr int three_heads_1280 = 12803;
constexpr int three_heads_1024 = 10243;

// Shared by every call of clamp_window_size for the life of the process, so a project full of bad
// sizes logs one warning, not one per frame or window.
std::atomic<bool> size_clamp_reported{false};

}  // namespace

// ---- varelo_view ----

varelo_view::varelo_view() {
  auto* folders = oxel::singleton<oxel::system::folder_registry>::get_instance();
  const std::string skin = folders->get_folder(folder_skin);
  // A missing background leaves the picture empty.
  std::error_code error;
  // Folder and file name are joined with no separator, so the folder string has to end with its
  // own. The error_code overload makes a failed lookup count as "not there" instead of throwing
  // out of the constructor.
  if (!skin.empty() && std::filesystem::exists(skin + background_file, error))
    oxel::picture<4>::read_png(skin + background_file, background_, true);
}

varelo_view::~varelo_view() = default;

// Walks from the model to the show, its current sequence and that sequence's first sub-sequence,
// and gives null as soon as one step is missing or the texture is not valid. The pointer is
// borrowed from the sub-sequence, so it should be asked for again rather than kept across frames.
oxel::gl::texture_rectangle* varelo_view::find_show_output(oxel::varelo_model* model) {
  if (model == nullptr || model->get_show() == nullptr) return nullptr;
  oxel::show::sequence* current =
      model->get_show()->get_sequence_interface().get_current_sequence();
  if (current == nullptr || current->sub_sequences.empty()) return nullptr;
  oxel::gl::texture_rectangle& output = current->sub_sequences.front()->get_output_texture();
  return output.is_valid() ? &output : nullptr;
}

// The render screens are updated before the show is looked up, so that update runs even when the
// model has no show.
void varelo_view::render_show() {
  OXEL_ASSERT(model_ != 0, "varelo_model_ != 0");
  if (model_ == nullptr) return;
  const oxel::monitoring::profiler_scope section("show_interface::render");
  model_->update_render_screens();
  if (model_->get_show() != nullptr) model_->get_show()->render();
}

// Stretches the show's first output over the given rectangle. With no output it still leaves the
// viewport set to that rectangle.
void varelo_view::draw_show_output(int x, int y, int w, int h) {
  glViewport(x, y, w, h);
  oxel::gl::texture_rectangle* output = get_show_output();
  if (output == nullptr) return;
  // The picture lies flat under everything drawn after it, and the depth is
  // cleared before the next drawing: it is drawn without the depth test,
  // which would only read and write a depth for every pixel of the view.
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // A picture of the view's size (one texel per pixel) or of one texel looks
  // the same sampled at the nearest texel, which costs a quarter of the reads.
  const bool same_nearest = (output->get_width() == w && output->get_height() == h) ||
                            (output->get_width() == 1 && output->get_height() == 1);
  std::array<GLint, 2> kept_filters{};
  if (same_nearest) kept_filters = output->set_filters({GL_NEAREST, GL_NEAREST});
  output->draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
  // The texture belongs to the show, so its own filters go back on once the picture is drawn;
  // otherwise later uses at another size would sample the nearest texel too.
  if (same_nearest) output->set_filters(kept_filters);
  glPopAttrib();
  // Comes after the pop, so the state the pop restores cannot switch the rectangle target back on.
  glDisable(GL_TEXTURE_RECTANGLE);
}

void varelo_view::draw_scene(int x, int w, int h) {
  glViewport(x, 0, w, h);
  // A clear is not limited by the viewport: with the scene in the right half, the depth of the
  // whole window is cleared. The show's picture on the left does not suffer, as it neither tests
  // nor writes depth.
  glClear(GL_DEPTH_BUFFER_BIT);
  model_->get_data().get_scene_graph().sg_ui_.render_scene(w, h, false, -1);
}

void varelo_view::draw(bool draw_canvas) { draw(draw_canvas, {width, height}); }

// The order matters: the watching cameras are fed first, from the picture of the frame before,
// then a running acquisition may take the frame over, then the show is rendered, and only then is
// the canvas put together from its result.
void varelo_view::draw(bool draw_canvas, const drawn_area& area) {
  OXEL_ASSERT(model_ != 0, "varelo_model_ != 0");
  if (model_ == nullptr) return;
  // The tracking cameras that watch a projector see what it projects (the
  // show's picture the outputs showed last, for a projector no output serves).
  feed_watching_cameras(model_->get_data().get_scene_graph(), get_show_output());
  // While a run shows what the camera sees, the acquisition takes the main
  // view over: its step and its preview, nothing else.
  if (oxel::singleton<oxel::calibration::structured_light_auto_calibration>::exists()) {
    auto& slac = *oxel::singleton<oxel::calibration::structured_light_auto_calibration>::get_instance();
    if (slac.is_busy() && slac.is_camera_display_on()) {
      slac.update();
      slac.process_acquisition_step();
      slac.draw_preview();
      return;
    }
  }
  // The show draws into its own targets: the window, cleared by its dialog
  // before this view is drawn, is still clear here.
  render_show();
  glCullFace(GL_BACK);
  // The 3D editor's frame (the scene itself updates in the model's frame):
  // its projector outputs are drawn by the windows that show them.
  model_->get_data().get_scene_graph().sg_ui_.render();
  // Without the canvas the show has still been rendered and the scene's frame has still run, so
  // the output windows have something current to show; only the main view's own picture is
  // skipped.
  if (!draw_canvas) return;
  // The show's picture is drawn without the depth test (it neither reads nor
  // writes the depth), and the depth is cleared after it.
  // Mode 1 is the show alone, 3 the 3D scene alone and 5 both, the scene on
  // the right (the controller hands the pointer over the canvas in modes 3
  // and 5 to the 3D view with the same split).
  const int mode = model_->get_canvas_view_mode();
  const int w = area.width;
  const int h = area.height;
  if (mode == 1) {
    draw_show_output(0, 0, w, h);
  } else if (mode == 5) {
    // Both halves use w / 2: a view 1920 wide gives the show x 0 to 959 and the scene a 960 wide
    // viewport starting at 960.
    draw_show_output(0, 0, w / 2, h);
    draw_scene(w / 2, w / 2, h);
  } else if (mode == 3) {
    draw_scene(0, w, h);
  }
  // Uploading needs a current GL context, so it waits for the first canvas drawing instead of
  // happening in the constructor. The validity test makes it a one-time step.
  if (background_.width() > 0 && background_.height() > 0 && !background_texture_.is_valid()) {
    background_texture_.create(background_.width(), background_.height(), background_.data(),
                               GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE, false);
  }
  glClear(GL_DEPTH_BUFFER_BIT);
  if (background_texture_.is_valid()) {
    // Sits in the lower right corner at its own pixel size, as GL counts from the lower left: a
    // picture 600 wide in a view of 1920 starts at x 1320. A picture wider than the view gets a
    // negative x and loses its left part.
    glViewport(w - background_texture_.get_width(), 0, background_texture_.get_width(),
               background_texture_.get_height());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The alpha of 0.5 goes with the blending above to lay the picture half transparent over the
    // canvas; the colour is put back to opaque white afterwards for whatever draws next.
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    background_texture_.draw(0.0f, 0.0f, 1.0f, 1.0f, true, false, false);
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
}

// ---- views ----

views::views() = default;

views::~views() {
  const oxel::duration_log timing("~views()");
  layouts_.clear();
  // Clearing here destroys the windows while view_, which the main one points to, still exists,
  // whatever the order in which the members are declared.
  windows_.clear();
}

// Reaches the windows that exist now; later ones receive controller_ when ensure_window_count
// makes them. Layout records copy the pointer when they are built, so those already made keep the
// earlier controller until the next init_windows or recreate_windows.
void views::set_controller(varelo_controller* controller) {
  controller_ = controller;
  for (auto& window : windows_) window->set_controller(controller);
}

void views::set_model(oxel::varelo_model* model) {
  model_ = model;
  view_.set_model(model);
}

void views::set_display_source(std::function<std::vector<display_layout::entry>()> source) {
  display_source_ = std::move(source);
}

// A source that has been set replaces the system's list completely, even when it returns nothing;
// an empty list then sends create_windows and layout_windows to the default layout.
std::vector<display_layout::entry> views::get_display_list() const {
  if (display_source_) return display_source_();
  std::vector<display_layout::entry> list = display_layout().list_displays();
  return list;
}

// Tells how much of a window placed at x, y shows on the display that holds its top left corner.
// On a 1920 x 1080 display at 0, 0, a 2560 x 1440 window at 0, 0 gives 1920 x 1080. Width and
// height must not be negative, since they are the upper bounds of the clamps.
views::screen_part views::part_on_display(const std::vector<display_layout::entry>& displays, int x, int y,
                                          int width, int height) {
  // A display's whole rectangle: its parts lie side by side from its place.
  struct bounds {
    int x, y, width, height;
  };
  std::vector<bounds> screens;
  for (const display_layout::entry& e : displays) {
    if (e.screens.empty()) continue;
    int whole = 0;
    for (const display_layout::rectangle& part : e.screens) whole += part.width;
    screens.push_back({e.screens.front().x, e.screens.front().y, whole, e.screens.front().height});
  }
  // With no display known there is nothing to cut against, so the window counts as fully shown.
  if (screens.empty()) return {width, height};
  const auto holds = [x, y](const bounds& b) {
    // Right and lower edges are exclusive: with two 1920 wide displays side by side, x 1920
    // belongs to the second one alone.
    return x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height;
  };
  const auto found = std::find_if(screens.begin(), screens.end(), holds);
  // A corner outside every display is measured against the first one, and the clamp then keeps the
  // result between 0 and the window's size.
  const bounds& on = found != screens.end() ? *found : screens.front();
  return {std::clamp(on.x + on.width - x, 0, width), std::clamp(on.y + on.height - y, 0, height)};
}

void views::place_main_window(int x, int y, int w, int h) {
  if (windows_.empty()) return;
  const std::vector<display_layout::entry> displays = get_display_list();
  varelo_dialog& main = *windows_.front();
  // h may be cut below, while the fit, the comparison and the message still need the height that
  // was asked for.
  const int asked_height = h;
  // The toolkit draws from the window's lower edge up: a window reaching
  // below every display would put the status bar where nothing shows it.
  int desktop_bottom = y;
  for (const display_layout::entry& e : displays)
    for (const display_layout::rectangle& part : e.screens)
      desktop_bottom = std::max(desktop_bottom, part.y + part.height);
  // Only a window that starts above the lowest edge is cut, so h stays at least 1. With the
  // desktop ending at 1080, a window at y 0 asking for 1440 becomes 1080 high; at y 1080 or lower
  // it keeps its height.
  if (desktop_bottom > y && y + h > desktop_bottom) h = desktop_bottom - y;
  main.set_position(x, y, w, h, 0);
  const screen_part shown = part_on_display(displays, x, y, w, h);
  main.set_screen_fit(shown.width, asked_height);
  if (h == asked_height && view_.width <= shown.width && view_.height <= h) return;
  const std::array<int, 4> sizes{w, asked_height, view_.width, view_.height};
  // The same request comes back with each new layout, so the message is repeated only when one of
  // the four sizes has changed.
  if (sizes == reported_sizes_) return;
  reported_sizes_ = sizes;
  oxel::log_info.begin_message("views")
      << "The station's settings ask for a main window of " << w << " x " << asked_height
      << " with an interface of " << view_.width << " x " << view_.height << ", but the display it opens on shows "
      << shown.width << " x " << shown.height << " of it: the window is " << w << " x " << h
      << " and the interface keeps to " << std::min(view_.width, shown.width) << " x " << std::min(view_.height, h)
      << " at its top left; the settings are kept" << oxel::log_end;
}

// Brings a size from the project into 1..max_window_size, so 0 and negative values become 1.
// Callers that treat a value below 1 as "not set" must test for that before calling.
int views::clamp_window_size(int value) {
  const int kept = std::clamp(value, 1, max_window_size);
  // The exchange runs only for a value that was changed, so good sizes do not use up the single
  // warning, and with several threads just one of them logs it.
  if (kept != value && !size_clamp_reported.exchange(true)) {
    oxel::log_warning.begin_message("views")
        << "A window size of " << value << " pixels from the project is out of range 1.."
        << max_window_size << "; it is taken as " << kept << oxel::log_end;
  }
  return kept;
}

// Turns the outputs of a record into GL viewports. A negative o_x means "right of what is placed
// so far" and a negative o_y means the top; an index without an output is skipped and takes no
// room.
std::vector<oxel::sg::output_viewport> views::output_viewports(const projector_window_layout& layout, int x_offset,
                                                               int window_height) {
  std::vector<oxel::sg::output_viewport> out;
  if (layout.model == nullptr) return out;
  varelo_data& station = layout.model->get_local_station();
  const int px = clamp_window_size(head_width(station.ui.projector_resolution_x));
  const int py = clamp_window_size(station.ui.projector_resolution_y);
  int running_x = 0;
  for (const int index : layout.outputs) {
    const varelo_output* output = station.get_output(index);
    if (output == nullptr) continue;
    const int w = output->c_width < 1 ? px : clamp_window_size(output->c_width);
    const int h = output->c_height < 1 ? py : clamp_window_size(output->c_height);
    const int x = output->o_x >= 0 ? output->o_x : running_x;
    const int y = output->o_y >= 0 ? output->o_y : 0;
    // Keeps the rightmost edge reached, before x_offset is added. An output 1280 wide at o_x 2000
    // moves it to 3280, where the next output without a place of its own goes.
    running_x = std::max(running_x, x + w);
    // Stations count y from the top and GL from the bottom: in a window 1080 high, an output 768
    // high at y 0 gets a viewport y of 312.
    out.push_back({x_offset + x, window_height - y - h, w, h, output->linked_output});
  }
  return out;
}

int views::head_width(int projector_resolution_x) {
  if (projector_resolution_x == three_heads_1280) return 1280;
  if (projector_resolution_x == three_heads_1024) return 1024;
  return projector_resolution_x;
}

varelo_data* views::local_station() {
  OXEL_ASSERT(model_ != 0, "varelo_model_ != 0");
  if (model_ == nullptr) return nullptr;
  return &model_->get_local_station();
}

varelo_dialog* views::get_window(int index) {
  if (index < 0 || index >= get_window_count()) return nullptr;
  return windows_[static_cast<std::size_t>(index)].get();
}

platform::window::window_handle views::get_window_handle(int index) {
  varelo_dialog* window = get_window(index);
  return window != nullptr ? window->get_handle() : nullptr;
}

oxel::gl::gl_context* views::get_main_context() {
  return windows_.empty() ? nullptr : windows_.front()->get_context();
}

// Makes one record per display, even for one without parts, because layout_windows finds a
// display's record by the same index. Output numbers run on across displays.
void views::build_auto_layouts(const std::vector<display_layout::entry>& displays,
                               bool draw_canvas_view) {
  int next_output = 0;
  for (std::size_t e = 0; e < displays.size(); ++e) {
    auto record = std::make_unique<projector_window_layout>();
    record->controller = controller_;
    record->model = model_;
    record->width = 0;
    const auto& parts = displays[e].screens;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      // This part belongs to the canvas, so it uses up no output number: with two parts on the
      // first display and one on the second, the first record gets output 0 and the second output
      // 1.
      if (e == 0 && p == 0 && draw_canvas_view) continue;
      record->width += parts[p].width;
      record->outputs.push_back(next_output++);
    }
    if (!parts.empty()) record->height = parts.back().height;
    layouts_.push_back(std::move(record));
  }
}

void views::init_windows(bool auto_creation) {
  varelo_data* station = local_station();
  if (station == nullptr) return;
  const ui_options& ui = station->ui;
  view_.width = clamp_window_size(ui.controller_resolution_x);
  view_.height = clamp_window_size(ui.controller_resolution_y);
  layouts_.clear();
  if (auto_creation) {
    build_auto_layouts(get_display_list(), ui.draw_canvas_view);
  } else {
    const int n = station->get_output_count();
    const int px = clamp_window_size(head_width(ui.projector_resolution_x));
    const int py = clamp_window_size(ui.projector_resolution_y);
    // Each record is one window's worth of outputs side by side, so its width is the number of
    // outputs times px: two outputs of 1280 ask for 2560.
    auto add = [&](int width, std::vector<int> outputs) {
      auto record = std::make_unique<projector_window_layout>();
      record->controller = controller_;
      record->model = model_;
      record->width = width;
      record->height = py;
      record->outputs = std::move(outputs);
      layouts_.push_back(std::move(record));
    };
    if (ui.draw_canvas_view) {
      if (n == 1 || n == 2) {
        std::vector<int> outputs;
        for (int i = 0; i < n; ++i) outputs.push_back(i);
        add(n * px, outputs);
      } else if (n == 3) {
        add(px, {});
        add(3 * px, {0, 1, 2});
      } else if (n == 4) {
        add(2 * px, {0, 1});
        add(2 * px, {2, 3});
      }
    } else {
      std::vector<int> outputs;
      for (int i = 0; i < n; ++i) outputs.push_back(i);
      add(n * px, outputs);
    }
  }
  create_windows(auto_creation);
  layout_windows(auto_creation);
}

// Only adds windows, never removes any. It stops at the first failure, so windows_ may end up
// shorter than count and callers have to check before using an index.
void views::ensure_window_count(std::size_t count) {
  while (windows_.size() < count) {
    auto window = std::make_unique<varelo_dialog>(nullptr, nullptr, controller_);
    if (!window->is_created()) {
      oxel::log_error.begin_message("views")
          << "Window " << windows_.size() << " cannot be created: "
          << platform::window::last_error() << oxel::log_end;
      return;
    }
    windows_.push_back(std::move(window));
  }
}

void views::recreate_windows(bool auto_creation) {
  varelo_data* station = local_station();
  if (station == nullptr) return;
  layouts_.clear();
  // The records these pointers referred to have just been destroyed, so every window lets go of
  // its pointer before anything else uses the windows.
  for (auto& window : windows_) window->set_layout(nullptr);
  if (auto_creation) {
    build_auto_layouts(get_display_list(), station->ui.draw_canvas_view);
    create_windows(true);
    return;
  }
  // Mosaic: one window holds the user interface and every output.
  if (windows_.size() > 1) windows_.resize(1);
  const ui_options& ui = station->ui;
  const int px = clamp_window_size(head_width(ui.projector_resolution_x));
  // Unlike the width, an unset height stays 0 here, so outputs without a height of their own do
  // not add to the height of the window.
  const int py = ui.projector_resolution_y < 1 ? 0 : clamp_window_size(ui.projector_resolution_y);
  const int cx = clamp_window_size(ui.controller_resolution_x);
  const int cy = clamp_window_size(ui.controller_resolution_y);
  const int n = station->get_output_count();
  view_.width = cx;
  view_.height = cy;
  int total_w = 0;
  int total_h = 0;
  if (ui.custom_projector_resolution) {
    for (varelo_output* output : station->get_outputs()) {
      const int ow = output->c_width < 1 ? px : clamp_window_size(output->c_width);
      const int oh = output->c_height < 1 ? py : clamp_window_size(output->c_height);
      // Follows the same placing rule as output_viewports: an output without a place extends the
      // row, a placed one only widens it if it reaches further. Widths of 1280 at o_x -1 and then
      // at 2000 give 3280, not 2560.
      if (output->o_x < 0) total_w += ow;
      else total_w = std::max(total_w, output->o_x + ow);
      if (output->o_y < 0) total_h = std::max(total_h, oh);
      else total_h = std::max(total_h, output->o_y + oh);
    }
  } else {
    total_w = n * px;
    total_h = py;
  }
  // Without custom places the outputs need room beside the interface: 1024 plus two of 1280 gives
  // 3584. With custom places the larger of the two widths is enough.
  const int window_w = clamp_window_size(ui.custom_projector_resolution ? std::max(cx, total_w) : cx + total_w);
  const int window_h = clamp_window_size(std::max(cy, total_h));
  auto record = std::make_unique<projector_window_layout>();
  record->controller = controller_;
  record->model = model_;
  record->width = total_w;
  record->height = total_h;
  for (int i = 0; i < n; ++i) record->outputs.push_back(i);
  layouts_.push_back(std::move(record));
  ensure_window_count(1);
  if (windows_.empty()) return;
  varelo_dialog& main = *windows_.front();
  main.set_layout(layouts_.front().get());
  main.set_view(&view_);
  main.set_draw_canvas(ui.draw_canvas_view);
  place_main_window(0, 0, window_w, window_h);
  main.set_visible(show_windows_);
  // The screen regions panels snap to: the view's halves and the whole view.
  const int vw = view_.width;
  const int vh = view_.height;
  screen_regions_ = {{0, 0, vw / 2, vh}, {0, 0, vw, vh}, {vw / 2, 0, vw / 2, vh}};
  main.set_focus();
}

// Lets window k use the main context's textures and other shared objects. False means that one of
// the contexts or windows is missing, or that the sharing itself failed.
bool views::share_context(int k) {
  oxel::gl::gl_context* main = get_main_context();
  varelo_dialog* window = get_window(k);
  if (main == nullptr || window == nullptr) return false;
  return main->share_lists(window->get_context());
}

void views::create_windows(bool auto_creation) {
  // The further windows are dropped and made anew each time, so each of them needs its context set
  // up below. The main window survives, and with it the context the others share from.
  if (windows_.size() > 1) windows_.resize(1);
  const std::vector<display_layout::entry> displays = get_display_list();
  varelo_data* station = model_ != nullptr ? &model_->get_local_station() : nullptr;
  const bool draw_canvas_view = station != nullptr && station->ui.draw_canvas_view;
  if (auto_creation && !displays.empty()) {
    ensure_window_count(displays.size());
  } else {
    ensure_window_count(draw_canvas_view ? 2 : 1);
    // Without displays to follow, the layout below has to take the default path as well.
    auto_creation = false;
  }
  layout_windows(auto_creation);
  for (std::size_t k = 0; k < windows_.size(); ++k) {
    varelo_dialog& window = *windows_[k];
    if (k == 0) {
      // The main window comes first in the loop, so its context exists before another window
      // shares with it; on later calls it is kept, not set up again.
      if (main_context_initialized_) continue;
      // The main window asks for multisampling (unless told otherwise).
      window.init_context(vsync_, main_msaa_, true);
      main_context_initialized_ = true;
      continue;
    }
    window.init_context(vsync_, output_msaa_, true);
    if (!share_context(static_cast<int>(k))) {
      oxel::log_error.begin_message("views") << "Share Context with display " << k << "FAILED"
                                             << "[" << platform::window::last_error() << "]"
                                             << oxel::log_end;
    }
  }
  // Leaves the main window's context current, whichever one the loop touched last.
  if (oxel::gl::gl_context* main = get_main_context()) main->make_current();
}

void views::layout_windows(bool auto_creation) {
  varelo_data* station = model_ != nullptr ? &model_->get_local_station() : nullptr;
  const std::vector<display_layout::entry> displays =
      auto_creation ? get_display_list() : std::vector<display_layout::entry>{};
  if (!auto_creation || displays.empty() || station == nullptr) {
    set_default_dialog_layout();
    return;
  }
  const bool draw_canvas_view = station->ui.draw_canvas_view;
  // Runs from the last display to the first, so the main window is placed after the others. The
  // test happens before the decrement, which lets an unsigned index end cleanly after 0.
  for (std::size_t e = displays.size(); e-- > 0;) {
    varelo_dialog* window = get_window(static_cast<int>(e));
    if (window == nullptr || displays[e].screens.empty()) continue;
    int width = 0;
    for (const auto& part : displays[e].screens) width += part.width;
    const auto& last = displays[e].screens.back();
    // Each further window shows the outputs of its display's record.
    projector_window_layout* record = e < layouts_.size() ? layouts_[e].get() : nullptr;
    if (e == 0) {
      view_.width = clamp_window_size(width);
      view_.height = clamp_window_size(last.height);
      window->set_view(&view_);
      window->set_draw_canvas(draw_canvas_view);
      // With the canvas on, the main window shows the view and no output record; without it, it
      // takes the record of the first display.
      window->set_layout(draw_canvas_view ? nullptr : record);
    } else {
      window->set_view(nullptr);
      window->set_draw_canvas(false);
      window->set_layout(record);
    }
    if (e == 0)
      place_main_window(last.x, last.y, clamp_window_size(width), clamp_window_size(last.height));
    else
      window->set_position(last.x, last.y, clamp_window_size(width), clamp_window_size(last.height), 0);
  }
  for (std::size_t k = windows_.size(); k-- > 0;) windows_[k]->set_visible(show_windows_);
}

void views::set_default_dialog_layout() {
  if (windows_.empty()) return;
  varelo_data* station = model_ != nullptr ? &model_->get_local_station() : nullptr;
  const bool draw_canvas_view = station == nullptr || station->ui.draw_canvas_view;
  // This size is used when there is no model to ask for a station.
  int w = 1920;
  int h = 1080;
  if (station != nullptr) {
    w = draw_canvas_view ? station->ui.controller_resolution_x : head_width(station->ui.projector_resolution_x);
    h = draw_canvas_view ? station->ui.controller_resolution_y : station->ui.projector_resolution_y;
  }
  view_.width = clamp_window_size(w);
  view_.height = clamp_window_size(h);
  varelo_dialog& main = *windows_.front();
  main.set_layout(nullptr);
  main.set_view(&view_);
  main.set_draw_canvas(true);
  place_main_window(0, 0, view_.width, view_.height);
  main.set_visible(show_windows_);
  if (draw_canvas_view && windows_.size() > 1) {
    windows_[1]->set_layout(nullptr);
    windows_[1]->set_view(nullptr);
    windows_[1]->set_draw_canvas(false);
    windows_[1]->set_visible(false);
  }
}

// The main window follows the flag alone, the others also need at least one output. show_windows_
// is not changed, so the next layout applies that setting again.
void views::set_windows_visible(bool visible) {
  if (windows_.empty()) return;
  windows_.front()->set_visible(visible);
  varelo_data* station = model_ != nullptr ? &model_->get_local_station() : nullptr;
  const bool outputs = station != nullptr && station->get_output_count() > 0;
  for (std::size_t k = 1; k < windows_.size(); ++k) windows_[k]->set_visible(visible && outputs);
}

void views::set_fade(double level) {
  for (auto& window : windows_) window->set_fade(level);
}

void views::update() {
  OXEL_ASSERT(model_ != 0, "varelo_model_ != 0");
  if (model_ == nullptr) return;
  for (auto& window : windows_) window->draw();
  if (first_update_) {
    // Set after the first round of drawing, so the fade is asked for once and not restarted by
    // later frames.
    first_update_ = false;
    // The outputs fade in from black over one second.
    model_->set_fade_target(1.0);
  }
}

// Takes the first mode of the first display and leaves the settings alone when there is none or a
// side is 0. Only the station's options change here; the view and the windows follow at the next
// layout that reads them.
void views::use_desktop_resolution() {
  varelo_data* station = local_station();
  if (station == nullptr) return;
  const std::vector<platform::window::display> displays = platform::window::get_displays();
  if (displays.empty() || displays.front().modes.empty()) return;
  const auto& mode = displays.front().modes.front();
  if (mode.width == 0 || mode.height == 0) return;
  ui_options ui = station->ui;
  ui.controller_resolution_x = mode.width;
  ui.controller_resolution_y = mode.height;
  station->set_ui_options(ui);
}

void views::set_vsync(bool on) {
  // Remembered for windows made later, whose contexts create_windows sets up with it.
  vsync_ = on;
  for (auto& window : windows_) {
    oxel::gl::gl_context* context = window->get_context();
    // The setting is applied to the current context, so each one is made current first, and one
    // that cannot be is passed over. The main context is made current again at the end.
    if (context == nullptr || !context->make_current()) continue;
    if (context->get_vsync() != on) context->set_vsync(on);
  }
  if (oxel::gl::gl_context* main = get_main_context()) main->make_current();
}

void views::update_cursor() {
  if (!windows_.empty()) windows_.front()->update_cursor_visibility();
}

void views::update_controller() {
  OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
  if (controller_ != nullptr) controller_->update();
}

void views::read_workspace(int index) {
  OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
  if (controller_ != nullptr) controller_->read_workspace(index);
}

void views::write_workspace(int index) {
  OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
  if (controller_ != nullptr) controller_->write_workspace(index);
}

// False covers both a missing controller and a read that the controller reports as failed.
bool views::read_toolkit_settings(const std::string& path) {
  OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
  return controller_ != nullptr && controller_->read_toolkit_settings(path);
}

bool views::write_toolkit_settings(std::ostream& out) {
  OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
  return controller_ != nullptr && controller_->write_toolkit_settings(out);
}

void views::refresh_interface(int item_id) {
  OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
  if (controller_ != nullptr) controller_->refresh_interface(item_id);
}

void views::refresh_menus() {
  OXEL_ASSERT(controller_ != 0, "varelo_controller_ != 0");
  // Counted before the controller is checked, so requests made without a controller count too.
  ++menu_refreshes_;
  if (controller_ != nullptr) controller_->get_menu().update_all();
}
