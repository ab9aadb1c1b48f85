// The free-run synchronisation between servers: the datagram, the clock's
// acceptance rules, the collect and apply steps, and two shows kept together
// over a loopback UDP port.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "oxel/log_level.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/free_run_sync.h"
#include "oxel/show/clock/free_run_sync_datagram.h"
#include "oxel/show/media_show_player.h"
#include "oxel/show/show_data.h"
#include "oxel/singleton.h"
#include "oxel/socket/socket_udp.h"
#include "oxel/system/folder_registry.h"
#include "oxel/video/uncompressed_vci_encoder.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

using sync_test = test_support::show_test;

std::string datagram_of(std::uint32_t sender, std::uint32_t sequence,
                        std::vector<std::pair<std::int32_t, std::int64_t>> entries) {
  free_run_sync_datagram d;
  d.sender_id = sender;
  d.sequence = sequence;
  d.entries = std::move(entries);
  return d.encode();
}

TEST(free_run_sync_datagram, encodes_and_checks_every_header_field) {
  const std::string good = datagram_of(0xA1B2C3D4u, 7, {{0, 5}, {3, -1}, {-2, 1LL << 40}});
  ASSERT_EQ(good.size(), 20u + 3 * 12);
  free_run_sync_datagram read;
  ASSERT_EQ(decode_free_run_sync(good, read), free_run_sync_decode_result::ok);
  EXPECT_EQ(read.sender_id, 0xA1B2C3D4u);
  EXPECT_EQ(read.sequence, 7u);
  EXPECT_EQ(read.entries, (std::vector<std::pair<std::int32_t, std::int64_t>>{{0, 5}, {3, -1}, {-2, 1LL << 40}}));
  EXPECT_EQ(read.reserved, 0);
  EXPECT_EQ(good.substr(6, 2), std::string(2, '\0'));
  // The reserved field of another sender is kept: the datagram encodes back
  // to the bytes it was read from.
  std::string reserved_set = good;
  reserved_set[6] = '\xf8';
  reserved_set[7] = '\x01';
  ASSERT_EQ(decode_free_run_sync(reserved_set, read), free_run_sync_decode_result::ok);
  EXPECT_EQ(read.reserved, 0x01F8);
  EXPECT_EQ(read.encode(), reserved_set);

  struct bad_case {
    const char* what;
    std::string bytes;
    free_run_sync_decode_result result;
  };
  std::string wrong_magic = good;
  wrong_magic[0] = 'X';
  std::string wrong_version = good;
  wrong_version[4] = 2;
  std::string count_high = good;
  count_high[16] = 4;
  std::string count_huge = good;
  count_huge[19] = '\x7f';
  const bad_case cases[] = {
      {"empty", "", free_run_sync_decode_result::too_short},
      {"header cut", good.substr(0, 19), free_run_sync_decode_result::too_short},
      {"entry cut", good.substr(0, good.size() - 1), free_run_sync_decode_result::count_mismatch},
      {"trailing byte", good + "x", free_run_sync_decode_result::count_mismatch},
      {"magic", wrong_magic, free_run_sync_decode_result::bad_magic},
      {"version", wrong_version, free_run_sync_decode_result::bad_version},
      {"count one high", count_high, free_run_sync_decode_result::count_mismatch},
      {"count huge", count_huge, free_run_sync_decode_result::count_mismatch},
  };
  for (const bad_case& c : cases) EXPECT_EQ(decode_free_run_sync(c.bytes, read), c.result) << c.what;
}

