// The Clip Editor window: built in the Timeline window from the show's id
// base, its shared clip properties page, its refresh from the selection and
// the routing of its items' events; the selection item texts its items carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "oxel/graph/auto_parameter_kinds.h"
#include "oxel/gl/ui/oglui/color_curves_editor_widget.h"
#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/contextual_menu.h"
#include "oxel/gl/ui/oglui/contextual_menu_entries.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_2d.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/gl/ui/oglui/timeline_widgets.h"
#include "oxel/gl/ui/oglui/widget.h"
#include "oxel/mapping/mappable_object.h"
#include "oxel/mapping/mapping_defs.h"
#include "oxel/mapping/mapping_manager.h"
#include "oxel/media/media_system.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/show_update_event.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/show/ui/show_interface.h"
#include "oxel/show/ui/time_line.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "platform/os/input.h"
#include "platform/window/virtual_keys.h"
#include "tests/oxel/show/show_test_support.h"
#include "tests/support/expect_assertions.h"

namespace oxel::show {
namespace {

// The show's windows are built from this number, and an item's id is the base plus a fixed offset.
// The helpers below take the offset alone, so a test that writes a full id has to add the base
// itself.
constexpr int base = 20000000;

// Fetched on each use and never kept: SetUp and TearDown destroy the toolkit's instance, and a
// stored reference would then point at a dead object.
oglui::oglui_interface& ui() { return *singleton<oglui::oglui_interface>::get_instance(); }

// Frame n at the tests' 30 fps.
timing::time clip_frames(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

// A keyboard whose Shift key the test holds.
class held_keys : public platform::os::input_backend {
 public:
  // The object is the process's input backend for as long as it lives, and its destructor leaves
  // none registered. Copying is deleted because a copy would never be the registered object, yet
  // its destructor would unregister the original.
  held_keys() { platform::os::register_input_backend(this); }
  ~held_keys() override { platform::os::register_input_backend(nullptr); }
  held_keys(const held_keys&) = delete;
  held_keys& operator=(const held_keys&) = delete;
  bool get_pointer_position(int&, int&) override { return false; }
  bool set_pointer_position(int, int) override { return false; }
  bool get_window_origin(platform::os::window_handle, int&, int&) override { return false; }
  platform::os::cursor_shape set_cursor_shape(platform::os::cursor_shape s) override { return s; }
  bool is_cursor_showing() override { return true; }
  int step_cursor_counter(bool) override { return 0; }
  // The one answer the tests depend on. The state is public, so a test changes the Shift key
  // between two presses by writing to it; the other calls return fixed values.
  platform::os::modifier_state get_modifier_state() override { return state; }
  bool set_modifier_state(const platform::os::modifier_state&) override { return false; }
  bool send_key(int, bool) override { return false; }
  platform::os::modifier_state state;
};

// A show with three layers under the root's master layer, a 300-frame
// sequence on a 1920 x 1080 screen, and its windows built from the base;
// the toolkit's events go to the show as the application sends them.
class clip_editor_window : public test_support::show_test {
 public:
  void SetUp() override {
    show_test::SetUp();
    // Each test builds its windows from the same base, so windows, shortcuts or focus left by an
    // earlier test would be found under the same ids. The toolkit therefore starts anew, before
    // the show builds anything in it.
    singleton<oglui::oglui_interface>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    ui().set_surface_size(1920, 1080);
    show = std::make_unique<show_interface>();
    show->set_media_system(&media);
    seq = show->get_sequence_interface().get_current_sequence(true);
    seq->duration = clip_frames(300);
    // The pixel numbers in the tests come from this size: a centred clip stands at 960, 540, and a
    // move of 10 pixels upward adds 10 / 1080 to the clip's vertical position.
    seq->set_screen_resolution(-1, 1920, 1080);
    root = seq->get_current_sub_sequence();
    for (int i = 0; i < 3; ++i) root->add_layer(false);
    show->build_oglui_interface(base);
    // Set after the windows are built. From here on an event the toolkit delivers takes the same
    // way as one a test passes to the editor through the show. The callback holds the fixture's
    // address, and TearDown destroys the toolkit that keeps it.
    ui().set_event_callback([this](oglui::event& e) { return show->oglui_callback(e); });
  }
  // Also called by hand between the cases of a table test, so it has to leave a state from which
  // SetUp can run again. The show lets go of the media system first, then goes itself, and the
  // toolkit its windows stand in goes after it.
  void TearDown() override {
    show->set_media_system(nullptr);
    show.reset();
    singleton<oglui::oglui_interface>::destroy_instance();
    // Some tests add settings to this shared object or build its window; destroying it keeps them
    // out of the next test.
    singleton<color_correction_interface>::destroy_instance();
    singleton<undo_manager>::get_instance()->clear();
    show_test::TearDown();
  }
  layer_interface& editor() { return show->get_layer_interface(); }
  // A clip of `kind` on root layer `row` (1 to 3), one second long, selected alone unless `add`.
  std::shared_ptr<layer_container> select_clip(int row, int kind, bool add = false) {
    if (!add) seq->clear_container_selection();
    layer* target = root->layers[static_cast<std::size_t>(row)];
    // The start follows from the row: row 1 spans frames 30 to 60, row 2 spans 60 to 90 and row 3
    // spans 90 to 120. Index 0 is the master layer, which is why rows count from 1.
    auto clip = target->create_container(target->id, clip_frames(30 * row), kind);
    clip->duration = clip_frames(30);
    clip->selected = true;
    return clip;
  }
  // Runs the two passes in order: the shared page first, then the page area for the kind selected.
  // Tests write clip state directly, which no window notices, so what the editor shows is read
  // only after this call.
  void refresh() {
    editor().update_shared_properties_w();
    editor().update_selection_properties_w();
  }
  template <typename T>
  T* find(int offset, int type) {
    // The cast is unchecked: the toolkit type passed in has to be the one that belongs to T. A
    // wrong pair would compile and then read one item as another.
    return static_cast<T*>(editor().get_clip_editor_window()->find_item(base + offset, type));
  }
  oglui::container* box(int offset) { return find<oglui::container>(offset, oglui::type_widget); }
  oglui::slider_2d* position() { return find<oglui::slider_2d>(148, oglui::type_slider_2d); }
  oglui::slider_2d* size() { return find<oglui::slider_2d>(150, oglui::type_slider_2d); }
  // An event of an item of the editor, naming the whole selection.
  static oglui::event item_event(int offset, int type = oglui::event_type::value_changed) {
    // The string_id is left empty, which the decoding reads as the current sequence's whole
    // selection. A test that means one clip fills it with encode_selection_item.
    oglui::event e;
    e.id = base + offset;
    e.event_type = type;
    return e;
  }

  // Declared before the show, so it is destroyed after it: the show holds a pointer to this
  // object.
  media::media_system media;
  std::unique_ptr<show_interface> show;
  sequence* seq = nullptr;
  sub_sequence* root = nullptr;
};

// Lists the action names in their stored order, so comparing two lists checks the order too. A
// holder without shortcuts gives an empty list.
std::vector<std::string> shortcut_actions(int holder) {
  std::vector<std::string> actions;
  const auto& all = ui().get_item_key_shortcuts();
  const auto found = all.find(holder);
  if (found != all.end())
    for (const oglui::key_shortcut& s : found->second) actions.push_back(s.action);
  return actions;
}

// Builds the window three ways: by the show, again into the same parent, and with no parent. The
// first result is the measure for the second, which must add neither a window nor a shortcut.
TEST_F(clip_editor_window, the_window_stands_in_the_timeline_with_its_label_properties_and_shortcuts) {
  oglui::container* window = editor().get_clip_editor_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->get_id(), base + 4);
  EXPECT_EQ(window->get_label(), "Clip Editor");
  EXPECT_EQ(window->get_parent()->get_id(), base + 50) << "inside the Timeline window";
  EXPECT_EQ(window->get_margin(), 8);
  EXPECT_EQ(window->get_spacing(), 8);
  EXPECT_FALSE(window->has_close_button());
  EXPECT_EQ(window->get_close_button_style(), 12);
  EXPECT_TRUE(window->has_minimize_button());
  oglui::label* empty = editor().get_empty_selection_label();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->get_label(), "No clip is currently selected.");
  EXPECT_FALSE(empty->is_visible());
  EXPECT_EQ(editor().get_clip_properties()->get_layout_mode(), 1) << "page, preview and page area side by side";
  EXPECT_EQ(editor().get_clip_properties()->get_items().size(), 3u);
  EXPECT_TRUE(editor().is_oglui_displayed());

  const std::vector<std::string> on_timeline = {"Preview 2D Mode",    "Layer Mode",        "Preview 3D Mode",
                                                "Show / Hide Clip",   "Reset Canevas View", "Set Original Size",
                                                "Set Original Length"};
  // The editor window's own list has to match in full and in order, whereas the Timeline window
  // may hold more shortcuts than the ones named above, so those are only searched for.
  const std::vector<std::string> on_editor = {"Move Clip Up",         "Move Clip Up (10x)",   "Move Clip Right",
                                              "Move Clip Right (10x)", "Move Clip Down",       "Move Clip down (10x)",
                                              "Move Clip Left",       "Move Clip Left (10x)"};
  EXPECT_EQ(shortcut_actions(base + 4), on_editor);
  for (const std::string& action : on_timeline) {
    const std::vector<std::string> held = shortcut_actions(base + 50);
    EXPECT_NE(std::find(held.begin(), held.end(), action), held.end()) << action;
  }
  const std::size_t timeline_count = shortcut_actions(base + 50).size();

  // Built again: one window, one set of shortcuts.
  oglui::container* timeline = window->get_parent();
  editor().build_oglui_interface(base, timeline);
  int windows = 0;
  // A rebuild that left the old window standing would give two matches for this id under the
  // Timeline.
  for (oglui::item* it : timeline->find_items(base + 4, oglui::type_widget)) windows += it != nullptr;
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(shortcut_actions(base + 4), on_editor);
  EXPECT_EQ(shortcut_actions(base + 50).size(), timeline_count);

