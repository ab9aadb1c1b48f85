#include "oxel/device/optitrack_camera.h"

#include <algorithm>
#include <exception>

#include "oxel/log_manager.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"

namespace oxel::device {

namespace lib = platform::camera_library;

namespace {

optitrack& system() { return *singleton<optitrack>::get_instance(); }

void log_line(const std::string& text) { singleton<log_manager>::get_instance()->add_message(text, INFO, ""); }

bool is_compressed_mode(int mode) { return mode == 1 || mode == 6 || mode == 9; }

// The program's own lens values for the camera revisions whose library model
// is not used; `zero_mode` switches lens correction off.
struct revision_lens {
  int revision;
  double k1, k2, k3, centre_x, centre_y;
  bool zero_mode;
};
constexpr revision_lens revision_lenses[] = {
    {32, 0.0857678, -0.0595748, 8.27232e-6, 640, 512, false},
    {31, 0.125655, -0.159499, -5.52666e-5, 640, 512, false},
    {29, 0.1, -0.24, 0, 1024, 1024, false},
    {30, 0.14, -0.13, 0, 832, 544, false},
    {33, 0, 0, 0, 640, 512, true},
    {37, 0, 0, 0, 960, 540, true},
};

}  // namespace

vision::lt_analyzer_settings optitrack_camera::initial_analysis_settings() {
  vision::lt_analyzer_settings settings;
  settings.search_radius = 0.01f;
  settings.smooth = 0.0;
  settings.lost_hold_ms = 0;
  settings.extra = 0;
  settings.reserved_count = 10;
  settings.time_budget_ms = 10;
  settings.max_points = 512;
  settings.min_roundness = settings.min_radius = settings.max_radius = -1.0;
  settings.reserved_value = 0;
  return settings;
}

optitrack_camera::optitrack_camera(std::string name) : name_(std::move(name)) {
  {
    const std::lock_guard lock(mutex_);
    for (int id = 0; id < 5; ++id) {
      const std::string preset_name = id == 1 ? "SLAC Input" : id == 2 ? "SLAC Output" : "Slot " + std::to_string(id + 1);
      presets_.emplace_back(id, preset_name);
    }
  }
  start();
}

optitrack_camera::~optitrack_camera() {
  stop();
  const std::lock_guard lock(mutex_);
  removed_connection_.reset();
  *alive_ = false;
}

bool optitrack_camera::start() {
  const std::lock_guard lock(mutex_);
  optitrack& library = system();
  if (!library.is_library_enabled() || camera_ != nullptr) return false;
  try {
    const std::vector<std::string> names = library.get_camera_names();
    int index = -1;
    for (std::size_t i = 0; i < names.size() && index < 0; ++i)
      if (names[i].find(name_) != std::string::npos) index = static_cast<int>(i);
    if (!library.are_cameras_initialized()) library.wait_for_initialization();
    const std::vector<lib::camera_entry> list = lib::manager::camera_list();
    if (index < 0 || index >= static_cast<int>(list.size())) return false;
    lib::camera* found = library.get_camera(list[static_cast<std::size_t>(index)].uid);
    if (found == nullptr) return false;
    camera_ = found;

    log_line("Optitrack Camera : " + name_ + " - started");
    camera_->start();
    camera_->set_text_overlay(false);
    camera_->set_numeric(true, 33);
    camera_->set_object_color(0xffffff);
    apply_settings(settings_, true);

    log_line("Rezorezera - MJPEG quality : " + std::to_string(camera_->mjpeg_quality()));
    log_line("\nFrame-rate : " + std::to_string(camera_->frame_rate()) + "\nFrame-rate actual : " +
             std::to_string(camera_->actual_frame_rate()) + "\nFrame-rate Hardware : " +
             std::to_string(camera_->hardware_frame_rate()) + "\nFrame-rate Min : " +
             std::to_string(camera_->minimum_frame_rate()) + "\nFrame-rate Max : " +
             std::to_string(camera_->maximum_frame_rate()));

    lens_model_ = std::make_unique<lib::distortion_model>(camera_->get_distortion_model());
    settings_.revision = camera_->revision();
    for (const revision_lens& lens : revision_lenses) {
      if (lens.revision != settings_.revision) continue;
      *lens_model_ = lib::distortion_model{lens.centre_x, lens.centre_y, lens.k1, lens.k2, lens.k3};
      if (lens.zero_mode) lens_correction_mode_ = 0;
    }
    if (lens_correction_mode_ == 2) {
      lens_model_->k1 = settings_.lens_K1;
      lens_model_->k2 = settings_.lens_K2;
      lens_model_->k3 = settings_.lens_K3;
    } else {
      settings_.lens_K1 = lens_model_->k1;
      settings_.lens_K2 = lens_model_->k2;
      settings_.lens_K3 = lens_model_->k3;
    }

    if (!removed_connection_) {
      std::weak_ptr<bool> alive = alive_;
      removed_connection_ = library.camera_removed.connect([this, alive] {
        threading::main_thread_dispatcher::get_instance().post([this, alive] {
          const std::shared_ptr<bool> still = alive.lock();
          if (still && *still) check_disconnected();
        });
      });
    }
  } catch (const std::exception&) {
    log_line("OptiTrack Exception during initialisation");
    return false;
  }
  return true;
}

void optitrack_camera::check_disconnected() {
  const std::lock_guard lock(mutex_);
  if (camera_ == nullptr || !camera_->is_disconnected()) return;
  stop();
  log_line("Optitrack Camera : " + name_ + " - disconnected");
}

bool optitrack_camera::stop() {
  const std::lock_guard lock(mutex_);
  if (camera_ != nullptr) {
    camera_->release();
    camera_ = nullptr;
  }
  lens_model_.reset();
  return true;
}

void optitrack_camera::restart() {
  stop();
  const std::lock_guard lock(mutex_);
  start();
}

bool optitrack_camera::is_started() const {
  const std::lock_guard lock(mutex_);
  return camera_ != nullptr;
}

int optitrack_camera::get_serial() const {
  const std::lock_guard lock(mutex_);
  return camera_ != nullptr ? camera_->serial() : -1;
}

int optitrack_camera::get_width() const {
  const std::lock_guard lock(mutex_);
  return camera_ != nullptr ? camera_->width() : 0;
}

int optitrack_camera::get_height() const {
  const std::lock_guard lock(mutex_);
  return camera_ != nullptr ? camera_->height() : 0;
}

void optitrack_camera::apply_settings(const optitrack_settings& requested, bool force) {
  const std::lock_guard lock(mutex_);
  optitrack_settings r = requested;
  if (r.mode == 1) r.rate = 30;
  const optitrack_settings& now = settings_;
  auto changed = [force](const auto& a, const auto& b) { return force || !(a == b); };

  if (camera_ != nullptr) {
    if (changed(r.mode, now.mode)) {
      camera_->set_video_type(r.mode == 7 ? 2 : r.mode);
      picture_mode_ = r.mode != 7;
      if (decoder_module_) camera_->remove_module(decoder_module_.get());
      if (r.mode == 9) {
        if (!decoder_module_) decoder_module_ = std::make_unique<optitrack_h264_decoder>();
        camera_->attach_module(decoder_module_.get());
        camera_->set_late_decompression(true);
      }
      if (is_compressed_mode(r.mode)) camera_->set_mjpeg_quality(100);
    }
    if (changed(r.filter, now.filter)) camera_->set_ir_filter(r.filter);
    if (changed(r.ir_power, now.ir_power)) camera_->set_intensity(static_cast<int>(r.ir_power));
    if (changed(r.continuous_led, now.continuous_led)) camera_->set_continuous_ir(r.continuous_led);
    if (changed(r.high_power_led, now.high_power_led)) camera_->set_high_power_mode(r.high_power_led);
    if (changed(r.exposure, now.exposure)) {
      int exposure = static_cast<int>(r.exposure);
      if (camera_->revision() == 14)
        exposure /= 17;
      else if (camera_->revision() == 7)
        exposure /= 20;
      camera_->set_exposure(exposure);
    }
    if (changed(r.threshold, now.threshold)) camera_->set_threshold(static_cast<int>(r.threshold));
    if (changed(r.gain, now.gain) && camera_->is_imager_gain_available()) camera_->set_imager_gain(r.gain);
    if (changed(r.rate, now.rate)) camera_->set_frame_rate(r.rate);
    if (changed(r.aec, now.aec)) camera_->set_aec(r.aec);
    if (changed(r.agc, now.agc)) camera_->set_agc(r.agc);
  }

  if (changed(r.lens_correction, now.lens_correction)) lens_correction_mode_ = r.lens_correction;
  if (lens_model_) {
    if (changed(r.lens_K1, now.lens_K1) && r.lens_K1 > -10.0) lens_model_->k1 = r.lens_K1;
    if (changed(r.lens_K2, now.lens_K2) && r.lens_K2 > -10.0) lens_model_->k2 = r.lens_K2;
    if (changed(r.lens_K3, now.lens_K3) && r.lens_K3 > -10.0) lens_model_->k3 = r.lens_K3;
  }
  if (changed(r.analyze, now.analyze)) analyze_ = r.analyze;
  if (changed(r.wsize, now.wsize)) analysis_settings_.search_radius = std::clamp(static_cast<float>(r.wsize), 0.0f, 1.0f);
  if (changed(r.smooth, now.smooth)) analysis_settings_.smooth = std::clamp(r.smooth, 0.0, 1.0);
  if (changed(r.extra, now.extra)) analysis_settings_.extra = static_cast<std::int64_t>(r.extra * 0.001);
  settings_ = r;
}

optitrack_settings optitrack_camera::get_settings() const {
  const std::lock_guard lock(mutex_);
  return settings_;
}

std::vector<optitrack_video_mode> optitrack_camera::get_video_mode_names() const {
  const std::lock_guard lock(mutex_);
  std::vector<optitrack_video_mode> modes;
  if (camera_ == nullptr) return modes;
  const bool color = camera_->is_color();
  modes.push_back({"Object - black", 7});
  modes.push_back({"Precision", 4});
  modes.push_back({"Segment", 0});
  if (!color) modes.push_back({"Grayscale", 1});
  modes.push_back({"Object", 2});
  if (!color) modes.push_back({"MJPEG", 6});
  if (color) modes.push_back({"Color", 9});
  return modes;
}

void optitrack_camera::add_preset(const optitrack_preset& preset) {
  const std::lock_guard lock(mutex_);
  presets_.push_back(preset);
}

void optitrack_camera::clear_presets() {
  const std::lock_guard lock(mutex_);
  presets_.clear();
}

std::vector<optitrack_preset> optitrack_camera::get_presets() const {
  const std::lock_guard lock(mutex_);
  return presets_;
}

optitrack_preset optitrack_camera::get_preset(int id) const {
  const std::lock_guard lock(mutex_);
  for (const optitrack_preset& preset : presets_)
    if (preset.id == id) return preset;
  return optitrack_preset(-1, "");
}

void optitrack_camera::save_preset(int id) {
  const std::lock_guard lock(mutex_);
  for (optitrack_preset& preset : presets_)
    if (preset.id == id) {
      preset.settings = settings_;
      return;
    }
}

void optitrack_camera::apply_preset(int id) {
  const std::lock_guard lock(mutex_);
  for (const optitrack_preset& preset : presets_)
    if (preset.id == id) {
      apply_settings(preset.settings, false);
      return;
    }
}

void optitrack_camera::set_current_preset(int id) {
  const std::lock_guard lock(mutex_);
  current_preset_ = id;
}

int optitrack_camera::get_current_preset() const {
  const std::lock_guard lock(mutex_);
  return current_preset_;
}

int optitrack_camera::get_lens_correction_mode() const {
  const std::lock_guard lock(mutex_);
  return lens_correction_mode_;
}

bool optitrack_camera::is_picture_mode() const {
  const std::lock_guard lock(mutex_);
  return picture_mode_;
}

bool optitrack_camera::is_analyze_enabled() const {
  const std::lock_guard lock(mutex_);
  return analyze_;
}

vision::lt_analyzer_settings optitrack_camera::get_analysis_settings() const {
  const std::lock_guard lock(mutex_);
  return analysis_settings_;
}

const lib::distortion_model* optitrack_camera::get_lens_model() const {
  const std::lock_guard lock(mutex_);
  return lens_model_.get();
}

const optitrack_h264_decoder* optitrack_camera::get_decoder_module() const {
  const std::lock_guard lock(mutex_);
  return decoder_module_.get();
}

}  // namespace oxel::device
