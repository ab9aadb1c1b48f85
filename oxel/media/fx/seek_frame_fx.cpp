/*
 * Turns a position into a frame of a looping clip and draws it. A render opens the chosen clip if
 * needed, takes the position from a scene axis or the encoder parameter, applies the dead zone,
 * maps the range onto the frames and smooths the result in smoothed_frame_. The whole part of that
 * number picks the frame to decode, and its fraction weighs the neighbour when blending is on. The
 * panel labels work out the position afresh but show the smoothed frame the last render left.
 */
#include "oxel/media/fx/seek_frame_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/video/vci_media_file_decoder.h"

namespace oxel::media::fx {

namespace {

enum seek_id : int {
  seek_encoder_label_id = 4, seek_frame_label_id = 5, seek_position_id = 3, seek_filtering_id = 6,
  seek_axis_id = 9, seek_axis_min_id = 7, seek_axis_max_id = 8, seek_files_id = 10, seek_blending_id = 11,
  seek_extrapolation_id = 12, seek_deadzone_id = 13, seek_deadzone_value_id = 14, seek_deadzone_size_id = 15,
};

constexpr int seek_clip_count = 36;
constexpr int panel_max_width = 160;
constexpr int panel_max_height = 400;

std::string one_decimal(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

seek_frame_fx::seek_frame_fx()
    : light_fx(get_display_name(), "seek_frame_fx", 0), decoder_(std::make_unique<video::vci_media_file_decoder>()) {
  using T = fx_parameter;
  constexpr int s = fx_parameter_type::slider;
  add_parameter(T("Encoder : ", seek_encoder_label_id, fx_parameter_type::label, 0, 0, 1, 0, ""));
  add_parameter(T("Frame : ", seek_frame_label_id, fx_parameter_type::label, 0, 0, 1, 0, ""));
  add_parameter(T("encoder_position", seek_position_id, s, 0, -1000, 1000, 0, ""));
  add_parameter(T("filtering", seek_filtering_id, s, 0.5, 0, 1, 0.5, ""));
  add_parameter(T("automation_axis_id", seek_axis_id, s, -1, -1, 2000, -1, ""));
  add_parameter(T("automation_axis_min", seek_axis_min_id, s, 0, -1000, 1000, 0, ""));
  add_parameter(T("automation_axis_max", seek_axis_max_id, s, 100, -1000, 1000, 100, ""));
  fx_parameter& files = add_parameter(T("files", seek_files_id, fx_parameter_type::combo, -1, -1, 4, -1, ""));
  // The entry names repeat the file name pattern of clip_path, so the two have to change together.
  for (int n = 1; n <= seek_clip_count; ++n) files.add_item("seek_frame_" + std::to_string(n) + "_fx.vci", n);
  add_parameter(T("frame_blending", seek_blending_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  // The entry values are handed on as they are as the degree of extrapolation in
  // get_seek_position.
  fx_parameter& extrapolation =
      add_parameter(T("Extrapolation", seek_extrapolation_id, fx_parameter_type::combo, 0, 0, 1, 0, ""));
  extrapolation.add_item("disabled", 0);
  extrapolation.add_item("Degree 1", 1);
  extrapolation.add_item("Degree 2", 2);
  add_parameter(T("Enable Deadzone", seek_deadzone_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("deadzone value", seek_deadzone_value_id, s, 0, -1000, 1000, 0, ""));
  add_parameter(T("deadzone size", seek_deadzone_size_id, s, 5, -100, 100, 5, ""));
}

// Defined here because the header only forward-declares the decoder, and unique_ptr needs the
// complete type to delete it.
seek_frame_fx::~seek_frame_fx() = default;

// Value 3 gives content/seek_frame_3_fx.vci; a negative value, such as the starting -1, gives the
// fixed default clip.
std::string seek_frame_fx::clip_path(int files) {
  if (files < 0) return "content/Time_machine_wip3.vci";
  return "content/seek_frame_" + std::to_string(files) + "_fx.vci";
}

bool seek_frame_fx::is_clip_open() const { return decoder_->is_open(); }

int seek_frame_fx::get_clip_frame_count() const { return decoder_->is_open() ? decoder_->get_duration_in_frame() : 0; }

// Closing the decoder is enough to make the next render open the clip again and restart the
// smoothing from frame 0.
void seek_frame_fx::free_gl() {
  decoder_->close();
  frame_texture_.reset();
  next_frame_texture_.reset();
}

double seek_frame_fx::get_seek_position() const {
  const double encoder = get_parameter(seek_position_id).value;
  const double axis = get_parameter(seek_axis_id).value;
  if (axis < 0.0 || !singleton<light_fx_factory>::exists()) return encoder;
  sg::scene_graph* scene = singleton<light_fx_factory>::get_instance()->scene;
  if (scene == nullptr) return encoder;
  std::map<std::int32_t, sg::automation_axis> axes = scene->get_automation().get_axes();
  // The axis id is truncated, so 2.7 looks up axis 2.
  const auto found = axes.find(static_cast<std::int32_t>(axis));
  if (found == axes.end()) return encoder;
  return found->second.get_extrapolated_position(detail::to_int(get_parameter(seek_extrapolation_id).value), 0.0);
}

void seek_frame_fx::render(int width, int height) {
  if (width < 1 || height < 1) return;
  const int files = detail::to_int(get_parameter(seek_files_id).value);
  // A clip that fails to open leaves the decoder closed, so the opening is tried again at the next
  // render.
  if (!decoder_->is_open() || files != opened_file_) {
    opened_file_ = files;
    if (decoder_->open_file(clip_path(files))) {
      decoder_->set_loop_mode(0);
      decoder_->set_looping(true);
      decoder_->set_play_speed(0.0);
    } else {
      decoder_->close();
    }
    position_at_open_ = get_seek_position();
    smoothed_frame_ = 0.0;
  }
  const double min = get_parameter(seek_axis_min_id).value;
  const double max = get_parameter(seek_axis_max_id).value;
  double l = get_seek_position();
  if (get_parameter(seek_deadzone_id).value > 0.5) {
    const double centre = get_parameter(seek_deadzone_value_id).value;
    const double size = get_parameter(seek_deadzone_size_id).value;
    // Both ends belong to the dead zone: with value 10 and size 5, positions 5 to 15 all become
    // 10. A negative size gives an empty interval and holds nothing.
    if (l >= centre - size && l <= centre + size) l = centre;
  }
  const int n = get_clip_frame_count();
  // With a range of 0 to 100, position 25 and 101 frames, t is 0.25 and then frame 25. A range of
  // zero width skips the division and uses the distance from the minimum. A minimum above the
  // maximum runs the clip backwards.
  double t = std::abs(max - min) > 0.0 ? (l - min) / (max - min) : l - min;
  t *= static_cast<double>(n - 1);
  // The cap at 0.99 keeps a filtering of 1 from freezing the frame. At 0.5, a target of 25 is
  // approached from 0 as 12.5, then 18.75; the step is taken per render, so the glide depends on
  // the frame rate.
  const double w = std::clamp(get_parameter(seek_filtering_id).value, 0.0, 0.99);
  smoothed_frame_ = (1.0 - w) * t + w * smoothed_frame_;
  // The negated test also catches NaN, which would otherwise stay in the smoothing for good.
  // Without a clip n is 0, and the next line then settles on 0 rather than -1.
  if (!(smoothed_frame_ >= 0.0)) smoothed_frame_ = 0.0;
  if (smoothed_frame_ > n - 1) smoothed_frame_ = std::max(0, n - 1);

  glColor4f(1, 1, 1, 1);
  const double f = smoothed_frame_;
  const int whole = static_cast<int>(f);
  const bool blending = get_parameter(seek_blending_id).value > 0.5;
  bool shown = false;
  if (decoder_->is_open()) {
    // False also means the texture already holds that frame.
    decoder_->render_frame(frame_texture_, whole, blending);
    shown = frame_texture_.is_valid();
    if (shown) detail::draw_full(frame_texture_);
    if (shown && blending && decoder_->render_frame(next_frame_texture_, whole + 1, true) &&
        next_frame_texture_.is_valid()) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
      // The constant alpha is the fraction of the frame: at 12.25 the next frame gets a quarter
      // and the one already drawn keeps three quarters.
      glBlendColor(1, 1, 1, static_cast<float>(std::abs(f - std::floor(f))));
      detail::draw_full(next_frame_texture_);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glBlendColor(1, 1, 1, 1);
      glDisable(GL_BLEND);
    }
  }
  if (!shown) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
  }
}

void seek_frame_fx::build_panel(oglui::container& panel, bool single_column) {
  panel.delete_all_items(false);
  if (single_column) panel.set_max_size(panel_max_width, panel_max_height);
  else panel.set_layout_mode(1);
  light_fx::build_panel(panel, single_column);
}

void seek_frame_fx::refresh_panel(oglui::container& panel) {
  light_fx::refresh_panel(panel);
  panel.set_item_label(get_ui_id_base() + seek_encoder_label_id, "Encoder : " + one_decimal(get_seek_position()), false);
  // Frames are shown counting from 1, so a smoothed frame of 0 in a clip of 100 reads 1.0/100.
  panel.set_item_label(get_ui_id_base() + seek_frame_label_id,
                       "Frame : " + one_decimal(smoothed_frame_ + 1.0) + "/" + std::to_string(get_clip_frame_count()),
                       false);
}

}  // namespace oxel::media::fx