  // Without a parent: a window of its own and no shortcuts at all.
  ui().get_item_key_shortcuts().clear();
  editor().build_oglui_interface(base, nullptr);
  ASSERT_NE(editor().get_clip_editor_window(), nullptr);
  EXPECT_EQ(editor().get_clip_editor_window()->get_parent(), nullptr);
  EXPECT_EQ(editor().get_clip_editor_window()->get_position().x(), 160);
  const auto& tops = ui().get_top_containers();
  EXPECT_NE(std::find(tops.begin(), tops.end(), editor().get_clip_editor_window()), tops.end());
  // Here the shortcuts are asked for by the item they act on, while shortcut_actions asks by the
  // window that holds them; both views have to be empty.
  for (const int target : {30216, 30227, 801, 158, 276, 30219, 30223, 30226})
    EXPECT_TRUE(ui().get_key_shortcuts(base + target).empty()) << target;
  EXPECT_TRUE(shortcut_actions(base + 4).empty());
}

TEST_F(clip_editor_window, the_shared_page_offers_kinds_anchors_blend_modes_and_minimised_sections) {
  auto* kinds = find<oglui::combo>(206, oglui::type_combo);
  ASSERT_NE(kinds, nullptr);
  std::vector<int> ids;
  std::vector<std::string> names;
  for (int i = 0; i < kinds->get_item_count(); ++i) {
    ids.push_back(kinds->get_item(i)->id);
    names.push_back(kinds->get_item(i)->name);
  }
  // The list is not in the order of the ids: position 3 holds id 19. Position and id must
  // therefore not be used for one another when the combo is read or set.
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 19, 15, 9, 5, 12, 13, 20, 21}));
  EXPECT_EQ(names.front(), "Empty Clip");
  EXPECT_EQ(names[1], "Media");

  for (int i = 0; i < 9; ++i) {
    auto* anchor = find<oglui::toggle>(267 + i, oglui::type_toggle);
    ASSERT_NE(anchor, nullptr) << i;
    EXPECT_EQ(anchor->get_value(), i == 4) << "only the centre (base + 271) starts checked: " << i;
  }
  auto* blend = find<oglui::combo>(107, oglui::type_combo);
  ASSERT_NE(blend, nullptr);
  ASSERT_EQ(blend->get_item_count(), 25);
  // A blend mode's id is its position plus one, so position 24, "Luminosity", has id 25.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(blend->get_item(i)->id, i + 1);
  EXPECT_EQ(blend->get_item(24)->name, "Luminosity");
  auto* resize = find<oglui::toggle>(50643026, oglui::type_toggle);
  ASSERT_NE(resize, nullptr);
  EXPECT_EQ(resize->get_label(), "resize");
  EXPECT_TRUE(resize->get_value());
  for (const int offset : {142, 143, 145}) {
    auto* slider = find<oglui::slider_ltc>(offset, oglui::type_slider_ltc);
    ASSERT_NE(slider, nullptr) << offset;
    // The three time sliders count frames, and their upper end is the length of the sequence, 300
    // frames.
    EXPECT_EQ(slider->get_max_value(), 300.0) << offset;
  }
  // These five sections start folded. A folded box is not refreshed, so a test that reads an item
  // inside one has to restore it before the refresh.
  for (const int offset : {230, 231, 232, 233, 244}) {
    ASSERT_NE(box(offset), nullptr) << offset;
    EXPECT_TRUE(box(offset)->is_minimized()) << offset;
  }
  for (const int offset : {20, 22, 161, 23}) EXPECT_FALSE(box(offset)->is_minimized()) << offset;
  // Values are percentages of the screen here: 50, 50 is the centre, and the lower limit of -150
  // lies 200 below it. The size may go up to three times the screen.
  EXPECT_EQ(position()->get_value(), oglui::vector2d(50.0, 50.0));
  EXPECT_EQ(position()->get_min_value(), oglui::vector2d(-150.0, -150.0));
  EXPECT_EQ(size()->get_max_value(), oglui::vector2d(300.0, 300.0));
  ASSERT_NE(editor().get_preview_container(), nullptr) << "the preview stands beside the page";
  EXPECT_EQ(editor().get_preview_container()->find_item(base + 127, oglui::type_widget_gl)->get_width(), 560);
}

// One table of selections and what the refresh shows for each.
TEST_F(clip_editor_window, the_refresh_shows_each_selection_at_the_show_time) {
  // The loop at the end runs the refresh between the two functions, so set_up only writes state
  // and check only reads items. Both get the fixture as an argument, and each case gives a name
  // for the failure trace.
  struct refresh_case {
    const char* name;
    std::function<void(clip_editor_window&)> set_up;
    std::function<void(clip_editor_window&)> check;
  };
  // Moves the show's clock to a frame. An animated parameter is shown with its value at that time,
  // so only a case that reads such a value has to set the clock.
  const auto show_time = [](clip_editor_window& t, double at) {
    t.show->get_show_data().master_clock.set_time_now(clip_frames(static_cast<std::int64_t>(at)));
  };
  const std::vector<refresh_case> cases = {
      {"two kinds",
       [](clip_editor_window& t) {
         // The second call passes true to keep the first clip selected; without it the selection
         // would be the cue alone and the page that of a single kind.
         t.select_clip(1, clip_kind_media);
         t.select_clip(2, clip_kind_cue, true);
       },
       [](clip_editor_window& t) {
         EXPECT_EQ(t.editor().get_page_area()->get_label(), "Multiple Selection Properties");
         EXPECT_EQ(t.editor().get_shared_page()->get_string_id(), "");
         auto* kinds = t.find<oglui::combo>(206, oglui::type_combo);
         EXPECT_FALSE(kinds->is_enabled());
         EXPECT_EQ(kinds->get_selected_name(), "Empty Clip");
         // The number -2 stands for the page of a multiple selection, where a clip kind would
         // otherwise be given.
         EXPECT_TRUE(t.editor().get_kind_page(-2)->is_visible());
       }},
      {"animated position",
       [&show_time](clip_editor_window& t) {
         auto clip = t.select_clip(1, clip_kind_media);
         clip->set_default_value(0, 0.2);
         clip->set_keyframes_enabled(0, true);
         // The clip starts at frame 30, so this key stands at frame 50 of the show, and the show
         // time of 40 is halfway. Between the default value 0.2 and the key's 0.8 that gives 0.5,
         // shown as 50 percent.
         container_keyframe* key = clip->add_keyframe_at(clip->start + clip_frames(20), 0);
         key->d_value = 0.8;
         key->interpolation_type = 0;
         // Both keys get the same interpolation type, so the halfway value does not depend on
         // which of the two governs the stretch between them.
         clip->find_default_keyframe(0)->interpolation_type = 0;
         show_time(t, 30 + 10);
       },
       [](clip_editor_window& t) {
         EXPECT_FALSE(t.position()->is_enabled());
         EXPECT_FALSE(t.find<oglui::item>(801, oglui::type_button)->is_enabled());
         EXPECT_TRUE(t.size()->is_enabled());
         // The menu shows the state: an animated parameter carries the menu that can disable,
         // delete or reset its animation, and one that is not animated carries the menu that
         // offers to animate it.
         ASSERT_EQ(t.position()->get_contextual_menu(), t.editor().animation_menu);
         std::vector<std::string> entries;
         for (oglui::item* it : t.editor().animation_menu->get_items_widget()->get_items())
           entries.push_back(it->get_label());
         EXPECT_EQ(entries, (std::vector<std::string>{"Disable animation", "Delete animation", "Reset animation"}));
         EXPECT_NEAR(t.position()->get_value().x(), 50.0, 1e-6) << "halfway from 20 to 80";
         EXPECT_EQ(t.size()->get_contextual_menu(), t.editor().animate_menu);
       }},
      {"top-left anchor",
       [](clip_editor_window& t) {
         t.select_clip(1, clip_kind_media);
         t.editor().anchor_index = 0;
       },
       [](clip_editor_window& t) {
         // The position is that of the chosen anchor. The clip fills the screen, so its top-left
         // corner stands at x 0 and y 100: y grows upward.
         EXPECT_EQ(t.position()->get_value(), oglui::vector2d(0.0, 100.0));
         EXPECT_EQ(t.position()->get_value_text(), "0.00 100.00");
       }},
      {"pixels",
       [](clip_editor_window& t) {
         t.select_clip(1, clip_kind_media);
         t.editor().percent_scaling = false;
       },
       [](clip_editor_window& t) {
         // Each percentage is multiplied by the screen's size over 100: 50 becomes 960 and 540,
         // the lower limit -150 becomes -2880 and -1620, the upper limit 250 becomes 4800 and
         // 2700, and a size of 100 becomes 1920 by 1080.
         EXPECT_EQ(t.position()->get_value(), oglui::vector2d(960.0, 540.0));
         EXPECT_EQ(t.position()->get_value_text(), "960 540");
         EXPECT_EQ(t.position()->get_min_value(), oglui::vector2d(-2880.0, -1620.0));
         EXPECT_EQ(t.position()->get_max_value(), oglui::vector2d(4800.0, 2700.0));
         EXPECT_EQ(t.size()->get_value(), oglui::vector2d(1920.0, 1080.0));
       }},
      {"pixels on a screen without resolution",
       [](clip_editor_window& t) {
         t.seq->set_screen_resolution(-1, 0, 0);
         t.select_clip(1, clip_kind_media);
         t.editor().percent_scaling = false;
       },
       [](clip_editor_window& t) {
         // With a size of 0 by 0 there is nothing to scale by, so values and limits stay
         // percentages, while the text still has no decimals, as for pixels.
         EXPECT_EQ(t.position()->get_value(), oglui::vector2d(50.0, 50.0));
         EXPECT_EQ(t.position()->get_max_value(), oglui::vector2d(250.0, 250.0));
         EXPECT_EQ(t.position()->get_value_text(), "50 50") << "precision 0";
       }},
      {"snapped FX Stack without its source",
       [](clip_editor_window& t) {
         auto clip = t.select_clip(2, clip_kind_fx_stack);
         clip->set_default_value(7, 1.0);
         // No layer has this id, so there is no source from which the snapped clip could take its
         // place. The editor then shows zeros, disables the three items and gives the position no
         // menu.
         clip->state.fs1 = 9999;
       },
       [](clip_editor_window& t) {
         EXPECT_EQ(t.position()->get_value(), oglui::vector2d(0.0, 0.0));
         EXPECT_EQ(t.size()->get_value(), oglui::vector2d(0.0, 0.0));
         EXPECT_FALSE(t.position()->is_enabled());
         EXPECT_FALSE(t.size()->is_enabled());
         EXPECT_FALSE(t.find<oglui::item>(801, oglui::type_button)->is_enabled());
         EXPECT_EQ(t.position()->get_contextual_menu(), nullptr);
       }},
      {"position beyond its range",
       [](clip_editor_window& t) { t.select_clip(1, clip_kind_media)->set_default_value(0, 3.0); },
       [](clip_editor_window& t) {
         // The raw 3.0 shows as 300 although the slider's own upper limit is 250: a refresh shows
         // what the clip holds, and the item stays editable.
         EXPECT_EQ(t.position()->get_value().x(), 300.0) << "never clamped";
         EXPECT_TRUE(t.position()->is_enabled());
         EXPECT_EQ(t.position()->get_contextual_menu(), t.editor().animate_menu);
         EXPECT_EQ(t.editor().get_page_area()->get_label(), "Media Properties");
       }},
      {"two clips, the second animated",
       [](clip_editor_window& t) {
         t.select_clip(1, clip_kind_media)->set_default_value(0, 0.3);
         t.select_clip(2, clip_kind_media, true)->set_keyframes_enabled(0, true);
       },
       [](clip_editor_window& t) {
         // One animated clip is enough to lock the item for the whole selection. The pair then
         // shows zeros and not the first clip's 30, and it has no menu, while the size, animated
         // in neither clip, stays open to edits.
         EXPECT_FALSE(t.position()->is_enabled());
         EXPECT_EQ(t.position()->get_contextual_menu(), nullptr);
         EXPECT_EQ(t.position()->get_value(), oglui::vector2d(0.0, 0.0));
         EXPECT_TRUE(t.size()->is_enabled()) << "the size is not animated";
         EXPECT_EQ(t.size()->get_contextual_menu(), nullptr);
         EXPECT_FALSE(t.find<oglui::item>(801, oglui::type_button)->is_enabled());
       }},
      {"animated size",
       [](clip_editor_window& t) { t.select_clip(1, clip_kind_media)->set_keyframes_enabled(2, true); },
       [](clip_editor_window& t) {
         // The size is locked alone, but the Reset button goes with it: the button is enabled only
         // when neither position nor size is animated.
         EXPECT_TRUE(t.position()->is_enabled());
         EXPECT_FALSE(t.size()->is_enabled());
         EXPECT_EQ(t.size()->get_contextual_menu(), t.editor().animation_menu);
         EXPECT_FALSE(t.find<oglui::item>(801, oglui::type_button)->is_enabled()) << "the Reset writes the size too";
       }},
      {"the open boxes: transitions, cropping and blending",
       [](clip_editor_window& t) {
         auto clip = t.select_clip(1, clip_kind_media);
         clip->state.fi = 2.5;
         clip->state.pt = 1.0;
         clip->set_default_value(134, 0.2);
         clip->set_default_value(141, 0.0);
         clip->set_default_value(4, 9.0);
         // Both boxes start folded and would be skipped by the refresh, which would leave their
         // sliders at the values they were built with.
         t.box(230)->restore();
         t.box(232)->restore();
       },
       [](clip_editor_window& t) {
         EXPECT_EQ(t.find<oglui::slider>(152, oglui::type_slider)->get_value(), 2.5);
         EXPECT_EQ(t.find<oglui::slider>(225, oglui::type_slider)->get_value(), 1.0);
         EXPECT_EQ(t.find<oglui::slider>(50643019, oglui::type_slider)->get_value(), 0.2);
         EXPECT_FALSE(t.find<oglui::toggle>(50643026, oglui::type_toggle)->get_value()) << "resize off";
         EXPECT_EQ(t.find<oglui::combo>(107, oglui::type_combo)->get_selected_id(), 9);
         EXPECT_EQ(t.find<oglui::slider>(140, oglui::type_slider)->get_contextual_menu(), t.editor().animate_menu);
       }},
      {"two clips, the second's opacity animated",
       [](clip_editor_window& t) {
         t.select_clip(1, clip_kind_media)->set_default_value(4, 3.0);
         t.select_clip(2, clip_kind_media, true)->set_keyframes_enabled(5, true);
       },
       [](clip_editor_window& t) {
         auto* opacity = t.find<oglui::slider>(140, oglui::type_slider);
         // Locking works per parameter: the second clip's animated opacity disables the slider,
         // while the blend mode beside it stays enabled and shows the first clip's value.
         EXPECT_FALSE(opacity->is_enabled());
         EXPECT_EQ(opacity->get_contextual_menu(), nullptr);
         EXPECT_EQ(opacity->get_value(), 0.0);
         EXPECT_TRUE(t.find<oglui::combo>(107, oglui::type_combo)->is_enabled());
         EXPECT_EQ(t.find<oglui::combo>(107, oglui::type_combo)->get_selected_id(), 3) << "the first clip's mode";
       }},
      {"alpha transfer values",
       [](clip_editor_window& t) {
         // The returned pointer is a temporary, but the reference stays valid because the layer
         // keeps the clip. The writes therefore reach the clip that the refresh reads.
         ats_state& a = t.select_clip(1, clip_kind_media)->state.cats;
         a.ab = 0.3;
         a.afi = true;
         t.box(244)->restore();
       },
       [](clip_editor_window& t) {
         EXPECT_EQ(t.find<oglui::slider>(245, oglui::type_slider)->get_value(), 0.3);
         EXPECT_TRUE(t.find<oglui::toggle>(250, oglui::type_toggle)->get_value());
         EXPECT_FALSE(t.find<oglui::toggle>(287, oglui::type_toggle)->get_value());
         // The list always begins with an entry for no source, so one entry means that this row
         // has no layer to offer.
         EXPECT_EQ(t.find<oglui::combo>(248, oglui::type_combo)->get_item_count(), 1) << "no layer above the first";
       }},
      {"a kind without a page",
       [](clip_editor_window& t) { t.select_clip(1, clip_kind_vnc); },
       [](clip_editor_window& t) {
         EXPECT_EQ(t.editor().get_page_area()->get_label(), "Unknown Type");
         // Every page has to be hidden, not just the last one shown; otherwise the label would
         // stand above the items of another kind.
         for (oglui::item* page : t.editor().get_page_area()->get_items()) EXPECT_FALSE(page->is_visible());
       }},
      {"an empty clip",
       [](clip_editor_window& t) { t.select_clip(1, clip_kind_empty); },
       [](clip_editor_window& t) { EXPECT_EQ(t.editor().get_page_area()->get_label(), "Empty Clip"); }},
      {"alpha transfer on the third root layer",
       [](clip_editor_window& t) {
         t.select_clip(2, clip_kind_media)->state.cats.lsi = t.root->layers[1]->id;
         t.box(244)->restore();
       },
       [](clip_editor_window& t) {
         auto* sources = t.find<oglui::combo>(248, oglui::type_combo);
         // From root layer 2 the list offers layer 1 but not the master layer at index 0. With the
         // entry for no source, whose id is -1, that makes two.
         ASSERT_EQ(sources->get_item_count(), 2);
         EXPECT_EQ(sources->get_item(0)->name, "no source");
         EXPECT_EQ(sources->get_item(0)->id, -1);
         EXPECT_EQ(sources->get_item(1)->id, t.root->layers[1]->id);
         EXPECT_EQ(sources->get_item(1)->name, t.root->layers[1]->name);
         EXPECT_EQ(sources->get_selected_id(), t.root->layers[1]->id);
       }},
  };
  // Each case on a fresh show.
  for (const refresh_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework calls these two only around the whole test, so the loop calls them
    // itself; clips, open boxes and editor settings of one case would otherwise carry over to the
    // next. The framework's own TearDown clears up after the last case.
    TearDown();
    SetUp();
    c.set_up(*this);
    refresh();
    c.check(*this);
  }
}

