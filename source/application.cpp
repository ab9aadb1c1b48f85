#include "header/application.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "header/crash_handling.h"
#include "header/program_folders.h"
#include "header/splash_window.h"
#include "header/tool_windows.h"
#include "oxel/font/font_manager.h"
#include "oxel/gl/gl_window_manager.h"
#include "oxel/gl/tex_manager.h"
#include "oxel/gl/ui/oglui/font_settings.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/graph/graph_base_module/graph_module_types.h"
#include "oxel/graph/graph_manager.h"
#include "oxel/graph/plugin/graph_plugin_module_impl.h"
#include "oxel/log_manager.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/ndi_source_fx.h"
#include "oxel/media/fx/volumetric_stacks.h"
#include "oxel/media/media_network_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/monitoring/profiler_repository.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/monitoring/profiler_scope.h"
#include "oxel/panels/log_panel.h"
#include "oxel/physics/particle/particle_module_factory.h"
#include "oxel/picture/picture.h"
#include "oxel/product.h"
#include "oxel/sg/sg_renderer.h"
#include "oxel/sg/stage_automation_plugins.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"
#include "oxel/system/folder_registry.h"
#include "oxel/system/win32/event_log.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"
#include "oxel/threading/timer.h"
#include "oxel/timing/clock.h"
#include "platform/os/power.h"
#include "platform/window/window.h"
#include "oxel/gl/nvapi_wrapper.h"

application* app = nullptr;

namespace {

constexpr const char* default_project = "config/default_save.vrx";
constexpr const char* anti_timer_section = "application - anti-timer update";
constexpr int splash_fade_ms = 300;
constexpr int loop_timer_period_ms = 5;

frame_limiter limiter;

std::string folder(program_folder id) {
  return oxel::singleton<oxel::system::folder_registry>::get_instance()->get_folder(id);
}

oxel::monitoring::profiler_repository& profiler() {
  return *oxel::singleton<oxel::monitoring::profiler_repository>::get_instance();
}

// A start-up step: said in the log and written into the splash when it shows.
void splash_status(const std::string& text) {
  oxel::log_info.begin_message("") << "Start-up: " << text << oxel::log_end;
  if (splash_window::exists()) splash_window::get_instance()->set_status_text(text);
}

std::string product_and_version() {
  return std::string(oxel::product_name) + " " + oxel::product_version;
}

}  // namespace

bool delete_temporary_folder(const std::string& tmp, const std::string& project) {
  const std::filesystem::path project_path = std::filesystem::path(project).lexically_normal();
  if (tmp.empty() || project.empty() || project_path == project_path.root_path()) {
    oxel::log_warning.begin_message("")
        << "The temporary folder is not deleted: its path \"" << tmp
        << "\" lies in no project folder of its own (project folder \"" << project << "\")"
        << oxel::log_end;
    return false;
  }
  std::error_code error;
  std::filesystem::remove_all(tmp, error);
  return !error;
}

void frame_limiter::wait(bool accurate_vsync, double rate) {
  if (!accurate_vsync) return;
  const double period_ms = 1000.0 / std::max(rate, 1.0);
  double now = oxel::timing::get_precise_time_us();
  while ((now - previous_us_) * 0.001 < period_ms) {
    std::this_thread::yield();
    now = oxel::timing::get_precise_time_us();
  }
  previous_us_ = now;
}

application::application()
    : model_(std::make_unique<oxel::varelo_model>()),
      controller_(std::make_unique<varelo_controller>()) {
  oxel::graph::register_graph_module_types();
  oxel::physics::particle::register_particle_modules();
  oxel::threading::main_thread_dispatcher::get_instance().set_owner(
      oxel::threading::get_current_thread_id());
}

application::~application() {
  if (views* v = this; v->get_window_count() > 0) v->write_workspace(0);
  model_->save(default_project);
  std::error_code error;
  if (std::filesystem::is_empty("config/tmp", error)) std::filesystem::remove("config/tmp", error);
  const std::string text = product_and_version() + " is shutting down";
  oxel::singleton<oxel::log_manager>::get_instance()->add_message(text, oxel::INFO, "");
  oxel::win32::write_to_event_log(oxel::product_name, text, -1);
  oxel::singleton<oxel::graph::graph_manager>::get_instance()->clear();
  delete_temporary_folder(folder(folder_tmp), folder(folder_project));

  // The toolkit, the fonts, the textures and the grid texture free their GL
  // objects while the main context still exists and is current.
  oxel::gl::gl_window_manager::set_input_receiver(nullptr);
  if (oxel::gl::gl_context* context = get_main_context()) {
    context->make_current();
    // Fresh storage: the old name goes back through the texture manager.
    oxel::sg::grid_texture = oxel::gl::texture_rectangle();
  }
  // The show's players and pictures go while their GL context is current.
  model_->attach_show(nullptr);
  oxel::singleton<oxel::show::show_interface>::destroy_instance();
  oxel::singleton<oxel::oglui::oglui_interface>::destroy_instance();
  oxel::singleton<oxel::font_manager>::destroy_instance();
  oxel::singleton<oxel::gl::tex_manager>::destroy_instance();

  controller_.reset();
  model_->set_foreign_window_backend(nullptr);
  oxel::media::fx::ndi_source_fx::set_server_list_source({});
  model_.reset();
}

