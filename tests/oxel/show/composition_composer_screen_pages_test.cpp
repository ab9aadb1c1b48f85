// The Clip Editor's Composition, Composer and Screen pages: what each shows
// of the selected clip (or of the sub-sequence a Screen clip stands for),
// how it follows the show, and the edits its items make.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "oxel/gl/ui/oglui/combo.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/event.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/list.h"
#include "oxel/gl/ui/oglui/list_item.h"
#include "oxel/gl/ui/oglui/oglui_types.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/gl/ui/oglui/slider_ltc.h"
#include "oxel/gl/ui/oglui/toggle.h"
#include "oxel/sg/object.h"
#include "oxel/sg/primitive.h"
#include "oxel/sg/scene_graph.h"
#include "oxel/show/clip_kind.h"
#include "oxel/show/layer.h"
#include "oxel/show/layer_container.h"
#include "oxel/show/sequence.h"
#include "oxel/show/sub_sequence.h"
#include "oxel/show/time_code_parameters.h"
#include "oxel/show/time_region.h"
#include "oxel/show/ui/layer_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/oxel/show/clip_page_test.h"

namespace oxel::show {
namespace {

using test_support::clip_page_test;

// The page fixture with a few readers of item states.
class clip_pages : public clip_page_test {
 public:
  // The Screen clip of a sub-sequence's master layer, selected alone, on
  // its screen made current.
  std::shared_ptr<layer_container> select_screen_clip(sub_sequence* part) {
    seq->clear_container_selection();
    seq->current_screen_id = part->screen_id;
    auto clip = part->layers.front()->containers.front();
    clip->selected = true;
    return clip;
  }
  bool enabled(int kind, int offset, int type) {
    oglui::item* it = find<oglui::item>(kind, offset, type);
    EXPECT_NE(it, nullptr) << offset;
    return it != nullptr && it->is_enabled();
  }
  bool toggled(int kind, int offset) {
    auto* t = find<oglui::toggle>(kind, offset, oglui::type_toggle);
    EXPECT_NE(t, nullptr) << offset;
    return t != nullptr && t->get_value();
  }
};

constexpr int compo = clip_kind_composition;

// The compositions, regions and time codes fill their combos (renamed in
// place, rebuilt when added); the clock items wait for free run, the region
// items also for the time code to be off; the absolute time counts from the
// clip's start and stops at its length.
TEST_F(clip_pages, the_composition_page_follows_the_show_and_free_run) {
  auto clip = select_clip(root, 2, compo);
  refresh();
  auto* sequences = find<oglui::combo>(compo, 50643067, oglui::type_combo);
  ASSERT_NE(sequences, nullptr);
  EXPECT_EQ(sequences->get_dropdown_max_height(), 300);
  EXPECT_TRUE(entries(sequences).empty()) << "no composition yet";

  sequence* linked = show->get_sequence_interface().add_sequence(true);
  ASSERT_NE(linked, nullptr);
  linked->name = "intro";
  linked->duration = at_frame(120);
  show->get_sequence_interface().current_sequence_id = seq->id;
  refresh();
  ASSERT_EQ(entries(sequences), (std::vector<std::string>{"intro=" + std::to_string(linked->id)}));
  EXPECT_EQ(sequences->get_selected_index(), -1);
  const oglui::combo_item* kept = sequences->get_item(0);
  linked->name = "opening";
  clip->state.comst.id = linked->id;
  refresh();
  EXPECT_EQ(sequences->get_item(0), kept) << "a rename keeps the entry";
  EXPECT_EQ(kept->name, "opening");
  EXPECT_EQ(sequences->get_selected_id(), linked->id);
  EXPECT_DOUBLE_EQ(find<oglui::slider_ltc>(compo, 50643068, oglui::type_slider_ltc)->get_max_value(), 120.0)
      << "the points span the linked composition";

  // The linked composition's regions and the show's time codes.
  time_region region;
  region.name = "chorus";
  region.start = at_frame(10);
  region.duration = at_frame(20);
  const int region_id = linked->find_sub_sequence_by_screen(-1)->add_time_region(region, true).id;
  time_code_parameters* code = data().time_codes.create_time_code();
  clip->state.comst.region = region_id;
  clip->state.comst.tc_id = code->id;
  refresh();
  EXPECT_EQ(entries(find<oglui::combo>(compo, 50643080, oglui::type_combo)),
            (std::vector<std::string>{"chorus=" + std::to_string(region_id)}));
  EXPECT_EQ(find<oglui::combo>(compo, 50643080, oglui::type_combo)->get_selected_id(), region_id);
  EXPECT_EQ(find<oglui::combo>(compo, 50643083, oglui::type_combo)->get_selected_id(), code->id);

  struct clock_case {
    const char* name;
    bool free_run;
    bool tc_enable;
    bool clock_items;
    bool region_items;
  };
  for (const clock_case& c : std::vector<clock_case>{{"free run off", false, false, false, false},
                                                     {"free run", true, false, true, true},
                                                     {"chasing a time code", true, true, true, false}}) {
    SCOPED_TRACE(c.name);
    clip->set_default_value(9, c.free_run ? 1.0 : 0.0);
    clip->state.comst.tc_enable = c.tc_enable;
    refresh();
    EXPECT_EQ(toggled(compo, 50643075), c.free_run);
    EXPECT_EQ(toggled(compo, 50643084), c.tc_enable);
    EXPECT_EQ(enabled(compo, 50643083, oglui::type_combo), c.clock_items);
    EXPECT_EQ(enabled(compo, 50643074, oglui::type_slider_ltc), c.clock_items);
    EXPECT_EQ(enabled(compo, 50643080, oglui::type_combo), c.region_items);
    EXPECT_EQ(enabled(compo, 50643081, oglui::type_button), c.region_items);
  }

  // The absolute time, the play mode toggles ("loop" is mode 0) and the speed.
  clip->set_default_value(18, 0.0);
  clip->set_default_value(15, -2.5);
  struct time_case {
    std::int64_t show_frame;
    const char* shown;
  };
  for (const time_case& c : std::vector<time_case>{{10, "00:00:00:00"}, {45, "00:00:00:15"}, {200, "00:00:02:00"}}) {
    SCOPED_TRACE(c.show_frame);
    data().master_clock.set_time(at_frame(c.show_frame), 0);
    data().master_clock.set_play_speed(0.0);
    refresh();
    auto* label = find<oglui::label>(compo, 50643073, oglui::type_label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_label(), c.shown);
  }
  EXPECT_TRUE(toggled(compo, 50643070));
  EXPECT_FALSE(toggled(compo, 50643071));
  EXPECT_FALSE(toggled(compo, 50643072));
  EXPECT_DOUBLE_EQ(find<oglui::slider>(compo, 50643076, oglui::type_slider)->get_value(), -2.5);
}

// Dragging a point past the other drags it along unless that one is
// locked; a locked point stays; "IT" holds the layer's clock only in free run.
TEST_F(clip_pages, the_composition_points_and_the_internal_clock_follow_their_locks) {
  auto clip = select_clip(root, 2, compo);
  refresh();
  struct point_case {
    int offset;
    bool lip;
    bool lop;
    std::int64_t to;
    std::int64_t in;
    std::int64_t out;
  };
  const std::vector<point_case> cases = {
      {50643068, false, false, 80, 80, 80},  // in past out: out follows
      {50643068, false, true, 80, 80, 50},   // out locked
      {50643068, true, false, 80, 10, 80},   // in locked: only out follows
      {50643069, false, false, 5, 5, 5},     // out before in: in follows
      {50643069, true, false, 5, 10, 5},     // in locked
  };
  for (const point_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " to " + std::to_string(c.to));
    clip->state.os = at_frame(10);
    clip->state.oe = at_frame(50);
    clip->state.lip = c.lip;
    clip->state.lop = c.lop;
    oglui::event drag = item_event(compo, c.offset, oglui::type_slider_ltc);
    drag.event_type = oglui::event_type::value_changed;
    drag.b_value = true;
    drag.d_value = static_cast<double>(c.to);
    EXPECT_TRUE(editor().oglui_callback(drag));
    EXPECT_EQ(clip->state.os.to_frames(), c.in);
    EXPECT_EQ(clip->state.oe.to_frames(), c.out);
    refresh();
    EXPECT_DOUBLE_EQ(find<oglui::slider_ltc>(compo, 50643068, oglui::type_slider_ltc)->get_value(),
                     static_cast<double>(c.in));
  }

