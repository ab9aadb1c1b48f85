/*
 * Shows the days, hours, minutes and seconds left until a target date, or the input picture once
 * that date is reached. Render reads the clock on every call, has time_left compare it with
 * target_date and lays out four numbers with titles over a plain background. The settings exist
 * twice, as parameters and as members: apply_parameters copies them one way, store_parameters the
 * other. The stream functions work on the members, so read ends by storing them. The clock can be
 * replaced by a function shared by all countdowns.
 */
#include "oxel/media/fx/countdown_fx.h"

#include <GL/glew.h>

#include <tuple>

#include "oxel/font/font_manager.h"
#include "oxel/gl/engine.h"
#include "oxel/media/fx/fx_block_reading.h"
#include "oxel/singleton.h"
#include "oxel/string_utils.h"

namespace oxel::media::fx {

namespace {

enum countdown_id : int {
  countdown_date_id = 3,
  countdown_time_id = 4,
  countdown_time_font_id = 5,
  countdown_title_font_id = 6,
  countdown_scale_x_id = 7,
  countdown_scale_y_id = 8,
  countdown_pos_x_id = 9,
  countdown_pos_y_id = 10,
  // Each red id heads a run of three: green and blue are reached as +1 and +2, so 12, 13, 15 and
  // 16 are taken.
  countdown_text_red_id = 11,
  countdown_bg_red_id = 14,
  countdown_days_offset_id = 17,
  countdown_time_offset_id = 18,
  countdown_leading_id = 19
};

countdown_fx::clock_function& countdown_clock() {
  // A local static is built on first use, so the clock can be set during the start-up of other
  // objects. It stays empty until set_clock is called.
  static countdown_fx::clock_function clock;
  return clock;
}

int countdown_month_length(int year, int month) {
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  if (month == 2) return year % 4 == 0 ? 29 : 28;
  return 31;
}

// Pads but never cuts: 7 becomes 07, while 123 days stay 123 and simply make the row wider.
std::string two_digits(int value) {
  std::string text = std::to_string(value);
  if (value < 10) text.insert(text.begin(), '0');
  return text;
}

// The integer members fed by sliders, with their ids.
auto countdown_int_members(countdown_fx& fx) {
  // Shared by apply_parameters and store_parameters, so the pairing of id and member is kept in
  // one place. The pointers lead into fx and must not outlive it.
  return std::array<std::pair<int, int*>, 11>{{{countdown_time_font_id, &fx.time_font_size},
                                               {countdown_title_font_id, &fx.title_font_size},
                                               {countdown_text_red_id, &fx.color_text_r},
                                               {countdown_text_red_id + 1, &fx.color_text_g},
                                               {countdown_text_red_id + 2, &fx.color_text_b},
                                               {countdown_bg_red_id, &fx.color_bg_r},
                                               {countdown_bg_red_id + 1, &fx.color_bg_g},
                                               {countdown_bg_red_id + 2, &fx.color_bg_b},
                                               {countdown_days_offset_id, &fx.days_offset},
                                               {countdown_time_offset_id, &fx.time_offset},
                                               {countdown_leading_id, &fx.title_leading}}};
}

}  // namespace

std::vector<std::string> countdown_fx::remaining_time::texts() const {
  // Render picks the numbers by position, so this order is fixed: 0 is days, 3 is seconds.
  return {two_digits(days), two_digits(hours), two_digits(minutes), two_digits(seconds)};
}

void countdown_fx::set_clock(clock_function clock) { countdown_clock() = std::move(clock); }

date_time countdown_fx::read_clock() {
  const clock_function& clock = countdown_clock();
  return clock ? clock() : date_time::get_local_time();
}

countdown_fx::countdown_fx() : light_fx(get_display_name(), "countdown_fx", 1) {
  // parse_date splits at dashes, and the date is written out as text and parsed again, so the
  // separator has to be a dash.
  target_date.date_separator = "-";
  created_at = read_clock();
  // The year 0 of this default is below the range parse_date accepts, so applying it leaves
  // target_date's day, month and year unchanged.
  add_parameter({"Date", countdown_date_id, fx_parameter_type::text, 0, 0, 1, 0, ""}).s_value = "0000-00-00";
  add_parameter({"Time", countdown_time_id, fx_parameter_type::text, 0, 0, 1, 0, ""}).s_value = "00:00:00";
  add_parameter({"Text Pos X", countdown_pos_x_id, fx_parameter_type::slider, 0, -50, 50, 0, ""});
  add_parameter({"Text Pos Y", countdown_pos_y_id, fx_parameter_type::slider, 0, -50, 50, 0, ""});
  add_parameter({"Scale X", countdown_scale_x_id, fx_parameter_type::slider, 1, 0.1, 10, 1, ""});
  add_parameter({"Scale Y", countdown_scale_y_id, fx_parameter_type::slider, 1, 0.1, 10, 1, ""});
  add_parameter({"Time Font Size", countdown_time_font_id, fx_parameter_type::slider, 256, 5, 100, 256, ""});
  add_parameter({"Title Font Size", countdown_title_font_id, fx_parameter_type::slider, 64, 5, 100, 64, ""});
  add_parameter({"Text Red", countdown_text_red_id, fx_parameter_type::slider, 100, 0, 100, 100, ""});
  add_parameter({"Text Green", countdown_text_red_id + 1, fx_parameter_type::slider, 100, 0, 100, 100, ""});
  add_parameter({"Text Blue", countdown_text_red_id + 2, fx_parameter_type::slider, 100, 0, 100, 100, ""});
  add_parameter({"BG Red", countdown_bg_red_id, fx_parameter_type::slider, 0, 0, 100, 0, ""});
  add_parameter({"BG Green", countdown_bg_red_id + 1, fx_parameter_type::slider, 0, 0, 100, 0, ""});
  add_parameter({"BG Blue", countdown_bg_red_id + 2, fx_parameter_type::slider, 0, 0, 100, 0, ""});
  add_parameter({"Days Offset X", countdown_days_offset_id, fx_parameter_type::slider, 30, 0, 100, 30, ""});
  add_parameter({"Time Offset X", countdown_time_offset_id, fx_parameter_type::slider, 30, 0, 100, 30, ""});
  add_parameter({"Title Leading", countdown_leading_id, fx_parameter_type::slider, 20, 0, 100, 20, ""});
}

// Each field is stored as soon as it passes its check, and the first bad one ends the parsing.
// Thus 2025-13-05 changes the year but keeps the old month and day.
void countdown_fx::parse_date(const std::string& text, date_time& d) {
  std::size_t dash = text.find('-');
  if (dash == std::string::npos) return;
  const int year = string_utils::from_string<int>(text.substr(0, dash));
  if (year < 2012 || year > 2499) return;
  d.year = static_cast<std::uint16_t>(year);
  std::string rest = text.substr(dash + 1);
  dash = rest.find('-');
  if (dash == std::string::npos) return;
  const int month = string_utils::from_string<int>(rest.substr(0, dash));
  if (month < 1 || month > 12) return;
  d.month = static_cast<std::uint16_t>(month);
  rest = rest.substr(dash + 1);
  // Anything after a space is cut off, so a text with a time behind the date still parses. Without
  // a space, find returns npos and substr takes the whole rest.
  const int day = string_utils::from_string<int>(rest.substr(0, rest.find(' ')));
  if (day >= 1 && day <= 31) d.day = static_cast<std::uint16_t>(day);
}

void countdown_fx::parse_time(const std::string& text, date_time& d) {
  std::size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  d.hour = static_cast<std::uint16_t>(string_utils::from_string<int>(text.substr(0, colon)));
  std::string rest = text.substr(colon + 1);
  // The minute is read only when a second colon follows it: 18:30 sets the hour alone, 18:30:00
  // sets all three fields.
  colon = rest.find(':');
  if (colon == std::string::npos) return;
  const int minute = string_utils::from_string<int>(rest.substr(0, colon));
  if (minute >= 60) return;
  d.minute = static_cast<std::uint16_t>(minute);
  rest = rest.substr(colon + 1);
  const int second = string_utils::from_string<int>(rest.substr(0, rest.find(' ')));
  if (second < 60) d.second = static_cast<std::uint16_t>(second);
}

date_time countdown_fx::add_one_day(const date_time& d) {
  date_time next = d;
  // The sum is done in int and narrowed at the end; the time of day comes along with the copy.
  // 2024-12-31 overflows the month, then the year, and becomes 2025-01-01.
  int day = d.day + 1, month = d.month, year = d.year;
  if (day > countdown_month_length(year, month)) {
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  next.year = static_cast<std::uint16_t>(year);
  next.month = static_cast<std::uint16_t>(month);
  next.day = static_cast<std::uint16_t>(day);
  return next;
}

date_time countdown_fx::subtract_one_day(const date_time& d) {
  date_time previous = d;
  // Signed ints are needed, since day and month can pass through 0 here before they are corrected.
  int day = d.day - 1, month = d.month, year = d.year;
  if (day <= 0) {
    if (--month <= 0) {
      month = 12;
      --year;
    }
    // Looked up after month and year have moved back, as the length wanted is that of the month
    // before: 2024-03-01 becomes 2024-02-29.
    day = countdown_month_length(year, month);
  }
  previous.year = static_cast<std::uint16_t>(year);
  previous.month = static_cast<std::uint16_t>(month);
  previous.day = static_cast<std::uint16_t>(day);
  return previous;
}

countdown_fx::remaining_time countdown_fx::time_left(const date_time& reference, const date_time& target) {
  remaining_time left;
  date_time c = reference;
  int n = -1;
  // Steps whole days until the target is no longer ahead, so c overshoots by one step and n,
  // starting at -1, ends at the days that fit before it. From the 1st at 10:00:00 to the 3rd at
  // 12:30:15, c runs to the 4th and n to 2; the step back leaves the 3rd at 10:00:00, with 2:30:15
  // to go.
  while (is_earlier(c, target)) {
    c = add_one_day(c);
    ++n;
  }
  c = subtract_one_day(c);
  // No step was taken, so the reference is not earlier than the target. The result goes back with
  // its default values; the reached flag is cleared only below.
  if (n < 0) return left;
  left.reached = false;
  left.days = n;
  int c_minute = c.minute, c_hour = c.hour;
  // Subtracts with borrowing, from seconds upwards. From 10:45:50 to 12:30:15 the seconds are -35
  // and become 25, the minutes 30 - 46 become 44, and the hours are 12 - 11 = 1.
  left.seconds = target.second - c.second;
  if (left.seconds < 0) {
    left.seconds += 60;
    ++c_minute;
  }
  left.minutes = target.minute - c_minute;
  if (left.minutes < 0) {
    left.minutes += 60;
    ++c_hour;
  }
  left.hours = target.hour - c_hour;
  // Negative when the target lies past midnight: from 23:00 to 02:00 is -21, which becomes 3. No
  // day is borrowed, since the loop has already counted only whole days.
  if (left.hours < 0) left.hours += 24;
  // The day before the target is at most one whole day away: nothing left
  // of it means a whole day, not none.
  if (left.hours == 0 && left.minutes == 0 && left.seconds == 0) ++left.days;
  return left;
}

void countdown_fx::render(int width, int height) {
  const std::vector<gl::texture_rectangle>& inputs = get_inputs();
  // An input is required even while the countdown is running and would cover it; without one
  // nothing is drawn.
  if (inputs.empty() || !inputs[0].is_valid()) return;
  gl::engine& engine = *singleton<gl::engine>::get_instance();
  // A running countdown: the reference follows the clock.
  created_at = read_clock();
  const remaining_time left = time_left(created_at, target_date);
  if (left.reached) {
    gl::texture_rectangle input = inputs[0];
    input.draw(0, 0, 1, 1, true, false, false);
    return;
  }
  // Set only when numbers are drawn, so after the target is reached it still holds the last time
  // shown.
  last_drawn_ = left;
  const std::vector<std::string> numbers = left.texts();
  font_manager& fonts = *singleton<font_manager>::get_instance();
  const gl::font_style style("default_font", 11);
  // Measures in the same style that the draw helper below uses; the positions rely on the two
  // agreeing.
  const auto width_of = [&](const std::string& text) { return fonts.get_text_width(text, style); };
  const int w_d = width_of(numbers[0]), w_h = width_of(numbers[1]), w_m = width_of(numbers[2]),
            w_s = width_of(numbers[3]);
  const int t_d = width_of("jours"), t_h = width_of("heures"), t_m = width_of("minutes"), t_s = width_of("secondes");
  const int w_c = width_of(":");
  const int f = fonts.get_text_height(style);

  // Full width of the row: one gap after the days, a gap on each side of both colons, the colons
  // and the numbers. It must match the steps from x0 to x3. With numbers 20 wide, colons 5 and
  // both offsets 30, it is 30 + 120 + 10 + 80 = 240.
  const int total = days_offset + 4 * time_offset + 2 * w_c + w_d + w_h + w_m + w_s;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Half the row is taken from the middle of the output, and pos_x shifts it by per cent of the
  // width. At 1920 wide a row of 240 starts at 840, and pos_x = 10 adds 192.
  const int x0 = static_cast<int>(pos_x * 0.01f * w + static_cast<float>(width / 2) - static_cast<float>(total / 2));
  // In this projection y grows downwards, so a positive pos_y is subtracted to move the text up,
  // and the titles get a smaller y to stand above the numbers.
  const int y0 = static_cast<int>(static_cast<float>(height / 2) - pos_y * 0.01f * h + static_cast<float>(f / 2));
  const int y_title = y0 - title_leading - 2 * f;
  // Scaling shrinks the coordinate space, not the text: at scale 2 a width of 1920 has 960 units,
  // and each unit covers two pixels. The scales are divisors and must not be 0.
  const int ow = static_cast<int>(w / scale_x), oh = static_cast<int>(h / scale_y);

  // Undone by the two pops at the end, so a return added in between would leave the matrix stacks
  // unbalanced.
  engine.push_ortho(0, static_cast<float>(ow), static_cast<float>(oh), 0, -100, 100);
  engine.set_color(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  engine.set_color(static_cast<float>(color_bg_r) * 0.01f, static_cast<float>(color_bg_g) * 0.01f,
                   static_cast<float>(color_bg_b) * 0.01f, 1.0f);
  engine.draw_rectangle(0, 0, static_cast<float>(ow), static_cast<float>(oh));
  engine.set_color(static_cast<float>(color_text_r) * 0.01f, static_cast<float>(color_text_g) * 0.01f,
                   static_cast<float>(color_text_b) * 0.01f, 1.0f);
  glEnable(GL_BLEND);
  // The text is added to the background: over black it keeps its own colour, over red a blue text
  // turns magenta.
  glBlendFunc(GL_ONE, GL_ONE);
  const auto draw = [&](const std::string& text, int x, int y) {
    fonts.create_text(text, static_cast<float>(x), static_cast<float>(y), style, 6);
  };
  draw(numbers[0], x0, y0);
  // Centres the title over its number. The offset is negative when the title is wider: 20 against
  // 50 gives -15, so it starts left of the number.
  draw("jours", x0 + (w_d - t_d) / 2, y_title);
  const int x1 = x0 + days_offset + w_d;
  draw(numbers[1], x1, y0);
  draw("heures", x1 + (w_h - t_h) / 2, y_title);
  draw(":", x1 + w_h + time_offset, y0);
  // Past the hours, a gap, the colon and a second gap; the step to the seconds repeats this with
  // the width of the minutes.
  const int x2 = x1 + 2 * time_offset + w_c + w_h;
  draw(numbers[2], x2, y0);
  draw("minutes", x2 + (w_m - t_m) / 2, y_title);
  draw(":", x2 + w_m + time_offset, y0);
  const int x3 = x2 + 2 * time_offset + w_c + w_m;
  draw(numbers[3], x3, y0);
  draw("secondes", x3 + (w_s - t_s) / 2, y_title);
  glDisable(GL_BLEND);
  engine.pop_projection();
  engine.pop_modelview();
}

void countdown_fx::apply_parameters() {
  // Text that fails to parse leaves the earlier target fields in place, so target_date can differ
  // from what the parameter says until the members are stored again.
  parse_date(get_parameter(countdown_date_id).s_value, target_date);
  parse_time(get_parameter(countdown_time_id).s_value, target_date);
  scale_x = static_cast<float>(get_parameter(countdown_scale_x_id).value);
  scale_y = static_cast<float>(get_parameter(countdown_scale_y_id).value);
  pos_x = static_cast<float>(get_parameter(countdown_pos_x_id).value);
  pos_y = static_cast<float>(get_parameter(countdown_pos_y_id).value);
  // The cast drops fractions, so a slider at 30.9 gives 30, and storing the member afterwards puts
  // 30 into the parameter.
  for (const auto& [id, member] : countdown_int_members(*this)) *member = static_cast<int>(get_parameter(id).value);
}

void countdown_fx::store_parameters() {
  set_parameter_string(countdown_date_id, target_date.to_string(), false);
  set_parameter_string(countdown_time_id, target_date.get_time_string(), false);
  set_parameter_value(countdown_pos_x_id, pos_x, false);
  set_parameter_value(countdown_pos_y_id, pos_y, false);
  set_parameter_value(countdown_scale_x_id, scale_x, false);
  set_parameter_value(countdown_scale_y_id, scale_y, false);
  for (const auto& [id, member] : countdown_int_members(*this)) set_parameter_value(id, *member, false);
}

void countdown_fx::write(std::ostream& out) const {
  const std::string name = get_class_name();
  out << '<' << name << ">\n";
  out << "<date>\n" << target_date.to_string() << "\n</date>\n";
  out << "<time>\n" << target_date.get_time_string() << "\n</time>\n";
  // The blanks around the value matter: read takes whitespace-separated tokens, and a tag joined
  // to its number would match no entry there. The tag names must equal those in its tables.
  const auto value = [&out](const char* tag, auto v) { out << '<' << tag << "> " << v << " </" << tag << "> "; };
  value("pos_x", pos_x);
  value("pos_y", pos_y);
  value("scale_x", scale_x);
  value("scale_y", scale_y);
  value("time_font_size", time_font_size);
  value("title_font_size", title_font_size);
  value("color_text_r", color_text_r);
  value("color_text_g", color_text_g);
  value("color_text_b", color_text_b);
  value("color_bg_r", color_bg_r);
  value("color_bg_g", color_bg_g);
  value("color_bg_b", color_bg_b);
  value("days_offset", days_offset);
  value("time_offset", time_offset);
  value("title_leading", title_leading);
  out << "\n</" << name << ">\n";
}

void countdown_fx::read(std::istream& in) {
  const std::string name = get_class_name();
  if (!block_reading::open_block(in, name)) return;
  // Kept as a named object so that its scope lasts until read returns.
  const xml_utils::record_scope record = block_reading::effect_record(name);
  const std::string end_tag = "</" + name + '>';
  const std::array<std::pair<const char*, float*>, 4> floats{
      {{"pos_x", &pos_x}, {"pos_y", &pos_y}, {"scale_x", &scale_x}, {"scale_y", &scale_y}}};
  const std::array<std::pair<const char*, int*>, 11> ints{{{"time_font_size", &time_font_size},
                                                           {"title_font_size", &title_font_size},
                                                           {"color_text_r", &color_text_r},
                                                           {"color_text_g", &color_text_g},
                                                           {"color_text_b", &color_text_b},
                                                           {"color_bg_r", &color_bg_r},
                                                           {"color_bg_g", &color_bg_g},
                                                           {"color_bg_b", &color_bg_b},
                                                           {"days_offset", &days_offset},
                                                           {"time_offset", &time_offset},
                                                           {"title_leading", &title_leading}}};
  std::string token;
  // Tags may come in any order. Tokens that match nothing are passed over one at a time, and a
  // setting absent from the block keeps its current value.
  while (in >> token) {
    if (token == end_tag) break;
    if (token == "<date>" || token == "<time>") {
      std::string text;
      const std::string tag = token == "<date>" ? "date" : "time";
      block_reading::read_value(in, tag, text);
      if (tag == "date") parse_date(text, target_date);
      else parse_time(text, target_date);
      continue;
    }
    for (const auto& [tag, member] : floats)
      if (token == std::string("<") + tag + '>') block_reading::read_value(in, tag, *member);
    for (const auto& [tag, member] : ints)
      if (token == std::string("<") + tag + '>') block_reading::read_value(in, tag, *member);
  }
  block_reading::closes(xml_utils::token_met(in, token), end_tag);
  // Without this the parameters would still hold the old settings, and the next apply_parameters
  // would write them over the members just read.
  store_parameters();
}

}  // namespace oxel::media::fx
