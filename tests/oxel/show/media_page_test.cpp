// The Clip Editor's Media page: the facts of the clip's file, its toggles
// and sliders, the playlist combo and media list, and the edits of its in
// and out points, length and size, with their undo steps; and the Input
// Device page's list of capture devices; and the Audio Config window on the
// simulated playback device; and the show's handling of finished media tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/oxel/gl/ui/oglui/oglui_test_support.h"
#include "tests/oxel/show/show_page_helpers.h"
#include "tests/support/test_input_device.h"
#include "oxel/audio/audio_device_manager.h"
#include "oxel/config_singleton.h"
#include "oxel/gl/ui/oglui/button.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/icon.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/input_device/input_device.h"
#include "oxel/input_device/input_device_manager.h"
#include "oxel/log_level.h"
#include "oxel/log_manager.h"
#include "oxel/media/media.h"
#include "oxel/media/media_playlist.h"
#include "oxel/media/media_system.h"
#include "oxel/media/media_task_kinds.h"
#include "oxel/media/media_task_notification.h"
#include "oxel/picture/picture.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_data.h"
#include "oxel/show/sequence_interface.h"
#include "oxel/show/show_player.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/sg/object.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "platform/window/window.h"
#include "tests/oxel/gl/gl_test_support.h"
#include "tests/oxel/show/show_test_support.h"

namespace oxel::show {
namespace {

using oxel::show::page_helpers::base;
using oxel::oglui::test::ui;
using oxel::show::page_helpers::frames;

// What the library knows of a test file.
struct file_facts {
  // Every optional fact is left out of the library item when it is negative, which is how
  // "unknown" reaches the page: add_file() does not even create the property. A zero is a known
  // value and does create it. When present is false the other facts go unused, apart from the name
  // a test gives its clip.
  std::string name;
  std::int64_t duration_frames = -1;  // -1: no Duration
  int width = -1, height = -1;        // -1: no Resolution
  bool net = false;
  bool present = true;  // false: not in the library at all
  int codec = -1, encoding = -1;  // -1: no Codec, no Encoding
};

// A show with one 300-frame sequence on a 1920 x 1080 screen, its windows
// built, and a library whose playlists the page's list reads.
class media_page : public test_support::show_test {
 public:
  // The order matters. The interface singleton is dropped first so that no items of an earlier
  // test remain, the surface has its size before the windows are built on it, and the show has its
  // media system before any page reads the library. The undo history is cleared because the tests
  // count steps from zero.
  void SetUp() override {
    show_test::SetUp();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    ui().set_surface_size(1920, 1080);
    show = std::make_unique<show_interface>();
    show->set_media_system(&media);
    seq = show->get_sequence_interface().get_current_sequence(true);
    seq->duration = frames(300);
    // The entry for screen -1 is the one the root clips are measured against. With 1920 x 1080 a
    // 960 x 540 file comes out at 0.5 by 0.5; a test that stores 0 x 0 here takes the ratio away.
    seq->set_screen_resolution(-1, 1920, 1080);
    root = seq->get_current_sub_sequence();
    // Tests place clips on root layers 1 to 3, so these three additions count on the sub-sequence
    // already having a layer at index 0.
    for (int i = 0; i < 3; ++i) root->add_layer(false);
    show->build_oglui_interface(base);
    ui().set_event_callback([this](oglui::event& e) { return show->oglui_callback(e); });
    library().set_system_playlist("All Playback Media", [](const media::media&) { return true; });
    // The list as the media manager sorts it: by name, filtered by the search text.
    editor().playlist_medias = [this](const std::string& playlist, const std::string& search) {
      std::vector<std::string> names;
      // An empty search text is found at position 0 of every name, so it lets the whole playlist
      // through. The match is case-sensitive and may sit anywhere in the name.
      for (const std::string& n : library().get_playlist_medias(playlist))
        if (n.find(search) != std::string::npos) names.push_back(n);
      std::sort(names.begin(), names.end());
      return names;
    };
  }
  // This undoes SetUp from the inside out: the show lets go of the media system and is destroyed
  // while the interface singleton still exists, and the singletons go afterwards. The event
  // callback captures this fixture, so no event may be sent once show is reset. The base class
  // comes last.
  void TearDown() override {
    show->set_media_system(nullptr);
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<color_correction_interface>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    show_test::TearDown();
  }
  layer_interface& editor() { return show->get_layer_interface(); }
  media::media_library& library() { return media.get_media_library(); }
  // Each property is created before its value is set. The function returns void because
  // ASSERT_TRUE needs that; a failed assertion here is reported and leaves this helper, but the
  // calling test goes on.
  void add_file(const file_facts& f) {
    if (!f.present) return;
    media::media m;
    m.set_name(f.name);
    if (f.duration_frames >= 0) {
      m.create_property(media::media_property_duration);
      m.set_property_value(media::media_property_duration, frames(f.duration_frames));
    }
    if (f.width >= 0) {
      m.create_property(media::media_property_resolution);
      m.set_property_value(media::media_property_resolution, math::vector<2, int>(f.width, f.height));
    }
    // Unlike the other facts this one is set for every file added, so the network tooltip is
    // tested on an explicit false and not on a missing property.
    m.create_property(media::media_property_net);
    m.set_property_value(media::media_property_net, f.net);
    if (f.codec >= 0) {
      m.create_property(media::media_property_codec);
      m.set_property_value(media::media_property_codec, static_cast<video::codec_type>(f.codec));
    }
    if (f.encoding >= 0) {
      m.create_property(media::media_property_encoding);
      m.set_property_value(media::media_property_encoding, static_cast<video::pixel_encoding>(f.encoding));
    }
    ASSERT_TRUE(library().put_media(m));
  }
  // A Media clip of the file on root layer `row`, 30 frames from frame 30 * row.
  std::shared_ptr<layer_container> media_clip(int row, const std::string& file, bool add = false) {
    // Without add the new clip becomes the whole selection, while clips made earlier stay on their
    // layers. With add it joins the selection, which is how the tests edit several clips with one
    // event.
    if (!add) seq->clear_container_selection();
    layer* target = root->layers[static_cast<std::size_t>(row)];
    auto clip = target->create_container(target->id, frames(30 * row), clip_kind_media);
    // The clip shows frames 0 to 30 of its file, so its length starts at 30. The edit tests rely
    // on this, for example when an undone length edit has to read 30 again.
    clip->duration = frames(30);
    clip->state.mn2 = file;
    clip->state.os = frames(0);
    clip->state.oe = frames(30);
    clip->selected = true;
    return clip;
  }
  // Tests change clips, the library or the configuration directly and then call this to bring the
  // page's items in line. It is also what a test runs before it looks for items on the kind page.
  void refresh() {
    editor().update_shared_properties_w();
    editor().update_selection_properties_w();
  }
  // Items are looked up by the window's base id plus an offset, and by type. The cast is
  // unchecked, so T must be the class that belongs to the type passed. The result is null when the
  // page does not exist or has no such item.
  template <typename T>
  T* find(int offset, int type) {
    oglui::container* page = editor().get_kind_page(clip_kind_media);
    return page != nullptr ? static_cast<T*>(page->find_item(base + offset, type)) : nullptr;
  }
  std::string text(int offset) {
    auto* l = find<oglui::label>(offset, oglui::type_label);
    return l != nullptr ? l->get_label() : "<none>";
  }
  // A toggle that does not exist reads as off, so a true result also proves that the item is
  // there.
  bool toggle(int offset) {
    auto* t = find<oglui::toggle>(offset, oglui::type_toggle);
    return t != nullptr && t->get_value();
  }
  oglui::slider_ltc* time_slider(int offset) { return find<oglui::slider_ltc>(offset, oglui::type_slider_ltc); }
  // The flag start fills b_value, which has two meanings on this page: for a slider it marks the
  // first event of a drag, and for a toggle it is the new state. Items that send text, an index or
  // a selection get those fields from the test afterwards.
  static oglui::event item_event(int offset, double value = 0, bool start = false) {
    oglui::event e;
    e.id = base + offset;
    e.event_type = oglui::event_type::value_changed;
    e.d_value = value;
    e.b_value = start;
    e.event_name = "edit";
    return e;
  }
  // The event goes straight to the editor and not through the interface's callback. It is taken by
  // value, so a test can send the same event again without seeing changes the handler made to it.
  // The result tells whether the editor handled it.
  bool send(oglui::event e) { return editor().oglui_callback(e); }
  std::size_t undo_steps() { return singleton<undo_manager>::get_instance()->get_undo_count(); }
  // This counts exact matches among the messages of warning level. Callers compare with a count
  // taken beforehand, so warnings already in the log do not disturb them.
  std::size_t warnings_of(const std::string& text) {
    std::size_t n = 0;
    for (const auto& m : singleton<log_manager>::get_instance()->get_messages("", 1u << WARNING, 0))
      if (m.text == text) ++n;
    return n;
  }
  // The Clip Type combo sits in the Clip Editor window itself and not on a kind page, which is why
  // find() is not used here.
  void show_kind(int kind) {
    auto* kinds =
        static_cast<oglui::combo*>(editor().get_clip_editor_window()->find_item(base + 206, oglui::type_combo));
    ASSERT_NE(kinds, nullptr);
    kinds->set_selected_by_id(kind);
  }