  layer* row = root->layers[2];
  oglui::event hold = item_event(compo, 50643085, oglui::type_toggle);
  hold.b_value = true;
  clip->set_default_value(9, 0.0);
  EXPECT_TRUE(editor().oglui_callback(hold));
  EXPECT_FALSE(row->clock_paused) << "no free run: nothing";
  clip->set_default_value(9, 1.0);
  clip->values.free_run = true;
  EXPECT_TRUE(editor().oglui_callback(hold));
  EXPECT_TRUE(row->clock_paused);
  data().master_clock.set_time(at_frame(40), 0);
  refresh();
  EXPECT_TRUE(toggled(compo, 50643085)) << "IT shows the held clock while the clip plays";
}

constexpr int composer_kind = clip_kind_composer;

// "Add Source" adds a row of "no selection", "Mix" and alpha 1; with "Use
// Source Alpha" a row holds only its delete button and source combo; rows
// keep the sources' order; the clip's own layer and first layers are never
// offered; a source naming no candidate shows "no selection" and keeps its
// layer.
TEST_F(clip_pages, the_composer_rows_follow_the_sources_and_their_candidates) {
  auto clip = select_clip(screen, 2, composer_kind);
  seq->current_screen_id = screen->screen_id;
  clip->composer_.use_source_alpha = false;
  refresh();
  oglui::container* page = editor().get_kind_page(composer_kind);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->get_item_count(), 8) << "the fixed items only";