// Checks that a page belongs to a kind and not to a clip: choosing another clip of the same kind
// refreshes the existing page, and clearing the selection hides it without removing it.
TEST_F(clip_editor_window, a_second_clip_of_the_same_kind_keeps_the_page_and_nothing_selected_says_so) {
  select_clip(1, clip_kind_media);
  refresh();
  oglui::container* media_page = editor().get_kind_page(clip_kind_media);
  ASSERT_NE(media_page, nullptr);
  EXPECT_TRUE(media_page->is_visible());
  // Taken before the second selection, so a page built a second time would show as a larger count.
  const std::size_t pages = editor().get_page_area()->get_items().size();
  auto second = select_clip(3, clip_kind_media);
  refresh();
  EXPECT_EQ(editor().get_kind_page(clip_kind_media), media_page);
  EXPECT_EQ(editor().get_page_area()->get_items().size(), pages) << "only refreshed";
  EXPECT_EQ(editor().page_refresh_count, 2) << "the page refreshed on each pass";
  EXPECT_EQ(editor().last_refreshed_kind, clip_kind_media);
  // The blank after the number matters in the search: without it, id 4 would also be found in a
  // text that names clip 40.
  EXPECT_NE(editor().get_shared_page()->get_string_id().find("</cid> " + std::to_string(second->id) + " "),
            std::string::npos);
  EXPECT_EQ(editor().get_clip_properties()->get_label(), second->get_name() + " Properties");

  seq->clear_container_selection();
  refresh();
  EXPECT_EQ(editor().get_page_area()->get_label(), "No Clip Selected");
  EXPECT_FALSE(media_page->is_visible());
  EXPECT_FALSE(editor().get_shared_page()->is_enabled());
}

// Deselected, the clip's values stay on the shared page, greyed; after a
// reset (a new project) the page is the one the window was built with: its
// title, kind, times, place and size, and its boxes folded as built, in its
// place left of the preview.
TEST_F(clip_editor_window, a_reset_shows_the_shared_page_as_built_where_a_deselect_only_greys_it) {
  // Writes all that the page shows into a list of texts, so a state can be kept and compared as a
  // whole, and a failure shows which entry differs. The items are looked up on each call, not
  // kept.
  const auto shown = [this] {
    const auto time_of = [this](int offset) {
      const auto* s = find<oglui::slider_ltc>(offset, oglui::type_slider_ltc);
      return s != nullptr ? std::to_string(s->get_value()) : "none";
    };
    const auto pair_of = [](const oglui::slider_2d* s) {
      return s != nullptr ? std::to_string(s->get_value().x()) + "," + std::to_string(s->get_value().y()) : "none";
    };
    const auto* kinds = find<oglui::combo>(206, oglui::type_combo);
    // The test reaches into this list by index: entry 1 is enabled or greyed, entry 4 holds the
    // three times. A new entry belongs behind these, or the indices have to be changed with it.
    std::vector<std::string> out{
        editor().get_clip_properties()->get_label(),
        editor().get_shared_page()->is_enabled() ? "enabled" : "greyed",
        editor().get_clip_properties()->get_items().front() == editor().get_shared_page() ? "first" : "moved",
        "kind " + (kinds != nullptr ? kinds->get_selected_name() : "none"),
        "in " + time_of(142) + " out " + time_of(145) + " dur " + time_of(143),
        "position " + pair_of(position()) + " size " + pair_of(size())};
    for (const int offset : {20, 22, 161, 23, 230, 231, 232, 233, 244})
      out.push_back(std::to_string(offset) + (box(offset)->is_minimized() ? " folded" : " open"));
    return out;
  };
  const std::vector<std::string> built = shown();
  ASSERT_EQ(built[1], "greyed") << "nothing selected at first";

  select_clip(2, clip_kind_media);
  refresh();
  // One box is changed in each direction, 230 from folded to open and 161 from open to folded, so
  // the reset has to put back both kinds of change.
  box(230)->restore();
  box(161)->minimize();
  const std::vector<std::string> picked = shown();
  // Were the times the same as those of the empty page, the later comparison with the built state
  // could pass without a reset.
  ASSERT_NE(picked[4], built[4]) << "the clip's times";

  seq->clear_container_selection();
  refresh();
  // The expected state is the picked one with a single entry replaced, so values, order and
  // folding all have to survive the deselect.
  std::vector<std::string> greyed = picked;
  greyed[1] = "greyed";
  EXPECT_EQ(shown(), greyed) << "a deselect keeps the last clip's values, greyed";

  show->reset();
  refresh();
  // Equality with the first list covers the title, the times and the folding at once, without
  // repeating the built values here.
  EXPECT_EQ(shown(), built);
  EXPECT_EQ(editor().get_page_area()->get_label(), "No Clip Selected");
}

