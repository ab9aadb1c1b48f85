/*
 * Keeps a queue of captured input frames and turns it into a motion picture with one fragment
 * program per group of modes. Each render sizes the queue for the current mode, captures the new
 * frame at its front, and shows a cleared picture until every slot is filled. Then it blends slots
 * into working averages where the mode needs them and draws a final quad through the program.
 * Panel events only set request flags for grabbing or reloading a reference, which render serves
 * later in reference mode. The render target doubles as scratch space for captures and averages,
 * so the order of the passes matters.
 */
#include "oxel/media/fx/movement_analyzer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "oxel/gl/gl_drawing.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/filter_passes.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/sg/capture_origin.h"

namespace oxel::media::fx {

namespace {

// These bounds match the slider ranges and limit the queue to 10 + 2 * 15 = 40 textures.
constexpr int max_time_duration = 15;
constexpr int max_time_offset = 10;
constexpr int vector_cells = 20;

// Gives null for a program that is absent or not loaded, so callers need a single test before
// binding.
gl::cg::fragment_program* program_of(const char* entry) {
  gl::cg::fragment_program* program = effect_fragment_program(movement_analyzer_fx::get_display_name(), entry);
  return program != nullptr && program->is_loaded() ? program : nullptr;
}

}  // namespace

movement_analyzer_fx::movement_analyzer_fx() : light_fx(get_display_name(), "movement_analyzer_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("offset", offset_id, fx_parameter_type::slider, 0.05, 0, 0.5, 0.05, ""));
  add_parameter(T("scale", scale_id, fx_parameter_type::slider, 3, 0, 5, 3, ""));
  // The items carry the enum values, so the combo's value can be used directly as analysis_mode.
  fx_parameter& modes = add_parameter(T("analysis_mode", analysis_mode_id, fx_parameter_type::combo, 2, 0, 5, 2, ""));
  modes.add_item("difference", difference);
  modes.add_item("variance", variance);
  modes.add_item("motion_blur", motion_blur);
  modes.add_item("reference", reference);
  modes.add_item("optical_flow", optical_flow);
  modes.add_item("optical_flow_vectors", optical_flow_vectors);
  add_parameter(T("reference", grab_button_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
  // Shares its name with the button above; the ids tell them apart. The value -1 means that no
  // file is chosen yet.
  fx_parameter& files = add_parameter(T("reference", reference_id, fx_parameter_type::combo, -1, 0, 20, -1, ""));
  // Drops the 8 characters of "content/", so item 3 reads "ma_3.ref.ppm". A change of the folder
  // in reference_path must change this count too.
  for (int i = 0; i < reference_count; ++i) files.add_item(reference_path(i).substr(8), i);
  fx_parameter& differences =
      add_parameter(T("difference_mode", difference_mode_id, fx_parameter_type::combo, 0, 0, 3, 0, ""));
  differences.add_item("absolute", 0);
  differences.add_item("minimum", 1);
  differences.add_item("maximum", 2);
  add_parameter(T("time_duration", time_duration_id, fx_parameter_type::slider, 3, 1, 15, 3, ""));
  add_parameter(T("time_offset", time_offset_id, fx_parameter_type::slider, 1, 0, 10, 1, ""));
  add_parameter(T("optical_flow_distance", oflow_distance_id, fx_parameter_type::slider, 1, 0, 5, 1, ""));
}

std::string movement_analyzer_fx::reference_path(int index) {
  return "content/ma_" + std::to_string(index) + ".ref.ppm";
}

// The reference goes too, so the next frame in reference mode loads it from its file again unless
// a grab is pending.
void movement_analyzer_fx::free_gl() {
  for (gl::texture_rectangle& t : history_) t.reset();
  history_.clear();
  recent_.reset();
  older_.reset();
  reference_.reset();
}

// A duration of at least 1 also keeps the window weight 1.0 / time_duration in render finite.
void movement_analyzer_fx::bound_counts() {
  time_duration = std::clamp(time_duration, 1, max_time_duration);
  time_offset = std::clamp(time_offset, 0, max_time_offset);
}

std::vector<parameter_pair> movement_analyzer_fx::apply_pairs(int& mode) {
  return {{scale_id, scale},
          {offset_id, offset},
          {oflow_distance_id, oflow_distance},
          {time_duration_id, time_duration},
          {time_offset_id, time_offset},
          {reference_id, selected_reference},
          {analysis_mode_id, mode},
          {difference_mode_id, difference_mode}};
}

std::vector<parameter_pair> movement_analyzer_fx::store_pairs() {
  return {{scale_id, scale},
          {offset_id, offset},
          {oflow_distance_id, oflow_distance},
          {time_duration_id, time_duration},
          {time_offset_id, time_offset},
          {analysis_mode_id, analysis_mode},
          {difference_mode_id, difference_mode},
          {reference_id, selected_reference}};
}

// Both write and read use this list, so the names in a saved line and the names looked up on
// loading stay the same.
std::vector<settings_field> movement_analyzer_fx::settings_fields() const {
  return {{"scale", scale},
          {"offset", offset},
          {"analysis_mode", analysis_mode},
          {"difference_mode", difference_mode},
          {"time_duration", time_duration},
          {"time_offset", time_offset},
          {"oflow_distance", oflow_distance},
          {"selected_reference", selected_reference}};
}

void movement_analyzer_fx::apply_parameters() {
  // The new mode goes into a local first, so that analysis_mode still holds the old one for the
  // comparison below. Going from 3 to 2, for example, requests a grab and turns a selection of -1
  // into 0.
  int mode = analysis_mode;
  apply_parameter_pairs(*this, apply_pairs(mode));
  bound_counts();
  // Leaving reference mode grabs a new reference the next time it is chosen.
  if (mode != analysis_mode && analysis_mode == reference) {
    grab_request_ = true;
    if (selected_reference == -1) selected_reference = 0;
  }
  analysis_mode = mode;
}

void movement_analyzer_fx::store_parameters() { store_parameter_pairs(*this, store_pairs()); }

// The base handler runs first, so the combo's value is read after it has processed the event. The
// two cases below only record what is wanted, and the GL and file work waits for render.
bool movement_analyzer_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool handled = light_fx::on_panel_event(e, changed);
  // A request for a value is not a user action and must not trigger a grab or a reload.
  if (e.event_type == oglui::event_type::value_request) return handled;
  const int offset_in_panel = e.id - get_ui_id_base();
  if (offset_in_panel == grab_button_id) {
    grab_request_ = true;
    return true;
  }
  if (offset_in_panel == reference_id) {
    reload_request_ = true;
    selected_reference = detail::to_int(get_parameter(reference_id).value);
    return true;
  }
  return handled;
}

int movement_analyzer_fx::history_length() const {
  switch (analysis_mode) {
    case variance:
      // The variance program takes exactly four frames, whatever the duration.
      return 4;
    case motion_blur:
    case optical_flow:
    case optical_flow_vectors:
      // Two windows of equal length with a gap between them. Duration 3 and offset 1 give 7
      // frames: 0 to 2 are recent, 3 is skipped, and 4 to 6 are older.
      return time_offset + 2 * time_duration;
    default:
      return time_duration;
  }
}

// New empty slots are added at the old end, which render fills one per frame: growing from 3 to 7
// takes four frames until the result shows again. Shrinking drops the oldest frames and keeps the
// newest.
void movement_analyzer_fx::resize_history() {
  const auto length = static_cast<std::size_t>(std::max(1, history_length()));
  while (history_.size() < length) history_.emplace_back();
  while (history_.size() > length) {
    history_.back().reset();
    history_.pop_back();
  }
}

// Sums the frames in the render target, each weighted by the constant alpha, then captures the
// sum. With alpha 1/3 and three frames the weights add up to 1. It overwrites the target and
// leaves blending off, and the blend colour stays changed until render resets it.
void movement_analyzer_fx::average(std::size_t first, std::size_t count, double alpha, gl::texture_rectangle& target,
                                   int width, int height) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
  glBlendColor(0, 0, 0, static_cast<GLfloat>(alpha));
  // Blending adds to what is there, so without this clear the earlier contents of the target would
  // enter the mean.
  glClear(GL_COLOR_BUFFER_BIT);
  for (std::size_t i = first; i < first + count && i < history_.size(); ++i) detail::draw_full(history_[i]);
  detail::capture_target(target, width, height, GL_RGBA, GL_RGBA);
  glDisable(GL_BLEND);
}

// Makes reference_ ready for the comparison, from the chosen file or from the current input. A
// failed load turns into a grab in the same call, and a grab also writes its picture over the
// chosen file.
void movement_analyzer_fx::update_reference(const gl::texture_rectangle& input, int width, int height) {
  // A pending grab makes loading pointless, as its result would be replaced at once; an explicit
  // reload still goes through the file.
  if ((!grab_request_ && !reference_.is_valid()) || reload_request_) {
    reload_request_ = false;
    if (selected_reference < 0 || selected_reference >= reference_count) {
      grab_request_ = true;
      log_warning.begin_message("fx") << "movement_fx : failed to load reference" << log_end;
    } else {
      oxel::picture<3> file;
      if (oxel::picture<3>::load_ppm(reference_path(selected_reference), file) && !file.empty())
        reference_.create(file.width(), file.height(), file.data(), GL_BGR, GL_RGB, GL_UNSIGNED_BYTE, false);
      else
        grab_request_ = true;
    }
  }
  if (!grab_request_) return;
  if (selected_reference < 0 || selected_reference >= reference_count) {
    selected_reference = 0;
    // The combo shows the file now in use, and a later apply or save keeps it.
    set_parameter_value(reference_id, selected_reference, false);
  }
  gl::texture_rectangle source = input;
  // The input is drawn into the target because both the texture capture and the read-back for the
  // file take their pixels from there.
  detail::draw_full(source);
  detail::capture_target(reference_, width, height, GL_RGBA, GL_RGBA);
  grab_request_ = false;
  log_info.begin_message("fx") << "MovementFX - grab reference " << log_end;
  gl::read_pixels_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, readback_, GL_BGR);
  oxel::picture<3>::save_ppm(reference_path(selected_reference), readback_);
}