void application::init(bool start_hidden, std::uint32_t subnet) {
  auto* ui = oxel::singleton<oxel::oglui::oglui_interface>::get_instance();
  ui->set_initializing(true);

  model_->set_views(this);
  model_->set_foreign_window_backend(&desktop_windows_);
  {
    auto* gpu = oxel::singleton<oxel::gl::nvapi_wrapper>::get_instance();
    // The driver here is read from the GL context, and none exists before the
    // windows are made: that is how this machine is, not a fault to warn of.
    if (platform::window::get_current_context() == nullptr) {
      oxel::log_info.begin_message("")
          << "No GPU driver report: no GL context to read the driver from at this point of the start"
          << oxel::log_end;
    } else {
      const std::string version = gpu->get_driver_version();
      if (!version.empty())
        oxel::varelo_model::report_gpu_driver(version, gpu->get_global_profiles(),
                                              gpu->is_triple_buffering_enabled());
    }
  }
  controller_->set_model(model_.get());
  controller_->set_view(this);
  set_controller(controller_.get());
  set_model(model_.get());

  splash_status("Network Initialization...");
  model_->set_subnet(subnet);
  model_->update_companion_folder();
  set_show_windows(false);

  splash_status("OpenGL Initialization...");
  init_windows(model_->get_local_station().auto_window_creation);
  // The show that the project fills and the views render every frame.
  if (oxel::gl::gl_context* context = get_main_context()) context->make_current();
  model_->attach_show(oxel::singleton<oxel::show::show_interface>::get_instance());

  splash_status("FXs Initialization...");
  std::vector<std::string> fx_names;
  oxel::singleton<oxel::media::fx::light_fx_factory>::get_instance()->register_all(
      folder(folder_fx), fx_names, folder(folder_plugins));
  // The volumetric effect stacks draw into the 3D scene's volumetric models.
  oxel::media::fx::install_volumetric_stacks();
  // The output effect streams from the server chosen among the cluster's stations.
  oxel::media::fx::ndi_source_fx::set_server_list_source([model = model_.get()] {
    oxel::media::media_system& media = model->get_data().get_media_system();
    std::vector<oxel::media::fx::ndi_source_fx::station> stations;
    if (media.get_network() != nullptr) {
      // The cluster service's stations in its order, each with its name.
      for (const std::string& id : media.get_station_list()) stations.push_back({id, media.translate_server_text(id)});
      return stations;
    }
    // Before the cluster service is linked, the media network's servers, known
    // by name only: each is its own id.
    const oxel::media::media_network_manager& network = media.get_network_manager();
    const auto add = [&stations](const std::string& name) {
      const std::string lower = oxel::string_utils::to_lower(name);
      stations.push_back({lower, lower});
    };
    add(network.get_local_name());
    for (const std::string& name : network.get_remote_names()) add(name);
    return stations;
  });

  splash_status("Fonts & Skins Initialization...");
  ui->load_skin(folder(folder_skin));
  oxel::singleton<oxel::font_manager>::get_instance()->set_fonts_folder(folder(folder_fonts));
  ui->set_default_font(oxel::oglui::font_settings{"default_font", 11, {1.0, 1.0, 1.0, 1.0}});
  load_grid_color(folder(folder_skin) + "grid_color.png");

  splash_status("Plugins Initialization...");
  oxel::sg::load_automation_plugins(folder(folder_plugins));
  oxel::graph::scan_graph_plugins(folder(folder_plugins));

  splash_status("Loading Project...");
  // Reboot and shutdown go to the system's service manager.
  static platform::os::system_power_backend system_power;
  platform::os::register_power_backend(&system_power);
  // The controller's start-up builds the menus and tool windows and hides them
  // with every other window until the project's workspace shows them.
  controller_->init();
  model_->open_network_assistant_link();
  // The other servers of the cluster: their links, and the media shared with them.
  model_->open_cluster_communication();
  model_->load(default_project);
  // The media tasks run from now on.
  model_->get_data().get_media_system().start();

  // The main window's keys and pointer go to the widget toolkit.
  if (get_window_count() > 0) oxel::gl::gl_window_manager::set_input_receiver(ui);

  if (start_hidden) controller_->set_gui_visible(false);
  ui->set_initializing(false);

  if (splash_window::exists()) {
    splash_window::get_instance()->fade_to(splash_fade_ms, 0.0f);
    splash_window::destroy_instance();
  }
  set_show_windows(true);
  set_windows_visible(true);
}

