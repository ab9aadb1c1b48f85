#pragma once
// The hidden window and GL context the GL benchmarks draw in, made once per process.
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "oxel/gl/gl_window.h"
#include "oxel/log_manager.h"
#include "platform/window/window.h"

namespace oxel::bench {

inline void make_gl_context() {
  static std::unique_ptr<oxel::gl::gl_window> window = [] {
    // The context's start-up is logged: keep the log files out of the working folder.
    oxel::log_manager::set_log_folder(std::filesystem::temp_directory_path().string());
    if (!platform::window::init_video())
      throw std::runtime_error("no display: run the benchmark under xvfb-run");
    auto w = std::make_unique<oxel::gl::gl_window>("bench", 0, 0, 64, 64, platform::window::style_popup, false);
    w->init_context(false, false, true);
    return w;
  }();
}

}  // namespace oxel::bench
