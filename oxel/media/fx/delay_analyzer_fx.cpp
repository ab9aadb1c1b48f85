/*
 * Each frame picks a value from 0 to 255, measures how far the value coming back in the input lags
 * behind it, then draws the new value as bars. Measuring draws the input into the same target the
 * bars go to, so it has to come first and its picture is cleared away afterwards. The delays
 * collect in a history of bounded length, from which the panel texts, the drop count and the log
 * line are taken.
 */
#include "oxel/media/fx/delay_analyzer_fx.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "oxel/assert.h"
#include "oxel/gl/texture_readback.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/log_stream.h"
#include "oxel/media/fx/time_fx_support.h"

namespace oxel::media::fx {

namespace {

// Tied to the header's bit_count of 8 (2 to the 8th is 256), and a power of two because render
// wraps the frame counter with a mask.
constexpr int code_resolution = 256;

// Measured figures: fixed, two decimals.
std::string number_text(double value) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(2) << value;
  return out.str();
}

}  // namespace

delay_analyzer_fx::delay_analyzer_fx()
    : light_fx(get_display_name(), "delay_analyzer_fx", 1),
      latency_history_(std::make_unique<monitoring::value_history>("", 1, 100)) {
  using T = fx_parameter;
  fx_parameter& mode = add_parameter(T("Time mode", time_mode_id, fx_parameter_type::combo, 0, 0, 3, 0, ""));
  mode.add_item("Frame Counter", 0);
  mode.add_item("Time Line Time", 1);
  add_parameter(T("Output only", output_only_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("Log output", log_output_id, fx_parameter_type::toggle, 0, 0, 1, 0, ""));
  add_parameter(T("Stats samples", stats_samples_id, fx_parameter_type::slider, 60, 1, 10000, 60, ""));
  add_parameter(T("Reset", reset_id, fx_parameter_type::button, 0, 0, 1, 0, ""));
  for (const auto& [name, id] : {std::pair<const char*, int>{"Drop frames", drop_frames_id},
                                 {"Refresh-rate", refresh_rate_id},
                                 {"Frame delay", frame_delay_id},
                                 {"Mean delay", mean_delay_id},
                                 {"Var delay", var_delay_id},
                                 {"Max delay", max_delay_id}})
    add_parameter(T(name, id, fx_parameter_type::text, 0, 0, 1, 0, ""));
}

// With 3 shown and 250 read the difference is -247, and adding 256 gives the true delay of 9. With
// 5 shown and 7 read, -2 is nearer zero than 254 and stays, so a result can be negative.
int delay_analyzer_fx::delay_of(int shown, int read) {
  const int d = shown - read;
  return std::abs(d + code_resolution) < std::abs(d) ? d + code_resolution : d;
}

// Replacing the object drops the samples; the current capacity is carried over.
void delay_analyzer_fx::restart_history() {
  latency_history_ = std::make_unique<monitoring::value_history>("", 1, latency_history_->get_max_count());
}

bool delay_analyzer_fx::on_panel_event(oglui::event& e, std::vector<fx_parameter*>& changed) {
  const bool handled = light_fx::on_panel_event(e, changed);
  // Event ids are offset by the panel's base, so the difference is the parameter id. A
  // value_request for the button is no press and resets nothing.
  if (e.id - get_ui_id_base() != reset_id || e.event_type == oglui::event_type::value_request) return handled;
  // The drops are a total since the effect was made: a reset keeps them.
  frame_counter_ = 0;
  restart_history();
  return true;
}

bool delay_analyzer_fx::measure(int shown, int samples, int width, int height) {
  const gl::texture_rectangle* input = detail::valid_input(get_inputs(), 0);
  if (input == nullptr) return false;
  // The older samples go at the next addition.
  if (samples != latency_history_->get_max_count()) latency_history_->set_max_count(samples);
  gl::texture_rectangle picture = *input;
  // Drawn over the whole target, so that the bar positions below depend on the target's width and
  // not on the input's size.
  detail::draw_full(picture);
  // One row is enough, because the bars run the full height.
  gl::read_pixels_to_picture(0, height / 2, width, 1, readback_, GL_RGB);
  if (readback_.empty()) return false;
  std::vector<int> states(bit_count, 0);
  for (int i = 0; i < bit_count; ++i) {
    // Samples the middle of each bar, away from edges that scaling may blur: at a width of 640 the
    // bars are 80 wide and x runs 40, 120, up to 600. The offset x * 3 is the red byte of an RGB
    // pixel.
    const int x = static_cast<int>((i + 0.5) * width / bit_count);
    states[static_cast<std::size_t>(i)] = readback_.data()[static_cast<std::size_t>(x) * 3] > 128 ? 1 : 0;
  }
  last_read_ = code_.decode(states);
  last_delay_ = delay_of(shown, last_read_);
  latency_history_->add_value(last_delay_);

  const double mean = latency_history_->get_average();
  const std::size_t count = latency_history_->get_count();
  const auto max_count = static_cast<std::size_t>(std::max<std::int64_t>(0, latency_history_->get_max_count()));
  // Counts only once the window is full, so that a mean of a few first samples decides nothing.
  // The mean already includes the new value: after fifty-nine delays of 3, a 5 gives a mean of
  // 3.03 and counts as a drop.
  if (count >= max_count && last_delay_ >= mean + 1.0) ++drop_count_;
  set_parameter_string(frame_delay_id, "frame latency : " + std::to_string(last_delay_), false);
  set_parameter_string(mean_delay_id, "mean latency : " + number_text(mean), false);
  set_parameter_string(var_delay_id, "std dev : " + number_text(latency_history_->get_standard_deviation()), false);
  set_parameter_string(max_delay_id, "max latency : " + std::to_string(latency_history_->get_maximum()), false);
  set_parameter_string(drop_frames_id, "total drop : " + std::to_string(drop_count_), false);
  // Half a window is enough, or 200 samples for long ones: 60 samples need 30, 10000 need 200
  // instead of 5000. Until then the panel keeps its former text and the log line leaves the rate
  // out.
  rate_shown_ = count * 2 >= max_count || count >= 200;
  if (rate_shown_)
    set_parameter_string(refresh_rate_id,
                         "refresh rate : " + number_text(latency_history_->get_values_per_second()) + "Hz", false);
  return true;
}

void delay_analyzer_fx::draw_code(int shown) {
  // The bar edges are divided by this count; render sets it before calling here.
  if (!report_assertion(code_.max_iteration_ > 0, "code_length > 0", OXEL_ASSERT_STRINGISE(__FILE__), __LINE__, nullptr))
    return;
  const int bits = code_.max_iteration_;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  for (int i = 0; i < bits; ++i) {
    const float c = code_.get_bit(i, shown) != 0 ? 1.0f : 0.0f;
    const float x0 = static_cast<float>(i) / bits;
    const float x1 = static_cast<float>(i + 1) / bits;
    glColor4f(c, c, c, 1.0f);
    glVertex2f(x0, 0);
    glVertex2f(x1, 0);
    glVertex2f(x1, 1);
    glVertex2f(x0, 1);
  }
  glEnd();
  glColor4f(1, 1, 1, 1);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void delay_analyzer_fx::render(int width, int height) {
  if (width <= 0 || height <= 0) return;
  detail::depth_test_off depth;
  // Has to come before measure and draw_code, since decoding and drawing both rely on this setup.
  if (code_.resolution() != code_resolution) {
    code_.resolution_ = code_resolution;
    code_.max_iteration_ = structured_light::binary_code::bit_count_for(code_resolution);
  }
  // The declared minimum of 1 also keeps the modulo in the log test from dividing by zero.
  const int samples = detail::to_int(detail::bounded(get_parameter(stats_samples_id), get_parameter(stats_samples_id).value));
  const int mode = detail::to_int(get_parameter(time_mode_id).value);
  int shown = 0;
  if (mode == 0) shown = frame_counter_ & (code_resolution - 1);
  // The second modulo brings times before zero into range: frame -3 gives -3, then 253.
  if (mode == 1) shown = static_cast<int>(((time.to_frames() % code_resolution) + code_resolution) % code_resolution);
  // The counter before this frame's step decides the log line: the first
  // measured frame logs too.
  const bool log_now = get_parameter(log_output_id).value > 0.5 && frame_counter_ % samples == 0;
  ++frame_counter_;
  glColor4f(1, 1, 1, 1);
  // log_now stands last so that the measurement runs on every frame, whether or not a line is due.
  if (get_parameter(output_only_id).value <= 0.5 && measure(shown, samples, width, height) && log_now) {
    std::string line;
    if (rate_shown_) line = number_text(latency_history_->get_values_per_second()) + "Hz,";
    line += number_text(latency_history_->get_average()) + "," +
            number_text(latency_history_->get_standard_deviation()) + "," +
            std::to_string(latency_history_->get_maximum()) + "," + std::to_string(drop_count_);
    log_info.begin_message("delay analyzer") << line << log_end;
  }
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  draw_code(shown);
}

}  // namespace oxel::media::fx