TEST_F(clip_editor_window, the_multiple_selection_page_shows_each_clip_with_its_value_of_the_item_edited_last) {
  std::vector<std::shared_ptr<layer_container>> clips;
  // The third argument is false for row 1, which clears the selection, and true for rows 2 and 3,
  // which join it.
  for (int row = 1; row <= 3; ++row) clips.push_back(select_clip(row, clip_kind_media, row > 1));
  const double opacities[] = {0.2, 0.4, 0.6};
  for (int k = 0; k < 3; ++k) {
    clips[k]->name = "clip " + std::to_string(k + 1);
    clips[k]->set_default_value(5, opacities[k]);
  }
  // An opacity edit of the first clip alone makes opacity the item shown.
  oglui::event e = item_event(140);
  // Three clips are selected, but the text names only the first, so its opacity goes from 0.2 to
  // 0.3 while the others keep 0.4 and 0.6.
  e.string_id = layer_interface::encode_selection_item(seq->id, root->id, clips[0]->id, -1, -1, -1);
  e.d_value = 0.3;
  EXPECT_TRUE(editor().oglui_callback(e));
  refresh();
  oglui::container* page = editor().get_kind_page(-2);
  ASSERT_NE(page, nullptr);
  oglui::container* grid = oglui::as_container(page->find_item(base + 240, oglui::type_widget));
  ASSERT_NE(grid, nullptr);
  // The cells are read anew on each use, because a refresh may replace them and a kept pointer
  // would then be stale.
  const auto cells = [grid] { return grid->get_items(); };
  ASSERT_EQ(cells().size(), 3u);
  const double shown[] = {0.3, 0.4, 0.6};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    auto* cell = oglui::as_container(cells()[static_cast<std::size_t>(k)]);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->get_label(), "clip " + std::to_string(k + 1));
    ASSERT_EQ(cell->get_items().size(), 1u);
    ASSERT_EQ(cell->get_items()[0]->get_type(), oglui::type_slider);
    const auto* slider = static_cast<const oglui::slider*>(cell->get_items()[0]);
    EXPECT_EQ(slider->get_label(), "opacity");
    EXPECT_DOUBLE_EQ(slider->get_value(), shown[k]);
  }
  // A renamed clip, and the position item: a centred clip shows (0, 0).
  clips[1]->name = "renamed";
  // The member holds the offset without the base. In a cell the position is counted from the
  // centre of the screen, so the clip that the shared page would show at 50, 50 reads 0, 0 here.
  editor().multiple_selection_item_id = 148;
  refresh();
  ASSERT_EQ(cells().size(), 3u);
  EXPECT_EQ(cells()[1]->get_label(), "renamed");
  auto* cell = oglui::as_container(cells()[0]);
  ASSERT_EQ(cell->get_items().size(), 1u);
  ASSERT_EQ(cell->get_items()[0]->get_type(), oglui::type_slider_2d);
  const oglui::vector2d centre = static_cast<const oglui::slider_2d*>(cell->get_items()[0])->get_value();
  EXPECT_EQ(centre, oglui::vector2d(0.0, 0.0));
  // The clip type has no cell content.
  editor().multiple_selection_item_id = 206;
  refresh();
  // An item without cell content must empty the cells, or the sliders of the item shown before
  // would remain.
  EXPECT_TRUE(oglui::as_container(cells()[0])->get_items().empty());
  // The toggles set the mode by their ids and always show opposite states.
  auto* absolute = static_cast<oglui::toggle*>(page->find_item(base + 238, oglui::type_toggle));
  auto* relative = static_cast<oglui::toggle*>(page->find_item(base + 239, oglui::type_toggle));
  ASSERT_NE(absolute, nullptr);
  ASSERT_NE(relative, nullptr);
  // Each mode is chosen twice in a row, so pressing the active toggle must not switch it off.
  for (const int offset : {238, 239, 239, 238, 238}) {
    SCOPED_TRACE(offset);
    oglui::event mode = item_event(offset);
    // The event's value is false for both toggles, which shows that the mode follows from the id
    // alone.
    mode.b_value = false;
    EXPECT_TRUE(editor().oglui_callback(mode));
    refresh();
    EXPECT_EQ(editor().relative_edit, offset == 239);
    EXPECT_EQ(relative->get_value(), editor().relative_edit);
    EXPECT_NE(absolute->get_value(), relative->get_value());
  }
}

// Each clip the Timeline's menu adds shows in the Clip Editor the times its
// block on the Timeline spans: a new user's show gives new clips no length
// (they run on to the sequence's end, as their blocks do), another show a
// length of its own. The blocks' edges are read where they are drawn.
TEST_F(clip_editor_window, in_out_and_dur_agree_with_the_block_of_every_clip_the_timelines_menu_adds) {
  time_line& line = show->get_time_line();
  ASSERT_TRUE(line.add_clip_menu);
  ASSERT_NE(line.timeline_widget, nullptr);
  layer* target = root->layers[1];
  const struct {
    const char* show;
    std::int64_t new_clip_frames;
    std::int64_t at;
    std::int64_t out;  // where the block ends
  } shows[] = {{"a new user's show", 0, 60, 300}, {"new clips of 45 frames", 45, 60, 105}};
  int kinds = 0;
  for (const auto& c : shows) {
    // A length of 0 leaves a clip at frame 60 running to the sequence's end at 300; a length of 45
    // ends it at 105.
    show->get_show_data().clip_show_time = clip_frames(c.new_clip_frames);
    for (oglui::item* entry : line.add_clip_menu->get_items_widget()->get_items()) {
      // The menu holds other entries than buttons too; these add no clip and are passed over.
      if (dynamic_cast<oglui::menu_button*>(entry) == nullptr) continue;
      SCOPED_TRACE(std::string(c.show) + ", " + entry->get_label());
      ++kinds;
      // The menu opened on the row at frame `at`.
      line.context_menu_layer_id = target->id;
      // The entry's action takes its row and frame from where the menu was opened, so both are set
      // before the entry is activated.
      line.context_menu_frame = c.at;
      static_cast<oglui::menu_button*>(entry)->activate(oglui::invalid_id, "");
      // Activating an entry does not by itself show the result: the toolkit's events have to be
      // delivered to the show before the clip can be counted.
      ui().deliver_events();
      ASSERT_EQ(target->containers.size(), 1u) << "the entry adds one clip";
      const std::shared_ptr<layer_container> clip = target->containers.front();
      refresh();

      // A block carries its clip's id as its string_id, so it is found by comparing texts. The row
      // is kept with it, because its width gives the scale of the frames.
      const oglui::layer_clip_item* block = nullptr;
      const oglui::layer_widget* block_row = nullptr;
      for (const oglui::layer_widget* row : line.timeline_widget->get_rows())
        for (const oglui::item* it : row->get_items())
          if (const auto* b = dynamic_cast<const oglui::layer_clip_item*>(it);
              b != nullptr && b->get_string_id() == std::to_string(clip->id)) {
            block = b;
            block_row = row;
          }
      ASSERT_NE(block, nullptr) << "the clip has a block on the Timeline";
      ASSERT_GT(block_row->get_width(), 0);
      // The frames at the block's drawn edges, within a pixel's worth.
      const double frames_per_pixel = 300.0 / block_row->get_width();
      const auto frame_at = [&](int x) { return static_cast<double>(x) * frames_per_pixel; };
      const double drawn_in = frame_at(block->get_position().x());
      const double drawn_out = frame_at(block->get_position().x() + block->get_width());
      EXPECT_NEAR(drawn_in, static_cast<double>(c.at), frames_per_pixel + 1e-9);
      EXPECT_NEAR(drawn_out, static_cast<double>(c.out), frames_per_pixel + 1e-9);

      const auto shown = [&](int offset) {
        const auto* slider = find<oglui::slider_ltc>(offset, oglui::type_slider_ltc);
        // No time in this test is negative, so a slider that is not found fails the comparison
        // without a null pointer being read.
        return slider != nullptr ? slider->get_value() : -1.0;
      };
      EXPECT_NEAR(shown(142), drawn_in, frames_per_pixel + 1e-9) << "In";
      EXPECT_NEAR(shown(145), drawn_out, frames_per_pixel + 1e-9) << "Out";
      // The length is the difference of two edges, each up to a pixel off, so it gets twice the
      // tolerance. The next check compares the sliders with each other and needs none.
      EXPECT_NEAR(shown(143), drawn_out - drawn_in, 2 * frames_per_pixel + 1e-9) << "Dur";
      EXPECT_DOUBLE_EQ(shown(143), shown(145) - shown(142)) << "Dur is Out - In";
      // The next entry has to find an empty row, as exactly one clip is expected on it after each
      // activation.
      target->remove_container(clip->id);
      seq->clear_container_selection();
      line.update_clip_items();
    }
  }
  // Counts the entries of both rounds, so a menu that lost its buttons cannot pass by running the
  // loop zero times.
  EXPECT_EQ(kinds, 2 * 11) << "the menu adds eleven kinds of clip";

  // Selected together, a clip that runs on and one of 30 frames show their
  // own Out and Dur on the multiple selection page.
  select_clip(1, clip_kind_fx_stack)->duration = timing::time();
  select_clip(2, clip_kind_media, true);
  for (const auto& [offset, expected] :
       {std::pair{145, std::vector<double>{300, 90}}, std::pair{143, std::vector<double>{270, 30}}}) {
    editor().multiple_selection_item_id = offset;
    refresh();
    oglui::container* grid =
        oglui::as_container(editor().get_kind_page(-2)->find_item(base + 240, oglui::type_widget));
    ASSERT_NE(grid, nullptr);
    std::vector<double> values;
    // The grid keeps the order of the clips, so the values can be compared as a list. Only time
    // sliders are collected, and a cell holding anything else would leave the list short.
    for (oglui::item* cell : grid->get_items())
      for (oglui::item* it : oglui::as_container(cell)->get_items())
        if (it->get_type() == oglui::type_slider_ltc) values.push_back(static_cast<oglui::slider_ltc*>(it)->get_value());
    EXPECT_EQ(values, expected) << offset;
  }
}

