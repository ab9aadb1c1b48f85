// What the projector outputs show of the code: the frame of the running
// acquisition on its current output and the focus frame while idle, both in
// the pattern colour at the state's projector intensity.
#include <GL/glew.h>

#include "oxel/calibration_tools/structured_light_auto_calibration.h"
#include "oxel/log_manager.h"
#include "oxel/singleton.h"

namespace oxel::calibration {

namespace {

constexpr std::int32_t gray_inverted_pattern = 2;

// Black over the whole target, the clear colour and the current colour kept.
void fill_black() {
  GLfloat kept[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(kept[0], kept[1], kept[2], kept[3]);
}

// Multisampling on while drawing, as it was afterwards.
class multisample_on {
 public:
  multisample_on() : was_on_(glIsEnabled(GL_MULTISAMPLE) == GL_TRUE) { glEnable(GL_MULTISAMPLE); }
  ~multisample_on() {
    if (!was_on_) glDisable(GL_MULTISAMPLE);
  }
  multisample_on(const multisample_on&) = delete;
  multisample_on& operator=(const multisample_on&) = delete;

 private:
  bool was_on_;
};

}  // namespace

std::array<float, 4> structured_light_auto_calibration::pattern_colour(std::int32_t channel, double intensity) {
  const auto f = static_cast<float>(intensity);
  switch (channel) {
    case 0: return {f, 0.0f, 0.0f, 1.0f};
    case 1: return {0.0f, f, 0.0f, 1.0f};
    case 2: return {0.0f, 0.0f, f, 1.0f};
    default: return {f, f, f, 1.0f};
  }
}

void structured_light_auto_calibration::set_pattern_colour_channel(std::int32_t channel) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  colour_channel_ = channel;
}

void structured_light_auto_calibration::draw_focus_pattern(int width, int height) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr) return;
  const multisample_on multisample;
  if (width == 0) width = preset->resolution;
  if (height == 0) height = preset->resolution;
  fill_black();
  if (preset->pattern_mode == gray_inverted_pattern && width > 0 && height > 0) fit_code_to_projector(width, height);
  const std::array<float, 4> c = pattern_colour(colour_channel_, preset->proj_intensity * 0.01);
  glColor4f(c[0], c[1], c[2], c[3]);
  structured_light::draw_pattern(code_, focus_grid_index, width, height);
}

void structured_light_auto_calibration::draw_acquisition_pattern(std::int32_t projector_id, int width, int height) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  const slac_preset* preset = current_state();
  if (preset == nullptr || !busy_) return;
  // The outputs are black during a run, also between its views.
  fill_black();
  const slac_preset_data* view = get_current_view();
  if (view == nullptr) return;
  const std::int32_t size = preset->resolution;
  const std::vector<slac_output>& outputs = view->output_id_list;
  const bool valid_output =
      current_output_index_ >= 0 && static_cast<std::size_t>(current_output_index_) < outputs.size();
  const bool shown = (projector_id < 0 && current_output_index_ >= 0) ||
                     (valid_output && outputs[static_cast<std::size_t>(current_output_index_)].projector_id == projector_id);
  if (!shown) return;
  const std::array<float, 4> c = pattern_colour(colour_channel_, preset->proj_intensity * 0.01);
  glColor4f(c[0], c[1], c[2], c[3]);
  if (preset->pattern_mode == gray_inverted_pattern) {
    if (width <= 0 || height <= 0) {
      const std::int32_t now = now_ms();
      if (resolution_warning_ms_ == no_warning_yet || now - resolution_warning_ms_ >= 1000) {
        resolution_warning_ms_ = now;
        singleton<log_manager>::get_instance()->add_message(
            "Projector resolution required - please set projector resolution (in projection study-mode)"
            "\n(Note: This issue may have been triggered several times.)",
            WARNING, "SLAC");
      }
      return;
    }
    if (valid_output) {
      const auto& r = outputs[static_cast<std::size_t>(current_output_index_)].output_resolution;
      fit_code_to_projector(r[0], r[1]);
    }
  }
  // Past the black frame the sequence is over: nothing more to show.
  if (frame_index_ < code_.get_total_frame_count() + 2) {
    structured_light::draw_pattern(code_, frame_index_, width > 0 ? width : size, height > 0 ? height : size);
    if (pattern_place_ != nullptr && valid_output)
      showings_.drawn(pattern_place_, outputs[static_cast<std::size_t>(current_output_index_)].projector_id,
                      frame_index_);
  }
  // Free-running cameras are not waited for: a shown frame is what the run
  // (and a slave's own frame count) steps on.
  if (preset->async_mode) frames_ready_ = true;
}

}  // namespace oxel::calibration