TEST_F(sync_test, a_clock_takes_new_datagrams_of_other_servers_only) {
  time_engine follower(30000, false);
  oxel::test::log_capture log;
  const std::string dropped = "free-run sync datagram dropped";
  EXPECT_TRUE(follower.accept_sync_datagram(datagram_of(5, 10, {{1, 100}})));
  EXPECT_EQ(follower.get_time_since_last_sync(), 0);
  clock.advance_ms(10);
  // Its own datagram, heard back through the loopback, is dropped without a word.
  EXPECT_FALSE(follower.accept_sync_datagram(datagram_of(follower.get_sender_id(), 50, {{1, 999}})));
  EXPECT_EQ(log.count(WARNING, dropped), 0);
  EXPECT_FALSE(follower.accept_sync_datagram(datagram_of(5, 10, {{1, 999}})));  // stale: same number
  EXPECT_FALSE(follower.accept_sync_datagram(datagram_of(5, 9, {{1, 999}})));   // stale: older
  EXPECT_FALSE(follower.accept_sync_datagram(datagram_of(follower.get_sender_id(), 50, {{1, 999}})));  // own
  EXPECT_FALSE(follower.accept_sync_datagram("VDFR"));                          // short
  EXPECT_EQ(follower.get_time_since_last_sync(), 10);
  EXPECT_EQ(follower.get_sync_table(), (std::map<int, std::int64_t>{{1, 100}}));
  // One throttled line for the drops (the first of them); another once 3000 ms have passed.
  EXPECT_EQ(log.count(WARNING, dropped), 1);
  clock.advance_ms(3000);
  EXPECT_FALSE(follower.accept_sync_datagram(datagram_of(5, 3, {})));
  EXPECT_EQ(log.count(WARNING, dropped), 2);
  // The sequence number may wrap.
  EXPECT_TRUE(follower.accept_sync_datagram(datagram_of(6, 0xFFFFFFFFu, {{2, 1}})));
  EXPECT_TRUE(follower.accept_sync_datagram(datagram_of(6, 1, {{2, 2}})));
  // The second sender is a second master: said once.
  EXPECT_TRUE(follower.accept_sync_datagram(datagram_of(5, 11, {{1, 101}})));
  EXPECT_EQ(log.count(WARNING, "two masters"), 1);
  EXPECT_EQ(follower.take_sync_table(), (std::map<int, std::int64_t>{{1, 101}, {2, 2}}));
  EXPECT_TRUE(follower.get_sync_table().empty());
}

// A player that pretends to play an open file at a set frame and records seeks.
class seek_recording_player : public null_player {
 public:
  using null_player::null_player;
  bool is_open() const override { return true; }
  std::int64_t get_current_frame(bool) const override { return frame; }
  void seek(std::int64_t to, bool raw) override {
    seeks.push_back(to);
    EXPECT_TRUE(raw);
    frame = to;
  }
  std::int64_t frame = 100;
  std::vector<std::int64_t> seeks;
};

class sync_steps : public sync_test {
 protected:
  void SetUp() override {
    sync_test::SetUp();
    set_player_factory([](int option) { return std::make_unique<seek_recording_player>(option); });
    data = std::make_unique<show_data>();
    root = data->sequence_iface.get_current_sequence()->sub_sequences.front();
    row = root->add_layer(false);  // layer index 1
    clip = row->create_container(row->id, timing::time(0.0), clip_kind_media);
    row->current_container_id = clip->id;
    clip->values.free_run = true;
  }
  void TearDown() override {
    data.reset();
    set_player_factory(nullptr);
    singleton<color_correction_interface>::destroy_instance();
    sync_test::TearDown();
  }
  seek_recording_player& player() { return static_cast<seek_recording_player&>(*row->player); }
  // The table arrives from another server.
  void arrive(std::vector<std::pair<std::int32_t, std::int64_t>> entries) {
    ASSERT_TRUE(data->master_clock.accept_sync_datagram(datagram_of(77, ++sequence, std::move(entries))));
  }

  std::unique_ptr<show_data> data;
  sub_sequence* root = nullptr;
  layer* row = nullptr;
  std::shared_ptr<layer_container> clip;
  std::uint32_t sequence = 0;
};

TEST_F(sync_steps, only_more_than_the_tolerated_offset_re_seeks) {
  oxel::test::log_capture log;
  arrive({{1, 102}});  // exactly 2 frames
  receive_free_run_sync(*data);
  EXPECT_TRUE(player().seeks.empty());
  arrive({{1, 98}});  // 2 frames behind
  receive_free_run_sync(*data);
  EXPECT_TRUE(player().seeks.empty());
  arrive({{1, 103}});  // one more
  receive_free_run_sync(*data);
  EXPECT_EQ(player().seeks, std::vector<std::int64_t>{103});
  EXPECT_TRUE(data->master_clock.get_sync_table().empty());
  // Entries naming no layer, and a layer not in free run, are left alone.
  clip->values.free_run = false;
  arrive({{1, 500}, {-1, 5}, {2, 5}, {99, 5}});
  receive_free_run_sync(*data);
  EXPECT_EQ(player().seeks.size(), 1u);
  // The message at most once per 3000 ms, however often the layer is corrected.
  clip->values.free_run = true;
  for (int i = 0; i < 20; ++i) {
    clock.advance_ms(100);
    arrive({{1, 1000 + i * 10}});
    receive_free_run_sync(*data);
  }
  EXPECT_EQ(log.count(INFO, "Freerun Re-Sync Media"), 1);
  clock.advance_ms(3000);
  arrive({{1, 5}});
  receive_free_run_sync(*data);
  EXPECT_EQ(log.count(INFO, "Freerun Re-Sync Media"), 2);
  EXPECT_EQ(player().seeks.size(), 22u);
}

