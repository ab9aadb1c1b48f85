// Playing, pausing and moving the show's clocks, and the pause cues.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>

#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/panels/cue_interface.h"
#include "oxel/show/ui/panel_text.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/show_panels.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

timing::time transport_frames(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

constexpr int base = 5000;
constexpr int pause_item = base + show_interface::timeline_pause_offset;
constexpr int play_item = base + show_interface::timeline_play_offset;
constexpr int own_pause_item = base + show_interface::sub_sequence_pause_offset;

class show_transport : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<cue_interface>::destroy_instance();
    show = std::make_unique<show_interface>();
    show->ui_id_base = base;
    show->get_time_line().ui_id_base = base;
    current = show->get_sequence_interface().get_current_sequence();
    root = current->sub_sequences.front();
  }
  void TearDown() override {
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<cue_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    show_test::TearDown();
  }
  // A cue pressing `item` after `delay` frames.
  static void add_cue(int cue_id, int item, std::int64_t delay) {
    cue c;
    c.id = cue_id;
    cue_event_info e;
    e.event = oglui::event(0, item);
    e.execution_delay = transport_frames(delay);
    c.event_list.push_back(e);
    singleton<cue_interface>::get_instance()->cues.push_back(c);
  }
  // A Cue clip of `cue_id` at `start` frames on a new layer of `part`.
  static layer* add_cue_clip(sub_sequence* part, int cue_id, std::int64_t start) {
    layer* row = part->add_layer(false);
    auto clip = row->create_container(row->id, transport_frames(start), clip_kind_cue);
    clip->state.ci = cue_id;
    clip->duration = transport_frames(30);
    return row;
  }
  // Plays the master clock from `from` frames and checks once per frame
  // for `count` frames.
  void play_frames(std::int64_t from, int count) {
    show->set_time(transport_frames(from), 0, false);
    show->get_show_data().master_clock.set_play_speed(1.0);
    for (int i = 0; i < count; ++i) {
      clock.advance_us(1e6 / 30.0);
      show->pre_check_pause_cue();
    }
  }
  timing::time master_time() { return show->get_show_data().master_clock.get_current_time(); }

  std::unique_ptr<show_interface> show;
  sequence* current = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(show_transport, speed_one_resumes_a_paused_clock_where_it_stopped) {
  time_engine& engine = show->get_show_data().master_clock;
  engine.set_time_now(timing::time(2e6));
  engine.play();
  clock.advance_ms(500);
  engine.pause();
  clock.advance_ms(3000);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 2.5e6, 1.0);
  engine.set_play_speed(1.0);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 2.5e6, 1.0);
  clock.advance_ms(1000);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 3.5e6, 1.0);
  // On a running clock a new speed keeps the time it has reached.
  engine.set_play_speed(2.0);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 3.5e6, 1.0);
  clock.advance_ms(1000);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 5.5e6, 1.0);
  // An explicit start stamp: the time counts from it.
  engine.set_play_speed(1.0);
  engine.set_time(timing::time(1e6), timing::get_precise_time_ms() - 250);
  EXPECT_NEAR(engine.get_current_time().get_usec(), 1.25e6, 1.0);
}

// The show's play and pause commands are speed reports: the clock, the
// timeline's speed (saved with the project) and every layer take the speed,
// and a timeline record saved playing starts the clock of the show that reads it.
TEST_F(show_transport, play_and_pause_commands_reach_the_clock_the_timeline_and_the_layers) {
  layer* row = root->add_layer(false);
  const std::pair<int, double> commands[] = {{show_interface::play_command_offset, 1.0},
                                             {show_interface::pause_command_offset, 0.0},
                                             {show_interface::play_command_offset, 1.0}};
  for (const auto& [offset, speed] : commands) {
    SCOPED_TRACE(offset);
    oglui::event e(0, base + offset);
    EXPECT_TRUE(show->oglui_callback(e));
    EXPECT_EQ(show->get_show_data().master_clock.get_play_speed(), speed);
    EXPECT_EQ(show->get_show_data().master_clock.is_running(), speed != 0.0);
    EXPECT_EQ(show->get_time_line().play_speed, speed);
    EXPECT_EQ(row->play_speed, speed);
  }

  std::ostringstream saved;
  write_time_line(saved, show->get_time_line());
  show_interface loaded;
  EXPECT_FALSE(loaded.get_show_data().master_clock.is_running()) << "a new show's clock has not started";
  std::istringstream in(saved.str());
  ASSERT_TRUE(read_time_line(in, loaded.get_time_line()));
  EXPECT_EQ(loaded.get_time_line().play_speed, 1.0);
  EXPECT_TRUE(loaded.get_show_data().master_clock.is_running());
  clock.advance_ms(400);
  EXPECT_NEAR(loaded.get_show_data().master_clock.get_current_time().get_usec(), 4e5, 1.0);
}