  oglui::event add = item_event(composer_kind, 50643100, oglui::type_button);
  ASSERT_FALSE(add.string_id.empty()) << "the refresh names the clip";
  add.event_type = oglui::event_type::button_pressed;
  EXPECT_TRUE(editor().oglui_callback(add));
  ASSERT_EQ(clip->composer_.source_ids.size(), 1u);
  refresh();
  ASSERT_EQ(page->get_item_count(), 9);
  auto* source = find<oglui::combo>(composer_kind, 50643101, oglui::type_combo);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->get_dropdown_max_height(), 300);
  const auto entry = [](const std::string& text, const layer* l) { return text + "=" + std::to_string(l->id); };
  EXPECT_EQ(entries(source),
            (std::vector<std::string>{"no selection=-1", entry("(Root) row 1", root->layers[1]),
                                      entry("(Root) row 2", root->layers[2]), entry("(Root) row 3", root->layers[3]),
                                      entry("screen row 1", screen->layers[1])}))
      << "neither first layers nor the clip's own";
  EXPECT_EQ(source->get_selected_id(), -1);
  EXPECT_EQ(find<oglui::combo>(composer_kind, 50644601, oglui::type_combo)->get_selected_name(), "Mix");
  EXPECT_DOUBLE_EQ(find<oglui::slider>(composer_kind, 50645101, oglui::type_slider)->get_value(), 1.0);

  // A second source, then each picks a layer through its combo.
  EXPECT_TRUE(editor().oglui_callback(add));
  refresh();
  for (const auto& [k, target] : {std::pair{0, root->layers[3]}, {1, screen->layers[1]}}) {
    oglui::event pick = item_event(composer_kind, 50643101 + k, oglui::type_combo);
    pick.i_value = target->id;
    EXPECT_TRUE(editor().oglui_callback(pick));
  }
  const std::size_t steps = undo_steps();
  refresh();
  EXPECT_EQ(find<oglui::combo>(composer_kind, 50643101, oglui::type_combo)->get_selected_id(), root->layers[3]->id);
  EXPECT_EQ(find<oglui::combo>(composer_kind, 50643102, oglui::type_combo)->get_selected_id(), screen->layers[1]->id);

  // "Use Source Alpha": each row holds the delete button and the source combo.
  oglui::event own_alpha = item_event(composer_kind, 50643052, oglui::type_toggle);
  own_alpha.b_value = true;
  EXPECT_TRUE(editor().oglui_callback(own_alpha));
  refresh();
  for (int k = 0; k < 2; ++k) {
    auto* r = oglui::as_container(find<oglui::item>(composer_kind, 50644101 + k, oglui::type_widget));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->get_item_count(), 2);
  }

  // The clip moves to the screen's first row after its header: the screen's
  // row 1 is its own layer now, so the second source names no candidate.
  screen->layers[2]->containers.clear();
  screen->layers[1]->containers.clear();
  screen->layers[1]->containers.push_back(clip);
  refresh();
  auto* second = find<oglui::combo>(composer_kind, 50643102, oglui::type_combo);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->get_item_count(), 4) << "the candidates changed: rebuilt";
  EXPECT_EQ(second->get_selected_name(), "no selection");
  EXPECT_EQ(clip->composer_.source_ids[1].id, screen->layers[1]->id) << "viewing the page changes no source";
  EXPECT_EQ(clip->composer_.source_ids[0].id, root->layers[3]->id);
  EXPECT_EQ(undo_steps(), steps + 1) << "only the toggle recorded since";
}