TEST_F(sync_steps, the_master_publishes_and_never_applies_a_follower_never_sends) {
  // A follower: nothing to publish, nothing sent.
  send_free_run_sync(*data);
  EXPECT_TRUE(data->master_clock.get_sync_table().empty());
  EXPECT_EQ(data->master_clock.send_sync_table(), 0);

  data->master_clock.set_master(true);
  player().frame = 240;
  layer* still = root->add_layer(false);  // not in free run: not published
  still->create_container(still->id, timing::time(0.0), clip_kind_media);
  // The sync port is 0 in tests: the table stays as the collect step left it.
  send_free_run_sync(*data);
  EXPECT_EQ(data->master_clock.get_sync_table(), (std::map<int, std::int64_t>{{1, 240}}));
  // The master's apply step changes nothing and clears nothing.
  receive_free_run_sync(*data);
  EXPECT_TRUE(player().seeks.empty());
  EXPECT_EQ(data->master_clock.get_sync_table().size(), 1u);
  // Its datagram carries the table, numbered, with its sender id.
  free_run_sync_datagram sent;
  ASSERT_EQ(decode_free_run_sync(data->master_clock.make_sync_datagram(), sent), free_run_sync_decode_result::ok);
  EXPECT_EQ(sent.sender_id, data->master_clock.get_sender_id());
  EXPECT_EQ(sent.entries, (std::vector<std::pair<std::int32_t, std::int64_t>>{{1, 240}}));
  free_run_sync_datagram next;
  decode_free_run_sync(data->master_clock.make_sync_datagram(), next);
  EXPECT_EQ(next.sequence, sent.sequence + 1);
}

TEST_F(sync_steps, own_clocks_and_compositions_follow_the_master) {
  // A composition sub-sequence: its master layer carries its own clock.
  sub_sequence* compo = data->sequence_iface.get_current_sequence()->add_sub_sequence(4);
  compo->ite = true;
  compo->get_time_engine().set_time_now(timing::time(1e6));  // frame 30, paused
  // Layer indices: root master 0, row 1, compo master 2.
  arrive({{2, 32}});
  receive_free_run_sync(*data);
  EXPECT_EQ(compo->get_time_engine().get_current_time().to_frames(), 30);
  arrive({{2, 33}});
  receive_free_run_sync(*data);
  EXPECT_EQ(compo->get_time_engine().get_current_time().to_frames(), 33);

  // A Composition clip in free run: 2 frames at 30 fps are 66.7 ms.
  clip->state.set_kind(clip_kind_composition);
  row->clock_start_ms = timing::get_system_time_ms_64() - 1000;  // at 1000 ms
  arrive({{1, 1066}});
  receive_free_run_sync(*data);
  EXPECT_EQ(row->get_composition_position(), 1000);
  arrive({{1, 1067}});
  receive_free_run_sync(*data);
  EXPECT_EQ(row->get_composition_position(), 1067);
  EXPECT_TRUE(player().seeks.empty());
}

// Two shows in one process: the master's datagrams go to a relay socket of
// the test, which loses 5 % of them and delivers the rest 5 ms later to the
// follower's receive socket.
class loopback_sync : public sync_test {
 protected:
  void SetUp() override {
    sync_test::SetUp();
    set_player_factory([](int option) { return std::make_unique<media_show_player>(option); });
    layer::set_media_library(&library);
  }
  void TearDown() override {
    master.reset();
    follower.reset();
    singleton<system::folder_registry>::get_instance()->unregister_folder(media_folder_id);
    layer::set_media_library(nullptr);
    set_player_factory(nullptr);
    singleton<color_correction_interface>::destroy_instance();
    sync_test::TearDown();
  }
  // A 16 x 16 clip of `frames` grey frames at 30 fps, known to the library.
  void write_clip(const std::string& file, int frames) {
    const std::string path = folder.file(file);
    video::uncompressed_vci_encoder encoder;
    ASSERT_TRUE(encoder.open(path, 1));
    encoder.set_frame_rate(30.0);
    encoder.set_expected_frame_count(frames);
    encoder.set_source_size(16, 16);
    std::vector<std::uint8_t> bgr(16 * 16 * 3, 90);
    for (int n = 0; n < frames; ++n) ASSERT_TRUE(encoder.write_frame(16, 16, bgr.data(), 0, false));
    encoder.close();
    singleton<system::folder_registry>::get_instance()->set_folder(
        media_folder_id, (std::filesystem::path(path).parent_path() / "").string());
    media::media item = media::media::make_named(file);
    item.create_property(media::media_property_directory);
    item.set_property_value(media::media_property_directory, static_cast<std::uint32_t>(media_folder_id));
    library.add_media(item);
  }
  // A show whose second layer plays the clip in free run from time 0.
  static std::unique_ptr<show_data> make_show(const std::string& file, layer*& row) {
    auto show = std::make_unique<show_data>();
    row = show->sequence_iface.get_current_sequence()->sub_sequences.front()->add_layer(false);
    auto clip = row->create_container(row->id, timing::time(0.0), clip_kind_media);
    clip->state.set_media_name(file);
    clip->duration = timing::time(60e6);
    clip->default_keyframes.at(9).default_keyframe.d_value = 1.0;  // free run
    show->master_clock.set_play_speed(1.0);
    return show;
  }
  // One frame of a show at its clock's time; its media player runs on its own.
  static void play_frame(show_data& show, layer& row) {
    show.sequence_iface.get_current_sequence()->update_layers(show.master_clock.get_current_time(), false, false);
    row.sync_media_player(1.0);
  }
  static std::int64_t frame_of(layer& row) { return row.get_media_frame(false); }