// A show stopped at its start is a new show at rest, however it stood: its
// clock reads 0 as time goes by and is not running, at a new clock's speed,
// the timeline (saved with the project) and the layers are paused at 0, the
// pause cues are checked from where a new show's are; played, it runs from 0.
TEST_F(show_transport, a_show_stopped_at_its_start_rests_at_zero_as_a_new_show_until_it_plays) {
  struct row {
    const char* case_name;
    double speed;  // the clock's speed before the stop, from 20 s
    bool started;
  };
  const row rows[] = {{"playing", 1.0, true},
                      {"playing backwards", -1.0, true},
                      {"paused", 0.0, true},
                      {"never started", 1.0, false}};
  show_interface fresh;
  std::ostringstream fresh_record;
  write_time_line(fresh_record, fresh.get_time_line());
  for (const row& r : rows) {
    SCOPED_TRACE(r.case_name);
    show = std::make_unique<show_interface>();
    show->ui_id_base = base;
    show->get_time_line().ui_id_base = base;
    layer* row_layer = show->get_sequence_interface().get_current_sequence()->sub_sequences.front()->add_layer(false);
    if (r.started) {
      show->set_time(timing::time(20e6), 0, false);
      oglui::event speed(0, base + (r.speed != 0.0 ? show_interface::play_command_offset
                                                    : show_interface::pause_command_offset));
      ASSERT_TRUE(show->oglui_callback(speed));
      show->get_show_data().master_clock.set_play_speed(r.speed);
      clock.advance_ms(1700);
      show->on_time_set();
    }
    show->stop_at_start();
    const time_engine& engine = show->get_show_data().master_clock;
    EXPECT_FALSE(engine.is_running());
    EXPECT_EQ(engine.get_play_speed(), fresh.get_show_data().master_clock.get_play_speed());
    clock.advance_ms(3000);
    show->on_time_set();
    EXPECT_TRUE(engine.get_current_time().is_zero());
    EXPECT_TRUE(show->get_time_line().time_current.is_zero());
    EXPECT_TRUE(show->get_layer_interface().current_time.is_zero());
    EXPECT_EQ(row_layer->play_speed, 0.0);
    std::ostringstream record;
    write_time_line(record, show->get_time_line());
    EXPECT_EQ(record.str(), fresh_record.str()) << "the saved timeline is a new show's";
    EXPECT_EQ(show->last_pause_check_time, fresh.last_pause_check_time);

    oglui::event play(0, base + show_interface::play_command_offset);
    ASSERT_TRUE(show->oglui_callback(play));
    clock.advance_ms(500);
    show->on_time_set();
    EXPECT_NEAR(show->get_time_line().time_current.get_usec(), 5e5, 1.0) << "it plays from 0";
  }
}

