#include "header/views.h"

#include "oxel/duration_log.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/show/ui/show_interface.h"

views::~views() {
  const oxel::duration_log timing("~views()");
  windows_.clear();
}

void views::init_windows(bool auto_creation) { create_windows(auto_creation); }

void views::create_windows(bool /*auto_creation*/) {
  // Without the station's display list every start-up has one window.
  if (windows_.size() > 1) windows_.resize(1);
  if (windows_.empty()) {
    auto main_window = std::make_unique<varelo_dialog>();
    if (!main_window->is_created()) return;
    windows_.push_back(std::move(main_window));
  }
  if (!main_context_initialized_) {
    // The main window always asks for multisampling.
    windows_.front()->init_context(vsync_, true, true);
    main_context_initialized_ = true;
  }
  get_main_context()->make_current();
  windows_.front()->set_visible(show_windows_);
}

void views::set_windows_visible(bool visible) {
  if (!windows_.empty()) windows_.front()->set_visible(visible);
}

void views::render_show() {
  if (show_ == nullptr) return;
  const oxel::monitoring::profiler_scope section("show_interface::render");
  show_->render();
}

void views::update() {
  render_show();
  if (!windows_.empty()) windows_.front()->draw();
}

oxel::gl::gl_context* views::get_main_context() {
  return windows_.empty() ? nullptr : windows_.front()->get_context();
}