  static constexpr std::int32_t media_folder_id = 92;
  oxel::test::temp_folder folder;
  media::media_library library;
  std::unique_ptr<show_data> master;
  std::unique_ptr<show_data> follower;
};

TEST_F(loopback_sync, a_pushed_clip_is_re_seeked_and_stays_within_two_frames) {
  write_clip("loop.vci", 600);
  layer* master_row = nullptr;
  layer* follower_row = nullptr;
  master = make_show("loop.vci", master_row);
  follower = make_show("loop.vci", follower_row);
  socket::SOCKET_UDP_V3* follower_socket = follower->master_clock.get_receive_socket();
  if (follower_socket == nullptr || follower_socket->get_bound_port() < 0)
    GTEST_SKIP() << "no network adapter: the follower's sync socket is not bound";
  master->master_clock.set_master(true);

  socket::SOCKET_UDP_V3 relay_in(1);
  relay_in.bind(0, "127.0.0.1");
  socket::SOCKET_UDP_V3 relay_out(0);
  master->master_clock.set_sync_destination("127.0.0.1", relay_in.get_local_port());
  const int follower_port = follower_socket->get_local_port();
  ASSERT_GT(follower_port, 0);

  struct in_flight {
    double due_us;
    std::string bytes;
  };
  std::deque<in_flight> queue;
  std::uint32_t noise = 12345;
  int lost = 0;
  int delivered = 0;
  oxel::test::log_capture log;
  std::int64_t worst = 0;
  for (int frame = 0; frame < 320; ++frame) {
    play_frame(*master, *master_row);
    play_frame(*follower, *follower_row);
    if (frame == 10) {
      ASSERT_TRUE(follower_row->player->is_open());
      follower_row->player->seek(frame_of(*follower_row) + 10, true);
      ASSERT_GE(frame_of(*follower_row) - frame_of(*master_row), 9);
    }
    // A frame of the follower: it reads what has arrived and corrects itself.
    receive_free_run_sync(*follower);
    if (frame > 20) worst = std::max<std::int64_t>(worst, std::llabs(frame_of(*follower_row) - frame_of(*master_row)));
    send_free_run_sync(*master);
    // The relay: 5 % lost, the rest delivered 5 ms later.
    std::string bytes;
    while (relay_in.receive(bytes, 0, "", 0, "127.0.0.1") > 0) {
      noise = noise * 1103515245u + 12345u;
      if ((noise >> 16) % 100 < 5) {
        ++lost;
        continue;
      }
      queue.push_back({clock.now_us() + 5000.0, bytes});
    }
    clock.advance_ms(5);
    while (!queue.empty() && queue.front().due_us <= clock.now_us()) {
      relay_out.send(queue.front().bytes.data(), static_cast<int>(queue.front().bytes.size()), follower_port,
                     "127.0.0.1");
      queue.pop_front();
      ++delivered;
    }
    clock.advance_us(1e6 / 30.0 - 5000.0);
  }
  EXPECT_GT(lost, 5);
  EXPECT_GT(delivered, 280);
  EXPECT_LE(worst, 2);
  EXPECT_EQ(log.count(INFO, "Freerun Re-Sync Media"), 1);
  EXPECT_LT(follower->master_clock.get_time_since_last_sync(), 100);
}

}  // namespace
}  // namespace oxel::show