constexpr int screen_kind = clip_kind_master;

// The root's page hides the input and metadata boxes; a screen's lists the
// other screens but itself; the own clock's group shows only while it is
// enabled, Play and Pause follow its speed and the region list its time.
TEST_F(clip_pages, the_screen_page_shows_its_sub_sequence_and_its_own_clock) {
  // The inputs are the other screens that take content: a blocker and a
  // decorative object are left out; the names come from the scene.
  sg::primitive* floor = scene.add_primitive("floor.obj", nullptr);
  floor->set_label("floor");
  for (const auto& [label, blend, display] :
       {std::tuple{"curtain", sg::blending_blocker, sg::display_projection_surface},
        {"statue", sg::blending_use_in_blending, sg::display_decorative}}) {
    sg::primitive* p = scene.add_primitive("extra.obj", nullptr);
    p->set_label(label);
    sg::object* o = scene.get_object_primitive(p->get_id());
    ASSERT_NE(o, nullptr);
    o->blend_mode = blend;
    o->display_mode = display;
  }
  seq->update_screens();
  const sub_sequence* other = seq->find_sub_sequence_by_screen(floor->get_id());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(seq->get_sub_sequences().size(), 5u) << "root, wall, floor, curtain, statue";
  select_screen_clip(root);
  refresh();
  oglui::container* page = editor().get_kind_page(screen_kind);
  ASSERT_NE(page, nullptr);
  const auto box_shown = [&](int offset, int type) {
    oglui::item* it = find<oglui::item>(screen_kind, offset, type);
    return it != nullptr && it->get_parent() != nullptr && it->get_parent()->is_visible();
  };
  EXPECT_FALSE(box_shown(1112, oglui::type_combo)) << "the root has no input screen";
  EXPECT_FALSE(box_shown(50863202, oglui::type_label)) << "nor metadata";
  EXPECT_FALSE(find<oglui::item>(screen_kind, 1247, oglui::type_widget)->is_visible());

  select_screen_clip(screen);
  wall->set_smd("north wall");
  refresh();
  EXPECT_TRUE(box_shown(1112, oglui::type_combo));
  EXPECT_TRUE(box_shown(50863202, oglui::type_label));
  EXPECT_EQ(entries(find<oglui::combo>(screen_kind, 1112, oglui::type_combo)),
            (std::vector<std::string>{"Not Linked=-1", "floor=" + std::to_string(other->id)}))
      << "never itself, nor a blocker or a decorative object";
  EXPECT_EQ(find<oglui::label>(screen_kind, 50863202, oglui::type_label)->get_label(), "north wall");

  // Switching the own clock on shows its group, off hides it next frame.
  oglui::event on = item_event(screen_kind, 1240, oglui::type_toggle);
  on.b_value = true;
  EXPECT_TRUE(editor().oglui_callback(on));
  EXPECT_TRUE(screen->ite);
  refresh();
  EXPECT_TRUE(find<oglui::item>(screen_kind, 1247, oglui::type_widget)->is_visible());
  time_engine& clock = screen->get_time_engine();
  clock.set_play_speed(0.5);
  refresh();
  EXPECT_TRUE(toggled(screen_kind, 1242)) << "Play: any speed but 0";
  EXPECT_FALSE(toggled(screen_kind, 1243));
  EXPECT_DOUBLE_EQ(find<oglui::slider>(screen_kind, 1241, oglui::type_slider)->get_value(), 0.5);

  // The region rows: the one holding the clock's time, or, after the list
  // changed, the triggered one.
  clock.set_play_speed(0.0);
  for (const auto& [name, from] : {std::pair{"verse", 0}, {"chorus", 100}}) {
    time_region r;
    r.name = name;
    r.start = at_frame(from);
    r.duration = at_frame(100);
    root->add_time_region(r, true);
  }
  oglui::event trigger = item_event(screen_kind, 1246, oglui::type_list);
  trigger.caller_id = root->regions[1].id;
  EXPECT_TRUE(editor().oglui_callback(trigger));
  EXPECT_EQ(clock.get_current_time().to_frames(), 100) << "the clock is at the region's start";
  refresh();
  auto* regions = find<oglui::list>(screen_kind, 1246, oglui::type_list);
  ASSERT_NE(regions, nullptr);
  ASSERT_EQ(regions->get_row_count(), 2);
  EXPECT_EQ(regions->get_selected_index(), 1) << "built: the triggered region";
  clock.set_time(at_frame(50), 0);
  refresh();
  EXPECT_EQ(regions->get_selected_index(), 0) << "the region holding the clock";

  oglui::event off = on;
  off.b_value = false;
  EXPECT_TRUE(editor().oglui_callback(off));
  refresh();
  EXPECT_FALSE(find<oglui::item>(screen_kind, 1247, oglui::type_widget)->is_visible());
}