// A clip at frame 60 of the 300-frame sequence, alone on its row or
// followed by a clip of 30 frames: its block on the Timeline ends where
// playback stops playing it, and the Clip Editor's In, Out and Dur show the
// span; a clip without a length of its own (0, or under one frame) shows it
// up to where it runs, one with a length shows that length.
TEST_F(clip_editor_window, the_block_the_clip_editor_and_playback_take_one_span_for_a_clip) {
  time_line& line = show->get_time_line();
  ASSERT_NE(line.timeline_widget, nullptr);
  layer* row = root->layers[1];
  timing::time half_frame;
  // Half of one frame's microseconds, written in milliseconds: at 30 frames a second that is about
  // 16.7 ms, long enough not to be zero and too short to count as a frame.
  half_frame.from_milliseconds(clip_frames(1).get_usec() * 0.5e-3);
  // At its end a clip hands over to the next one, to nothing, or, last on
  // its row and running on, plays on to the show's end.
  enum class played { next, nothing, clip };
  const struct {
    const char* name;
    timing::time duration;
    std::int64_t next_at;  // -1: the clip is last on its row
    std::int64_t end;      // where the block ends and playback stops
    // This differs from `end` in one case only: 200 frames from frame 60 give an Out of 260,
    // although the next clip at 150 ends the block and the playback there.
    std::int64_t out;      // the Clip Editor's Out
    played after_end;      // what plays at `end`
  } cases[] = {
      {"no length, a clip after it", timing::time(), 200, 200, 200, played::next},
      {"no length, last on its row", timing::time(), -1, 300, 300, played::clip},
      {"under a frame, a clip after it", half_frame, 200, 200, 200, played::next},
      {"under a frame, last on its row", half_frame, -1, 300, 300, played::clip},
      {"a length of its own", clip_frames(30), 200, 90, 90, played::nothing},
      {"a length the next clip cuts short", clip_frames(200), 150, 150, 260, played::next},
      {"no length, a clip at its start", timing::time(), 60, 60, 60, played::next},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seq->clear_container_selection();
    // Created directly and not with select_clip, which would fix both start and length. The clip
    // has to stand at frame 60 with the length of the case.
    auto clip = row->create_container(row->id, clip_frames(60), clip_kind_fx_stack);
    clip->duration = c.duration;
    std::shared_ptr<layer_container> next;
    if (c.next_at >= 0) {
      next = row->create_container(row->id, clip_frames(c.next_at), clip_kind_fx_stack);
      next->duration = clip_frames(30);
    }
    clip->selected = true;
    // The blocks are laid out when this is called, not when a clip changes, so it has to run after
    // both clips and their lengths are set.
    line.update_clip_items();
    refresh();

    const oglui::layer_clip_item* block = nullptr;
    const oglui::layer_widget* block_row = nullptr;
    for (const oglui::layer_widget* r : line.timeline_widget->get_rows())
      for (const oglui::item* it : r->get_items())
        if (const auto* b = dynamic_cast<const oglui::layer_clip_item*>(it);
            b != nullptr && b->get_string_id() == std::to_string(clip->id)) {
          block = b;
          block_row = r;
        }
    ASSERT_NE(block, nullptr) << "the clip has a block on the Timeline";
    ASSERT_GT(block_row->get_width(), 0);
    // The frame at the block's drawn right edge, within a pixel's worth.
    const double frames_per_pixel = 300.0 / block_row->get_width();
    // The block's end is measured in pixels and so gets a tolerance; the editor's values below
    // come as frames and are compared exactly.
    EXPECT_NEAR((block->get_position().x() + block->get_width()) * frames_per_pixel, static_cast<double>(c.end),
                frames_per_pixel + 1e-9)
        << "the block's end";

    const auto shown = [&](int offset) {
      const auto* slider = find<oglui::slider_ltc>(offset, oglui::type_slider_ltc);
      return slider != nullptr ? slider->get_value() : -1.0;
    };
    EXPECT_EQ(shown(142), 60.0) << "In";
    EXPECT_EQ(shown(145), static_cast<double>(c.out)) << "Out";
    EXPECT_EQ(shown(143), static_cast<double>(c.out - 60)) << "Dur";

    // Playback: the clip in its last frame before the end, then what follows it.
    const auto playing_at = [&](std::int64_t frame) {
      // Asks the layer which clip plays at a frame, without a running clock. The layer keeps the
      // answer in its state, so the update has to come before the read.
      row->update_current_container(clip_frames(frame), true);
      return row->current_container_id;
    };
    // A clip that another one follows at its own start has an end of 60 and so no frame of its
    // own; there is no last frame to check.
    if (c.end > 60) EXPECT_EQ(playing_at(c.end - 1), clip->id) << "the clip plays up to its end";
    // Gives the id expected at the end: the following clip's, the clip's own when it runs on, or
    // -1 when nothing plays.
    const int after = c.after_end == played::next ? next->id : c.after_end == played::clip ? clip->id : -1;
    EXPECT_EQ(playing_at(c.end), after) << "at its end";

    // Both go before the next case, whose clip starts at the same frame of the same row; one left
    // behind would cut it short.
    row->remove_container(clip->id);
    if (next) row->remove_container(next->id);
  }
}

TEST_F(clip_editor_window, a_refresh_report_and_a_rebuilt_window_show_the_clip_still_selected) {
  select_clip(1, clip_kind_media);
  type::show_update_event report;
  report.kind = type::show_update_event::refresh_clip_editor;
  // No refresh is called here: the report alone has to bring the page up to date.
  show->on_update_event(report);
  EXPECT_EQ(editor().get_page_area()->get_label(), "Media Properties");
  ASSERT_NE(editor().get_kind_page(clip_kind_media), nullptr);
  EXPECT_TRUE(editor().get_kind_page(clip_kind_media)->is_visible());

  // Built again with the same clip selected: the new page area shows its page.
  editor().build_oglui_interface(base, editor().get_clip_editor_window()->get_parent());
  refresh();
  // The selected kind is unchanged, so a refresh that acted only on a change of kind would leave
  // the new page area empty.
  ASSERT_NE(editor().get_kind_page(clip_kind_media), nullptr);
  EXPECT_TRUE(editor().get_kind_page(clip_kind_media)->is_visible());
  EXPECT_EQ(editor().get_page_area()->get_label(), "Media Properties");
}

TEST_F(clip_editor_window, the_color_box_holds_one_panel_per_exposed_setting_and_follows_their_count) {
  // The settings are added before the first refresh with the box open, since the panels are made
  // to match the settings known at that time.
  auto* colours = singleton<color_correction_interface>::get_instance();
  colours->add_exposable_parameter(std::make_shared<auto_parameter_float>("hue", 3, 0.0f, 0.0f, 0.0f, 1.0f));
  colours->add_exposable_parameter(std::make_shared<auto_parameter_float>("gain", 7, 1.0f, 1.0f, 0.0f, 1.0f));
  auto clip = select_clip(1, clip_kind_media);
  // A colour setting is stored in the clip under 10000000 plus its own id, here 10000007. The same
  // number appears in the slider's selection text below.
  clip->set_default_value(10000000 + 7, 0.25);
  box(233)->restore();
  refresh();
  oglui::container* color = box(233);
  ASSERT_EQ(color->get_item_count(), 3) << "a row and two panels";
  // A panel's id follows its place in the list, not the setting's id: gain is second and has
  // offset 2500001. Once hue is removed it moves up to 2500000, so a stored item id does not stay
  // with one setting.
  auto* gain = static_cast<oglui::slider*>(color->find_item(base + 2500001, oglui::type_slider));
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain->get_value(), 0.25);
  EXPECT_NE(gain->get_string_id().find("</keyid> 10000007"), std::string::npos);
  EXPECT_EQ(gain->get_contextual_menu(), editor().animate_menu);

  colours->remove_exposable_parameter(3);
  refresh();
  EXPECT_EQ(color->get_item_count(), 2) << "rebuilt on the next refresh";
  EXPECT_EQ(color->find_item(base + 2500000, oglui::type_slider)->get_label(), "gain");
}

// Whether two lookup pictures hold the same pixels.
bool same_pixels(const picture<4>& a, const picture<4>& b) {
  // Four bytes for each pixel. The sizes are compared first, and the chain stops there when they
  // differ, so the byte comparison never reads past the end of a smaller second picture.
  const std::size_t bytes = 4 * static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height());
  return a.width() == b.width() && a.height() == b.height() && std::equal(a.data(), a.data() + bytes, b.data());
}

// The Curves box, minimised like the other sections: the curve choice over a
// square editor of the first selected clip's curves.
TEST_F(clip_editor_window, the_curves_box_offers_the_curve_choice_over_the_editor_sized_by_the_box) {
  oglui::container* curves = box(254);
  ASSERT_NE(curves, nullptr);
  EXPECT_EQ(curves->get_label(), "Curves");
  EXPECT_TRUE(curves->is_minimized());
  auto* choice = find<oglui::combo>(256, oglui::type_combo);
  ASSERT_NE(choice, nullptr);
  std::vector<std::pair<std::string, int>> entries;
  for (int i = 0; i < choice->get_item_count(); ++i) entries.emplace_back(choice->get_item(i)->name, choice->get_item(i)->id);
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, int>>{{"Master", 0}, {"Red", 1}, {"Green", 2}, {"Blue", 3}}));
  auto* plot = find<oglui::color_curves_editor_widget>(255, oglui::type_color_curves_editor);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->get_parent(), curves);
  curves->restore();
  // The box keeps 4 pixels of its width and 56 of its height for other things than the plot. The
  // plot comes out square because the box is built 52 pixels taller than it is wide.
  EXPECT_EQ(plot->get_size(), oglui::vector2i(curves->get_width() - 4, curves->get_height() - 56));
  EXPECT_EQ(plot->get_width(), plot->get_height()) << "a square plot";

  // The box made taller by its grip: the editor follows.
  oglui::event resized = item_event(254, oglui::event_type::resize);
  // The event carries the new size of the box: 205 by 400 leaves 201 by 344 for the plot, which no
  // longer has to be square.
  resized.a_data = 205;
  resized.b_data = 400;
  editor().oglui_callback(resized);
  EXPECT_EQ(plot->get_size(), oglui::vector2i(201, 344));
  oglui::event other = item_event(254, oglui::event_type::restore);
  // A restore event with a size of its own must be ignored; taken as a resize it would make the
  // plot 296 by 244.
  other.a_data = 300;
  other.b_data = 300;
  editor().oglui_callback(other);
  EXPECT_EQ(plot->get_size(), oglui::vector2i(201, 344)) << "only resize events size the editor";

  // The choice leaves exactly the chosen curve active; other values change nothing.
  struct choice_case {
    int value;
    std::array<bool, 4> active;
  };
  // The combo and the plot count differently: the combo has Master at 0 and the colours at 1 to 3,
  // while the plot has the colours at 0 to 2 and Master at 3. So choosing 1 activates curve 0 and
  // choosing 0 activates curve 3. The values 4 and -1 come last and have to leave Master active.
  for (const choice_case& c : {choice_case{1, {true, false, false, false}}, {2, {false, true, false, false}},
                               {3, {false, false, true, false}}, {0, {false, false, false, true}},
                               {4, {false, false, false, true}}, {-1, {false, false, false, true}}}) {
    oglui::event chosen = item_event(256);
    chosen.type = oglui::type_combo;
    chosen.i_value = c.value;
    editor().oglui_callback(chosen);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(plot->is_curve_active(k), c.active[static_cast<std::size_t>(k)]) << c.value << " " << k;
  }
}