// Reads the flow picture back from the target and draws lines over it: a 20 by 20 grid of local
// means and one line from the centre for the whole frame. The read comes first, so the lines do
// not enter the measured flow.
void movement_analyzer_fx::draw_flow_vectors(int width, int height) {
  gl::read_pixels_to_picture(sg::fx_capture_origin.x, sg::fx_capture_origin.y, width, height, readback_, GL_BGR);
  if (readback_.empty()) return;
  const std::uint8_t* bytes = readback_.data();
  // Decodes a BGR pixel: red holds the x flow and green the y flow, with 127 as no motion. Red 190
  // gives 63 / 127, about 0.5, and 0 gives -1.
  const auto flow_at = [&](int x, int y, double& fx, double& fy) {
    const std::uint8_t* p = bytes + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    fx = (p[2] - 127) / 127.0;
    fy = (p[1] - 127) / 127.0;
  };
  // Half the spacing of the grid, so neighbouring windows meet: at width 640 the points are 32
  // pixels apart and each window reaches 16 to both sides. Windows at the left and lower-index
  // edges are cut off at 0.
  const int cw = width / 40;
  const int ch = height / 40;
  const gl::unit_view view;
  glBegin(GL_LINES);
  for (int r = 0; r < vector_cells; ++r)
    for (int c = 0; c < vector_cells; ++c) {
      const int cx = c * width / vector_cells;
      const int cy = r * height / vector_cells;
      double sx = 0, sy = 0;
      int n = 0;
      for (int y = std::max(0, cy - ch); y < std::min(height, cy + ch); ++y)
        for (int x = std::max(0, cx - cw); x < std::min(width, cx + cw); ++x) {
          double fx = 0, fy = 0;
          flow_at(x, y, fx, fy);
          sx += fx;
          sy += fy;
          ++n;
        }
      // Below 40 pixels of width or height the window is empty, and the division below would have
      // no samples.
      if (n == 0) continue;
      const double x0 = static_cast<double>(cx) / width;
      const double y0 = static_cast<double>(cy) / height;
      glColor4f(1, 0, 0, 1);
      glVertex2d(x0, y0);
      glColor4f(0, 0, 0, 1);
      // The line runs from red at the grid point to black at its tip. A mean flow of 1 gives a
      // tenth of the picture's size.
      glVertex2d(x0 + 0.1 * sx / n, y0 + 0.1 * sy / n);
    }
  double mx = 0, my = 0;
  std::int64_t moving = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double fx = 0, fy = 0;
      flow_at(x, y, fx, fy);
      // One step from 127 is 1 / 127, about 0.008, and counts as still; two steps, about 0.016,
      // count as motion. Still pixels therefore do not dilute the mean.
      if (std::abs(fx) > 0.01 || std::abs(fy) > 0.01) {
        mx += fx;
        my += fy;
        ++moving;
      }
    }
  if (moving > 0) {
    glColor4f(0, 0, 1, 1);
    glVertex2d(0.5, 0.5);
    // Unlike the grid lines, this one is not shortened: a mean of 0.5 in x reaches the edge of the
    // picture.
    glVertex2d(0.5 + mx / static_cast<double>(moving), 0.5 + my / static_cast<double>(moving));
  }
  glEnd();
  glColor4f(1, 1, 1, 1);
}

