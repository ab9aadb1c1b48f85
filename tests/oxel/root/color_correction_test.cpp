/*
 * Tests colour corrections, the panel interface that edits them, and the histogram and hue wheel
 * helpers. Most tests give the interface shared corrections through set_target_clips and
 * set_target, or through set_target_corrections, post toolkit events whose ids count from the
 * panel's base id, and then read the same shared objects to see the edit. Applied settings are
 * read back through get_look, which is keyed by target number. The panel test also needs the
 * toolkit singleton and takes it down after the interface has gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "oxel/gl/splines/curve_interface_impl.h"
#include "oxel/gl/ui/oglui/container.h"
#include "oxel/gl/ui/oglui/label.h"
#include "oxel/gl/ui/oglui/oglui_interface.h"
#include "oxel/gl/ui/oglui/slider.h"
#include "oxel/log_level.h"
#include "oxel/panels/color_correction_hue_wheel.h"
#include "oxel/panels/color_correction_interface.h"
#include "oxel/singleton.h"
#include "oxel/undo_manager.h"
#include "tests/support/log_capture.h"

namespace oxel {
namespace {

// First id of the panel's range. Item ids are this value plus an offset, and the panel answers for
// ids from here up to, but not including, base + panel_id_count.
constexpr int base = 30000;

// Returns a shared pointer so that the test and the interface hold the same object, and edits made
// by an event show up in the test's copy of the pointer.
std::shared_ptr<color_correction> graded(int target, double saturation, const std::string& name = "") {
  auto c = std::make_shared<color_correction>(target);
  c->saturation = saturation;
  c->name = name;
  return c;
}

oglui::event preview_source_event(int value) {
  oglui::event e(oglui::type_combo, base + color_correction_interface::preview_source_offset, value);
  e.event_type = oglui::event_type::value_changed;
  return e;
}

class color_correction_test : public ::testing::Test {
 protected:
  // Event ids are matched against the base id, so it has to be set before a test posts anything.
  void SetUp() override { cc.set_base_id(base); }
  // Two selected clips' corrections, ids 7 and 8, the first the current target.
  std::pair<std::shared_ptr<color_correction>, std::shared_ptr<color_correction>> two_selected_clips() {
    const auto first = graded(0, 1.0);
    first->id = 7;
    const auto second = graded(0, 1.0);
    second->id = 8;
    cc.set_target_clips(1, {first, second});
    // The panel target is 1 while both corrections carry target 0, so their applied look is found
    // under 0. The id list {7, 8} matches the ids set above, which lets events address one clip or
    // both.
    cc.set_target(1, first, {7, 8}, "Multiple Clips Selected");
    return {first, second};
  }
  color_correction_interface cc;
};

}  // namespace

TEST(color_correction, a_new_correction_changes_nothing_and_copies_keep_their_identity) {
  color_correction source(3);
  EXPECT_EQ(source.target, 3);
  EXPECT_EQ(source.id, -1);
  // Saturation, gain and output white are neutral at 1, not at 0.
  EXPECT_EQ(source.saturation, 1.0);
  EXPECT_EQ(source.gain_g, 1.0);
  EXPECT_EQ(source.output_white_level, 1.0);
  EXPECT_TRUE(source.curve.control_points.empty());

  source.name = "warm";
  source.id = 8;
  source.gamma_r = 1.4;
  source.invert_b = true;
  source.curve.add_control_point({0.5, 0.6});
  color_correction copy(5);
  copy.name = "mine";
  copy.id = 2;
  // Settings and curve come across, but the name, target and id stay: "mine", 5 and 2 are not
  // replaced by "warm", 3 and 8.
  copy.copy_settings_from(source);
  EXPECT_EQ(copy.name, "mine");
  EXPECT_EQ(copy.target, 5);
  EXPECT_EQ(copy.id, 2);
  EXPECT_EQ(copy.gamma_r, 1.4);
  EXPECT_TRUE(copy.invert_b);
  ASSERT_EQ(copy.curve.control_points.size(), 1u);
}

TEST_F(color_correction_test, interface_is_undoable_under_its_own_name) {
  EXPECT_EQ(cc.get_name(), "Color Correction");
  EXPECT_TRUE(cc.is_undo_enabled());
  const auto names = singleton<undo_manager>::get_instance()->get_object_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "Color Correction"), names.end());
  EXPECT_EQ(cc.get_current_target(), 1);
  EXPECT_EQ(cc.get_current_correction(), nullptr);
  EXPECT_EQ(cc.get_next_id(), -1);
}

TEST_F(color_correction_test, preview_source_follows_its_panel_item_until_cleared) {
  EXPECT_EQ(cc.get_preview_source_mode(), 0);
  EXPECT_TRUE(cc.oglui_callback(preview_source_event(1)));
  EXPECT_EQ(cc.get_preview_source_mode(), 1);
  EXPECT_TRUE(cc.oglui_callback(oglui::event(oglui::type_combo, base + 61, 0))) << "an id of the panel's range";
  // base - 1 and base + panel_id_count are the nearest ids outside the range on either side; both
  // must be refused so that other panels can handle them.
  EXPECT_FALSE(cc.oglui_callback(oglui::event(oglui::type_combo, base - 1, 0)));
  EXPECT_FALSE(cc.oglui_callback(oglui::event(oglui::type_combo, base + color_correction_interface::panel_id_count, 0)));
  EXPECT_EQ(cc.get_preview_source_mode(), 1);
  cc.clear();
  EXPECT_EQ(cc.get_preview_source_mode(), 0);
}

TEST_F(color_correction_test, stored_corrections_lend_their_settings_but_not_their_identity) {
  color_correction look(4);
  look.saturation = 0.2;
  look.name = "grey";
  cc.store_correction(look, 12);
  const auto& stored = *cc.get_stored_corrections().at(12);
  // The stored copy takes its key as its id and target 0 in place of the look's 4.
  EXPECT_EQ(stored.id, 12);
  EXPECT_EQ(stored.target, 0);
  EXPECT_EQ(stored.saturation, 0.2);

  color_correction clip(6);
  clip.name = "clip";
  clip.id = 40;
  ASSERT_TRUE(cc.apply_stored_correction(12, clip));
  EXPECT_EQ(clip.saturation, 0.2);
  EXPECT_EQ(clip.name, "clip");
  EXPECT_EQ(clip.target, 6);
  EXPECT_EQ(clip.id, 40);
  // Applying also publishes the result as the look of the clip's own target, 6, with the new
  // saturation.
  ASSERT_NE(cc.get_look(6), nullptr);
  EXPECT_EQ(cc.get_look(6)->correction->saturation, 0.2);

  // Storing again keeps the stored correction's name.
  cc.store_correction(look, 12);
  color_correction renamed(0);
  renamed.saturation = 0.9;
  cc.store_correction(renamed, 12);
  EXPECT_EQ(cc.get_stored_corrections().at(12)->saturation, 0.9);
  // An unknown key is refused. The clip still reads 0.2 although entry 12 now holds 0.9, so
  // storing again does not reach clips that took the earlier settings.
  EXPECT_FALSE(cc.apply_stored_correction(99, clip));
  EXPECT_EQ(clip.saturation, 0.2);
}

TEST_F(color_correction_test, corrections_of_the_current_target_make_the_given_one_current) {
  const auto first = graded(1, 0.5);
  cc.set_target_corrections(1, "Layers", {first}, first);
  EXPECT_EQ(cc.get_target_name(1), "Layers");
  EXPECT_EQ(cc.get_current_correction(), first);
  // The revision makes refreshes visible: it stands at 1 after this change and must still be 1
  // after the same list is set again.
  EXPECT_EQ(cc.get_panel_revision(), 1u);
  ASSERT_NE(cc.get_look(1), nullptr);
  EXPECT_EQ(cc.get_look(1)->correction->saturation, 0.5);

  cc.set_target_corrections(1, "Layers", {first}, first);  // unchanged: no refresh
  EXPECT_EQ(cc.get_panel_revision(), 1u);

  const auto other = graded(2, 0.1);
  cc.set_target_corrections(2, "Outputs", {other}, other);  // not the current target
  EXPECT_EQ(cc.get_current_correction(), first);
  // Another target's corrections and name are recorded, but no look is published for it and the
  // current correction stays.
  EXPECT_EQ(cc.get_target_corrections(2).size(), 1u);
  EXPECT_EQ(cc.get_target_name(2), "Outputs");
  EXPECT_EQ(cc.get_look(2), nullptr);
}

TEST_F(color_correction_test, hue_wheels_show_the_current_corrections_hues) {
  const int shadows = base + color_correction_interface::shadows_wheel_offset;
  const int midtones = base + color_correction_interface::midtones_wheel_offset;
  const int highlights = base + color_correction_interface::highlights_wheel_offset;
  // Without a current correction a wheel has no hue to show and reads 0.
  EXPECT_EQ(cc.get_wheel_hue(shadows), 0.0);
  auto current = graded(1, 1.0);
  current->shadows_hue = 30;
  current->midtones_hue = 150;
  current->highlights_hue = 270;
  cc.set_target_corrections(1, "Layers", {current}, current);
  EXPECT_EQ(cc.get_wheel_hue(shadows), 30.0);
  EXPECT_EQ(cc.get_wheel_hue(midtones), 150.0);
  EXPECT_EQ(cc.get_wheel_hue(highlights), 270.0);
  // An id in the panel's range that belongs to none of the three wheels also reads 0.
  EXPECT_EQ(cc.get_wheel_hue(base + 18), 0.0);
}

// The panel's slider of a setting, as it posts a drag step.
oglui::event slider_event(int slot, double value) {
  oglui::event e(oglui::type_slider, base + color_correction_interface::slot_item_offset + slot, 0);
  e.event_type = oglui::event_type::value_changed;
  e.value_type = oglui::value_type::none;
  // The value travels in d_value alone; the switch test sets value_type to boolean when it wants
  // b_value read instead.
  e.d_value = value;
  return e;
}

// A slider edits the setting of every clip the panel corrects (the selected
// clips), and applies the changed corrections; a correction id narrows it
// to that clip's.
TEST_F(color_correction_test, a_slider_sets_its_setting_on_every_corrected_clip) {
  const auto [first, second] = two_selected_clips();
  struct setting_case {
    int slot;
    double value;
    // A pointer to member lets one loop check which field a slot edits, such as slot 3 for
    // brightness and slot 9 for gain_g.
    double color_correction::*field;
  };
  const setting_case cases[] = {{3, 0.4, &color_correction::brightness}, {4, -0.2, &color_correction::contrast},
                                {5, 1.5, &color_correction::gamma_r},    {7, 0.6, &color_correction::gamma_b},
                                {0, 90.0, &color_correction::hue},       {9, 1.8, &color_correction::gain_g}};
  for (const setting_case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_TRUE(cc.oglui_callback(slider_event(c.slot, c.value)));
    // The slot takes the event as its float auto parameter does.
    EXPECT_FLOAT_EQ((*first).*c.field, c.value);
    EXPECT_FLOAT_EQ((*second).*c.field, c.value);
    oglui::event read;
    // Reads the slot back through the interface, so the slot-to-field mapping is checked in both
    // directions.
    cc.read_parameter_event(*second, c.slot, read);
    EXPECT_FLOAT_EQ(read.d_value, c.value);
  }
  ASSERT_NE(cc.get_look(0), nullptr);
  EXPECT_FLOAT_EQ(cc.get_look(0)->correction->gain_g, 1.8) << "applied";

  // Id 8 narrows the edit to the second clip, leaving 0.4 on the first. Below, -1 means all clips,
  // but the slot equals the slot count, one past the last valid index, so nothing changes.
  cc.apply_parameter_event(8, 3, slider_event(3, 0.9), true, 0);
  EXPECT_FLOAT_EQ(second->brightness, 0.9);
  EXPECT_FLOAT_EQ(first->brightness, 0.4) << "the other clip's correction is left alone";
  cc.apply_parameter_event(-1, color_correction_interface::auto_parameter_slot_count, slider_event(3, 0.1), true, 0);
  EXPECT_FLOAT_EQ(first->brightness, 0.4) << "no such setting";
}

TEST(color_correction_interface_ids, an_id_list_gives_its_numbers_in_order) {
  struct id_case {
    const char* text;
    std::vector<std::int32_t> ids;
  };
  // Repeated, leading and trailing blanks are skipped, but a word that is not a number still takes
  // a place: "2 clip 8" gives 2, 0, 8.
  const id_case cases[] = {{"7 12 -3", {7, 12, -3}},
                           {"", {}},
                           {"5", {5}},
                           {" 4  9 ", {4, 9}},
                           {"2 clip 8", {2, 0, 8}}};
  for (const id_case& c : cases)
    EXPECT_EQ(color_correction_interface::parse_id_list(c.text), c.ids) << '"' << c.text << '"';
}

// A slot slider's event reaches the corrections whose ids its string id
// lists, all the panel edits when it lists none; the panel writes the
// current target's ids into its sliders.
TEST_F(color_correction_test, a_slider_event_edits_the_corrections_its_string_id_names) {
  const auto [first, second] = two_selected_clips();
  struct route_case {
    const char* string_id;
    double value;
    double first_brightness;
    double second_brightness;
  };
  // The rows run in order on the same two clips, so values carry over: the empty list sets both to
  // 0.2, then "7 7" raises the first to 0.6 and leaves the second at 0.2. A repeated id does no
  // harm.
  const route_case cases[] = {{"8", 0.3, 0.0, 0.3}, {"7 8", 0.5, 0.5, 0.5}, {"", 0.2, 0.2, 0.2}, {"7 7", 0.6, 0.6, 0.2}};
  for (const route_case& c : cases) {
    SCOPED_TRACE(c.string_id);
    oglui::event e = slider_event(3, c.value);
    e.string_id = c.string_id;
    EXPECT_TRUE(cc.route_parameter_event(e));
    EXPECT_FLOAT_EQ(first->brightness, c.first_brightness);
    EXPECT_FLOAT_EQ(second->brightness, c.second_brightness);
  }
  // Goes through oglui_callback, which has to work out slot 4 from the item id and then honour the
  // id list, so only clip 7 changes.
  oglui::event contrast = slider_event(4, -0.4);
  contrast.string_id = "7";
  EXPECT_TRUE(cc.oglui_callback(contrast));
  EXPECT_FLOAT_EQ(first->contrast, -0.4) << "the slot is the item's offset past the slots";
  EXPECT_FLOAT_EQ(second->contrast, 0.0);
  // A list that names no known clip is not treated like an empty list: the event is refused and
  // the first clip keeps the 0.6 of the last row.
  oglui::event nobody = slider_event(3, 0.9);
  nobody.string_id = "99";
  EXPECT_FALSE(cc.route_parameter_event(nobody));
  EXPECT_FLOAT_EQ(first->brightness, 0.6);
}

// The inversion switches (slots 11-13) are bool parameters: a slider's real
// or a boolean event switches them, and a value query fills every field.
TEST_F(color_correction_test, a_switch_slot_takes_reals_and_booleans_and_reads_back_in_every_field) {
  const auto clip = graded(0, 1.0);
  clip->id = 4;
  cc.set_target_clips(1, {clip});
  cc.set_target(1, clip, {4}, "Clip");
  // A real above one half switches on, so 0.8 sets invert_g; invert_r is checked to show that the
  // neighbouring slot is untouched.
  cc.apply_parameter_event(-1, 12, slider_event(12, 0.8), true, 0);
  EXPECT_TRUE(clip->invert_g);
  EXPECT_FALSE(clip->invert_r);
  oglui::event read;
  cc.read_parameter_event(*clip, 12, read);
  // The switch is reported as 1.0, 1 and true together, so a reader can use whichever field suits
  // its widget.
  EXPECT_EQ(read.d_value, 1.0);
  EXPECT_EQ(read.i_value, 1);
  EXPECT_TRUE(read.b_value);
  // The real says on and the flag says off. The result tells which one was read.
  oglui::event off = slider_event(12, 1.0);
  off.value_type = oglui::value_type::boolean;
  off.b_value = false;
  cc.apply_parameter_event(4, 12, off, true, 0);
  EXPECT_FALSE(clip->invert_g) << "a boolean event is read from its flag";
  cc.apply_parameter_event(-1, 13, slider_event(13, 0.3), true, 0);
  EXPECT_FALSE(clip->invert_b) << "at or below one half a switch is off";
}

// The curve editor's edit gives the chosen channel (the master curve first)
// of every corrected clip its points, sorted and kept in the unit square.
TEST_F(color_correction_test, the_curve_editor_sets_the_chosen_channels_curve_of_every_corrected_clip) {
  const auto first = graded(0, 1.0);
  const auto second = graded(0, 1.0);
  cc.set_target_clips(1, {first, second});
  // The id list is empty and the corrections keep their default ids, so the edit has to reach both
  // clips through the list of target clips.
  cc.set_target(1, first, {}, "clips");
  oglui::event channel(oglui::type_combo, base + color_correction_interface::curve_channel_offset, 0);
  channel.value_type = oglui::value_type::integer;
  channel.i_value = color_curves::green;
  // The choice of channel is remembered by the interface and decides where a later curve event
  // goes, so this event has to come before the edit.
  cc.oglui_callback(channel);

  gl::splines::curve_interface edited;
  // The points are out of order and one lies above the square: the clips must end up with (0, 0),
  // (0.5, 0.8), (1, 1).
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 1.2}, {0.5, 0.8}}) edited.add_control_point({x, y});
  std::ostringstream text;
  // A curve reaches the interface as XML text in the event's s_value, so the test writes one the
  // same way.
  edited.write_xml(text);
  oglui::event change(oglui::type_color_curves_editor, base + color_correction_interface::curve_editor_offset, 0);
  change.s_value = text.str();
  cc.oglui_callback(change);
  for (const auto& c : {first, second}) {
    const color_curves::curve& green = c->curves.curves[color_curves::green];
    ASSERT_EQ(green.size(), 3u);
    EXPECT_EQ(green[1][0], 0.5);
    EXPECT_EQ(green[1][1], 0.8);
    EXPECT_EQ(green[2][1], 1.0) << "kept in the unit square";
    EXPECT_FALSE(c->curves.is_identity);
    // The lookup has four bytes an entry, so this is the green byte of entry 128. A curve through
    // (0.5, 0.8) gives about 0.8 * 255 = 204 there, while an unchanged one gives about 128; 160
    // separates the two.
    EXPECT_GT(c->curves.lookup_picture.data()[4 * 128 + 1], 160) << "the lookup follows the curve";
    EXPECT_EQ(c->curves.curves[color_curves::master].size(), 2u) << "the other channels stay";
  }
  oglui::event broken = change;
  broken.s_value = "<nothing/>";
  cc.oglui_callback(broken);
  EXPECT_EQ(first->curves.curves[color_curves::green].size(), 3u) << "a text without a curve changes nothing";
}

// The panel built in the toolkit shows the current correction's settings
// and its target's name; without a target its sliders are disabled.
TEST(color_correction_panel, shows_the_current_corrections_settings_and_target) {
  oglui::oglui_interface* ui = singleton<oglui::oglui_interface>::get_instance();
  {
    // The inner scope ends the interface before the toolkit singleton is destroyed below.
    color_correction_interface cc;
    cc.fill_oglui(base);
    oglui::container* window = ui->get_container(base, oglui::type_widget);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->get_label(), "Color Correction");
    const auto slider_of = [&](int slot) {
      // The cast gives null both for a missing item and for one of another class, so the assertion
      // on the slots below covers either case.
      return dynamic_cast<oglui::slider*>(
          window->find_item(base + color_correction_interface::slot_item_offset + slot, oglui::type_slider));
    };
    for (int slot : {0, 3, 4, 5, 6, 7, 8, 9, 10}) ASSERT_NE(slider_of(slot), nullptr) << slot;
    EXPECT_FALSE(slider_of(3)->is_enabled()) << "no target yet";

    const auto clip = graded(0, 1.0);
    clip->brightness = 0.25;
    clip->gain_b = 1.5;
    cc.set_target(1, clip, {4, 11}, "Clip A");
    EXPECT_TRUE(slider_of(3)->is_enabled());
    // The ids are written separated by blanks, the form parse_id_list reads, so an event from this
    // slider finds its way back to clips 4 and 11.
    EXPECT_EQ(slider_of(3)->get_string_id(), "4 11") << "the target's ids";
    EXPECT_EQ(slider_of(10)->get_string_id(), "4 11");
    // 0.25 and 1.5 are exact in binary floating point, so exact comparison holds even if a value
    // passes through a float.
    EXPECT_EQ(slider_of(3)->get_value(), 0.25);
    EXPECT_EQ(slider_of(10)->get_value(), 1.5);
    auto* target = dynamic_cast<oglui::label*>(
        window->find_item(base + color_correction_interface::target_label_offset, oglui::type_label));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->get_label(), "Clip A");
    // The window is taken out while both the toolkit and the interface still exist.
    ui->remove_container(window, true);
  }
  singleton<oglui::oglui_interface>::destroy_instance();
}

TEST(color_histogram, release_twice_leaves_null_buffers_and_zero_sizes) {
  color_histogram h;
  h.allocate();
  h.buffers[2][255] = 7;
  h.sizes = {1, 2, 3};
  // Allocating again resets the sizes to zero but leaves the counts in buffers that already exist,
  // so the 7 survives.
  h.allocate();  // buffers already there keep their counts
  EXPECT_EQ(h.buffers[2][255], 7u);
  EXPECT_EQ(h.sizes, (std::array<std::uint64_t, 3>{0, 0, 0}));
  // The second round releases buffers that are already null and must have no further effect.
  for (int round = 0; round < 2; ++round) {
    h.release();
    for (const auto& buffer : h.buffers) EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(h.sizes, (std::array<std::uint64_t, 3>{0, 0, 0}));
  }
  h.allocate();
  for (const auto& buffer : h.buffers) {
    ASSERT_NE(buffer, nullptr);
    // Buffers made after a release start from zero; the 7 written earlier must not reappear.
    for (int i = 0; i < color_histogram::bin_count; ++i) ASSERT_EQ(buffer[i], 0u);
  }
}

TEST(hue_wheel, ring_closes_exactly_on_its_first_two_vertices) {
  const hue_wheel wheel = hue_wheel::make(10, 20, 100, 0, 0.5f);
  // The ring alternates outer and inner vertices: 360 / 4 = 90 steps make 180 vertices, and one
  // more pair closes it, giving 182.
  ASSERT_EQ(wheel.ring.size(), 182u);
  const auto& first = wheel.ring[0];
  const auto& second = wheel.ring[1];
  const auto& closing = wheel.ring[180];
  const auto& closing_inner = wheel.ring[181];
  // Compared exactly, not within a tolerance: a closing pair recomputed at 360 degrees could
  // differ by rounding and leave a seam in the ring.
  EXPECT_EQ(closing.x, first.x);
  EXPECT_EQ(closing.y, first.y);
  EXPECT_EQ(closing_inner.x, second.x);
  EXPECT_EQ(closing_inner.y, second.y);
  for (const auto* v : {&first, &second, &closing, &closing_inner}) {
    EXPECT_EQ(v->r, 1.0f);
    EXPECT_EQ(v->g, 0.0f);
    EXPECT_EQ(v->b, 0.0f);
    EXPECT_EQ(v->a, 0.5f);
  }
}

TEST(hue_wheel, hues_run_from_the_top_towards_the_left) {
  // Item at (10, 20), 100 across: centre (60, 70), radii 50 and 40.
  const hue_wheel wheel = hue_wheel::make(10, 20, 100, 90, 1.0f);
  EXPECT_FLOAT_EQ(wheel.ring[0].x, 60.0f);
  // Hue 0 sits at the top: 70 + 50 = 120 on the outer edge and 70 + 40 = 110 on the inner one.
  EXPECT_FLOAT_EQ(wheel.ring[0].y, 120.0f);
  EXPECT_FLOAT_EQ(wheel.ring[1].y, 110.0f);
  // The integer division gives 90 / 4 = 22 steps, hence 88 degrees and vertex 44. Its x is 60 - 50
  // * sin(88°), about 10.03, so the bound is 11 and not exactly 10.
  const auto& quarter = wheel.ring[2 * (90 / hue_wheel::step_degrees)];  // 88 degrees
  EXPECT_LT(quarter.x, 11.0f);
  // 120 / 4 = 30 steps lands exactly on the hue of pure green, at vertex 60.
  const auto& green = wheel.ring[2 * (120 / hue_wheel::step_degrees)];
  EXPECT_NEAR(green.r, 0.0f, 1e-6);
  EXPECT_NEAR(green.g, 1.0f, 1e-6);
  EXPECT_NEAR(green.b, 0.0f, 1e-6);
  // The white mark at 90 degrees lies on the left, from the rim inwards.
  EXPECT_NEAR(wheel.mark[0].x, 10.0f, 1e-4);
  EXPECT_NEAR(wheel.mark[0].y, 70.0f, 1e-4);
  EXPECT_NEAR(wheel.mark[1].x, 20.0f, 1e-4);
  // With channels of at most 1, a sum of 3 means all three are full, which is white.
  EXPECT_EQ(wheel.mark[0].r + wheel.mark[0].g + wheel.mark[0].b, 3.0f);
}

TEST(hue_wheel, saturated_colours_at_the_primaries_and_between) {
  const struct {
    double hue;
    std::array<float, 3> rgb;
  } cases[] = {
      {0.0, {1, 0, 0}}, {1.0 / 6, {1, 1, 0}}, {0.5, {0, 1, 1}}, {2.0 / 3, {0, 0, 1}},
      {1.0 / 12, {1, 0.5f, 0}}, {1.0, {1, 0, 0}}, {-1.0 / 3, {0, 0, 1}},
  };
  // Hues are fractions of a full turn: 1/6 is 60 degrees, yellow, and 1/12 lies halfway from red
  // to yellow, so green is 0.5. Values outside one turn wrap round: 1.0 is red again and -1/3
  // equals 2/3, blue.
  for (const auto& c : cases) {
    const auto rgb = get_saturated_hue_color(c.hue);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[static_cast<std::size_t>(k)], c.rgb[static_cast<std::size_t>(k)], 1e-6) << c.hue;
  }
}

}  // namespace oxel

namespace oxel {

TEST(color_correction_interface_clips, a_clip_copy_is_equal_but_separate_and_carries_its_owner) {
  color_correction_interface cci;
  auto original = cci.make_clip_correction();
  original->name = "warm";
  original->saturation = 1.4;
  color_correction_interface::set_correction_owner(*original, 42);
  EXPECT_EQ(original->id, 42);

  // A master curve edited without its flag brought up to date: the copy's is.
  original->curves.curves[color_curves::master] = {{0.0, 0.2}, {1.0, 1.0}};
  // Confirms that writing the points directly leaves the flag stale; otherwise the check on the
  // copy's flag would prove nothing.
  ASSERT_TRUE(original->curves.is_identity);

  // Opened before the first copy, so the test can show that a valid copy logs nothing and that the
  // null source accounts for the single message.
  const test::log_capture log;
  auto copy = cci.create_cc(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), original.get());
  EXPECT_EQ(copy->name, "warm");
  EXPECT_DOUBLE_EQ(copy->saturation, 1.4);
  // The points are equal, while the flag and lookup of the copy are brought up to date with them.
  EXPECT_EQ(copy->curves.curves, original->curves.curves);
  EXPECT_FALSE(copy->curves.is_identity);
  // Pixel 0 of the lookup picture: the master curve (channel 3) lifted to 0.2 x 255.
  EXPECT_NEAR(copy->curves.lookup_picture.data()[3], 51, 1);
  // Channel 0 still follows its untouched curve and starts at 0, so the lift to 0.2 shows in the
  // master channel alone.
  EXPECT_EQ(copy->curves.lookup_picture.data()[0], 0);
  color_correction_interface::set_correction_owner(*copy, 43);
  copy->saturation = 0.5;
  // Clearing a curve of the copy must leave the original's two points in place, so the curves are
  // held separately, not shared.
  copy->curves.curves[color_curves::red].clear();
  EXPECT_EQ(original->id, 42);
  EXPECT_DOUBLE_EQ(original->saturation, 1.4);
  EXPECT_EQ(original->curves.curves[color_curves::red].size(), 2u);
  EXPECT_TRUE(log.messages().empty());

  EXPECT_EQ(cci.create_cc(nullptr), nullptr);
  const auto messages = log.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].level, WARNING);
  EXPECT_EQ(messages[0].text, "color_correction_interface::create_cc : Invalid CC.");
  EXPECT_NE(messages[0].channel.find("color.correction"), std::string::npos) << messages[0].channel;
}

TEST(color_correction_interface_clips, every_copy_joins_the_live_corrections_until_its_clip_drops_it) {
  color_correction_interface cci;
  auto original = cci.make_clip_correction();
  EXPECT_TRUE(cci.get_live_corrections().empty()) << "a new clip correction is no copy";
  auto first = cci.create_cc(original);
  auto second = cci.create_cc(first);
  // A copy of a copy joins as well, and the corrections are listed in the order they were made.
  EXPECT_EQ(cci.get_live_corrections(), (std::vector<std::shared_ptr<color_correction>>{first, second}));
  EXPECT_EQ(cci.create_cc(nullptr), nullptr);
  EXPECT_EQ(cci.get_live_corrections().size(), 2u) << "no source, nothing joins";

  // The set does not keep a dropped copy alive.
  const std::weak_ptr<color_correction> dropped = first;
  first.reset();
  // The test held the last owning pointer, so the copy ends at once; an owning pointer inside the
  // interface would keep it alive here.
  EXPECT_TRUE(dropped.expired());
  auto third = cci.create_cc(original);
  // The expired entry is left out of the list, and the remaining copies keep their order.
  EXPECT_EQ(cci.get_live_corrections(), (std::vector<std::shared_ptr<color_correction>>{second, third}));
}

TEST(color_correction_interface_clips, the_preview_source_is_the_texture_last_set) {
  color_correction_interface cci;
  EXPECT_EQ(cci.get_preview_source(), nullptr);
  gl::texture_rectangle picture;
  // The interface is given the address of a local, so it must neither own nor delete the texture.
  // The picture is destroyed before cci, and the pointer is set back to null before that happens.
  cci.set_preview_source(&picture);
  EXPECT_EQ(cci.get_preview_source(), &picture);
  cci.set_preview_source(nullptr);
  EXPECT_EQ(cci.get_preview_source(), nullptr);
}

}  // namespace oxel