TEST_F(clip_editor_window, an_edit_of_the_curves_reaches_the_clips_correction_as_one_undo_step_per_gesture) {
  using point = color_curves::point;
  auto clip = select_clip(1, clip_kind_media);
  ASSERT_NE(clip->state.ccs, nullptr);
  const color_curves::curve bent{point(0, 0), point(0.5, 0.7), point(1, 1)};
  clip->state.ccs->curves.curves[color_curves::master] = bent;
  // The curve is written directly and not through an edit, so the flag that says whether the
  // curves change anything is brought up to date by hand.
  clip->state.ccs->curves.update_identity_flag();
  auto* plot = find<oglui::color_curves_editor_widget>(255, oglui::type_color_curves_editor);
  ASSERT_NE(plot, nullptr);
  refresh();
  EXPECT_EQ(plot->get_curves().curves, color_curves::identity().curves) << "a minimised box is not refreshed";
  box(254)->restore();
  refresh();
  EXPECT_EQ(plot->get_curves().curves[color_curves::master], bent) << "the open box shows the clip's curves";

  // A press, then two drag steps: the clip takes each, one undo step in all.
  const auto curves_event = [&](const color_curves::curve& master, bool start) {
    color_curves sent;
    sent.curves[color_curves::master] = master;
    oglui::event e = item_event(255);
    e.type = oglui::type_color_curves_editor;
    e.string_id = plot->get_string_id();
    e.b_value = start;
    e.s_value = oglui::detail::color_curves_text(sent);
    e.event_name = "Color Curves";
    editor().oglui_callback(e);
  };
  const color_curves::curve pressed{point(0, 0), point(0.25, 0.25), point(0.5, 0.7), point(1, 1)};
  const color_curves::curve dragged{point(0, 0), point(0.25, 0.6), point(0.5, 0.7), point(1, 1)};
  const std::size_t steps = singleton<undo_manager>::get_instance()->get_undo_count();
  curves_event(pressed, true);
  curves_event({point(0, 0), point(0.25, 0.4), point(0.5, 0.7), point(1, 1)}, false);
  curves_event(dragged, false);
  // Three events but one step: only the press, sent with the flag set, records. The drag steps
  // then change the clip under the same step.
  EXPECT_EQ(singleton<undo_manager>::get_instance()->get_undo_count(), steps + 1);
  const color_correction& correction = *clip->state.ccs;
  EXPECT_EQ(correction.curves.curves[color_curves::master], dragged);
  EXPECT_FALSE(correction.curves.is_identity);
  EXPECT_TRUE(same_pixels(correction.curves.lookup_picture, color_curves::build_lookup_picture(correction.curves.curves)))
      << "the lookup picture is rebuilt";
  // Entry 64 lies a quarter of the way along the picture, with four bytes to an entry and the
  // master channel in the last one. The dragged point gives 0.6 there, and 0.6 times 255 is 153;
  // the tolerance of 2 allows for rounding and for the position not being exactly 0.25.
  const int at_quarter = correction.curves.lookup_picture.data()[64 * 4 + 3];
  EXPECT_NEAR(at_quarter, 153, 2) << "the master channel at x = 0.25 reads the dragged point's 0.6";
  refresh();
  EXPECT_EQ(plot->get_curves().curves[color_curves::master], bent)
      << "the editor, which sent the curves, is not given them again (it would drop the point it drags)";

  // Unreadable curves change nothing and are logged.
  oglui::event broken = item_event(255);
  broken.type = oglui::type_color_curves_editor;
  broken.string_id = plot->get_string_id();
  // Sent as the start of a gesture, which would normally record a step: the text has to be found
  // unreadable before anything is recorded.
  broken.b_value = true;
  broken.s_value = "2 0 0 1";
  editor().oglui_callback(broken);
  EXPECT_EQ(clip->state.ccs->curves.curves[color_curves::master], dragged);
  EXPECT_EQ(singleton<undo_manager>::get_instance()->get_undo_count(), steps + 1);

  // Undone: the clip's curves as they were before the press.
  singleton<undo_manager>::get_instance()->undo();
  // The clip is fetched from the selection again, because the undo may have put another object in
  // its place.
  auto undone = seq->get_single_selected_container();
  ASSERT_NE(undone, nullptr);
  ASSERT_NE(undone->state.ccs, nullptr);
  EXPECT_EQ(undone->state.ccs->curves.curves[color_curves::master], bent);
  EXPECT_TRUE(same_pixels(undone->state.ccs->curves.lookup_picture,
                          color_curves::build_lookup_picture(undone->state.ccs->curves.curves)));
  refresh();
  // Redone from elsewhere: the next refresh gives the editor the clip's curves.
  singleton<undo_manager>::get_instance()->redo();
  // The plot did not send these curves itself, so it has to be given them, unlike after its own
  // edit above.
  refresh();
  EXPECT_EQ(plot->get_curves().curves[color_curves::master], dragged);
}

TEST_F(clip_editor_window, arrow_keys_move_the_clip_and_p_resets_only_through_an_enabled_button) {
  // The toolkit asks the registered backend for Shift when a key arrives, so this object has to
  // live through all the presses below.
  held_keys keys;
  auto clip = select_clip(1, clip_kind_media);
  refresh();
  // The arrow shortcuts belong to the Clip Editor window and not to the Timeline, so the focus is
  // put there before keys are sent.
  ui().set_focus_item(editor().get_clip_editor_window());
  struct key_case {
    bool shift;
    double pixels;
  };
  // Without Shift an arrow moves by 10 pixels, with it by 1. On a height of 1080 the first adds
  // about 0.00926 to the vertical position, the second about 0.00093.
  for (const key_case c : {key_case{false, 10.0}, key_case{true, 1.0}}) {
    clip->set_default_value(1, 0.5);
    keys.state.shift = c.shift;
    ui().on_key(platform::window::vk::up, platform::window::key_phase::first_press);
    // The release follows each press, so the next case starts with the key up and counts as a
    // first press again.
    ui().on_key(platform::window::vk::up, platform::window::key_phase::release);
    EXPECT_NEAR(clip->get_default_value(1), 0.5 + c.pixels / 1080.0, 1e-12) << c.shift;
    EXPECT_EQ(clip->get_default_value(0), 0.5);
  }
  keys.state.shift = false;

  // P: the Geometry "Reset", nothing while the button is disabled.
  const auto press_p = [] {
    ui().on_key('P', platform::window::key_phase::first_press);
    ui().on_key('P', platform::window::key_phase::release);
  };
  clip->set_default_value(2, 0.4);
  clip->set_keyframes_enabled(0, true);
  // The button's enabled state is set by the refresh and not by the animation call, so the key has
  // to come after it.
  refresh();
  press_p();
  // The vertical position still holds the last arrow move, 0.5 plus one pixel, so a reset that ran
  // would be seen here and in the size of 0.4.
  EXPECT_NE(clip->get_default_value(1), 0.5) << "Reset is disabled while the position is animated";
  EXPECT_EQ(clip->get_default_value(2), 0.4);
  clip->set_keyframes_enabled(0, false);
  refresh();
  press_p();
  // Parameters 0 and 1 are the position and return to the centre; 2 and 3 are the size and return
  // to the full screen.
  for (const auto& [parameter, value] : {std::pair{0, 0.5}, std::pair{1, 0.5}, std::pair{2, 1.0}, std::pair{3, 1.0}})
    EXPECT_EQ(clip->get_default_value(parameter), value) << parameter;
  // The key went through the button, so the button counts as the item edited last, just as if it
  // had been clicked.
  EXPECT_EQ(editor().multiple_selection_item_id, 801);
}

TEST_F(clip_editor_window, the_window_commands_act_and_leave_the_event_to_the_later_panels) {
  select_clip(1, clip_kind_media);
  refresh();
  // A Restore of Cropping (the toolkit opened it) folds the other sections.
  for (const int offset : {230, 231, 232, 233, 244}) box(offset)->restore();
  oglui::event restore = item_event(232, oglui::event_type::restore);
  // The result false does not mean that nothing was done: the other sections are folded, but the
  // event stays open to the panels that come after.
  EXPECT_FALSE(editor().oglui_callback(restore));
  for (const int offset : {230, 231, 233, 244}) EXPECT_TRUE(box(offset)->is_minimized()) << offset;
  EXPECT_FALSE(box(232)->is_minimized());

  // Another event type on a section's title is left to the property handlers, unclaimed.
  oglui::event minimise = item_event(232, oglui::event_type::minimize);
  EXPECT_FALSE(editor().oglui_callback(minimise));
  EXPECT_FALSE(box(232)->is_minimized()) << "the router folds nothing then";

  // Show / Hide Clip.
  auto clip = seq->get_single_selected_container();
  // The command looks at the opacity and turns a clip either fully on or off: 0.3 counts as hidden
  // and goes to 1, while 0.5 already counts as shown and goes to 0.
  for (const auto& [before, after] : {std::pair{0.3, 1.0}, std::pair{0.5, 0.0}}) {
    clip->set_default_value(5, before);
    oglui::event e = item_event(30227, oglui::event_type::shortcut_key);
    EXPECT_FALSE(editor().oglui_callback(e));
    EXPECT_EQ(clip->get_default_value(5), after) << before;
  }
  // A move goes on to the later panels.
  oglui::event left = item_event(30226, oglui::event_type::shortcut_key);
  EXPECT_FALSE(editor().oglui_callback(left));
  // The handler writes the move in pixels into the event, so the panels that get it next read the
  // same distance. For the clip, 10 pixels on a width of 1920 are about 0.0052.
  EXPECT_EQ(left.a_data, -10.0);
  EXPECT_EQ(left.b_data, 0.0);
  EXPECT_NEAR(clip->get_default_value(0), 0.5 - 10.0 / 1920.0, 1e-12);

  // The preview-mode keys switch the embedded preview.
  preview_window_manager& previews = show->get_preview_window_manager();
  // The embedded preview is registered under the id of the Timeline window, not under that of the
  // editor.
  const int index = previews.find_window_index(base + 50);
  ASSERT_GE(index, 0);
  // The key's offset is 30216 plus the mode, so the mode expected after each key can be read from
  // its id.
  for (const int mode : {2, 1, 0}) {
    oglui::event key = item_event(30216 + mode, oglui::event_type::shortcut_key);
    EXPECT_FALSE(editor().oglui_callback(key));
    EXPECT_EQ(previews.get_preview_mode(index), mode);
  }
}