  // Declared before show, so it is destroyed after it: the show holds a pointer to this object.
  media::media_system media;
  std::unique_ptr<show_interface> show;
  // This pointer and root refer to objects reached through the show, so they are not to be used
  // after TearDown has reset it.
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

TEST_F(media_page, the_page_shows_what_the_library_knows_of_the_file) {
  struct facts_case {
    file_facts file;
    const char* duration;
    const char* resolution;
    const char* tooltip;
    // The table ties style and tooltip together: 15 with the plain file name, 18 when the file is
    // not on the network, 16 when the library does not have it.
    int style;
    double out_max;  // the Out point's maximum, the file's length in frames
    const char* codec = "Codec : Unknown";
    const char* format = "Format : Unknown";
    const char* alpha = "Alpha : No";
  };
  // The show runs at 30 frames per second, so 300 frames read as 10 seconds and 90 as 3. A file
  // without a length gives a text with no frame field and a trailing space, and that exact text is
  // expected. The missing file's zeros never reach the library.
  const std::vector<facts_case> cases = {
      {{"full.mov", 300, 1920, 1080, true, true, 2, 2}, "Duration : 00:00:10:00", "Resolution : 1920x1080",
       "full.mov", 15, 300, "Codec : H264", "Format : YV12"},
      {{"local.mov", 300, 1920, 1080, false, true, 9, 16}, "Duration : 00:00:10:00", "Resolution : 1920x1080",
       "File is not persistent on network", 18, 300, "Codec : Apple Pro-Res", "Format : YA16", "Alpha : Yes"},
      {{"still.png", -1, 640, 480, true, true, 5, 8}, "Duration : 00:00:00 ", "Resolution : 640x480", "still.png",
       15, 0, "Codec : Unknown", "Format : BGRA", "Alpha : Yes"},
      {{"unsized.mov", 90, -1, -1, true, true, 1, 9}, "Duration : 00:00:03:00", "Resolution : Unknown",
       "unsized.mov", 15, 90, "Codec : Uncompressed", "Format : RGB"},
      {{"gone.mov", 0, 0, 0, false, false}, "Duration : 00:00:00 ", "Resolution : Unknown", "File is missing locally",
       16, 0},
  };
  int row = 1;
  for (const facts_case& c : cases) {
    SCOPED_TRACE(c.file.name);
    add_file(c.file);
    media_clip(row, c.file.name);
    // The rows run 1, 2, 3, 1, 2. The fourth and fifth clips share a layer with earlier ones, but
    // media_clip() clears the selection first, so the page describes the newest clip.
    row = row % 3 + 1;
    refresh();
    ASSERT_NE(editor().get_kind_page(clip_kind_media), nullptr);
    EXPECT_EQ(text(159), c.file.name);
    EXPECT_EQ(find<oglui::label>(159, oglui::type_label)->get_tooltip(), c.tooltip);
    EXPECT_EQ(find<oglui::label>(159, oglui::type_label)->get_style(), c.style);
    EXPECT_EQ(text(187), c.duration);
    EXPECT_EQ(text(188), c.resolution);
    EXPECT_EQ(text(262), c.codec);
    EXPECT_EQ(text(263), c.format);
    EXPECT_EQ(text(264), c.alpha);
    // For a 300-frame file the out point reaches 300, the in point 299, since one frame must
    // remain after it, and the length runs from 1 to 300. For a length of 0 the maxima are 0, 0
    // and 1.
    EXPECT_EQ(time_slider(185)->get_max_value(), c.out_max);
    // Without a length every slider collapses to its minimum.
    EXPECT_EQ(time_slider(181)->get_max_value(), std::max(0.0, c.out_max - 1));
    EXPECT_EQ(time_slider(277)->get_max_value(), std::max(1.0, c.out_max));
    EXPECT_EQ(time_slider(277)->get_min_value(), 1.0);
  }
}

TEST_F(media_page, toggles_and_sliders_follow_the_clips_parameters) {
  add_file({"clip.mov", 300, 1920, 1080, true});
  struct toggle_case {
    double play_mode;
    bool loop, once, ping;
  };
  // The last case stores 0.5, a value between two modes. No toggle lights up, so the page compares
  // for equality and does not round to the nearest mode.
  const std::vector<toggle_case> cases = {
      {0, true, false, false}, {1, false, true, false}, {2, false, false, true}, {0.5, false, false, false}};
  auto clip = media_clip(1, "clip.mov");
  // These points give the three time sliders their expected values further down: in 12, out 40,
  // and length 40 - 12 = 28.
  clip->state.os = frames(12);
  clip->state.oe = frames(40);
  clip->state.lop = true;
  // Parameters 15, 14 and 11 are read back below from items 192, 157 and 184, the same pairs that
  // the write test goes through in the other direction.
  clip->set_default_value(15, -2.5);
  clip->set_default_value(14, 0.75);
  clip->set_default_value(11, 1);
  for (const toggle_case& c : cases) {
    SCOPED_TRACE(c.play_mode);
    clip->set_default_value(18, c.play_mode);
    refresh();
    EXPECT_EQ(toggle(221), c.loop);
    EXPECT_EQ(toggle(222), c.once);
    EXPECT_EQ(toggle(223), c.ping);
  }
  EXPECT_FALSE(toggle(179));  // free run off by default
  EXPECT_TRUE(toggle(180));   // frame accurate on by default
  EXPECT_TRUE(toggle(184));
  EXPECT_EQ(time_slider(181)->get_value(), 12);
  EXPECT_EQ(time_slider(185)->get_value(), 40);
  EXPECT_EQ(time_slider(277)->get_value(), 28);
  EXPECT_EQ(find<oglui::slider>(192, oglui::type_slider)->get_value(), -2.5);
  EXPECT_EQ(find<oglui::slider>(157, oglui::type_slider)->get_value(), 0.75);
  // The locked out point shows the lock picture on "Out", "In" stays plain.
  EXPECT_EQ(find<oglui::button>(284, oglui::type_button)->get_style(), 132);
  EXPECT_EQ(find<oglui::button>(283, oglui::type_button)->get_style(), 15);
}

// "RT-Splitting" shows only for a clip on a screen that is a plain 3D object
// of the scene with splitting set, and hides as soon as the configuration
// disables RT splitting.
TEST_F(media_page, rt_splitting_is_offered_only_for_a_clip_on_a_splitting_screen_while_allowed) {
  add_file({"clip.mov", 300, 1920, 1080, true});
  sg::scene_graph scene;
  // The cast fails for any scene node that is not an sg::object, and the assertion stops the test
  // there, because everything below needs the object's id and its splitting flag.
  auto* wall = dynamic_cast<sg::object*>(scene.add_primitive("wall.obj", nullptr));
  ASSERT_NE(wall, nullptr);
  // Setting the scene graph is what gives the sequence a sub-sequence for the wall, so it has to
  // come before the lookup by the wall's id.
  show->get_sequence_interface().set_scene_graph(&scene);
  sub_sequence* screen = seq->find_sub_sequence_by_screen(wall->get_id());
  ASSERT_NE(screen, nullptr) << "the sequence makes a sub-sequence for the scene's object";
  // The clip goes on a layer of the wall's sub-sequence and not on a root layer; that is what
  // makes it a clip on that screen. It stays unselected until a case asks for it.
  layer* row = screen->add_layer(false);
  auto on_screen = row->create_container(row->id, frames(0), clip_kind_media);
  on_screen->duration = frames(30);
  on_screen->state.mn2 = "clip.mov";
  struct rt_case {
    const char* name;
    bool on_screen, splitting, disabled, scene;
    bool shown;
  };
  // The first case meets all the conditions and each other case changes exactly one of them, so a
  // toggle that wrongly stays visible points to the condition that was not checked.
  const std::vector<rt_case> cases = {
      {"splitting screen", true, true, false, true, true},
      {"RT splitting disabled", true, true, true, true, false},
      {"screen without splitting", true, false, false, true, false},
      {"root clip", false, true, false, true, false},
      {"no scene", true, true, false, false, false},
  };
  for (const rt_case& c : cases) {
    SCOPED_TRACE(c.name);
    seq->clear_container_selection();
    if (c.on_screen)
      on_screen->selected = true;
    else
      media_clip(1, "clip.mov");
    wall->splitting = c.splitting;
    // Static menu state 33 is the switch that disables RT splitting. It is held by the
    // configuration and not by this fixture, so the test sets it back to false after the loop.
    config_singleton::set_static_menu_state(33, c.disabled);
    show->get_sequence_interface().scene_graph = c.scene ? &scene : nullptr;
    refresh();
    auto* rt = find<oglui::toggle>(293, oglui::type_toggle);
    // The toggle has to exist in every case, including those that do not offer it: the page hides
    // the item and does not remove it.
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->is_visible(), c.shown);
  }
  config_singleton::set_static_menu_state(33, false);
  // The scene is a local of this test and is gone before TearDown runs, so the show must let go of
  // it here.
  show->get_sequence_interface().set_scene_graph(nullptr);
}

TEST_F(media_page, the_absolute_time_is_empty_only_for_a_free_running_clip_that_is_not_playing) {
  add_file({"clip.mov", 300, 1920, 1080, true});
  // The show clock stands at frame 0; the clip starts at frame 60, so it is not playing.
  auto clip = media_clip(2, "clip.mov");
  refresh();
  EXPECT_EQ(text(242), "00:00:00:00");
  // The page goes by the flag in values. Setting it directly puts the clip in free run without an
  // event, so the layer's clock is not started. Frame 0 lies before the clip's start at frame 60,
  // and the text becomes empty.
  clip->values.free_run = true;
  refresh();
  EXPECT_EQ(text(242), "");

  // Following the selected Composition clip, the page reads the time inside
  // its sequence (0 here: the composition does not play yet), not the show's
  // frame 100, at which the free-running clip of the followed sequence (frames
  // 0 to 30) would not play.
  sequence_interface& sequences = show->get_sequence_interface();
  sequence* played = sequences.add_sequence(true);
  played->duration = frames(300);
  // The outer sequence is made the current one again, since the Composition clip that is to be
  // followed lives there and not in the new sequence.
  sequences.current_sequence_id = seq->id;
  seq->clear_container_selection();
  layer* compo_row = root->layers[3];
  auto compo = compo_row->create_container(compo_row->id, frames(0), clip_kind_composition);
  compo->duration = frames(300);
  compo->state.comst.id = played->id;
  compo->selected = true;
  seq->set_current_layer(compo_row->id);
  sub_sequence* inside = played->get_current_sub_sequence();
  ASSERT_NE(inside, nullptr);
  layer* inner_row = inside->add_layer(false);
  auto inner = inner_row->create_container(inner_row->id, frames(0), clip_kind_media);
  inner->duration = frames(30);
  inner->state.mn2 = "clip.mov";
  inner->values.free_run = true;
  inner->selected = true;
  inner_row->pause_clock();
  // The position is in milliseconds, so 2000 must read as 00:00:02:00. The layer's clock is paused
  // first to keep the figure exact. The three candidate times differ on purpose: 0 inside the
  // composition, 2 seconds on the layer and frame 100 on the show clock. The expected text can
  // therefore come from one of them alone.
  inner_row->seek_composition(2000);
  show->get_show_data().master_clock.pause();
  show->get_show_data().master_clock.set_time_now(frames(100));
  sequences.follow_composition = true;
  // Following must really have switched to the inner sequence; otherwise the text checked below
  // would describe the selection of the outer one.
  ASSERT_EQ(sequences.get_current_sequence(true), played);
  refresh();
  EXPECT_EQ(text(242), "00:00:02:00") << "the composition's time: the clip plays on its layer's clock";
  sequences.follow_composition = false;
}

TEST_F(media_page, the_playlist_combo_renames_its_entries_in_place_and_selects_the_clips_playlist) {
  add_file({"clip.mov", 300, 1920, 1080, true});
  ASSERT_TRUE(library().set_user_playlist(media::media_playlist("Show A", {"clip.mov"})));
  auto clip = media_clip(1, "clip.mov");
  clip->state.pname = "Show A";
  refresh();
  auto* playlists = find<oglui::combo>(50643065, oglui::type_combo);
  ASSERT_NE(playlists, nullptr);
  EXPECT_EQ(playlists->get_dropdown_max_height(), 240);
  // The count covers at least the system playlist from SetUp and the user playlist from this test.
  // The user playlist is the last entry, which is why the checks below look at count - 1.
  const int count = playlists->get_item_count();
  ASSERT_GE(count, 2);
  EXPECT_EQ(playlists->get_selected_name(), "Show A");
  // The address is kept to show that the entry is the same object after the rename. A combo that
  // was cleared and filled again would show the same text, but not necessarily in the same item.
  const oglui::combo_item* before = playlists->get_item(count - 1);
  // The user playlist gets a new name: same count, that entry renamed, the clip's name matches none.
  ASSERT_TRUE(library().remove_user_playlist("Show A"));
  // The old playlist is removed and the new one added with no refresh in between, so the page sees
  // one change of name and not a shorter list followed by a longer one.
  ASSERT_TRUE(library().set_user_playlist(media::media_playlist("Show B", {"clip.mov"})));
  refresh();
  EXPECT_EQ(playlists->get_item_count(), count);
  EXPECT_EQ(playlists->get_item(count - 1), before);
  EXPECT_EQ(playlists->get_item(count - 1)->name, "Show B");
  // The clip still names "Show A", which is no longer in the library, so nothing is selected. The
  // combo does not fall back to the entry that took its place.
  EXPECT_EQ(playlists->get_selected_index(), -1);
}

TEST_F(media_page, the_media_list_is_filled_when_its_source_changes_and_reuses_its_rows) {
  for (const char* name : {"a.mov", "b.mov", "c.mov"}) add_file({name, 300, 1920, 1080, true});
  media_clip(1, "b.mov");
  refresh();
  auto* files = find<oglui::list>(24000, oglui::type_list);
  ASSERT_NE(files, nullptr);
  // Only visible rows are collected, because the list keeps rows it does not need and hides them.
  // The size of get_list_items() shows how many rows exist.
  const auto visible_rows = [&] {
    std::vector<std::string> names;
    for (oglui::list_item* r : files->get_list_items())
      if (r->is_visible()) names.push_back(r->get_label());
    return names;
  };
  EXPECT_EQ(visible_rows(), (std::vector<std::string>{"a.mov", "b.mov", "c.mov"}));
  EXPECT_EQ(files->get_selected_index(), 1);
  // The counter separates a real refill from a refresh that found the source unchanged, which the
  // row texts alone could not show.
  const int fills = editor().media_file_list_fills;
  refresh();
  EXPECT_EQ(editor().media_file_list_fills, fills) << "nothing changed: no refill";
  // The search field filters; the rows beyond the items are hidden, not removed.
  oglui::event search = item_event(30146);
  search.s_value = "c";
  // The search event refills the list by itself; no refresh() comes between it and the checks. The
  // clip's file b.mov is filtered out, so no row is selected any more.
  EXPECT_TRUE(send(search));
  EXPECT_EQ(editor().media_search_text, "c");
  EXPECT_EQ(visible_rows(), (std::vector<std::string>{"c.mov"}));
  EXPECT_EQ(files->get_list_items().size(), 3u);
  EXPECT_EQ(files->get_selected_index(), -1);
  // A new item in the library refills the list.
  add_file({"cc.mov", 300, 1920, 1080, true});
  // The search text "c" still applies after the library changed: cc.mov joins c.mov, while a.mov
  // and b.mov stay hidden.
  refresh();
  EXPECT_EQ(visible_rows(), (std::vector<std::string>{"c.mov", "cc.mov"}));
}

// Under a GL context the icon shows the thumbnail of the clip's file and each
// list row that of its item (a file without one gets no picture here, the
// test skin having no "not valid" picture); the list is as tall as the
// preview beside the page allows.
TEST_F(media_page, the_icon_and_the_list_rows_show_the_files_thumbnails_and_the_list_fits_the_preview) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  // The window is kept in a local to hold the context for the whole test; textures can be made
  // only while a context is current.
  const auto window = gl::test::make_current_window();
  for (const char* name : {"a.mov", "b.mov"}) add_file({name, 300, 1920, 1080, true});
  // Two pixels of three bytes each. Only a.mov gets a thumbnail, so b.mov serves as the file
  // without one, both in its row and in the icon.
  library().set_thumbnail("a.mov", picture<3>(2, 1, {10, 20, 30, 40, 50, 60}));
  media_clip(1, "a.mov");
  refresh();
  auto* icon = find<oglui::icon>(189, oglui::type_icon);
  ASSERT_NE(icon, nullptr);
  const gl::texture_rectangle a = editor().media_thumbnails.get(library(), "a.mov");
  ASSERT_TRUE(a.is_valid());
  // The comparison is about sharing one texture and not about equal pixels: the icon and the list
  // row must both use the one that the thumbnail cache holds.
  EXPECT_TRUE(icon->get_texture().shares_record_with(a));
  EXPECT_EQ(icon->get_width(), 60);
  EXPECT_EQ(icon->get_height(), 60);
  auto* files = find<oglui::list>(24000, oglui::type_list);
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->get_list_items().size(), 2u);
  EXPECT_TRUE(files->get_list_items()[0]->get_icon_texture().shares_record_with(a));
  EXPECT_FALSE(files->get_list_items()[1]->get_icon_texture().is_valid());
  const std::uint64_t uploads = editor().media_thumbnails.uploads();
  refresh();
  EXPECT_EQ(editor().media_thumbnails.uploads(), uploads) << "each frame shows the texture made once";
  // Another clip's file without a thumbnail: the icon drops the picture.
  media_clip(2, "b.mov");
  refresh();
  EXPECT_FALSE(icon->get_texture().is_valid());
  // The list is 268 pixels shorter than the preview.
  const oglui::container* preview = editor().get_preview_container();
  ASSERT_NE(preview, nullptr);
  ASSERT_GT(preview->get_height(), 268 + 40) << "a preview tall enough for the rule to show";
  // The minimum and maximum heights are equal, which fixes the list at the preview's height less
  // 268 and leaves the layout no room to stretch or shrink it.
  EXPECT_EQ(files->get_min_size().y(), preview->get_height() - 268);
  EXPECT_EQ(files->get_max_size().y(), preview->get_height() - 268);
}

