/*
 * Keeps copies of past input frames in a list, newest at the front, and draws them over each other
 * with the chosen blend. Each render first moves the smoothed list sizes and trims the list, then
 * lets the time gate decide whether this frame counts, captures on every so many counted frames,
 * and composes from the list whether or not anything was captured. The settings live twice, as
 * members that the drawing mostly uses and as parameters for the panel; apply_parameters and
 * store_parameters carry them one way and the other, and a loaded record goes into the members
 * first.
 */
#include "oxel/media/fx/echo_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/media/fx/fx_utils.h"
#include "oxel/media/fx/time_fx_support.h"
#include "oxel/timing/clock.h"

namespace oxel::media::fx {

namespace {

constexpr int echo_delay_id = 3;
constexpr int echo_frequency_id = 4;
constexpr int echo_blend_id = 5;
constexpr int echo_frame_skip_id = 6;
constexpr int echo_time_base_id = 9;
constexpr int echo_fade_in_id = 10;
constexpr int echo_fade_out_id = 11;
constexpr int echo_transition_id = 12;
constexpr int echo_bw_id = 13;
constexpr int echo_filtering_id = 14;

// These numbers are the combo's item ids and are also written to saved records, so changing one
// changes what existing records mean.
enum echo_blend : int { blend_mix = 1, blend_min = 2, blend_max = 3, blend_last = 4, blend_random = 5, blend_add = 6 };

// Pacing of the "time msec 30 fps" base: one step per 33 ms, restarted after a pause.
constexpr std::int64_t step_ms = 33;
// Longer than the step itself; passes_time_gate carries the surplus over to the next step.
constexpr std::int64_t min_step_ms = 34;
constexpr std::int64_t late_step_ms = 66;

}  // namespace

echo_fx::echo_fx() : light_fx(get_display_name(), "echo_fx", 1) {
  using T = fx_parameter;
  add_parameter(T("delay", echo_delay_id, fx_parameter_type::slider, 10, 1, 300, 10, ""));
  add_parameter(T("frequency", echo_frequency_id, fx_parameter_type::slider, 1, 1, 300, 1, ""));
  add_parameter(T("frame_skip", echo_frame_skip_id, fx_parameter_type::slider, 1, 1, 20, 1, ""));
  fx_parameter& blend = add_parameter(T("blend_function", echo_blend_id, fx_parameter_type::combo, 1, 1, 6, 1, ""));
  blend.add_item("Mix", blend_mix);
  blend.add_item("Min", blend_min);
  blend.add_item("Max", blend_max);
  blend.add_item("Last", blend_last);
  blend.add_item("Random", blend_random);
  blend.add_item("Add", blend_add);
  fx_parameter& base = add_parameter(T("time_base", echo_time_base_id, fx_parameter_type::combo, 0, 0, 2, 0, ""));
  base.add_item("time frame", 0);
  base.add_item("time frame 30 fps", 1);
  base.add_item("time msec 30 fps", 2);
  add_parameter(T("fade_in", echo_fade_in_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("fade_out", echo_fade_out_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("black_n_white", echo_bw_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("transition_mode", echo_transition_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("filtering", echo_filtering_id, fx_parameter_type::slider, 0.5, 0, 1, 0.5, ""));
}

// With the counter at 0 the next frame that passes the time gate is captured at once, so the list
// begins to refill without waiting out an interval.
void echo_fx::free_gl() {
  frames_.clear();
  capture_count_ = 0;
}

// For values that reached the members without going through apply_parameters, as in read. The
// blend function and the time base are not held: compose draws no copies for an unknown blend, and
// the gate treats an unknown base like 0.
void echo_fx::bound_members() {
  delay = static_cast<int>(detail::bounded(get_parameter(echo_delay_id), delay));
  frequency = static_cast<int>(detail::bounded(get_parameter(echo_frequency_id), frequency));
  frame_skip = static_cast<int>(detail::bounded(get_parameter(echo_frame_skip_id), frame_skip));
  filtering = detail::bounded(get_parameter(echo_filtering_id), filtering);
}

void echo_fx::apply_parameters() {
  // The list sizes and the filtering come from a show or a mapping too: kept
  // to their declared ranges (a filtering above 1 makes the smoothing diverge).
  const auto bounded_int = [this](int id) {
    return static_cast<int>(detail::bounded(get_parameter(id), get_parameter(id).value));
  };
  delay = bounded_int(echo_delay_id);
  frequency = bounded_int(echo_frequency_id);
  blend_function = detail::to_int(get_parameter(echo_blend_id).value);
  frame_skip = bounded_int(echo_frame_skip_id);
  time_base = detail::to_int(get_parameter(echo_time_base_id).value);
  fade_in = get_parameter(echo_fade_in_id).value > 0.5;
  fade_out = get_parameter(echo_fade_out_id).value > 0.5;
  black_and_white = get_parameter(echo_bw_id).value > 0.5;
  transition_mode = get_parameter(echo_transition_id).value > 0.5;
  filtering = detail::bounded(get_parameter(echo_filtering_id), get_parameter(echo_filtering_id).value);
}

// The inverse of apply_parameters, with toggles as 0 or 1.
void echo_fx::store_parameters() {
  set_parameter_value(echo_delay_id, delay, false);
  set_parameter_value(echo_frequency_id, frequency, false);
  set_parameter_value(echo_blend_id, blend_function, false);
  set_parameter_value(echo_frame_skip_id, frame_skip, false);
  set_parameter_value(echo_time_base_id, time_base, false);
  set_parameter_value(echo_fade_in_id, fade_in ? 1 : 0, false);
  set_parameter_value(echo_fade_out_id, fade_out ? 1 : 0, false);
  set_parameter_value(echo_bw_id, black_and_white ? 1 : 0, false);
  set_parameter_value(echo_transition_id, transition_mode ? 1 : 0, false);
  set_parameter_value(echo_filtering_id, filtering, false);
}

void echo_fx::build_panel(oglui::container& panel, bool single_column) {
  panel.delete_all_items(false);
  panel.set_layout_mode(1);
  light_fx::build_panel(panel, single_column);
}

// Lets the sizes glide to their settings instead of jumping, then derives how many copies to keep:
// one for every smoothed frequency step within the smoothed delay. Settled values of 10 and 3 give
// 10 / 3 = 3 copies. Copies beyond that count are dropped from the back, oldest first.
int echo_fx::update_frame_list() {
  // A capture interval longer than the delay would leave no copy to show, so the member itself is
  // lowered.
  if (frequency > delay) frequency = delay;
  if (frequency < 1) frequency = 1;
  // The share of the old value kept per frame. A filtering of 0.5 gives 0.87, so a delay going
  // from 10 to 20 moves to about 11.3 in the first frame; 0 follows at once and 1 never moves. The
  // value is bounded here as well, because pow of a negative base is NaN, and NaN would stay in
  // the smoothed values for good.
  const double p = std::pow(detail::bounded(get_parameter(echo_filtering_id), filtering), 0.2);
  smoothed_frequency_ = frequency * (1.0 - p) + p * smoothed_frequency_;
  smoothed_delay_ = delay * (1.0 - p) + p * smoothed_delay_;
  smoothed_frame_skip_ = frame_skip * (1.0 - p) + p * smoothed_frame_skip_;
  // The smoothed value can lie below 1 and truncate to 0, which would be a division by zero in the
  // next line.
  const int per = std::max(1, static_cast<int>(smoothed_frequency_));
  frame_count_ = static_cast<int>(smoothed_delay_) / per;
  while (static_cast<int>(frames_.size()) > frame_count_) frames_.pop_back();
  return frame_count_;
}

bool echo_fx::passes_time_gate() {
  if (time_base != 1 && time_base != 2) return true;
  const std::int64_t now = timing::get_system_time_ms_64();
  const std::int64_t since = now - last_capture_ms_;
  if (time_base == 1) {
    if (since < 1) return false;
    last_capture_ms_ = now;
    return true;
  }
  if (since < min_step_ms) return false;
  // Advances by one step rather than to the present, so that lateness does not add up: with the
  // last step at 1000, a call at 1040 passes and sets 1033, and the next can pass at 1067. After a
  // gap of more than 66 ms the pace restarts from now, otherwise the missed steps would be made up
  // in a burst.
  last_capture_ms_ = since <= late_step_ms ? last_capture_ms_ + step_ms : now;
  return true;
}

void echo_fx::capture(const gl::texture_rectangle& input, int width, int height) {
  // In transition mode a capture takes the oldest copy away instead of adding one, so the echoes
  // run out one by one. Once the list is empty, a capture goes ahead as usual.
  if (transition_mode && !frames_.empty()) {
    frames_.pop_back();
    return;
  }
  // The test for at least one wanted copy also guarantees that the list is not empty when its last
  // entry is taken below.
  const bool full = frame_count_ >= 1 && static_cast<int>(frames_.size()) >= frame_count_;
  gl::texture_rectangle frame;
  if (full) {
    // The new frame takes over the oldest one's storage; only the list entry
    // goes. Handles share their storage, so destroying (resetting) the
    // oldest entry here would take the new frame's picture with it.
    frame = frames_.back();
    frames_.pop_back();
  }
  // The copy is taken from the target, not from the input, so the history has the target's size
  // whatever the input measures.
  gl::texture_rectangle source = input;
  detail::draw_full(source);
  const GLint format = black_and_white ? GL_LUMINANCE_ALPHA : GL_RGBA;
  detail::capture_target(frame, width, height, format, static_cast<GLenum>(format));
  // With no copies wanted the frame is not kept, and the input just drawn remains as the picture,
  // since compose returns before its clear when the list is empty.
  if (frame_count_ >= 1) frames_.push_front(frame);
}

void echo_fx::compose() {
  // These point into frames_, which must not change while they are in use. The order stays newest
  // first.
  std::vector<gl::texture_rectangle*> valid;
  for (gl::texture_rectangle& f : frames_)
    if (f.is_valid()) valid.push_back(&f);
  const int n = static_cast<int>(valid.size());
  if (n == 0) return;
  detail::depth_test_off depth;
  glClear(GL_COLOR_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  // Shows the oldest copy alone, which makes the effect a plain delay.
  if (blend_function == blend_last) {
    detail::draw_full(*valid.back());
    return;
  }
  if (blend_function == blend_random) {
    detail::draw_full(*valid[static_cast<std::size_t>(random_int(0, n - 1))]);
    return;
  }
  switch (blend_function) {
    case blend_mix:
      glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE);
      break;
    case blend_min:
      glBlendEquation(GL_MIN);
      break;
    case blend_max:
      glBlendEquation(GL_MAX);
      break;
    case blend_add:
      glBlendFunc(GL_ONE, GL_ONE);
      break;
    default:
      // Leaves the cleared target before any blend state is switched on.
      return;
  }
  // Mix adds the copies up, each times this weight: 10 copies with a skip of 1 get 0.1 each and
  // together reach normal brightness. A larger skip draws fewer copies and so raises the weight of
  // each.
  const double weight = smoothed_frame_skip_ / n;
  // A minimum needs a picture to start from; taken against the cleared target alone it could never
  // rise above the clear colour.
  if (blend_function == blend_min) detail::draw_full(*valid.front());
  const int per = std::max(1, static_cast<int>(smoothed_frequency_));
  // The position within the capture interval, from 0 to just below 1: a count of 5 with an
  // interval of 4 gives 0.25.
  const double phase = static_cast<double>(capture_count_ % per) / per;
  const double f_in = fade_in ? phase : 1.0;
  // The oldest copy fades only when the list is full, because before that no capture is going to
  // replace it.
  const double f_out = fade_out && static_cast<int>(frames_.size()) >= frame_count_ ? 1.0 - phase : 1.0;
  // Divides the index in the loop, so it must not be 0. It truncates: a smoothed skip of 2.9 still
  // steps by 2.
  const int k = std::max(1, static_cast<int>(smoothed_frame_skip_));
  glEnable(GL_BLEND);
  for (int i = 0; i < n; ++i) {
    // The fades weigh the newest and the oldest copy through the vertex colour.
    const double c = i == 0 && n > 1 ? f_in : (i == n - 1 && n > 1 ? f_out : 1.0);
    glBlendColor(1, 1, 1, static_cast<float>(weight));
    glColor4f(static_cast<float>(c), static_cast<float>(c), static_cast<float>(c), 1.0f);
    if (i % k == 0 || i == n - 2) detail::draw_full(*valid[static_cast<std::size_t>(i)]);
  }
  glDisable(GL_BLEND);
  // GL_MIN or GL_MAX left in place would govern every later blended draw. The state goes back to
  // these fixed values, not to what was set on entry.
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBlendColor(0, 0, 0, 0);
  glColor4f(1, 1, 1, 1);
}

void echo_fx::render(int width, int height) {
  // Runs before the input is checked, so smoothing and trimming go on while there is no input.
  update_frame_list();
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (input == nullptr || width < 1 || height < 1) return;
  if (frequency < 1) frequency = 1;
  if (frame_skip < 1) frame_skip = 1;
  glColor4f(1, 1, 1, 1);
  if (passes_time_gate()) {
    const int per = std::max(1, static_cast<int>(smoothed_frequency_));
    // The counter advances only on frames that pass the gate, so the frequency counts paced steps
    // and not renders: an interval of 3 captures on steps 0, 3 and 6.
    if (capture_count_ % per == 0) capture(*input, width, height);
    ++capture_count_;
  }
  compose();
}

void echo_fx::read(std::istream& in) {
  const auto integer = [](int& member) { return [&member](std::istream& s) { s >> member; }; };
  const auto flag = [](bool& member) {
    return [&member](std::istream& s) {
      int v = 0;
      s >> v;
      member = v != 0;
    };
  };
  const std::vector<detail::record_field> fields = {
      {"delay", integer(delay)},
      {"frequency", integer(frequency)},
      {"blend_func", integer(blend_function)},
      {"frame_skip", integer(frame_skip)},
      {"time_base", integer(time_base)},
      {"fade_in", flag(fade_in)},
      {"fade_out", flag(fade_out)},
      {"bw", flag(black_and_white)},
      {"transition", flag(transition_mode)},
      {"filtering", [this](std::istream& s) { s >> filtering; }},
  };
  // On failure the parameters are left as they were. Otherwise the members are bounded first, so
  // that the panel receives the values actually in use.
  if (!detail::read_record(in, get_class_name(), fields)) return;
  bound_members();
  store_parameters();
}

// Saves the members, not the parameters. The tags have to match the table in read, and some differ
// from the parameter names, such as blend_func and bw.
void echo_fx::write(std::ostream& out) const {
  detail::write_record_open(out, get_class_name());
  out << "<delay> " << delay << " </delay> ";
  out << "<frequency> " << frequency << " </frequency> ";
  out << "<blend_func> " << blend_function << " </blend_func> ";
  out << "<frame_skip> " << frame_skip << " </frame_skip> ";
  out << "<time_base> " << time_base << " </time_base> ";
  out << "<fade_in> " << (fade_in ? 1 : 0) << " </fade_in> ";
  out << "<fade_out> " << (fade_out ? 1 : 0) << " </fade_out> ";
  out << "<bw> " << (black_and_white ? 1 : 0) << " </bw> ";
  out << "<transition> " << (transition_mode ? 1 : 0) << " </transition> ";
  out << "<filtering> " << fx_utils::savable(filtering) << " </filtering> ";
  detail::write_record_close(out, get_class_name());
}

}  // namespace oxel::media::fx