TEST_F(show_transport, a_zero_delay_pause_cue_stops_the_show_exactly_at_the_clip_start) {
  auto* panel = new oglui::container("toolbar", 77, true, false, false, oglui::vector2i(0, 0));
  auto* pause = new oglui::toggle("Pause", pause_item, false);
  auto* play = new oglui::toggle("Play", play_item, true);
  panel->add_item(pause);
  panel->add_item(play);
  singleton<oglui::oglui_interface>::get_instance()->add_container(panel);
  add_cue(4, pause_item, 0);
  add_cue_clip(root, 4, 45);
  layer* other = root->add_layer(false);

  play_frames(30, 20);
  EXPECT_EQ(master_time(), transport_frames(45));
  EXPECT_EQ(show->get_show_data().master_clock.get_play_speed(), 0.0);
  EXPECT_EQ(show->get_time_line().time_current, transport_frames(45));
  EXPECT_EQ(show->get_time_line().get_play_speed(), 0.0);
  EXPECT_TRUE(pause->get_value());
  EXPECT_FALSE(play->get_value());
  EXPECT_EQ(other->play_speed, 0.0);
  for (layer* row : current->get_layers()) EXPECT_EQ(row->play_speed, 0.0);

  // Playing on from the cue does not stop again at the same start...
  show->get_show_data().master_clock.set_play_speed(1.0);
  for (int i = 0; i < 10; ++i) {
    clock.advance_us(1e6 / 30.0);
    show->pre_check_pause_cue();
  }
  EXPECT_GT(master_time(), transport_frames(50));
  // ...but seeking back before it re-arms it.
  play_frames(40, 10);
  EXPECT_EQ(master_time(), transport_frames(45));
  // A seek back to exactly the cue's start counts it as crossed at the next check.
  play_frames(46, 10);
  EXPECT_GT(master_time(), transport_frames(50));
  play_frames(45, 1);
  EXPECT_EQ(master_time(), transport_frames(45));
  EXPECT_EQ(show->get_show_data().master_clock.get_play_speed(), 0.0);
}

TEST_F(show_transport, cues_that_do_not_pause_now_leave_the_show_playing) {
  add_cue(1, pause_item, 1);        // one frame of delay
  add_cue(2, pause_item + 1, 0);    // another item
  add_cue(3, pause_item, 0);
  add_cue_clip(root, 1, 40);
  add_cue_clip(root, 2, 41);
  add_cue_clip(root, 99, 42);       // no such cue
  add_cue_clip(root, 3, 43)->visible = false;
  play_frames(30, 20);
  EXPECT_EQ(show->get_show_data().master_clock.get_play_speed(), 1.0);
  EXPECT_GT(master_time(), transport_frames(49));
}

TEST_F(show_transport, two_cues_crossed_in_one_frame_pause_at_the_later_layer) {
  add_cue(1, pause_item, 0);
  add_cue_clip(root, 1, 44);
  add_cue_clip(root, 1, 41);
  show->set_time(transport_frames(40), 0, false);
  show->pre_check_pause_cue();
  show->get_show_data().master_clock.set_play_speed(1.0);
  clock.advance_us(5 * 1e6 / 30.0);  // one long frame crosses both starts
  show->pre_check_pause_cue();
  EXPECT_EQ(master_time(), transport_frames(41));
}

TEST_F(show_transport, a_cue_on_an_own_clock_stops_only_that_sub_sequence) {
  add_cue(6, own_pause_item, 0);
  add_cue(7, pause_item, 0);
  sub_sequence* compo = current->add_sub_sequence(3);
  compo->ite = true;
  add_cue_clip(compo, 6, 20);
  add_cue_clip(compo, 7, 22);  // presses the master's Pause: not for an own clock
  time_engine& own = compo->get_time_engine();
  own.set_time_now(transport_frames(10));
  own.set_play_speed(1.0);
  show->get_show_data().master_clock.set_time_now(transport_frames(100));
  show->get_show_data().master_clock.set_play_speed(1.0);
  for (int i = 0; i < 15; ++i) {
    clock.advance_us(1e6 / 30.0);
    show->pre_check_pause_cue();
  }
  EXPECT_EQ(own.get_current_time(), transport_frames(20));
  EXPECT_EQ(own.get_play_speed(), 0.0);
  EXPECT_EQ(show->get_show_data().master_clock.get_play_speed(), 1.0);
  EXPECT_GT(master_time(), transport_frames(114));
}