// The Virtual Projector items: the camera list picks the scene's virtual
// camera by index (an index past the list, or no scene, changes nothing),
// the toggle and slider set shadows and shading; each edit is one undo step
// and a replayed one records none.
TEST_F(clip_editor_window, virtual_projector_items_choose_the_camera_shadows_and_shading_with_undo) {
  auto clip = select_clip(1, clip_kind_virtual_projector);
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  oglui::event pick = item_event(3075);
  pick.i_value = 0;
  // The event is claimed even though nothing can be chosen: the answer says whose item it is, not
  // whether an edit was made.
  EXPECT_TRUE(editor().oglui_callback(pick)) << "claimed without a scene";
  EXPECT_EQ(clip->state.vri, -1);
  EXPECT_EQ(undo.get_undo_count(), 0u);

  sg::scene_graph scene;
  // Only the second primitive is a camera. The index counts cameras alone, so 0 picks that one and
  // 1 is already past the end of the list.
  scene.add_primitive("wall.obj", nullptr);
  const sg::primitive* camera = scene.add_primitive("Camera", nullptr);
  show->get_sequence_interface().set_scene_graph(&scene);
  pick.i_value = 1;
  EXPECT_TRUE(editor().oglui_callback(pick)) << "an index equal to the camera count";
  EXPECT_EQ(clip->state.vri, -1);
  EXPECT_EQ(undo.get_undo_count(), 0u);
  pick.i_value = 0;
  EXPECT_TRUE(editor().oglui_callback(pick));
  EXPECT_EQ(clip->state.vri, camera->get_id());
  oglui::event shadows = item_event(3089);
  shadows.b_value = true;
  EXPECT_TRUE(editor().oglui_callback(shadows));
  EXPECT_TRUE(clip->state.vrs);
  oglui::event shading = item_event(3090);
  shading.d_value = 0.4;
  EXPECT_TRUE(editor().oglui_callback(shading));
  EXPECT_EQ(clip->state.vra, 0.4);
  // The camera, the shadows and the shading make one step each; the two picks that changed nothing
  // are not among them.
  EXPECT_EQ(undo.get_undo_count(), 3u);

  oglui::event replayed = item_event(3090);
  replayed.d_value = 0.7;
  // An edit that arrives from elsewhere is written to the clip like a local one, but records no
  // step.
  replayed.network_event = true;
  EXPECT_TRUE(editor().oglui_callback(replayed));
  EXPECT_EQ(clip->state.vra, 0.7);
  EXPECT_EQ(undo.get_undo_count(), 3u) << "a replayed edit records nothing";

  for (int step = 0; step < 3; ++step) undo.undo();
  // Three undos reach back past the replayed 0.7, which has no step of its own. The clip is read
  // from its layer, since the undo may have put another object there.
  const auto back = root->layers[1]->containers.front();
  EXPECT_EQ(back->state.vri, -1);
  EXPECT_FALSE(back->state.vrs);
  // The scene is local to this test while the show lives on until TearDown, so the pointer is
  // taken back before the scene is destroyed.
  show->get_sequence_interface().set_scene_graph(nullptr);
}

TEST_F(clip_editor_window, property_items_reach_their_handlers_in_order) {
  auto* kinds = find<oglui::combo>(206, oglui::type_combo);
  // What an offset means can depend on the kind shown in the combo: 158 is claimed for Media and
  // for an input device but not for a cue. The combo is therefore set directly, without a clip
  // being selected.
  struct route_case {
    int offset;
    int shown_kind;  // -1: the combo left alone
    bool claimed;
  };
  const std::vector<route_case> cases = {
      {158, clip_kind_media, true},
      {158, clip_kind_input_device, true},
      {158, clip_kind_cue, false},
      {139, -1, true},
      {202, -1, true},
      {25006, -1, true},
      {1354, -1, false},
      {1355, -1, false},
      {1352, -1, true},
      {50643067, -1, true},
      {50643101, -1, false},  // no clip: the composer claims nothing
      {40001, -1, true},
      {3089, -1, true},
      {142, -1, true},
      {270, -1, true},
  };
  for (const route_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.shown_kind));
    // Rows with -1 leave the combo alone, so they run with the kind that the last row before them
    // set.
    if (c.shown_kind >= 0) kinds->set_selected_by_id(c.shown_kind);
    oglui::event e = item_event(c.offset);
    EXPECT_EQ(editor().oglui_callback(e), c.claimed);
  }
  // Absolute and Relative.
  oglui::event relative = item_event(239);
  EXPECT_TRUE(editor().oglui_callback(relative));
  EXPECT_TRUE(editor().relative_edit);
  oglui::event absolute = item_event(238);
  EXPECT_TRUE(editor().oglui_callback(absolute));
  EXPECT_FALSE(editor().relative_edit);
}

// A source of external events the mapping menu lists.
class midi_source : public mappable_object {
 public:
  std::string get_name() const override { return "MIDI"; }
};

// The labels, ids and string ids of a menu's entries, one text each.
std::vector<std::string> menu_entries(const oglui::contextual_menu& menu) {
  // The base is taken off each id, so the expected texts hold plain offsets.
  std::vector<std::string> entries;
  for (oglui::item* it : menu.get_items_widget()->get_items())
    entries.push_back(it->get_label() + "|" + std::to_string(it->get_id() - base) + "|" + it->get_string_id());
  return entries;
}

TEST_F(clip_editor_window, the_io_mapping_menu_lists_the_sources_and_its_entries_map_and_clear_the_item) {
  // The manager is shared by the whole process and not cleared by the fixture, so mappings are
  // dropped here and again at the end of the test.
  singleton<mapping::mapping_manager>::destroy_instance();
  // The object is not passed to anything: existing is enough for the menu to list it, so it has to
  // live until the last menu is read.
  const midi_source midi;
  mapping::mapping_manager& mappings = *singleton<mapping::mapping_manager>::get_instance();
  select_clip(1, clip_kind_media);
  refresh();
  auto* opacity = find<oglui::slider>(140, oglui::type_slider);
  ASSERT_NE(opacity, nullptr);
  // A mapping is tied to the item's id together with this text; an empty one would not say which
  // clip is meant.
  ASSERT_FALSE(opacity->get_string_id().empty()) << "the refresh names the clip";

  // The menu holding "Animate" opened: its "I/O Mapping" sub-menu is filled,
  // the same again on the next opening.
  oglui::contextual_menu* io = nullptr;
  for (oglui::contextual_menu* menu : editor().animate_menu->get_sub_menus())
    if (menu->get_id() == base + 259) io = menu;
  ASSERT_NE(io, nullptr);
  // Opened twice, because the sub-menu is filled on each opening: entries added to those already
  // there would make eight the second time.
  for (int opening = 0; opening < 2; ++opening) {
    oglui::event opened = item_event(258, oglui::event_type::menu);
    EXPECT_FALSE(editor().oglui_callback(opened));
    EXPECT_EQ(menu_entries(*io).size(), 4u) << "Clear Mappings, a separator, the global sub-menu, a separator";
    EXPECT_EQ(menu_entries(*io).front(), "Clear Mappings|260|");
    ASSERT_EQ(io->get_sub_menus().size(), 1u);
    EXPECT_EQ(io->get_sub_menus().front()->get_label(), "Create in Global Mappings");
    EXPECT_EQ(menu_entries(*io->get_sub_menus().front()), (std::vector<std::string>{"MIDI|261|0\nMIDI"}));
  }

  // "MIDI" chosen for the opacity slider: one mapping of its range, none again.
  // The application hands the mapping manager every dispatched event, the
  // one that adds a confirmed mapping among them.
  ui().set_event_callback([this, &mappings](oglui::event& e) {
    // The manager sees each event before the show does, in the order its two calls are written
    // here.
    mappings.on_local_event(e);
    mappings.on_oglui_event(e);
    return show->oglui_callback(e);
  });
  oglui::event create = item_event(261);
  create.string_id = "0\nMIDI";
  // The event's own id is that of the menu entry; the caller fields say which item the menu was
  // opened on, and that is the item to be mapped.
  create.caller_id = opacity->get_id();
  create.caller_string_id = opacity->get_string_id();
  for (int choice = 0; choice < 2; ++choice) {
    EXPECT_FALSE(editor().oglui_callback(create));
    // The second choice finds the same item already mapped to the same device and must not add
    // another.
    ASSERT_EQ(mappings.get_device_mappings("MIDI").size(), 1u) << choice;
  }
  const mapping::mapping_data made = mappings.get_device_mappings("MIDI").front();
  EXPECT_EQ(made.local_event.id, base + 140);
  EXPECT_EQ(made.local_event.string_id, opacity->get_string_id());
  // The upper limit is taken from the slider the menu was opened on, whose range ends at 1.
  EXPECT_EQ(made.local_event.max_value, 1.0);

  // "Clear Mappings" on the slider removes its mapping and leaves another item's.
  mapping::mapping_data other;
  other.external_device_type = "MIDI";
  other.local_event.id = base + 203;
  // The same selection text with another item id: clearing has to compare the id too, or this
  // mapping would go with the slider's.
  other.local_event.string_id = opacity->get_string_id();
  mappings.add_mapping(other);
  oglui::event clear = item_event(260);
  clear.caller_id = opacity->get_id();
  clear.caller_string_id = opacity->get_string_id();
  EXPECT_FALSE(editor().oglui_callback(clear));
  ASSERT_EQ(mappings.get_device_mappings("MIDI").size(), 1u);
  EXPECT_EQ(mappings.get_device_mappings("MIDI").front().local_event.id, base + 203);
  singleton<mapping::mapping_manager>::destroy_instance();
}

TEST_F(clip_editor_window, edit_color_corrections_shows_the_color_correction_window_unless_replayed) {
  auto* colours = singleton<color_correction_interface>::get_instance();
  // Builds the window under an id of its own, so that the test can find it and read whether it is
  // visible.
  colours->fill_oglui(base + 9000000);
  oglui::item* window = ui().get_item(base + 9000000, oglui::type_any);
  ASSERT_NE(window, nullptr);
  struct edit_case {
    bool network;
    bool shown;
  };
  // The replayed event comes first and the window stays hidden; the same event made locally then
  // shows it. The window is hidden before each, so one case does not decide the other.
  for (const edit_case c : {edit_case{true, false}, edit_case{false, true}}) {
    colours->set_panel_visible(false);
    oglui::event e = item_event(278, oglui::event_type::button_pressed);
    e.network_event = c.network;
    EXPECT_TRUE(editor().oglui_callback(e));
    EXPECT_EQ(window->is_visible(), c.shown) << c.network;
  }
}