TEST_F(media_page, in_and_out_points_stay_one_frame_apart_and_the_length_stops_at_the_files_end) {
  add_file({"clip.mov", 100, 1920, 1080, true});
  struct point_case {
    int offset;
    double value;
    bool lip, lop;
    std::int64_t in, out;  // the points afterwards; they start at 10 and 50
  };
  // From points 10 and 50, an in point of 70 stops at 49 and an out point of 3 stops at 11. A
  // length of 30 puts the out point at 10 + 30 = 40, and one of 500 would reach 510, so it stops
  // at the file's end, 100. The length moves the out point and never the in point, so the out lock
  // holds it back as well.
  const std::vector<point_case> cases = {
      {181, 20, false, false, 20, 50},  {181, 70, false, false, 49, 50}, {181, 20, true, false, 10, 50},
      {185, 80, false, false, 10, 80},  {185, 3, false, false, 10, 11},  {185, 80, false, true, 10, 50},
      {277, 30, false, false, 10, 40},  {277, 500, false, false, 10, 100}, {277, 30, false, true, 10, 50},
  };
  for (const point_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.value));
    // Each case starts with an empty history, so the count of one step below belongs to its own
    // drag. Together with the clip's removal at the end of the loop this keeps the cases
    // independent.
    singleton<undo_manager>::get_instance()->clear();
    auto clip = media_clip(1, "clip.mov");
    clip->state.os = frames(10);
    clip->state.oe = frames(50);
    clip->state.lip = c.lip;
    clip->state.lop = c.lop;
    EXPECT_TRUE(send(item_event(c.offset, c.value, true)));
    EXPECT_EQ(clip->state.os.to_frames(), c.in);
    EXPECT_EQ(clip->state.oe.to_frames(), c.out);
    // A drag's first event records one step, locked or not; the rest none.
    EXPECT_EQ(undo_steps(), 1u);
    // The same value is sent again with the start flag off, as in the middle of a drag. It is
    // still handled, but the step recorded by the first event covers it.
    EXPECT_TRUE(send(item_event(c.offset, c.value, false)));
    EXPECT_EQ(undo_steps(), 1u);
    root->layers[1]->remove_container(clip->id);
  }
}