TEST_F(show_transport, a_guarded_time_belongs_to_the_master_while_sync_is_fresh) {
  time_engine& engine = show->get_show_data().master_clock;
  engine.set_play_speed(0.0);
  engine.set_time_now(transport_frames(10));
  engine.set_last_sync_stamp();
  clock.advance_ms(4000);
  show->set_time(transport_frames(300), 0, true);
  EXPECT_EQ(engine.get_current_time(), transport_frames(10));
  clock.advance_ms(2000);
  show->set_time(transport_frames(300), 0, true);
  EXPECT_EQ(engine.get_current_time(), transport_frames(300));
  // Unguarded, or on the master, the time always moves.
  engine.set_last_sync_stamp();
  show->set_time(transport_frames(20), 0, false);
  EXPECT_EQ(engine.get_current_time(), transport_frames(20));
  engine.set_master(true);
  show->set_time(transport_frames(30), 0, true);
  EXPECT_EQ(engine.get_current_time(), transport_frames(30));
}

// A move of the master clock reaches every panel: the timeline's time, the
// keyframe editor's views that have a panel (a stored view without one
// keeps its time) and the clip editor's time; a later frame of a playing
// show carries the running time along.
TEST_F(show_transport, a_seek_and_a_playing_frame_hand_the_clock_time_to_every_panel) {
  keyframe_editor& keys = show->get_keyframe_editor();
  keys.views.resize(2);
  keys.views[0].panel = std::make_shared<keyframe_editor_panel>();
  keys.views[1].current_time = transport_frames(7);
  show->set_time(transport_frames(90), 0, false);
  EXPECT_EQ(show->get_time_line().time_current.to_frames(), 90);
  EXPECT_EQ(keys.views[0].current_time.to_frames(), 90);
  EXPECT_EQ(keys.views[1].current_time.to_frames(), 7);
  EXPECT_EQ(show->get_layer_interface().current_time.to_frames(), 90);

  show->get_show_data().master_clock.set_play_speed(1.0);
  clock.advance_us(10 * 1e6 / 30.0);
  show->on_time_set();
  EXPECT_EQ(show->get_time_line().time_current.to_frames(), 100);
  EXPECT_EQ(keys.views[0].current_time.to_frames(), 100);
  EXPECT_EQ(show->get_layer_interface().current_time.to_frames(), 100);
}

// The effect graph's last evaluation time only ever goes back: a seek before
// it pulls it to 1 ms before the seek, a seek at or after it leaves it.
TEST_F(show_transport, a_seek_before_the_graph_evaluation_pulls_that_time_to_just_before_the_seek) {
  struct row {
    std::int64_t seek_frames;
    double expected_us;
  };
  const timing::time evaluated = transport_frames(90);
  for (const row r : {row{60, transport_frames(60).get_usec() - 1000.0},
                      row{0, -1000.0},
                      row{90, evaluated.get_usec()},
                      row{120, evaluated.get_usec()}}) {
    fx_graph_interface& graph = show->get_fx_tree_interface();
    graph.last_evaluation_time = evaluated;
    show->set_time(transport_frames(r.seek_frames), 0, false);
    EXPECT_DOUBLE_EQ(graph.last_evaluation_time.get_usec(), r.expected_us) << r.seek_frames;
  }
}

TEST_F(show_transport, a_new_frame_rate_keeps_every_clock_time) {
  time_engine& engine = show->get_show_data().master_clock;
  engine.set_play_speed(0.0);
  engine.set_time_now(timing::time(2e6));
  time_engine& own = root->get_time_engine();
  own.set_time_now(timing::time(3e6));
  show->set_frame_rate(25000);
  EXPECT_EQ(engine.get_current_time(), timing::time(2e6));
  EXPECT_EQ(own.get_current_time(), timing::time(3e6));
  EXPECT_EQ(engine.get_frame_rate(), 25000);
  EXPECT_EQ(own.get_frame_rate(), 25000);
  EXPECT_EQ(engine.get_current_time().to_frames(), 50);
  timing::set_frame_rate_milli(30000);
}

}  // namespace
}  // namespace oxel::show
