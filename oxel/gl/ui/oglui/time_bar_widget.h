#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "oxel/gl/ui/oglui/item.h"
#include "oxel/timing/time.h"

namespace oxel::oglui {

// A time ruler: major ticks labelled with time codes at an adaptive step,
// three minor ticks between them, a red triangle at the current time and a
// labelled reference time that fades in and out. A click (a press and a
// release with no move between) sets the current time to the time under the
// pointer, a double click too; a drag moves it on from where it stood at
// the press. The bar may be wider than its parent; only visible ticks are drawn.
class time_bar_widget : public item {
 public:
  explicit time_bar_widget(int id);

  int get_type() const override;
  void render(const vector2i& origin, float alpha) override;
  bool on_mouse(mouse_state& mouse) override;
  // A `value_changed` event of the bar's id sets the current time to its whole frames.
  void apply_event(const event& e) override;
  void write(std::ostream& out) const override;
  void read(std::istream& in) override;

  // The frames between two major ticks and their distance in pixels.
  struct tick_step {
    std::int64_t frames = 0;
    double pixels = 0.0;
  };
  // The tick step for the bar's width and length at the global frame rate.
  tick_step compute_tick_step() const;

  void set_current_time(const timing::time& t) { current_time_ = t; }
  const timing::time& get_current_time() const { return current_time_; }
  void set_reference_time(const timing::time& t) { reference_time_ = t; }
  const timing::time& get_reference_time() const { return reference_time_; }
  // The time at the bar's right end; the left end is time 0.
  void set_max_time_frame(const timing::time& t) { max_time_frame_ = t; }
  const timing::time& get_max_time_frame() const { return max_time_frame_; }
  void set_division_interval(int pixels) { division_interval_ = pixels; }
  void set_min_division_interval(int pixels) { min_division_interval_ = pixels; }
  void set_show_reference_time(bool show) { show_reference_time_ = show; }
  bool shows_reference_time() const { return show_reference_time_; }
  float get_reference_time_alpha() const { return reference_time_alpha_; }

  // Posts `value_changed` with the current time in frames.
  void post_time_event(bool need_remote_update);

 protected:
  timing::time current_time_;
  timing::time reference_time_;
  timing::time max_time_frame_;
  int division_interval_ = 160;
  int min_division_interval_ = 80;
  bool show_reference_time_ = false;
  float reference_time_alpha_ = 0.0f;
  // The reference label as last drawn (tick labels use the item's cache).
  item_texture reference_cache_;
  // The pointer moved with the button held since the press: the release
  // ends a drag rather than a click.
  bool dragged_ = false;

 private:
  // The time under a pointer at `x` pixels from the bar's left edge.
  timing::time time_at(int x) const;
  // The pixel of a time from the bar's left edge; 0 while the bar has no length.
  double pixel_of(const timing::time& t) const;
  void draw_ticks(const vector2i& origin, float alpha);
  void draw_reference(const vector2i& origin, float alpha);
};

}  // namespace oxel::oglui