void application::load_grid_color(const std::string& path) {
  oxel::picture<3> picture;
  if (!oxel::picture<3>::read_png(path, picture, true) || picture.width() <= 0 ||
      picture.height() <= 0) {
    oxel::log_warning.begin_message("") << "Grid colour picture " << path
                                        << " cannot be read: the grid keeps its plain colour"
                                        << oxel::log_end;
    return;
  }
  oxel::gl::gl_context* context = get_main_context();
  if (context == nullptr) return;
  context->make_current();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  oxel::sg::grid_texture.create(picture.width(), picture.height(), picture.data(), GL_RGB, GL_RGB8,
                                GL_UNSIGNED_BYTE, false);
}

GLuint application::get_grid_color_texture() const {
  return oxel::sg::grid_texture.is_valid() ? oxel::sg::grid_texture.get_id() : 0;
}

void application::step() {
  profiler().stop_profiler(anti_timer_section);
  const Varelo::data& data = model_->get_data();
  limiter.wait(data.accurate_vsync, data.vsync_fps);
  if (oxel::singleton<oxel::show::show_interface>::exists())
    oxel::singleton<oxel::show::show_interface>::get_instance()->update_time();

  oxel::gl::gl_context* context = get_main_context();
  if (context == nullptr) return;
  context->make_current();
  {
    const oxel::monitoring::profiler_scope section("application - execute actions");
    oxel::threading::main_thread_dispatcher::get_instance().execute();
  }
  {
    // What the sources of mapping events matched since the last step.
    const oxel::monitoring::profiler_scope section("application - mappings");
    oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->update();
  }
  {
    const oxel::monitoring::profiler_scope section("application - pre update");
    model_->pre_update();
  }
  {
    const oxel::monitoring::profiler_scope section("application - timer update win32");
    model_->timer_update();
  }
  {
    const oxel::monitoring::profiler_scope section("application - view update");
    update();
    oxel::singleton<oxel::log_manager>::get_instance()->update_oglui();
    controller_->update_windows();
    // Events held back while leaving full screen go out after the view update.
    oxel::singleton<oxel::oglui::oglui_interface>::get_instance()->release_deferred_events();
  }
  {
    const oxel::monitoring::profiler_scope section("application - post update");
    model_->post_update();
    // The layers have seen this step's change of the mappings.
    oxel::singleton<oxel::mapping::mapping_manager>::get_instance()->clear_mappings_changed();
    // Texture names released anywhere since the last step are deleted here,
    // on the main thread with the main context current.
    oxel::singleton<oxel::gl::tex_manager>::get_instance()->gc();
  }
  model_->update_profiler_state();
  context->make_current();
  profiler().start_profiler(anti_timer_section);
}

void loop_timer_callback() {
  OXEL_ASSERT(app != 0);
  profiler().start_profiler("timer_update_sync");
  profiler().stop_profiler("timer_update_sync");
}

// Built idle before `main`: a thread named "timer", no callback yet.
oxel::timer main_timer(loop_timer_period_ms);

namespace {

// One loop iteration's failure, reported to the crash handling.
void report_step_failure(const std::string& text) {
  std::cout << text + "\n" << std::flush;
  oxel::singleton<oxel::log_manager>::get_instance()->add_message(text, oxel::ERROR, "");
  report_unhandled_exception(text, true);
}

// The pause between two loop turns: none (a yield) unless a test run sets
// "VARELO_TEST_LOOP_PAUSE_US", so that the many copies of the program a test
// run starts do not each keep a processor busy while they wait for input.
std::chrono::microseconds loop_pause() {
  const char* text = std::getenv("VARELO_TEST_LOOP_PAUSE_US");
  if (text == nullptr || *text == '\0') return std::chrono::microseconds(0);
  const long value = std::strtol(text, nullptr, 10);
  // At most a second: a copy slowed to a frame or two a second, as a starved
  // machine runs it, still answers within the tests' waits.
  return std::chrono::microseconds(std::clamp(value, 0L, 1000000L));
}

}  // namespace

void main_loop() {
  const std::chrono::microseconds pause = loop_pause();
  main_timer.set_callback(loop_timer_callback);
  main_timer.start_timer();
  // The console window stays as it is here: there is none to hide.
  if (app->get_main_context() != nullptr) app->get_main_context()->make_current();
  for (;;) {
    // The loop never blocks: it gives the processor up once per turn.
    if (pause.count() > 0)
      std::this_thread::sleep_for(pause);
    else
      std::this_thread::yield();
    bool go_on = true;
    try {
      go_on = oxel::gl::gl_window_manager::dispatch_messages();
    } catch (const std::exception& e) {
      report_unhandled_exception(
          std::string("Main::Unhandled Exception during messages dispatching\nException: ") +
              e.what(),
          true);
      continue;
    } catch (...) {
      report_unhandled_exception("Main::Unhandled Exception during messages dispatching\n", true);
      continue;
    }
    if (!go_on) break;
    try {
      app->step();
    } catch (const std::exception& e) {
      report_step_failure(
          std::string("Main::Unhandled Exception during timer_update() - Exception: ") + e.what());
    } catch (...) {
      report_step_failure("Main::Unhandled Exception during timer_update()\n");
    }
  }
  main_timer.stop_timer();
}
