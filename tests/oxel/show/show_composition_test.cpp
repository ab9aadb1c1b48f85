// Sequence transitions on jumps and Composition clips, rendered under GL with
// the pictures read back.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "oxel/media/fx/transform_shader_sources.h"
#include "oxel/media/fx/light_fx_factory.h"
#include "oxel/config_singleton.h"
#include "oxel/log_level.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media.h"
#include "oxel/media/media_library.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/media_show_player.h"
#include "oxel/show/show_data.h"
#include "oxel/show/show_ids.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/singleton.h"
#include "oxel/system/folder_registry.h"
#include "oxel/timing/clock.h"
#include "oxel/timing/frame_rate.h"
#include "tests/oxel/gl/texture_test_support.h"
#include "tests/oxel/picture/image_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace oxel::show {
namespace {

using rgb = std::array<int, 3>;

// The cases speak in frame numbers and convert them here. SetUp sets 30000 thousandths of a frame
// per second first, so frame 300 stands for ten seconds.
timing::time frame_time(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

// Holds a show with one 32 x 16 main screen and one empty layer, drawn under GL. SetUp fills
// process-wide slots (clock, player factory, media library, effect factory, id counters) and
// TearDown empties or resets them, so a slot added to one needs its counterpart in the other.
// `row` points into the show that `data` owns, so it dangles once `data` is replaced.
class show_composition_test : public gl::test::texture_test {
 protected:
  void SetUp() override {
    texture_test::SetUp();
    // A fatal assertion in the base SetUp leaves just that function, so without this check the
    // rest would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    timing::set_frame_rate_milli(30000);
    // With the fake clock in place a fade moves on when a case calls advance_ms, not while the
    // machine works, which makes half-way pictures repeatable.
    timing::set_time_source(clock.function());
    time_engine::set_default_sync_port(0);
    // The counters are reset before show_data is built below, so the ids in a case do not depend
    // on the cases that ran earlier in the process.
    next_generate_sub_sequence_id = 1;
    next_generate_layer_id = 1;
    next_generate_container_id = 1;
    set_player_factory([](int option) { return std::make_unique<media_show_player>(option); });
    // The library is a member of the fixture and is handed over by address. TearDown must take the
    // pointer back before the member is destroyed.
    layer::set_media_library(&library);
    // Layers draw through the factory's transform effect.
    singleton<media::fx::light_fx_factory>::get_instance()->register_all("", {}, "");
    data = std::make_unique<show_data>();
    // Resolutions are keyed by screen id, and -1 is the main screen, the one root() returns.
    seq().resolutions[-1] = {32, 16};
    // The show owns the layer, and `row` just borrows it.
    row = seq().sub_sequences.front()->add_layer(false);
    interface().force_cross_fade = false;
  }
  void TearDown() override {
    // The show goes first, while the library, the player factory and the effects its layers were
    // using are still installed.
    data.reset();
    // The parameterised cases below change a static menu state, which would otherwise carry over
    // into the next case.
    config_singleton::reset_static_menu_states();
    singleton<mapping::mapping_manager>::get_instance()->remove_all_mappings();
    singleton<system::folder_registry>::get_instance()->unregister_folder(media_folder_id);
    layer::set_media_library(nullptr);
    set_player_factory(nullptr);
    timing::set_time_source(nullptr);
    time_engine::set_default_sync_port(60031);
    // The effects go with the case: a filled factory lists them in every later module picker.
    singleton<media::fx::light_fx_factory>::destroy_instance();
    // Programs are unloaded before the base TearDown, which ends the GL part of the fixture.
    media::fx::unload_layer_programs();
    texture_test::TearDown();
  }
  // The accessors go through `data` at each call, so they follow a case that replaces the show or
  // changes the current sequence.
  sequence_interface& interface() { return data->sequence_iface; }
  sequence& seq() { return *interface().get_current_sequence(); }
  sub_sequence& root() { return *seq().sub_sequences.front(); }

  // A still of one colour, known to the media library by its file name.
  std::string add_still(const std::string& file, const rgb& c) {
    // The picture is 8 x 8 pixels with three samples per pixel, so the loops push 64 * 3 = 192
    // samples, all pixels alike.
    oxel::test::png_layout layout;
    layout.width = 8;
    layout.height = 8;
    layout.color_type = PNG_COLOR_TYPE_RGB;
    for (int i = 0; i < 64; ++i)
      for (int k = 0; k < 3; ++k) layout.samples.push_back(static_cast<std::uint16_t>(c[static_cast<std::size_t>(k)]));
    const auto bytes = oxel::test::make_png(layout);
    const std::string path = folder.file(file);
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before a render can open it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Joining an empty name to the parent path gives the folder a trailing separator. Later stills
    // of the same case register the same folder under the same id again, which changes nothing.
    singleton<system::folder_registry>::get_instance()->set_folder(
        media_folder_id, (std::filesystem::path(path).parent_path() / "").string());
    // The item holds the file name and the folder id, not a full path. The returned name is what a
    // clip stores in `state.mn2` to refer to the still.
    media::media item = media::media::make_named(file);
    item.create_property(media::media_property_directory);
    item.set_property_value(media::media_property_directory, static_cast<std::uint32_t>(media_folder_id));
    library.add_media(item);
    return file;
  }
  // Start and length are in frames. A length of 0 does not hide a clip: a still added with 0, 0 is
  // expected on screen at frame 30, and one added with 100, 0 at frame 151.
  static std::shared_ptr<layer_container> add_clip(layer* on, int kind, std::int64_t start, std::int64_t length) {
    auto clip = on->create_container(on->id, frame_time(start), kind);
    clip->duration = frame_time(length);
    return clip;
  }
  // Reads the whole texture back and picks the middle pixel, four bytes per pixel, leaving out
  // alpha. For 32 x 16 the offset is (8 * 32 + 16) * 4 = 1088.
  rgb centre_of(gl::texture& texture) {
    const auto pixels = gl::test::read_texture_rgba(texture);
    const std::size_t at = (static_cast<std::size_t>(texture.get_height() / 2) * texture.get_width() +
                            texture.get_width() / 2) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
  }
  rgb centre() { return centre_of(root().output_texture); }

  static constexpr std::int32_t media_folder_id = 91;
  oxel::test::fake_clock clock{5e6};
  oxel::test::temp_folder folder;
  media::media_library library;
  std::unique_ptr<show_data> data;
  layer* row = nullptr;
};

// The limit is strict and works in both directions: from frame 300, frames 420 and 180 start
// nothing, while 421 and 179 do. With a `cft` of 0 even 500 frames start nothing.
TEST_F(show_composition_test, only_jumps_beyond_120_frames_start_a_transition) {
  add_clip(row, clip_kind_media, 0, 0)->state.mn2 = add_still("a.png", {200, 0, 0});
  struct step {
    double cft;
    std::int64_t jump;
    bool starts;
  };
  for (const step& s : {step{1.0, 120, false}, step{1.0, -120, false}, step{1.0, 121, true},
                        step{1.0, -121, true}, step{0.0, 500, false}}) {
    SCOPED_TRACE(testing::Message() << "cft " << s.cft << ", jump " << s.jump);
    // Going back to frame 300 may itself be a jump beyond the limit, for instance from 421. A
    // `cft` of 0 keeps that return from fading, so each step starts without a running transition.
    interface().cft = 0.0;
    interface().render(frame_time(300));
    ASSERT_FALSE(interface().transition_proxy.is_transition_running());
    interface().cft = s.cft;
    interface().cfe = true;
    interface().render(frame_time(300 + s.jump));
    EXPECT_EQ(interface().transition_proxy.is_transition_running(), s.starts);
    interface().cfe = false;
    clock.advance_ms(2000);  // lets a started transition end
  }
  // With the cross-fade disabled a jump never fades.
  interface().cft = 1.0;
  // Frame 800 was rendered last, in the step with jump 500, so this is 200 frames on and beyond
  // the limit. With `cft` at 1.0 it is `cfe`, left false by the loop, that holds the fade back.
  interface().render(frame_time(1000));
  EXPECT_FALSE(interface().transition_proxy.is_transition_running());
}

TEST_F(show_composition_test, the_first_frame_of_a_new_show_does_not_fade) {
  // A show as constructed, its flags untouched by the fixture.
  data = std::make_unique<show_data>();
  EXPECT_FALSE(interface().force_cross_fade);
  seq().resolutions[-1] = {32, 16};
  // The layer from SetUp went with the replaced show, so `row` has to be set again before a clip
  // is added through it.
  row = root().add_layer(false);
  add_clip(row, clip_kind_media, 0, 0)->state.mn2 = add_still("a.png", {200, 0, 0});
  interface().cft = 1.0;
  interface().cfe = true;
  interface().render(frame_time(30));
  EXPECT_FALSE(interface().transition_proxy.is_transition_running());
  EXPECT_EQ(centre(), (rgb{200, 0, 0}));
  // Asked for, the next frame fades whatever the jump.
  interface().force_cross_fade = true;
  // One frame on from 30 is far below the limit, so the fade can come from the flag alone. The
  // render also clears the flag, which makes it a request for a single fade.
  interface().render(frame_time(31));
  EXPECT_TRUE(interface().transition_proxy.is_transition_running());
  EXPECT_FALSE(interface().force_cross_fade);
}

// The transition's copy is the sequence's render copy: with "Cross Fade
// Optimize (WIP)" on (the default) its layers share the sequence's clips and
// take over the running media players, so the outgoing picture plays on
// without reopening its file; the live layers get the copy's former players.
TEST_F(show_composition_test, a_transition_copy_takes_the_running_players_and_shares_the_clips) {
  // The red still covers frames 0 to 90 and the blue one starts at 100, so frames 30 and 151 show
  // different pictures and lie 121 frames apart, just over the limit.
  add_clip(row, clip_kind_media, 0, 90)->state.mn2 = add_still("a.png", {200, 0, 0});
  add_clip(row, clip_kind_media, 100, 0)->state.mn2 = add_still("b.png", {0, 40, 180});
  const int row_id = row->id;
  // The second round reuses the same transition object after the players have changed places once,
  // so it shows that the exchange can be repeated.
  for (int jump = 0; jump < 2; ++jump) {
    SCOPED_TRACE(testing::Message() << "transition " << jump + 1);
    interface().cft = 0.0;
    interface().render(frame_time(30));
    EXPECT_EQ(centre(), (rgb{200, 0, 0}));
    // The address is kept for comparison and is never dereferenced. It is taken after the render,
    // when the red still is on screen.
    const show_player* running = row->player.get();
    ASSERT_NE(running, nullptr);
    const auto clips = row->get_containers();
    interface().cft = 1.0;
    interface().cfe = true;
    interface().render(frame_time(151));
    ASSERT_TRUE(interface().transition_proxy.is_transition_running());
    sequence& copy = interface().transition_proxy;
    ASSERT_EQ(copy.sub_sequences.size(), seq().sub_sequences.size());
    sub_sequence& mirror = *copy.sub_sequences.front();
    EXPECT_EQ(mirror.id, root().id);
    ASSERT_EQ(mirror.layers.size(), root().layers.size());
    layer* mirrored = nullptr;
    // The copied layer is looked up by id, so the check does not rely on the layer order in the
    // copy.
    for (layer* candidate : mirror.layers)
      if (candidate->id == row_id) mirrored = candidate;
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(mirrored->player.get(), running);
    EXPECT_NE(row->player.get(), running);
    EXPECT_EQ(mirrored->get_containers(), clips);  // the same clip objects
    EXPECT_EQ(mirror.get_time_engine().get_frame_rate(), root().get_time_engine().get_frame_rate());
    EXPECT_EQ(centre(), (rgb{200, 0, 0}));  // the fade starts from the previous picture
    // With a `cft` of 1.0 a fade takes 1000 ms, so 1100 ms puts the next render past its end.
    clock.advance_ms(1100);  // the fade ends
    interface().render(frame_time(151));
    EXPECT_FALSE(interface().transition_proxy.is_transition_running());
    EXPECT_EQ(centre(), (rgb{0, 40, 180}));
  }
}

// Both ways of building the transition's copy: with "Cross Fade Optimize
// (WIP)" (the default) the copy opens its own player, without it the copy
// takes over the playing one.
class show_transition_test : public show_composition_test, public testing::WithParamInterface<bool> {};

TEST_P(show_transition_test, half_way_through_a_transition_the_screen_is_an_even_mix) {
  // The case runs once with false and once with true, and both settings must give the same
  // pictures.
  config_singleton::set_static_menu_state(43, GetParam());
  add_clip(row, clip_kind_media, 0, 90)->state.mn2 = add_still("a.png", {200, 0, 0});
  add_clip(row, clip_kind_media, 100, 0)->state.mn2 = add_still("b.png", {0, 40, 180});
  interface().render(frame_time(30));
  EXPECT_EQ(centre(), (rgb{200, 0, 0}));
  interface().cft = 1.0;
  interface().cfe = true;
  interface().render(frame_time(151));  // 121 frames on
  ASSERT_TRUE(interface().transition_proxy.is_transition_running());
  EXPECT_EQ(centre(), (rgb{200, 0, 0}));  // the fade starts from the previous picture
  // The playhead stays at frame 151 while the clock moves, so the progress comes from the clock:
  // 500 of 1000 ms is 0.5.
  clock.advance_ms(500);
  interface().render(frame_time(151));
  // Half of (200, 0, 0) plus half of (0, 40, 180) is (100, 20, 90). The tolerance of 1 leaves room
  // for rounding to 8 bits.
  const rgb mixed = centre();
  EXPECT_NEAR(mixed[0], 100, 1);
  EXPECT_NEAR(mixed[1], 20, 1);
  EXPECT_NEAR(mixed[2], 90, 1);
  // Audio follows the fade: the outgoing layers at 1 - progress.
  EXPECT_DOUBLE_EQ(row->render_factor, 0.5);
  // Together with the 500 ms above this makes 1100 ms, so the fade is over and the new still
  // stands alone.
  clock.advance_ms(600);
  interface().render(frame_time(151));
  EXPECT_FALSE(interface().transition_proxy.is_transition_running());
  EXPECT_EQ(centre(), (rgb{0, 40, 180}));
}

INSTANTIATE_TEST_SUITE_P(cross_fade_optimize, show_transition_test, testing::Bool());

// With `ite` set, screen 4 runs on its own time engine. The show itself moves between frames 5 and
// 7, so a fade seen here can come just from the screen's own jump, and the show's transition must
// stay idle. `linked_sequences` holds a pair per such screen: the private copy first, its
// transition second.
TEST_F(show_composition_test, a_composition_screen_fades_when_its_own_clock_jumps) {
  sub_sequence* compo = seq().add_sub_sequence(4);
  compo->ite = true;
  seq().resolutions[4] = {16, 16};
  layer* inner = compo->add_layer(false);
  add_clip(inner, clip_kind_media, 0, 0)->state.mn2 = add_still("c.png", {0, 0, 220});
  interface().cft = 1.0;
  interface().cfe = true;
  for (const std::int64_t jump : {120, 121}) {
    SCOPED_TRACE(jump);
    clock.advance_ms(2000);  // any earlier fade is over
    // In the second round this takes the screen from frame 130 back to 10, which is 120 frames and
    // therefore still within the limit.
    compo->get_time_engine().set_time_now(frame_time(10));
    interface().render(frame_time(5));
    compo->get_time_engine().set_time_now(frame_time(10 + jump));
    interface().render(frame_time(6));
    EXPECT_EQ(seq().linked_sequences.at(4)->second.is_transition_running(), jump > 120);
    EXPECT_FALSE(interface().transition_proxy.is_transition_running());
  }
  // The last jump may still be fading, but the same still lies on both sides of it, so the mix is
  // the plain colour.
  EXPECT_EQ(centre_of(compo->output_texture), (rgb{0, 0, 220}));
  // Not a composition any more: its copy goes.
  compo->ite = false;
  interface().render(frame_time(7));
  EXPECT_EQ(seq().linked_sequences.count(4), 0u);
}

TEST_F(show_composition_test, a_composition_screen_plays_through_a_private_copy_sharing_its_clips) {
  sub_sequence* compo = seq().add_sub_sequence(4);
  compo->ite = true;
  seq().resolutions[4] = {16, 16};
  layer* inner = compo->add_layer(false);
  add_clip(inner, clip_kind_media, 0, 0)->state.mn2 = add_still("c.png", {0, 200, 40});
  compo->get_time_engine().set_time_now(frame_time(10));
  interface().render(frame_time(5));
  EXPECT_EQ(centre_of(compo->output_texture), (rgb{0, 200, 40}));
  EXPECT_TRUE(compo->ite);
  // The copy is a whole sequence: it holds the main screen, -1, beside the composition screen 4.
  sequence_proxy& mirror = seq().linked_sequences.at(4)->first;
  sub_sequence* copy = mirror.find_sub_sequence_by_screen(4);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(mirror.find_sub_sequence_by_screen(-1), nullptr);
  ASSERT_EQ(copy->layers.size(), compo->layers.size());
  // `inner` was the last layer added to the screen, so its counterpart is the last one in the
  // copy.
  layer* played = copy->layers.back();
  EXPECT_EQ(played->containers, inner->containers) << "the copy shares the clips";
  EXPECT_TRUE(played->player->is_open());
  EXPECT_FALSE(inner->player->is_open()) << "the live layer opens nothing";
  EXPECT_EQ(copy->get_time_engine().get_current_time().to_frames(), 10);
  // The network synchronisation steers the copy's layers, which play.
  const std::vector<layer*> synced = seq().get_sync_layers();
  EXPECT_NE(std::find(synced.begin(), synced.end(), played), synced.end());

  // A clip added on the live screen shows at the next frame.
  layer* added = compo->add_layer(false);
  add_clip(added, clip_kind_media, 0, 0)->state.mn2 = add_still("d.png", {180, 0, 90});
  interface().render(frame_time(6));
  // The copy is looked up again because the render may have rebuilt it for the added layer, and
  // the earlier pointer could then be stale.
  copy = seq().linked_sequences.at(4)->first.find_sub_sequence_by_screen(4);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->layers.size(), compo->layers.size());
  EXPECT_EQ(centre_of(compo->output_texture), (rgb{180, 0, 90}));
}

// A new time code is taken over after two neighbouring readings. Frame 200 alone leaves the screen
// at 10, and 201 right after it moves the screen there within the same render call.
TEST_F(show_composition_test, a_composition_screen_chases_its_time_code_before_it_renders) {
  sub_sequence* compo = seq().add_sub_sequence(4);
  compo->ite = true;
  seq().resolutions[4] = {16, 16};
  time_code_parameters* input = data->time_codes.create_time_code();
  input->fps = 30000;
  input->running = true;
  compo->itc_enable = true;
  compo->itc_id = input->id;
  // A known start of 10 makes it visible whether the first reading moved the screen.
  compo->get_time_engine().set_time_now(frame_time(10));
  // The first reading is too far from none to be trusted; the next is chased.
  input->current_timecode = frame_time(200).to_timecode_number();
  interface().render(frame_time(5));
  EXPECT_EQ(compo->get_time_engine().get_current_time().to_frames(), 10);
  input->current_timecode = frame_time(201).to_timecode_number();
  interface().render(frame_time(6));
  EXPECT_EQ(compo->get_time_engine().get_current_time().to_frames(), 201);
  // A screen on the show's clock does not chase.
  compo->ite = false;
  // Frame 205 is a small step from the last reading of 201, so the reading itself is no obstacle
  // and the cleared `ite` is what stops the chase.
  input->current_timecode = frame_time(205).to_timecode_number();
  interface().render(frame_time(7));
  EXPECT_EQ(compo->get_time_engine().get_current_time().to_frames(), 201);
}

TEST_F(show_composition_test, a_composition_clip_shows_its_sequence_in_its_layer) {
  sequence* played = interface().add_sequence();
  played->resolutions[-1] = {32, 16};
  layer* inner = played->sub_sequences.front()->add_layer(false);
  add_clip(inner, clip_kind_media, 0, 0)->state.mn2 = add_still("green.png", {0, 180, 0});
  // seq() and root() follow the current sequence, so it is set explicitly after the second
  // sequence has been added. Otherwise the second layer could land in the played sequence.
  interface().current_sequence_id = 1;
  auto compo = add_clip(row, clip_kind_composition, 0, 300);
  compo->state.comst.id = played->id;
  // Two clips in two layers name the same sequence. Both layers must get valid output, while the
  // set of playing compositions lists the sequence once.
  layer* second = root().add_layer(false);
  add_clip(second, clip_kind_composition, 0, 300)->state.comst.id = played->id;

  interface().render(frame_time(10));
  EXPECT_EQ(centre(), (rgb{0, 180, 0}));
  EXPECT_EQ(interface().playing_compositions, (std::set<int>{played->id}));
  EXPECT_TRUE(row->output_valid);
  EXPECT_TRUE(second->output_valid);

  // The clips go: the played sequence stops in the next frame and the
  // mappings of its clips are reset.
  mapping::mapping_data m;
  m.dynamic = true;
  m.active = true;
  // The event string ties the mapping to sequence 2 and to a clip inside the played sequence. It
  // starts active, so a reset shows as a change.
  m.local_event.string_id = "</sid> 2 </cid> " + std::to_string(inner->containers.front()->id) + " ";
  auto* mappings = singleton<mapping::mapping_manager>::get_instance();
  const std::int32_t mapping_id = mappings->add_mapping(m);
  // A leftover entry stands for state from playing, which must be gone once the sequence stops.
  played->container_map[3] = 1;
  // `compo` still holds its clip, so the sequence stops because the layers no longer list the
  // clips, not because the objects are gone.
  row->containers.clear();
  second->containers.clear();
  interface().render(frame_time(11));
  EXPECT_TRUE(interface().playing_compositions.empty());
  EXPECT_FALSE(mappings->find_mapping(mapping_id)->active);
  EXPECT_TRUE(played->container_map.empty());
  EXPECT_EQ(centre(), (rgb{0, 0, 0}));
}

// A clip that names the sequence it lies in would otherwise make the render call itself. The layer
// gets no texture at all, so the red still below remains visible.
TEST_F(show_composition_test, a_composition_clip_playing_its_own_sequence_shows_nothing) {
  add_clip(row, clip_kind_media, 0, 0)->state.mn2 = add_still("a.png", {200, 0, 0});
  layer* top = root().add_layer(false);
  add_clip(top, clip_kind_composition, 0, 300)->state.comst.id = seq().id;
  oxel::test::log_capture log;
  interface().render(frame_time(10));
  interface().render(frame_time(11));
  EXPECT_EQ(centre(), (rgb{200, 0, 0}));
  EXPECT_FALSE(top->output_texture.is_valid());
  EXPECT_TRUE(interface().playing_compositions.empty());
  // Two frames were rendered but the warning is expected once, so it must not be repeated for each
  // frame.
  EXPECT_EQ(log.count(WARNING, "a composition clip plays the sequence it belongs to"), 1);
}

}  // namespace
}  // namespace oxel::show