void movement_analyzer_fx::render(int width, int height) {
  const gl::texture_rectangle* input_ptr = detail::valid_input(get_inputs(), 0);
  if (input_ptr == nullptr || width <= 0 || height <= 0) return;
  const gl::texture_rectangle input = *input_ptr;
  resize_history();
  detail::depth_test_off depth;
  const filter::draw_state_scope kept;
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);

  // The oldest texture takes the new frame and becomes the newest.
  gl::texture_rectangle frame = history_.back();
  // Reusing the oldest slot keeps the queue at its length while every other frame moves back by
  // one.
  history_.pop_back();
  gl::texture_rectangle source = input;
  detail::draw_full(source);
  detail::capture_target(frame, width, height, GL_RGBA, GL_RGBA);
  history_.push_front(frame);

  const bool flow = analysis_mode == optical_flow || analysis_mode == optical_flow_vectors;
  if (std::any_of(history_.begin(), history_.end(), [](const gl::texture_rectangle& t) { return !t.is_valid(); })) {
    // Half red and half green stand for no motion in the flow encoding, so the waiting picture
    // shows a still field. The clear colour goes back to zero afterwards.
    if (flow) glClearColor(0.5f, 0.5f, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glColor4f(1, 1, 1, 1);
    return;
  }

  const auto duration = static_cast<std::size_t>(time_duration);
  const double window_alpha = 1.0 / time_duration;
  const auto average_windows = [&] {
    average(0, duration, window_alpha, recent_, width, height);
    // The older window starts after the recent one and the gap: with duration 3 and offset 1 at
    // frame 4.
    average(duration + static_cast<std::size_t>(time_offset), duration, window_alpha, older_, width, height);
  };
  gl::texture_rectangle& newest = history_.front();
  gl::cg::fragment_program* program = nullptr;
  switch (analysis_mode) {
    case difference: {
      const std::size_t older = history_.size() - 1;
      // Frame 0 is left out, as it is what gets compared. With a duration of 1 there are no older
      // frames, and the weight falls back to 1.0 to avoid dividing by zero.
      average(1, older, older > 0 ? 1.0 / static_cast<double>(older) : 1.0, older_, width, height);
      if ((program = program_of("movement_fp")) != nullptr) {
        program->bind();
        program->set_texture_parameter(0, newest.get_id());
        program->set_texture_parameter(1, older_.get_id());
        program->set_parameter_1f(2, static_cast<float>(offset));
        program->set_parameter_1f(3, static_cast<float>(scale));
      }
      break;
    }
    case variance:
      if ((program = program_of("variance_fp")) != nullptr) {
        program->bind();
        program->set_parameter_1f(0, static_cast<float>(offset));
        program->set_parameter_1f(1, static_cast<float>(scale));
        // The four textures take parameters 2 to 5, newest first; parameter positions differ
        // between the programs.
        for (int i = 0; i < 4; ++i) program->set_texture_parameter(2 + i, history_[static_cast<std::size_t>(i)].get_id());
      }
      break;
    case motion_blur:
    case reference: {
      gl::texture_rectangle compared = input;
      gl::texture_rectangle* against = &older_;
      if (analysis_mode == motion_blur) {
        average_windows();
        compared = recent_;
      } else {
        update_reference(input, width, height);
        // With a duration of 1 the mean would equal the newest frame, so the input is used
        // directly. The averaging comes after update_reference, which may draw into the same
        // target.
        if (time_duration >= 2) {
          average(0, duration, window_alpha, recent_, width, height);
          compared = recent_;
        }
        against = &reference_;
      }
      if ((program = program_of("motion_blur_fp")) != nullptr) {
        program->bind();
        program->set_parameter_1f(0, static_cast<float>(difference_mode));
        program->set_parameter_1f(1, static_cast<float>(offset));
        program->set_parameter_1f(2, static_cast<float>(scale));
        program->set_texture_parameter(3, compared.get_id());
        program->set_texture_parameter(4, against->get_id());
      }
      break;
    }
    case optical_flow:
    case optical_flow_vectors:
      average_windows();
      if ((program = program_of("simple_optical_flow_fp")) != nullptr) {
        program->bind();
        program->set_parameter_1f(0, static_cast<float>(offset));
        program->set_parameter_1f(1, static_cast<float>(scale));
        program->set_parameter_1f(2, static_cast<float>(oflow_distance));
        program->set_texture_parameter(3, recent_.get_id());
        program->set_texture_parameter(4, older_.get_id());
      }
      break;
    default:
      break;
  }
  // Undoes the blend colour that average leaves behind.
  glBlendColor(0, 0, 0, 0);
  if (program == nullptr) return;
  glColor4f(1, 1, 1, 1);
  {
    // The newest frame's quad in its texel coordinates, with no texture bound
    // by the draw: binding one would take the program's first sampler unit.
    const gl::unit_view view;
    gl::draw_unit_quad_in_texels(static_cast<float>(newest.get_width()), static_cast<float>(newest.get_height()));
  }
  program->unbind();
  // Runs after the unbind, so the lines get plain colours, and after the quad, whose pixels are
  // the flow it reads back.
  if (analysis_mode == optical_flow_vectors) draw_flow_vectors(width, height);
}

void movement_analyzer_fx::write(std::ostream& out) const {
  write_settings_line(out, get_class_name(), settings_fields());
}

void movement_analyzer_fx::read(std::istream& in) {
  if (!read_settings_line(in, get_class_name(), settings_fields(), "oxel/media/fx/movement_analyzer_fx")) return;
  bound_counts();
  // A project with no numbered reference adopts the old single file: it is copied to number 0,
  // which then becomes the selection. This needs the analysis mode just loaded.
  if (selected_reference == -1 && analysis_mode == reference) {
    oxel::picture<3> legacy;
    if (oxel::picture<3>::load_ppm(legacy_reference_path, legacy)) {
      selected_reference = 0;
      oxel::picture<3>::save_ppm(reference_path(0), legacy);
    }
  }
  // Comes last, so the panel shows the bounded counts and an adopted reference rather than the raw
  // values of the file.
  store_parameters();
}

}  // namespace oxel::media::fx
