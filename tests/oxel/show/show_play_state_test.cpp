// What the show's panels and queries say of its play state: a show never
// started (a new one, or one stopped at its start) is at rest.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/show/clock/time_engine.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/time_line.h"
#include "tests/oxel/show/clip_page_test.h"

namespace oxel::show {
namespace {

using test_support::clip_page_test;

constexpr int screen_kind = clip_kind_master;
constexpr int own_clock_enable_offset = 1240;

class show_play_state : public clip_page_test {
 public:
  void command(int offset) {
    oglui::event e(0, base + offset);
    ASSERT_TRUE(show->oglui_callback(e));
  }
  // The value query of the Play/Pause item `offset`.
  bool queried_playing(int offset) {
    oglui::event e(0, base + offset);
    EXPECT_TRUE(show->get_oglui_value(e));
    return e.b_value;
  }
  bool toolbar_toggle(int offset) {
    auto* t = dynamic_cast<oglui::toggle*>(ui().get_item(base + offset, 0));
    EXPECT_NE(t, nullptr) << "no toolbar toggle " << offset;
    return t != nullptr && t->get_value();
  }
};

// For each state of the show, in turn on one show: the Play/Pause value
// queries, the Timeline's Play toggle and a screen's own clock switched on
// (it takes the show's time and speed) say playing exactly when the clock
// runs; the clock of a show never started stands at 0.
TEST_F(show_play_state, every_report_says_at_rest_for_a_show_never_started) {
  struct row {
    const char* name;
    std::function<void(show_play_state&)> bring;
    bool running;
    bool at_start;  // never started: the clock stands at 0
  };
  // The new show first: the cases after it change the same show.
  const row rows[] = {
      {"new", [](show_play_state&) {}, false, true},
      {"playing", [](show_play_state& t) { t.command(show_interface::play_command_offset); }, true, false},
      {"paused", [](show_play_state& t) { t.command(show_interface::pause_command_offset); }, false, false},
      {"stopped at its start while playing",
       [](show_play_state& t) {
         t.command(show_interface::play_command_offset);
         t.show->stop_at_start();
       },
       false, true},
  };
  time_engine& master = data().master_clock;
  time_engine& own = screen->get_time_engine();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    r.bring(*this);
    ASSERT_EQ(master.is_running(), r.running) << "the state the case stands for";
    const double before = master.get_current_time().get_usec();
    clock.advance_ms(2000);
    EXPECT_EQ(master.get_current_time().get_usec() > before, r.running);
    if (r.at_start) EXPECT_EQ(master.get_current_time().get_usec(), 0.0);
    EXPECT_EQ(master.get_running_speed(), r.running ? 1.0 : 0.0);

    EXPECT_EQ(queried_playing(show_interface::play_command_offset), r.running) << "the Play item's value";
    EXPECT_EQ(queried_playing(show_interface::pause_command_offset), r.running) << "the Pause item's value";
    show->get_time_line().toolbar_refresh_requested = true;
    show->get_time_line().update_toolbar_oglui();
    EXPECT_EQ(toolbar_toggle(show_interface::timeline_play_offset), r.running) << "the Timeline's Play toggle";

    // The screen's own clock, switched off and on again.
    seq->clear_container_selection();
    seq->current_screen_id = screen->screen_id;
    screen->layers.front()->containers.front()->selected = true;
    refresh();
    for (const bool state : {false, true}) {
      oglui::event e = item_event(screen_kind, own_clock_enable_offset, oglui::type_toggle);
      e.b_value = state;
      ASSERT_TRUE(editor().oglui_callback(e));
    }
    ASSERT_TRUE(screen->ite);
    EXPECT_EQ(own.is_running(), r.running) << "the screen's own clock, switched on";
    const double own_start = own.get_current_time().get_usec();
    clock.advance_ms(1000);
    EXPECT_EQ(own.get_current_time().get_usec() > own_start, r.running) << "the own clock moves only with the show";
  }
}

}  // namespace
}  // namespace oxel::show
