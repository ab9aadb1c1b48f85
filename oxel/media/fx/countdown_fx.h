#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "oxel/date_time.h"
#include "oxel/media/fx/light_fx.h"

namespace oxel::media::fx {

// The "countdown_fx" effect: the days, hours, minutes and seconds left until a
// target date and time, each number with its caption, over a solid
// background; once the target is reached it shows its input unchanged. The
// remaining time is measured from the local time at each render. Its saved
// block holds its members, not its parameters.
class countdown_fx : public light_fx {
 public:
  // The four numbers left, each as drawn (at least two digits).
  struct remaining_time {
    bool reached = true;  // the target is not later than the reference
    int days = 0;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    std::vector<std::string> texts() const;
  };
  using clock_function = std::function<date_time()>;

  countdown_fx();
  static std::string get_display_name() { return "countdown_fx"; }

  // Where the effect reads the local time; the system clock by default
  // (an empty function restores it).
  static void set_clock(clock_function clock);
  static date_time read_clock();

  // Year (2012..2499), month (1..12) and day (1..31) in "Y-M-D", each stored
  // until the first refused or missing part.
  static void parse_date(const std::string& text, date_time& d);
  // Hour (unchecked), minute and second (below 60) in "H:M:S", likewise.
  static void parse_time(const std::string& text, date_time& d);
  // One calendar day forward or back (every fourth year a leap year); only
  // year, month and day change.
  static date_time add_one_day(const date_time& d);
  static date_time subtract_one_day(const date_time& d);
  static remaining_time time_left(const date_time& reference, const date_time& target);

  void init_gl() override {}
  void free_gl() override {}
  void render(int width, int height) override;
  void apply_parameters() override;
  void store_parameters() override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  date_time target_date;
  float pos_x = 0.0f;
  float pos_y = 0.0f;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  int time_font_size = 256;
  int title_font_size = 64;
  int color_text_r = 100, color_text_g = 100, color_text_b = 100;
  int color_bg_r = 0, color_bg_g = 0, color_bg_b = 0;
  int days_offset = 30;
  int time_offset = 30;
  int title_leading = 20;
  // The moment the remaining time is counted from: the local time at
  // construction, then at each render.
  date_time created_at;

  // The numbers of the last render that drew the countdown.
  const remaining_time& get_last_drawn() const { return last_drawn_; }

 private:
  remaining_time last_drawn_;
};

}  // namespace oxel::media::fx