TEST_F(media_page, a_length_edit_is_undone_and_a_file_without_duration_ignores_it) {
  add_file({"clip.mov", 100, 1920, 1080, true});
  add_file({"still.png", -1, 640, 480, true});
  auto clip = media_clip(1, "clip.mov");
  EXPECT_TRUE(send(item_event(277, 20, true)));
  EXPECT_EQ(clip->state.oe.to_frames(), 20);
  singleton<undo_manager>::get_instance()->undo();
  // After the undo the clip is looked up by its id and not read through the pointer from before,
  // so the check is about what the sequence now holds.
  EXPECT_EQ(seq->find_container(clip->id)->state.oe.to_frames(), 30);
  // The new clip replaces the selection, so the length event reaches the still alone. It is
  // handled, yet it changes nothing and records no step, because there is no file length to limit
  // it by.
  auto still = media_clip(2, "still.png");
  singleton<undo_manager>::get_instance()->clear();
  EXPECT_TRUE(send(item_event(277, 5, true)));
  EXPECT_EQ(still->state.oe.to_frames(), 30);
  EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(media_page, set_original_length_takes_the_files_duration_and_keeps_locked_points) {
  // At 240 frames both clips still fit the 300-frame sequence: the one on row 1 would end at frame
  // 270 and the one on row 2 at frame 300.
  add_file({"long.mov", 240, 1920, 1080, true});
  auto free_clip = media_clip(1, "long.mov");
  auto locked = media_clip(2, "long.mov", true);
  // Only the out point of this clip is locked. Its in point therefore goes from 5 to 0 as in the
  // free clip, its out point stays at 25, and the clip's own duration changes to 240 all the same.
  locked->state.os = frames(5);
  locked->state.oe = frames(25);
  locked->state.lop = true;
  EXPECT_TRUE(send(item_event(276)));
  for (const auto& clip : {free_clip, locked}) EXPECT_EQ(clip->duration.to_frames(), 240);
  EXPECT_EQ(free_clip->state.os.to_frames(), 0);
  EXPECT_EQ(free_clip->state.oe.to_frames(), 240);
  EXPECT_EQ(locked->state.os.to_frames(), 0);
  EXPECT_EQ(locked->state.oe.to_frames(), 25);
  // One event edits both selected clips, and each clip adds its own undo step.
  EXPECT_EQ(undo_steps(), 2u);
}

TEST_F(media_page, set_original_size_sizes_the_media_clips_with_a_known_resolution) {
  // The full text has to match, since warnings_of() compares whole messages. The Input Device page
  // logs a different text for the same button.
  const std::string warning =
      "layer_interface::on_all_media_file_set_original_size_event() : invalid original resolution";
  add_file({"half.mov", 100, 960, 540, true});
  add_file({"wide.mov", 100, 3840, 1080, true});
  add_file({"unsized.mov", 100, -1, -1, true});
  auto half = media_clip(1, "half.mov");
  auto wide = media_clip(2, "wide.mov", true);
  auto unsized = media_clip(3, "unsized.mov", true);
  refresh();
  // The Clip Type combo on another kind: nothing happens.
  show_kind(clip_kind_cue);
  const std::size_t before = warnings_of(warning);
  // While the combo shows another kind the editor reports the event as not handled, and neither a
  // size, a step nor a warning results, even though Media clips are selected.
  EXPECT_FALSE(send(item_event(158)));
  EXPECT_EQ(half->get_default_value(2), 1.0);
  EXPECT_EQ(undo_steps(), 0u);
  show_kind(clip_kind_media);
  EXPECT_TRUE(send(item_event(158)));
  // Parameters 2 and 3 are the width and height as a share of the screen: 960 / 1920 and 540 /
  // 1080 give 0.5 each, 3840 / 1920 gives 2 and 1080 / 1080 gives 1. The clip without a resolution
  // keeps 1.0 and accounts for the one warning, so two steps are recorded and not three.
  EXPECT_DOUBLE_EQ(half->get_default_value(2), 0.5);
  EXPECT_DOUBLE_EQ(half->get_default_value(3), 0.5);
  EXPECT_DOUBLE_EQ(wide->get_default_value(2), 2.0);
  EXPECT_DOUBLE_EQ(wide->get_default_value(3), 1.0);
  EXPECT_EQ(unsized->get_default_value(2), 1.0);
  EXPECT_EQ(warnings_of(warning), before + 1);
  EXPECT_EQ(undo_steps(), 2u);
  // A screen without a stored resolution gives no ratio: every clip is skipped with the warning.
  seq->set_screen_resolution(-1, 0, 0);
  singleton<undo_manager>::get_instance()->clear();
  // The width goes back to 1.0 so that a clip sized by mistake would show. All three clips are
  // still selected, and each adds a warning to the one from before, which makes four.
  half->set_default_value(2, 1.0);
  EXPECT_TRUE(send(item_event(158)));
  EXPECT_EQ(half->get_default_value(2), 1.0);
  EXPECT_EQ(warnings_of(warning), before + 4);
  EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(media_page, page_items_write_their_parameters_and_choices) {
  add_file({"clip.mov", 100, 1920, 1080, true});
  // The song has a name and no properties at all, so the volume rule checked at the end of this
  // test works without a duration, a resolution or an audio property.
  media::media song;
  song.set_name("song.wav");
  ASSERT_TRUE(library().put_media(song));
  auto clip = media_clip(1, "clip.mov");
  struct parameter_case {
    int offset;
    double d;
    bool b;
    std::int64_t parameter;
    double stored;
  };
  // Sliders store d_value and toggles store b_value as 1 or 0. The three play mode items ignore
  // both: each stores its own fixed number in parameter 18, which is why their events carry 0 and
  // false. Loop comes last, so its stored 0 is a real change from the 2 written just before.
  const std::vector<parameter_case> cases = {
      {157, 0.4, false, 14, 0.4}, {192, -3, false, 15, -3}, {179, 0, true, 9, 1},   {180, 0, false, 10, 0},
      {184, 0, true, 11, 1},      {293, 0, false, 146, 0},  {222, 0, false, 18, 1}, {223, 0, false, 18, 2},
      {221, 0, false, 18, 0},
  };
  for (const parameter_case& c : cases) {
    SCOPED_TRACE(c.offset);
    oglui::event e = item_event(c.offset, c.d, c.b);
    EXPECT_TRUE(send(e));
    EXPECT_EQ(clip->get_default_value(c.parameter), c.stored);
  }
  // The lock entries.
  oglui::event lock = item_event(286, 0, true);
  EXPECT_TRUE(send(lock));
  EXPECT_TRUE(clip->state.lop);
  // The playlist combo.
  oglui::event playlist = item_event(50643065);
  // No playlist of this name exists in the library. The clip stores the chosen name as it is.
  playlist.s_value = "Show A";
  EXPECT_TRUE(send(playlist));
  EXPECT_EQ(clip->state.pname, "Show A");
  // An audio file makes a silent clip audible; an audible one keeps its volume.
  struct file_case {
    double volume_before;
    double volume_after;
  };
  // A volume of 0 counts as silent and becomes 10, while 0.3 is audible and stays. Both runs use
  // the same clip, so its volume is set again before each choice.
  for (const file_case& c : {file_case{0.0, 10.0}, file_case{0.3, 0.3}}) {
    SCOPED_TRACE(c.volume_before);
    clip->set_default_value(14, c.volume_before);
    oglui::event file = item_event(24000);
    file.s_value = "song.wav";
    EXPECT_TRUE(send(file));
    EXPECT_EQ(seq->find_container(clip->id)->state.mn2, "song.wav");
    EXPECT_EQ(seq->find_container(clip->id)->get_default_value(14), c.volume_after);
  }
}

// A player that holds a file at a frame the test sets and keeps its seeks.
class scripted_player : public null_player {
 public:
  scripted_player() : null_player(0) {}
  bool is_open() const override { return open; }
  void play() override { ++plays; }
  void pause() override { ++pauses; }
  // A seek is recorded and also takes effect, so a later get_current_frame() agrees with it.
  // play() and pause() are merely counted: the frame does not advance by itself, which keeps the
  // tests exact.
  void seek(std::int64_t to, bool) override {
    seeks.push_back(to);
    frame = to;
  }
  std::int64_t get_current_frame(bool) const override { return frame; }
  double get_frame_rate() const override { return rate; }

  bool open = true;
  std::int64_t frame = 0;
  double rate = 60.0;  // twice the show's rate, so file and show frames differ
  int plays = 0, pauses = 0;
  std::vector<std::int64_t> seeks;
};

// The Media page of a clip that plays on root layer 1 (frames 30 to 60)
// while the show clock stands at frame 45, the layer's player scripted.
class media_playback_page : public media_page {
 public:
  void SetUp() override {
    media_page::SetUp();
    add_file({"clip.mov", 300, 1920, 1080, true});
    row = root->layers[1];
    auto owned = std::make_unique<scripted_player>();
    player = owned.get();
    // The layer takes ownership, and the raw pointer stays behind for the test to script the
    // player and read its records. It is valid for as long as the layer keeps this player.
    row->player = std::move(owned);
    clip = media_clip(1, "clip.mov");
    clip->state.os = frames(10);
    clip->state.oe = frames(90);
    // The clock is paused before it is set, so it stays at frame 45, halfway through the clip,
    // until a test moves it.
    show->get_show_data().master_clock.pause();
    show->get_show_data().master_clock.set_time_now(frames(45));
  }
  layer* row = nullptr;
  scripted_player* player = nullptr;
  std::shared_ptr<layer_container> clip;
};

TEST_F(media_playback_page, in_and_out_cut_the_file_at_the_shown_picture_and_move_the_player_without_undo) {
  struct cut_case {
    const char* name;
    int offset;
    std::int64_t shown;  // the player's frame, at 60 per second
    bool lip, lop, open;
    std::int64_t show_frame;  // the show clock
    std::int64_t in, out;     // the points afterwards, from 10 and 90
    std::vector<std::int64_t> seeks;
  };
  // The player's frame 120 at 60 per second is 2 s, or show frame 60, the new in point. Frame 60
  // is 1 s, or show frame 30, and the out point goes one past it to 31 so that the shown picture
  // is kept. Seeks count from the in point: "In" goes to 0 and "Out" to out minus in, such as 31 -
  // 10 = 21. A locked point stays put, but the player still moves, to 90 - 10 = 80 for "Out".
  // Outside the clip or without an open file nothing happens.
  const std::vector<cut_case> cases = {
      {"in at 2 s", 283, 120, false, false, true, 45, 60, 90, {0}},
      {"in locked", 283, 120, true, false, true, 45, 10, 90, {0}},
      {"out one frame after 1 s", 284, 60, false, false, true, 45, 10, 31, {21}},
      {"out before the in point", 284, 0, false, false, true, 45, 10, 11, {1}},
      {"out locked", 284, 60, false, true, true, 45, 10, 90, {80}},
      {"clip not playing", 283, 120, false, false, true, 75, 10, 90, {}},
      {"no file open", 284, 60, false, false, false, 45, 10, 90, {}},
  };
  for (const cut_case& c : cases) {
    SCOPED_TRACE(c.name);
    // One clip serves all the cases, so its points, its locks and the player's state are set again
    // each time.
    clip->state.os = frames(10);
    clip->state.oe = frames(90);
    clip->state.lip = c.lip;
    clip->state.lop = c.lop;
    player->open = c.open;
    player->frame = c.shown;
    player->seeks.clear();
    show->get_show_data().master_clock.set_time_now(frames(c.show_frame));
    EXPECT_TRUE(send(item_event(c.offset, 0, true)));
    EXPECT_EQ(clip->state.os.to_frames(), c.in);
    EXPECT_EQ(clip->state.oe.to_frames(), c.out);
    EXPECT_EQ(player->seeks, c.seeks);
    EXPECT_EQ(undo_steps(), 0u);
  }
  // The "Lock" entries of the two menus follow the clip's locks.
  clip->state.lip = true;
  clip->state.lop = false;
  refresh();
  for (const auto& [button, lock, locked] : {std::tuple{283, 285, true}, std::tuple{284, 286, false}}) {
    SCOPED_TRACE(button);
    // The "Lock" entries live in the contextual menus of the "In" and "Out" buttons, so they are
    // searched for there and not on the page.
    const auto menu = find<oglui::button>(button, oglui::type_button)->get_contextual_menu();
    ASSERT_NE(menu, nullptr);
    auto* entry = static_cast<oglui::menu_toggle*>(menu->find_item(base + lock, oglui::type_menu_toggle));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->get_value(), locked);
  }
}

TEST_F(media_playback_page, free_run_starts_the_layers_clock_at_the_clips_time_and_it_holds_and_seeks_it) {
  // Switched on at show frame 45 of a clip from frame 30: the clock reads half a second.
  EXPECT_TRUE(send(item_event(179, 0, true)));
  EXPECT_EQ(clip->get_default_value(9), 1.0);
  // Frame 45 is 15 frames into the clip, which is 500 ms at 30 frames per second. From here the
  // layer's clock runs by itself: 250 ms on the test's clock take it to 750.
  EXPECT_EQ(row->get_composition_position(), 500);
  clock.advance_ms(250);
  EXPECT_EQ(row->get_composition_position(), 750);
  // Switched off, the clock runs on where it was.
  EXPECT_TRUE(send(item_event(179, 0, false)));
  EXPECT_EQ(clip->get_default_value(9), 0.0);
  EXPECT_EQ(row->get_composition_position(), 750);
  // Only the parameter edits are undo steps.
  const std::size_t steps = undo_steps();

  // "IT" holds and releases the clock only of a free-running clip; the player
  // comes back to the frame it showed.
  player->frame = 42;
  oglui::event hold = item_event(282, 0, true);
  // Free run is off at this point. The event is handled, but the clock is not held and the player
  // gets no seek.
  EXPECT_TRUE(send(hold));
  EXPECT_FALSE(row->clock_paused);
  EXPECT_TRUE(player->seeks.empty());
  clip->set_default_value(9, 1.0);
  // Both the stored parameter and the flag in values are set by hand here. The slider check at the
  // end clears the flag alone, and that is enough to stop the seeks although the parameter still
  // reads 1.
  clip->values.free_run = true;
  EXPECT_TRUE(send(hold));
  EXPECT_TRUE(row->clock_paused);
  EXPECT_EQ(player->pauses, 1);
  EXPECT_EQ(player->seeks, std::vector<std::int64_t>{42});
  clock.advance_ms(1000);
  EXPECT_EQ(row->get_composition_position(), 750);
  refresh();
  // The "IT" toggle mirrors the paused clock. The clock stands at 750 ms, and 0.75 x 30 = 22.5
  // frames, which the text below cuts to 22.
  EXPECT_TRUE(toggle(282));
  // In free run and playing, the absolute time is the layer's clock: 0.75 s.
  EXPECT_EQ(text(242), "00:00:00:22");
  EXPECT_TRUE(send(item_event(282, 0, false)));
  EXPECT_FALSE(row->clock_paused);
  EXPECT_EQ(player->plays, 1);
  EXPECT_EQ(row->get_composition_position(), 750);
  refresh();
  EXPECT_FALSE(toggle(282));

  // The internal "In" slider moves the player inside the in and out points,
  // only while the clip runs freely.
  player->seeks.clear();
  // The slider's value is a frame of the file and the seek counts from the in point, so 25 with an
  // in point of 10 sends the player to 15.
  EXPECT_TRUE(send(item_event(243, 25)));
  EXPECT_EQ(player->seeks, std::vector<std::int64_t>{15});
  clip->values.free_run = false;
  EXPECT_TRUE(send(item_event(243, 25)));
  EXPECT_EQ(player->seeks.size(), 1u);
  EXPECT_EQ(undo_steps(), steps);
}

TEST_F(media_playback_page, the_two_parameters_without_a_table_row_leave_the_clip_alone) {
  for (const int offset : {207, 208}) {
    SCOPED_TRACE(offset);
    EXPECT_TRUE(send(item_event(offset, 0.5, true)));
    // The editor accepts both events, yet no state for parameter 16 or 17 comes into being and no
    // step is recorded.
    EXPECT_EQ(clip->find_parameter_state(offset == 207 ? 16 : 17), nullptr);
    EXPECT_EQ(undo_steps(), 0u);
  }
}

// The Input Device page on the same show, with the capture devices the test registers.
class input_device_page : public media_page {
 public:
  // The device manager is one shared instance that outlives the fixture, so it is emptied here to
  // keep devices from turning up in the next test.
  void TearDown() override {
    input_device::input_device_manager::instance().clear();
    media_page::TearDown();
  }
  // The argument is a device id and not a position in the list, and it need not belong to a
  // registered device.
  std::shared_ptr<layer_container> device_clip(int device) {
    seq->clear_container_selection();
    layer* target = root->layers[1];
    auto clip = target->create_container(target->id, frames(0), clip_kind_input_device);
    clip->duration = frames(30);
    clip->state.ii = device;
    clip->selected = true;
    return clip;
  }
  oglui::list* devices() {
    oglui::container* page = editor().get_kind_page(clip_kind_input_device);
    return page != nullptr ? static_cast<oglui::list*>(page->find_item(base + 209, oglui::type_list)) : nullptr;
  }
  // Each text joins the row's label with its custom id. The label carries the position and the
  // custom id the device's id, so one comparison checks the order, the numbering and the link to
  // the device.
  std::vector<std::string> rows() {
    std::vector<std::string> texts;
    for (oglui::list_item* r : devices()->get_list_items())
      texts.push_back(r->get_label() + " #" + std::to_string(r->get_custom_id()));
    return texts;
  }
};

TEST_F(input_device_page, devices_are_numbered_in_id_order_and_the_clips_device_is_marked) {
  auto& manager = input_device::input_device_manager::instance();
  // Device 7 is registered before device 3 and is still listed second. The rows follow the ids and
  // not the order of registration, so the clip on device 7 marks row 1.
  oxel::test::add_test_input_device(7, "Camera left");
  oxel::test::add_test_input_device(3, "Capture card");
  device_clip(7);
  refresh();
  ASSERT_NE(devices(), nullptr);
  EXPECT_EQ(editor().get_page_area()->get_label(), "Input Device Properties");
  EXPECT_EQ(rows(), (std::vector<std::string>{"Device 1 : Capture card #3", "Device 2 : Camera left #7"}));
  EXPECT_EQ(devices()->get_selected_index(), 1);
  // A new name shows in place, on the same row.
  oglui::list_item* second = devices()->get_list_item(1);
  manager.get_input_device(7)->set_label("Camera right");
  refresh();
  EXPECT_EQ(devices()->get_list_item(1), second);
  EXPECT_EQ(second->get_label(), "Device 2 : Camera right");
  // A third device, then one removed: the rows are made again for the new count.
  oxel::test::add_test_input_device(9, "Stream");
  refresh();
  EXPECT_EQ(devices()->get_row_count(), 3);
  manager.remove_input_device(3);
  refresh();
  // With device 3 gone the others move up and are numbered again. The clip keeps its device id, so
  // the marked row goes from 1 to 0.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Device 1 : Camera right #7", "Device 2 : Stream #9"}));
  EXPECT_EQ(devices()->get_selected_index(), 0);
  // A clip whose device is gone marks no row.
  manager.remove_input_device(7);
  refresh();
  EXPECT_EQ(devices()->get_selected_index(), -1);
}

TEST_F(input_device_page, a_chosen_row_sets_the_device_with_undo_and_a_device_without_picture_keeps_the_size) {
  oxel::test::add_test_input_device(3, "Capture card");
  oxel::test::add_test_input_device(7, "Camera left");
  auto clip = device_clip(7);
  refresh();
  oglui::event choose = item_event(209);
  // The chosen device's id travels in caller_id, while the row's label travels in s_value and ends
  // up as the clip's media name.
  choose.caller_id = 3;
  choose.s_value = "Device 1 : Capture card";
  EXPECT_TRUE(send(choose));
  EXPECT_EQ(clip->state.ii, 3);
  EXPECT_EQ(clip->state.mn2, "Device 1 : Capture card");
  EXPECT_EQ(undo_steps(), 1u);
  singleton<undo_manager>::get_instance()->undo();
  EXPECT_EQ(seq->find_container(clip->id)->state.ii, 7);
  // No frame came yet: one warning, the size stays, nothing recorded.
  const std::string warning = "layer_interface::on_media_file_set_original_size_event() : invalid original resolution";
  const std::size_t before = warnings_of(warning);
  singleton<undo_manager>::get_instance()->clear();
  // "Set Original Size" is the same item 158 as for Media clips, and it acts on the kind that the
  // combo shows, so the combo is put on Input Device first.
  show_kind(clip_kind_input_device);
  EXPECT_TRUE(send(item_event(158)));
  EXPECT_EQ(warnings_of(warning), before + 1);
  EXPECT_EQ(seq->find_container(clip->id)->get_default_value(2), 1.0);
  EXPECT_EQ(undo_steps(), 0u);
}

// Once the device delivered a picture (uploaded under a GL context), "Set
// Original Size" sizes the clip to it against the 1920 x 1080 screen, one
// undo step, no warning.
TEST_F(input_device_page, set_original_size_takes_the_devices_picture_size) {
  ASSERT_TRUE(platform::window::init_video()) << platform::window::last_error();
  const auto window = gl::test::make_current_window();
  auto& manager = input_device::input_device_manager::instance();
  oxel::test::add_test_input_device(7, "Camera left");
  // The picture has four bytes per pixel. Its size is a quarter of the screen both ways, 480 /
  // 1920 and 270 / 1080, so both size parameters must come out at exactly 0.25.
  const std::vector<std::uint8_t> frame(480u * 270u * 4u, 128);
  std::static_pointer_cast<oxel::test::test_input_device>(manager.get_input_device(7))->set_frame(480, 270, frame.data());
  auto clip = device_clip(7);
  refresh();
  show_kind(clip_kind_input_device);
  const std::string warning = "layer_interface::on_media_file_set_original_size_event() : invalid original resolution";
  const std::size_t before = warnings_of(warning);
  EXPECT_TRUE(send(item_event(158)));
  EXPECT_EQ(clip->get_default_value(2), 0.25);
  EXPECT_EQ(clip->get_default_value(3), 0.25);
  EXPECT_EQ(warnings_of(warning), before);
  EXPECT_EQ(undo_steps(), 1u);
  singleton<undo_manager>::get_instance()->undo();
  EXPECT_EQ(seq->find_container(clip->id)->get_default_value(2), 1.0);
}

// The Audio Config window with a stereo file and the simulated playback device.
class audio_config_window : public media_page {
 public:
  void SetUp() override {
    media_page::SetUp();
    media::media song;
    song.set_name("song.mov");
    song.create_property(media::media_property_audio);
    // The audio property holds the channel count, here 2, as a 32-bit unsigned number. This count
    // decides which outputs can play something and which ones read "Empty".
    song.set_property_value(media::media_property_audio, std::uint32_t{2});
    ASSERT_TRUE(library().put_media(song));
    start_device(8);
  }
  // The device is stopped before its manager is destroyed, and both are gone before the base class
  // takes the show down.
  void TearDown() override {
    devices().stop_device();
    singleton<audio::audio_device_manager>::destroy_instance();
    media_page::TearDown();
  }
  audio::audio_device_manager& devices() { return *singleton<audio::audio_device_manager>::get_instance(); }
  void start_device(int channels) {
    // The device is stopped before the channel count changes, and started again with the new
    // count. Tests call this a second time to change the number of outputs.
    devices().stop_device();
    devices().set_output_channel_count(channels);
    devices().start_device(48000, 256);
  }
  oglui::container* window() { return editor().get_audio_config_window(); }
  oglui::container* rows() {
    return oglui::as_container(window()->find_item(base + 3000007, oglui::type_widget));
  }
  // Each shown row's choice, "(off)" after a disabled one.
  std::vector<std::string> choices() {
    std::vector<std::string> out;
    const std::vector<oglui::item*> items = rows()->get_items();
    // The loop starts at 1 because the first child of the container is not an output row; with
    // eight outputs it has nine children. The second child of each row is the combo.
    for (std::size_t i = 1; i < items.size(); ++i) {
      if (!items[i]->is_visible()) continue;
      auto* combo = static_cast<oglui::combo*>(oglui::as_container(items[i])->get_item_at_index(1));
      out.push_back(combo->get_selected_name() + (combo->is_enabled() ? "" : " (off)"));
    }
    return out;
  }
  oglui::event window_event(int offset, const std::string& selection) {
    oglui::event e = item_event(offset);
    // The event names its clip through string_id, in the form that encode_selection_item() makes
    // from the ids.
    e.string_id = selection;
    return e;
  }
};

TEST_F(audio_config_window, auto_assign_routes_the_files_channels_in_order_and_its_map_takes_over_when_off) {
  auto clip = media_clip(1, "song.mov");
  refresh();
  editor().update_audio_config_w();
  ASSERT_NE(window(), nullptr);
  EXPECT_FALSE(window()->is_visible()) << "built hidden";
  EXPECT_TRUE(send(item_event(3000002)));
  ASSERT_TRUE(window()->is_visible());
  EXPECT_EQ(window()->get_label(), "Audio Config - song.mov");
  const std::string off = " (off)";
  EXPECT_EQ(choices(), (std::vector<std::string>{"Media Channel 1" + off, "Media Channel 2" + off, "Empty" + off,
                                                 "Empty" + off, "Empty" + off, "Empty" + off, "Empty" + off,
                                                 "Empty" + off}));
  // Auto assign off: the identity map, the same choices, enabled.
  const std::string selection = layer_interface::encode_selection_item(seq->id, root->id, clip->id, -1, -1, -1);
  oglui::event auto_off = window_event(3000004, selection);
  auto_off.b_value = false;
  EXPECT_TRUE(send(auto_off));
  // The map goes from output to media channel, both counted from zero. A two-channel file
  // therefore gives two entries, although the device has eight outputs.
  EXPECT_EQ(clip->state.apst.map_it, (std::map<int, int>{{0, 0}, {1, 1}}));
  // Output 3 plays media channel 1; output 4 names a channel the file lacks.
  oglui::event third = window_event(3000006, layer_interface::encode_selection_item(seq->id, root->id, clip->id,
                                                                                    clip_kind_media, 2, -1));
  // The position 2 in the encoded selection stands for output 3, and the index 0 for media channel
  // 1.
  third.i_value = 0;
  EXPECT_TRUE(send(third));
  // Value 5 would be the sixth channel of a two-channel file. The entry stays in the map, but the
  // row for output 4 has to read "Empty".
  clip->state.apst.map_it[3] = 5;
  editor().update_audio_config_w();
  EXPECT_EQ(choices(), (std::vector<std::string>{"Media Channel 1", "Media Channel 2", "Media Channel 1", "Empty",
                                                 "Empty", "Empty", "Empty", "Empty"}));
  // Auto assign on again: the map's single entry.
  oglui::event auto_on = window_event(3000004, selection);
  auto_on.b_value = true;
  EXPECT_TRUE(send(auto_on));
  // The hand-made routing is replaced and not kept beside the new entry: the changes to outputs 3
  // and 4 are gone.
  EXPECT_EQ(clip->state.apst.map_it, (std::map<int, int>{{-1, 1}}));
  EXPECT_EQ(undo_steps(), 0u) << "the routing records no undo step";
}

TEST_F(audio_config_window, fewer_device_channels_hide_rows_and_no_device_says_so) {
  media_clip(1, "song.mov");
  refresh();
  EXPECT_TRUE(send(item_event(3000002)));
  const int made = rows()->get_item_count();
  EXPECT_EQ(made, 9);
  // Half the outputs go away. The four rows no longer needed are hidden, so the child count stays
  // at nine while choices() reports four.
  start_device(4);
  editor().update_audio_config_w();
  EXPECT_EQ(choices().size(), 4u);
  EXPECT_EQ(rows()->get_item_count(), made) << "hidden, not deleted";
  devices().stop_device();
  editor().update_audio_config_w();
  EXPECT_TRUE(choices().empty());
  EXPECT_TRUE(rows()->find_item(base + 3000008, oglui::type_label)->is_visible());
  auto* device = static_cast<oglui::label*>(window()->find_item(base + 3000009, oglui::type_label));
  EXPECT_EQ(device->get_label(), "Playback Device : No Playback Device");
  // Anything but one Media clip hides the window.
  seq->clear_container_selection();
  editor().update_audio_config_w();
  EXPECT_FALSE(window()->is_visible());
}

TEST_F(audio_config_window, ok_deletes_the_window_and_audio_config_builds_a_fresh_one_at_the_pointer) {
  media_clip(1, "song.mov");
  refresh();
  EXPECT_TRUE(send(item_event(3000002)));
  // The counter shows that opening after OK makes a new window. Comparing addresses would not do,
  // since a new object may be given the old one's place in memory.
  const int builds = editor().audio_config_builds;
  EXPECT_TRUE(send(item_event(3000003)));
  EXPECT_EQ(window(), nullptr);
  ui().on_mouse_move(300, 200);
  // The pointer's position is confirmed first, so that the position check below compares with a
  // known point.
  ASSERT_EQ(ui().get_mouse_position(), oglui::vector2i(300, 200));
  EXPECT_TRUE(send(item_event(3000002)));
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(editor().audio_config_builds, builds + 1);
  EXPECT_TRUE(window()->is_visible());
  EXPECT_EQ(window()->get_position(), ui().get_mouse_position());
  EXPECT_EQ(choices().size(), 8u);
}

// Finished media tasks as the media manager reports them to the show.
class media_task_listener : public media_page {
 public:
  void finish(std::shared_ptr<media::media_task> task, int code = media::media_task_notification::code_done) {
    // The show handles the notification within this call, so tests check its effects right
    // afterwards without waiting.
    show->process_notification_object(nullptr, std::make_shared<media::media_task_notification>(code, task));
  }
  static std::shared_ptr<media::media_task> select_playlist(const std::string& name) {
    auto task = std::make_shared<media::media_task_select_playlist>();
    task->set_playlist_name(name);
    return task;
  }
};

TEST_F(media_task_listener, the_used_set_is_rebuilt_only_when_a_used_or_unused_list_is_shown_again) {
  // The library needs a playlist of this name so that the refresh case can make it the current
  // one. Its filter accepts everything, because the test is about the name.
  library().set_system_playlist("Used", [](const media::media&) { return true; });
  struct list_case {
    std::function<std::shared_ptr<media::media_task>()> task;
    std::string current_playlist;  // the library's, for a refresh
    int code;
    bool rebuilt;
  };
  const auto refresh = [] { return std::make_shared<media::media_task_refresh_library>(std::vector<std::int32_t>{}); };
  const int done = media::media_task_notification::code_done;
  // Selecting goes by the playlist named in the task, and the match is case-sensitive: "used"
  // rebuilds nothing. A refresh goes by the library's current playlist instead. A task that merely
  // reports progress has no effect.
  const std::vector<list_case> cases = {
      {[] { return select_playlist("Used"); }, "", done, true},
      {[] { return select_playlist("Unused"); }, "", done, true},
      {[] { return select_playlist("used"); }, "", done, false},
      {[] { return select_playlist("Used"); }, "", media::media_task_notification::code_progress, false},
      {refresh, "Used", done, true},
      {refresh, "All Playback Media", done, false},
  };
  int row = 0;
  for (const list_case& c : cases) {
    SCOPED_TRACE(row);
    // A clip added since the last rebuild, with a media name of its own.
    const std::string name = "clip" + std::to_string(row++) + ".mov";
    media_clip(1, name);
    if (!c.current_playlist.empty()) library().select_playlist(c.current_playlist);
    finish(c.task(), c.code);
    EXPECT_EQ(show->is_media_in_use(name), c.rebuilt);
    seq->clear_container_selection();
  }
}

TEST_F(media_task_listener, a_double_clicked_media_turns_the_selected_clips_into_media_clips_except_screens) {
  layer* target = root->layers[1];
  auto stack = target->create_container(target->id, frames(0), clip_kind_fx_stack);
  auto screen = root->layers[2]->create_container(root->layers[2]->id, frames(0), clip_kind_master);
  auto media_one = root->layers[3]->create_container(root->layers[3]->id, frames(0), clip_kind_media);
  const clip_color own{0.1, 0.2, 0.3, 1.0};
  media_one->state.cc_v2 = own;
  stack->state.cc_v2 = {0.9, 0.9, 0.9, 1.0};
  const clip_color media_colour = show->get_show_data().default_clips_color[clip_kind_media];
  // The two colours must differ at the start, or the later check that the converted clip took the
  // default Media colour would prove nothing.
  ASSERT_NE(media_colour, stack->state.cc_v2);
  for (const auto& clip : {stack, screen, media_one}) clip->selected = true;
  const auto pick = [&](std::set<std::string> names, bool double_click) {
    auto task = std::make_shared<media::media_task_select_medias>();
    task->set_media_names(names);
    task->set_double_click_selection(double_click);
    finish(task);
  };
  // Two media, or a single click: no clip changes.
  pick({"a.mov", "b.mov"}, true);
  pick({"a.mov"}, false);
  EXPECT_EQ(seq->find_container(stack->id)->state.mm, clip_kind_fx_stack);
  EXPECT_EQ(seq->find_container(media_one->id)->state.mn2, "");
  pick({"a.mov"}, true);
  // The clips are read back by id, so the checks are about what the sequence holds after the
  // change and not about the pointers from before it.
  const auto stack_now = seq->find_container(stack->id);
  EXPECT_EQ(stack_now->state.mm, clip_kind_media);
  EXPECT_EQ(stack_now->state.mn2, "a.mov");
  EXPECT_EQ(stack_now->state.cc_v2, media_colour);
  // The clip of kind master was selected like the other two, yet it keeps its kind and gets no
  // media name.
  EXPECT_EQ(seq->find_container(screen->id)->state.mm, clip_kind_master);
  EXPECT_EQ(seq->find_container(screen->id)->state.mn2, "");
  const auto media_now = seq->find_container(media_one->id);
  EXPECT_EQ(media_now->state.mn2, "a.mov");
  EXPECT_EQ(media_now->state.cc_v2, own) << "a Media clip keeps its colour";
}

}  // namespace
}  // namespace oxel::show
