/*
 * Checks how a show reacts to its media library, to media task news and to the play head passing
 * clips that have mappings, using players that only remember a path. The fixture installs the
 * player factory before a test builds its show, so the layers get these players, and takes it out
 * again afterwards. A lock in the library reaches the show through its registered callback, which
 * closes players on the main thread before the lock call returns. Task news sent through a
 * notifier waits in the show's queue until it is dispatched. The last test does without the
 * fixture and looks at the default player.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "oxel/panels/color_correction_interface.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/notification_center.h"
#include "oxel/notifier.h"
#include "oxel/show/media_show_player.h"
#include "oxel/show/show_mappings.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/singleton.h"
#include "oxel/threading/main_thread_dispatcher.h"
#include "oxel/threading/thread_id.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

// A player that pretends to open any path.
class file_player : public null_player {
 public:
  explicit file_player(int option) : null_player(option) {}
  // Touches no disk and succeeds for whatever path it gets, so the media files named in the tests
  // need not exist.
  bool open(const std::string& path, int, bool) override {
    path_ = path;
    return true;
  }
  // Counts every call, also one on a player that is already closed, so a count of 1 shows that a
  // lock did not close the same player twice.
  void close() override {
    path_.clear();
    ++closes;
  }
  bool is_open() const override { return !path_.empty(); }
  std::string get_file_name(bool) const override { return path_; }
  int closes = 0;

 private:
  std::string path_;
};

// A task with no work in it; its type is chosen by the test because the show decides by type
// whether a finished task reloads clips.
class test_task : public media::media_task {
 public:
  explicit test_task(int type) : type_(type) {}
  std::string get_name() const override { return "test"; }
  int get_type() const override { return type_; }

 private:
  int type_;
};

class show_media_test : public test_support::show_test {
 protected:
  void SetUp() override {
    show_test::SetUp();
    // Makes the test's thread the owner, the one on which work handed over from other threads is
    // carried out.
    threading::main_thread_dispatcher::get_instance().set_owner(threading::get_current_thread_id());
    // Has to come before a show is built, because a layer makes its players when it is
    // constructed. A factory set later would leave the default players in place.
    set_player_factory([](int option) { return std::make_unique<file_player>(option); });
  }
  void TearDown() override {
    set_player_factory(nullptr);
    singleton<color_correction_interface>::destroy_instance();
    singleton<mapping::mapping_manager>::destroy_instance();
    show_test::TearDown();
  }
  // The cast is unchecked: it holds only for layers built while the fixture's factory is
  // installed.
  static file_player& player_of(layer* row) { return static_cast<file_player&>(*row->player); }
  static layer* master_of(sequence* s) { return s->sub_sequences.front()->layers.front(); }
};

}  // namespace

TEST_F(show_media_test, the_show_keeps_one_registration_with_the_media_library) {
  // Declared outside the inner block so that it outlives the show, whose destruction takes the
  // registration out of this library.
  media::media_system system;
  {
    show_interface show;
    show.set_media_system(&system);
    EXPECT_EQ(show_interface::get_media_system(), &system);
    EXPECT_EQ(get_media_system(), &system);  // the same system for the effect and graph code
    EXPECT_EQ(system.get_media_library().get_callback_count(), 1u);
    show.set_media_system(&system);  // replaced, not added
    EXPECT_EQ(system.get_media_library().get_callback_count(), 1u);
  }
  EXPECT_EQ(system.get_media_library().get_callback_count(), 0u);
  show_interface show;
  // Null is a valid argument: it clears both getters and leaves the show without a callback.
  show.set_media_system(nullptr);
  EXPECT_EQ(show_interface::get_media_system(), nullptr);
  EXPECT_EQ(get_media_system(), nullptr);
  EXPECT_EQ(show.media_library_callback, nullptr);
}

TEST_F(show_media_test, a_locked_file_is_closed_in_the_current_sequence_and_its_compositions_only) {
  media::media_system system;
  show_interface show;
  show.set_media_system(&system);
  sequence_interface& seqs = show.get_sequence_interface();
  sequence* first = seqs.get_current_sequence();
  sequence* played = seqs.add_sequence(true);
  sequence* other = seqs.add_sequence();
  // Set by hand, so that the first sequence is the current one whatever adding the others did to
  // the selection.
  seqs.current_sequence_id = first->id;
  master_of(first)->create_container(-1, timing::time(1e6), clip_kind_composition)->state.comst.id = played->id;

  for (sequence* s : {first, played, other}) master_of(s)->player->open("/media/clip.mov", 0, false);
  master_of(first)->previous_player->open("/media/keep.mov", 0, false);
  master_of(first)->preload_player->open("/media/clip.mov", 0, false);

  // Called on the main thread, so the players are already closed when the call returns and no
  // dispatching is needed before the checks.
  system.get_media_library().lock_media("clip.mov");  // by file name, as the library names it

  EXPECT_FALSE(master_of(first)->player->is_open());
  EXPECT_FALSE(master_of(first)->preload_player->is_open());
  EXPECT_TRUE(master_of(first)->previous_player->is_open());  // another file
  EXPECT_FALSE(master_of(played)->player->is_open());
  EXPECT_TRUE(master_of(other)->player->is_open());  // not shown now
  EXPECT_EQ(player_of(master_of(first)).closes, 1);

  // A current Media clip whose media is held lets go of it: it opens afresh
  // at its next activation, and its dissolve player closes whatever it holds.
  layer* row = first->sub_sequences.front()->add_layer(false);
  auto clip = row->create_container(-1, timing::time(0.0), clip_kind_media);
  clip->state.mn2 = "clip.mov";
  clip->changed = false;
  // No frame is played in this test, so the current clip is set by hand; close_media_in looks at
  // that clip's media name as well as at the players.
  row->current_container_id = clip->id;
  row->previous_player->open("/media/other.mov", 0, false);
  EXPECT_EQ(row->close_media_in(system.get_media_library()), 1);
  EXPECT_TRUE(clip->changed);
  EXPECT_FALSE(row->previous_player->is_open());
  // Media not held changes nothing.
  clip->changed = false;
  clip->state.mn2 = "free.mov";
  row->previous_player->open("/media/other.mov", 0, false);
  EXPECT_EQ(row->close_media_in(system.get_media_library()), 0);
  EXPECT_FALSE(clip->changed);
  EXPECT_TRUE(row->previous_player->is_open());
}

// A lock reported from a task's thread is carried to the main thread, and the
// reporting call returns only once the players are closed.
TEST_F(show_media_test, a_lock_from_another_thread_closes_the_player_before_the_call_returns) {
  media::media_system system;
  show_interface show;
  show.set_media_system(&system);
  layer* row = master_of(show.get_sequence_interface().get_current_sequence());
  row->player->open("/media/clip.mov", 0, false);
  std::atomic<bool> done{false};
  // Starts as true, the failing value, so the test passes only if the task really saw the player
  // closed.
  std::atomic<bool> open_after_return{true};
  std::thread task([&] {
    system.get_media_library().lock_media("clip.mov");
    open_after_return = row->player->is_open();
    done = true;
  });
  // The task's lock call waits for this thread to run the closing work. Joining at once would
  // leave both threads waiting for each other, so the queue is run until the task reports that it
  // is done.
  while (!done) {
    threading::main_thread_dispatcher::get_instance().execute();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  task.join();
  EXPECT_FALSE(open_after_return);
  EXPECT_EQ(player_of(row).closes, 1);
}

// Compositions one level down are released; a sequence two levels down is not.
TEST_F(show_media_test, a_lock_reaches_one_composition_level_only) {
  media::media_system system;
  show_interface show;
  show.set_media_system(&system);
  sequence_interface& seqs = show.get_sequence_interface();
  sequence* first = seqs.get_current_sequence();
  sequence* middle = seqs.add_sequence(true);
  sequence* deep = seqs.add_sequence(true);
  seqs.current_sequence_id = first->id;
  // Builds a chain in which the first sequence plays the middle one and the middle one plays the
  // deep one; only the first is current.
  master_of(first)->create_container(-1, timing::time(0.0), clip_kind_composition)->state.comst.id = middle->id;
  master_of(middle)->create_container(-1, timing::time(0.0), clip_kind_composition)->state.comst.id = deep->id;
  for (sequence* s : {first, middle, deep}) master_of(s)->player->open("/media/clip.mov", 0, false);
  system.get_media_library().lock_media("clip.mov");
  EXPECT_FALSE(master_of(first)->player->is_open());
  EXPECT_FALSE(master_of(middle)->player->is_open());
  EXPECT_TRUE(master_of(deep)->player->is_open());
}

TEST_F(show_media_test, clip_mappings_are_on_while_their_clip_covers_the_play_head) {
  show_interface show;
  sequence* current = show.get_sequence_interface().get_current_sequence();
  sub_sequence* part = current->sub_sequences.front();
  layer* row = part->add_layer(false);
  auto first = row->create_container(-1, timing::time(1e6), clip_kind_fx_stack);
  // The first clip covers 1e6 up to 3e6 and the second 4e6 up to 5e6. The start belongs to a clip
  // and the end does not: the frame at 1.0 turns the first mapping on, and the one at 3.0 turns it
  // off.
  first->duration = timing::time(2e6);
  auto second = row->create_container(-1, timing::time(4e6), clip_kind_fx_stack);
  second->duration = timing::time(1e6);
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  const auto add = [&](int clip_id, bool dynamic) {
    mapping::mapping_data m;
    m.local_event.string_id = make_mapping_reference(current->id, part->id, clip_id);
    m.dynamic = dynamic;
    // Dynamic mappings start off and the fixed one starts on, so the fixed one staying on while
    // its clip is not playing shows that the play head leaves it alone.
    m.active = !dynamic;
    return mappings->add_mapping(m);
  };
  const int first_mapping = add(first->id, true);
  const int second_mapping = add(second->id, true);
  const int fixed_mapping = add(second->id, false);
  const struct {
    double t;
    bool first_on, second_on;
  } frames[] = {{0.5, false, false}, {1.0, true, false}, {2.9, true, false}, {3.0, false, false},
                {4.5, false, true},  {5.0, false, false}, {1.5, true, false}};
  // The last frame jumps back from 5.0 to 1.5, so a mapping must also come on again when time runs
  // backwards. It leaves the play head in the first clip, which the map check below relies on.
  for (const auto& f : frames) {
    current->update_layers(timing::time(f.t * 1e6), false, false);
    EXPECT_EQ(mappings->find_mapping(first_mapping)->active, f.first_on) << f.t;
    EXPECT_EQ(mappings->find_mapping(second_mapping)->active, f.second_on) << f.t;
    EXPECT_TRUE(mappings->find_mapping(fixed_mapping)->active) << f.t;
  }
  // The master clip covers the whole show; each layer names the clip under the play head.
  const int master_clip = part->layers.front()->containers.front()->id;
  EXPECT_EQ(current->container_map,
            (std::map<int, int>{{part->layers.front()->id, master_clip}, {row->id, first->id}}));
}

TEST_F(show_media_test, media_task_news_ask_for_refresh_and_a_finished_selection_task_reloads_selected_media_clips) {
  show_interface show;
  layer* row = master_of(show.get_sequence_interface().get_current_sequence());
  auto media_clip = row->create_container(-1, timing::time(1e6), clip_kind_media);
  auto other_media = row->create_container(-1, timing::time(2e6), clip_kind_media);
  auto fx_clip = row->create_container(-1, timing::time(3e6), clip_kind_fx_stack);
  for (const auto& clip : {media_clip, other_media, fx_clip}) clip->changed = false;
  // Each of the other two clips misses one condition: one is a Media clip that is not selected,
  // the other is selected but is no Media clip.
  media_clip->selected = fx_clip->selected = true;
  const std::uint32_t panel_bits = (1u << layer_interface::module_type) | (1u << time_line::module_type);

  struct row_case {
    int task_type;
    int code;
    bool refresh_flag;
    bool reloads;
  };
  // A reload needs task type 16, code 8 and the refresh flag together. The first three cases each
  // miss one of these, and only the last has them all; the panels are asked to refresh in all
  // four.
  for (const row_case& c : {row_case{16, 4, true, false}, row_case{16, 8, false, false}, row_case{6, 8, true, false},
                            row_case{16, 8, true, true}}) {
    show.update_requests.set_bits(0);
    media_clip->changed = false;
    // The counter keeps growing from case to case, so the check compares the difference and not
    // the total.
    const int refreshes = show.get_layer_interface().get_selected_clips_refresh_count();
    auto task = std::make_shared<test_task>(c.task_type);
    task->set_show_refresh_flag(c.refresh_flag);
    show.process_notification_object(nullptr, std::make_shared<media::media_task_notification>(c.code, task));
    EXPECT_EQ(show.update_requests.get_bits() & panel_bits, panel_bits);
    EXPECT_EQ(media_clip->changed, c.reloads) << c.task_type << " " << c.code;
    EXPECT_EQ(show.get_layer_interface().get_selected_clips_refresh_count() - refreshes, c.reloads ? 1 : 0);
    EXPECT_FALSE(other_media->changed);
    EXPECT_FALSE(fx_clip->changed);
  }
}

TEST_F(show_media_test, notifications_of_the_task_manager_reach_the_show_through_its_queue) {
  show_interface show;
  notifier sender("MEDIA_TASK_MANAGER");
  // Another payload type is ignored.
  class other : public notification_object {
   public:
    std::string get_type_name() const override { return "OTHER"; }
  };
  send_notification(&sender, std::make_shared<other>());
  show.dispatch_queued_events();
  EXPECT_EQ(show.update_requests.get_bits(), 0u);
  send_notification(&sender, std::make_shared<media::media_task_notification>(0, std::make_shared<test_task>(0)));
  EXPECT_EQ(show.update_requests.get_bits(), 0u);  // only queued
  show.dispatch_queued_events();
  EXPECT_NE(show.update_requests.get_bits(), 0u);
}

TEST_F(show_media_test, clip_mapping_texts_name_the_clip_and_remapping_copies_its_mappings) {
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  mapping::mapping_data m;
  m.local_event.string_id = make_mapping_reference(1, 2, 7);
  mappings->add_mapping(m);
  EXPECT_EQ(make_mapping_reference(1, 2, 7), "</sid> 1 </ssid> 2 </cid> 7 ");
  // A part given as -1 is left out together with its tag.
  EXPECT_EQ(make_mapping_reference(-1, -1, 7), "</cid> 7 ");

  std::ostringstream none;
  get_remapped_mappings_text(none, -1, 9, 2, 2, 1, 1);
  EXPECT_EQ(none.str(), "");
  std::ostringstream copied;
  // Clip 7 becomes 9 and sub-sequence 2 becomes 5, while sequence 1 stays as it is because its new
  // id is -1. Besides writing text, the call adds the copy to the manager, which is why the count
  // below is 2. The earlier call, with -1 as the old clip, copied nothing.
  get_remapped_mappings_text(copied, 7, 9, 2, 5, 1, -1);  // the sequence pair is not given
  EXPECT_NE(copied.str().find("</sid> 1 </ssid> 5 </cid> 9 "), std::string::npos);
  ASSERT_EQ(mappings->get_mapping_count(), 2u);
  const auto& unbound = mappings->get_mappings().at(mapping::no_external_device_type);
  EXPECT_EQ(unbound.back().local_event.string_id, "</sid> 1 </ssid> 5 </cid> 9 ");
}

TEST(show_player_default, the_default_player_is_the_media_player_and_opens_nothing_undecodable) {
  // This test has no fixture to set the factory up, so it selects the default one itself.
  set_player_factory(nullptr);
  auto player = make_player(1);
  auto* media_player = dynamic_cast<media_show_player*>(player.get());
  ASSERT_NE(media_player, nullptr);
  EXPECT_EQ(media_player->get_option(), 1);
  EXPECT_FALSE(player->open("/no/such/file.mov", 1, false));
  EXPECT_FALSE(player->open("/no/such/file.unknownext", 1, true));
  EXPECT_FALSE(player->is_open());
  EXPECT_DOUBLE_EQ(player->get_frame_rate(), 0.0);
  EXPECT_EQ(player->get_current_frame(false), 0);
  player->play();  // nothing without a decoder
  EXPECT_DOUBLE_EQ(player->get_play_speed(), 0.0);
  player->close();
  EXPECT_EQ(player->get_file_name(true), "");

  // A layer gets its player from the same default, even when it is built without a parent.
  layer row(nullptr);
  EXPECT_NE(dynamic_cast<media_show_player*>(row.player.get()), nullptr);
}

}  // namespace oxel::show