// Each Screen page edit is one "modify_screen_properties" step (a slider's
// at the start of its drag), none for a replay; undo brings back the
// resolution and the link.
TEST_F(clip_pages, the_screen_page_edits_its_sub_sequence_with_undo_steps) {
  seq->set_screen_resolution(screen->screen_id, 800, 600);
  select_screen_clip(screen);
  refresh();
  undo_manager& undo = *singleton<undo_manager>::get_instance();
  oglui::event width = item_event(screen_kind, 1109, oglui::type_slider);
  width.b_value = true;
  width.d_value = 1024;
  EXPECT_TRUE(editor().oglui_callback(width));
  width.b_value = false;
  width.d_value = 1280;
  EXPECT_TRUE(editor().oglui_callback(width));
  EXPECT_EQ(seq->get_screen_resolution(screen->screen_id).first, 1280);
  EXPECT_EQ(undo.get_undo_count(), 1u) << "a drag is one step";
  refresh();
  EXPECT_DOUBLE_EQ(find<oglui::slider>(screen_kind, 1109, oglui::type_slider)->get_value(), 1280.0);

  oglui::event link = item_event(screen_kind, 1112, oglui::type_combo);
  link.i_value = root->id;
  EXPECT_TRUE(editor().oglui_callback(link));
  EXPECT_EQ(screen->linked_id, root->id);
  oglui::event play = item_event(screen_kind, 1242, oglui::type_toggle);
  for (int click = 0; click < 2; ++click) EXPECT_TRUE(editor().oglui_callback(play));
  EXPECT_DOUBLE_EQ(screen->get_time_engine().get_play_speed(), 1.0);
  EXPECT_EQ(undo.get_undo_count(), 4u) << "each click is a step";
  oglui::event replayed = link;
  replayed.network_event = true;
  replayed.i_value = -1;
  EXPECT_TRUE(editor().oglui_callback(replayed));
  EXPECT_EQ(screen->linked_id, -1);
  EXPECT_EQ(undo.get_undo_count(), 4u) << "a replay records nothing";

  // Keys: before every clip boundary "previous key" goes to 0, "next key"
  // to the next boundary; the metadata text goes to the screen object.
  screen->layers[1]->containers.clear();
  auto clip = screen->layers[1]->create_container(screen->layers[1]->id, at_frame(40), clip_kind_media);
  clip->duration = at_frame(20);
  screen->get_time_engine().set_play_speed(0.0);
  screen->set_time(at_frame(20));
  oglui::event next = item_event(screen_kind, 1244, oglui::type_button);
  oglui::event previous = item_event(screen_kind, 1245, oglui::type_button);
  EXPECT_TRUE(editor().oglui_callback(next));
  EXPECT_EQ(screen->get_time_engine().get_current_time().to_frames(), 40);
  EXPECT_TRUE(editor().oglui_callback(next));
  EXPECT_EQ(screen->get_time_engine().get_current_time().to_frames(), 60);
  screen->set_time(at_frame(20));
  EXPECT_TRUE(editor().oglui_callback(previous));
  EXPECT_EQ(screen->get_time_engine().get_current_time().to_frames(), 0);
  oglui::event text = item_event(screen_kind, 50863202, oglui::type_label);
  text.s_value = "exit sign";
  EXPECT_TRUE(editor().oglui_callback(text));
  EXPECT_EQ(wall->get_smd(), "exit sign");

  // The own clock's "Internal Time": a drag is one step, taken at its start;
  // a "Regions Trigger" row the root does not hold is kept as the triggered
  // region and leaves the clock where it is.
  const std::size_t steps = undo.get_undo_count();
  oglui::event internal = item_event(screen_kind, 1239, oglui::type_slider_ltc);
  internal.event_type = oglui::event_type::value_changed;
  for (const auto& [start, frame] : {std::pair{true, 30.0}, {false, 35.0}, {false, 45.0}}) {
    internal.b_value = start;
    internal.d_value = frame;
    EXPECT_TRUE(editor().oglui_callback(internal));
  }
  EXPECT_EQ(screen->get_time_engine().get_current_time().to_frames(), 45);
  EXPECT_EQ(undo.get_undo_count(), steps + 1) << "the drag is one step";
  oglui::event stray = item_event(screen_kind, 1246, oglui::type_list);
  stray.event_type = oglui::event_type::selection_changed;
  stray.caller_id = 987654;
  ASSERT_EQ(root->find_region(stray.caller_id), nullptr);
  EXPECT_TRUE(editor().oglui_callback(stray));
  EXPECT_EQ(screen->triggered_region_id, 987654);
  EXPECT_EQ(screen->get_time_engine().get_current_time().to_frames(), 45) << "the clock stays";

  // Undo back to before the link and the width.
  while (undo.get_undo_count() > 0) undo.undo();
  EXPECT_EQ(seq->get_screen_resolution(screen->screen_id).first, 800);
  EXPECT_EQ(screen->linked_id, -1);
}

}  // namespace
}  // namespace oxel::show