TEST_F(clip_editor_window, the_time_buttons_fades_and_media_steps_fill_and_report_as_their_rows_say) {
  auto clip = select_clip(2, clip_kind_media);
  struct report {
    int kind;
    std::uint32_t modules;
    std::vector<int> clips;  // kind 6 with its clip list: the clips named
  };
  std::vector<report> reports;
  // Replaces the editor's report receiver with one that keeps the parts compared below: the kind,
  // the module bits and, where a list is sent, the clips named.
  editor().set_update_callback([&reports](const type::show_update_event& e) {
    report r{e.kind, e.modules.get_bits(), {}};
    if (const clip_items_update* items = e.get_clip_items()) r.clips = items->container_ids;
    reports.push_back(r);
  });
  editor().current_time = clip_frames(42);
  const std::string item = layer_interface::encode_selection_item(seq->id, root->id, clip->id, -1, -1, -1);
  struct row_case {
    int offset;
    std::vector<report> sent;
  };
  // The time buttons and the media steps report kind 1 and say what changed through module bits; a
  // media step sets one bit more than a time button, 6 against 2. The fades report kind 6 and name
  // the clip instead.
  const std::vector<row_case> cases = {
      {144, {{1, 2u, {}}}},
      {147, {{1, 2u, {}}}},
      {152, {{6, 0u, {clip->id}}}},
      {153, {{6, 0u, {clip->id}}}},
      {174, {{1, 6u, {}}}},
      {175, {{1, 6u, {}}}},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.offset);
    reports.clear();
    oxel::oglui::event e = item_event(c.offset);
    e.string_id = item;
    EXPECT_TRUE(editor().oglui_callback(e));
    // The number of reports is asserted first, since the loop below reads both lists by the same
    // index.
    ASSERT_EQ(reports.size(), c.sent.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].kind, c.sent[i].kind);
      EXPECT_EQ(reports[i].modules, c.sent[i].modules);
      EXPECT_EQ(reports[i].clips, c.sent[i].clips);
    }
    if (c.offset == 144 || c.offset == 147) {
      // The handler writes into the event it is given: a button has no value of its own, so the
      // editor's time of 42 frames is filled in, and the edit then runs like one made with a
      // slider.
      EXPECT_EQ(e.d_value, 42.0) << "the editor's time in frames";
      EXPECT_TRUE(e.b_value) << "as the start of an edit";
    }
  }
}

TEST_F(clip_editor_window, an_opacity_edit_records_one_step_before_it_writes_and_replays_record_nothing) {
  auto clip = select_clip(1, clip_kind_media);
  undo_manager* undo = singleton<undo_manager>::get_instance();
  // The fixture clears the manager but does not switch it on, and the counts below depend on it.
  undo->is_enable_ = true;
  const std::size_t before = undo->get_undo_count();
  oglui::event drag = item_event(140);
  drag.b_value = true;
  drag.d_value = 0.25;
  drag.event_name = "Value Changed Event";
  EXPECT_TRUE(editor().oglui_callback(drag));
  EXPECT_EQ(clip->get_default_value(5), 0.25);
  EXPECT_EQ(undo->get_undo_count(), before + 1);
  EXPECT_EQ(editor().multiple_selection_item_id, 140);
  // The copy keeps the flag for the start of an edit, so only network_event can be the reason that
  // no step is recorded.
  oglui::event replay = drag;
  replay.network_event = true;
  replay.d_value = 0.75;
  EXPECT_TRUE(editor().oglui_callback(replay));
  EXPECT_EQ(clip->get_default_value(5), 0.75);
  EXPECT_EQ(undo->get_undo_count(), before + 1) << "a replay records nothing";
  // The step holds the clip as it was before the first write.
  undo->undo();
  // One undo goes from the replayed 0.75 to the original 1.0, not to the 0.25 in between, because
  // the only step was taken before the first write.
  EXPECT_EQ(clip->get_default_value(5), 1.0);
  // With undo off the edit is made and nothing is recorded.
  undo->is_enable_ = false;
  const std::size_t off = undo->get_undo_count();
  EXPECT_TRUE(editor().oglui_callback(drag));
  EXPECT_EQ(clip->get_default_value(5), 0.25);
  EXPECT_EQ(undo->get_undo_count(), off);
  // The manager outlives this test, so it is switched on again for those that follow.
  undo->is_enable_ = true;
}

TEST_F(clip_editor_window, alpha_transfer_edits_every_named_clip_and_a_slider_records_its_drag_once) {
  auto first = select_clip(1, clip_kind_media);
  auto second = select_clip(2, clip_kind_media, true);
  undo_manager* undo = singleton<undo_manager>::get_instance();
  undo->is_enable_ = true;
  struct alpha_case {
    int offset;
    int type;
    bool start;  // the event's boolean value
    bool recorded;
  };
  // A slider records only when its event marks the start of a drag, so the first two cases differ
  // in that flag alone. A toggle or a button records each time: the last case has the flag false
  // and still makes a step.
  for (const alpha_case c : {alpha_case{245, oglui::type_slider, false, false},
                             alpha_case{245, oglui::type_slider, true, true},
                             alpha_case{250, oglui::type_toggle, true, true},
                             alpha_case{252, oglui::type_button, false, true}}) {
    SCOPED_TRACE(c.offset);
    // Puts the first clip back to a value that differs from the one sent, so that each slider case
    // has a write to show.
    first->state.cats.ab = 0.5;
    oglui::event e = item_event(c.offset);
    e.type = c.type;
    e.b_value = c.start;
    e.d_value = -0.25;
    const std::size_t steps = undo->get_undo_count();
    EXPECT_TRUE(editor().oglui_callback(e));
    // Two clips are changed but the count rises by one: a step holds the whole edit, not a single
    // clip.
    EXPECT_EQ(undo->get_undo_count(), steps + (c.recorded ? 1 : 0));
    for (const auto& clip : {first, second}) {
      const ats_state& a = clip->state.cats;
      if (c.offset == 245) { EXPECT_EQ(a.ab, -0.25); }
      if (c.offset == 250) { EXPECT_TRUE(a.afi); }
      // The reset has something to clear, because the cases before it left the second clip with
      // -0.25 and the flag set; the order of the cases matters here.
      if (c.offset == 252) {
        EXPECT_EQ(a.ab, 0.0) << "reset";
        EXPECT_FALSE(a.afi);
        EXPECT_EQ(a.lsi, -1);
      }
    }
  }
}

// Selection items.

TEST_F(clip_editor_window, selection_items_are_written_and_read_back) {
  // The arguments and the text have different orders: the call takes module, parameter, key, while
  // the text has module, key, parameter. A part given as -1 is left out, and without a parameter
  // the text ends in a blank.
  struct encode_case {
    int module;
    std::int64_t parameter;
    std::int64_t key;
    const char* text;
  };
  for (const encode_case& c : {
           encode_case{-1, -1, -1, "</sid> 3 </ssid> 12 </cid> 40 "},
           encode_case{-1, 7, 5, "</sid> 3 </ssid> 12 </cid> 40 </keyid> 5 </paramid> 7"},
           encode_case{19, 2, -1, "</sid> 3 </ssid> 12 </cid> 40 </modid> 19 </paramid> 2"},
       })
    EXPECT_EQ(layer_interface::encode_selection_item(3, 12, 40, c.module, c.parameter, c.key), c.text);

  auto clip = select_clip(2, clip_kind_media);
  // Larger than a 32-bit number can hold, so a key read through a plain int on the way would not
  // come back the same.
  const std::int64_t big_key = 10000000000LL;
  const layer_interface::selection_item read = editor().decode_selection_item(
      layer_interface::encode_selection_item(seq->id, root->id, clip->id, 4, 9, big_key));
  EXPECT_EQ(read.seq, seq);
  EXPECT_EQ(read.sub, root);
  ASSERT_EQ(read.containers.size(), 1u);
  EXPECT_EQ(read.containers.front(), clip);
  EXPECT_EQ(read.module_id, 4);
  EXPECT_EQ(read.key_id, big_key);
  EXPECT_EQ(read.parameter_id, 9);

  // The clip lies in another sequence than the one named.
  sequence* other = show->get_sequence_interface().add_sequence();
  // Adding a sequence may change the current one. It is set back because the empty text at the end
  // is read against the current sequence.
  show->get_sequence_interface().set_current_sequence(seq->id);
  const layer_interface::selection_item wrong = editor().decode_selection_item(
      layer_interface::encode_selection_item(other->id, root->id, clip->id, -1, -1, -1));
  EXPECT_EQ(wrong.seq, other);
  EXPECT_EQ(wrong.sub, root) << "the sub-sequence is found in any sequence";
  // Each part is looked up on its own: the sub-sequence is found although the named sequence does
  // not hold it, while a clip has to lie in the sequence named.
  EXPECT_TRUE(wrong.containers.empty());
  const layer_interface::selection_item unknown =
      editor().decode_selection_item(layer_interface::encode_selection_item(777, -1, clip->id, -1, -1, -1));
  EXPECT_EQ(unknown.seq, nullptr);
  // Without a sequence there is nothing to search for the clip, so an existing clip id still gives
  // an empty list and no failure.
  EXPECT_TRUE(unknown.containers.empty());
  EXPECT_EQ(unknown.module_id, -1);
  // A value that is no number ends the reading; what came before stands.
  const layer_interface::selection_item cut = editor().decode_selection_item(
      "junk </sid> " + std::to_string(seq->id) + " </modid> 6 </cid> x </paramid> 3");
  // The word before the first tag is skipped, and the sequence and module 6 are read. The reading
  // then stops at the x, so the valid parameter 3 behind it is never reached and stays -1.
  EXPECT_EQ(cut.seq, seq);
  EXPECT_EQ(cut.module_id, 6);
  EXPECT_EQ(cut.parameter_id, -1);
  EXPECT_TRUE(cut.containers.empty());

  // An empty text is the whole selection of the current sequence.
  auto second = select_clip(3, clip_kind_cue, true);
  const layer_interface::selection_item all = editor().decode_selection_item("");
  EXPECT_EQ(all.seq, seq);
  EXPECT_EQ(all.sub, root);
  // The clips on rows 2 and 3 are both selected, the second having been added to the first, and
  // the text names neither.
  EXPECT_EQ(all.containers.size(), 2u);
}

}  // namespace
}  // namespace oxel::show
