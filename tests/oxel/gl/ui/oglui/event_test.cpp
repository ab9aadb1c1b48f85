/*
 * Checks event as a value: which fields each constructor fills, what a default one holds, and that
 * copying and assigning clone the undo and redo tree instead of sharing it. The copy tests build
 * on three_levels, whose innermost i_value of 5 shows whether the deepest level survived. A table
 * at the end covers the text for event type numbers.
 */
#include "oxel/gl/ui/oglui/event.h"

#include <gtest/gtest.h>

namespace oxel::oglui {
namespace {

TEST(event_record, typed_constructors_fill_the_matching_value_fields) {
  const event plain(4, 9);
  EXPECT_EQ(plain.type, 4);
  EXPECT_EQ(plain.id, 9);
  EXPECT_EQ(plain.value_type, value_type::real);
  EXPECT_EQ(plain.event_type, -1);

  // The literal's type picks the constructor. 7 also sets d_value to 7.0, and true sets i_value
  // and d_value to 1, but 2.5 leaves i_value at 0 instead of truncating to 2.
  const event whole(4, 9, 7);
  EXPECT_EQ(whole.value_type, value_type::integer);
  EXPECT_EQ(whole.i_value, 7);
  EXPECT_DOUBLE_EQ(whole.d_value, 7.0);

  const event real(4, 9, 2.5);
  EXPECT_EQ(real.value_type, value_type::real);
  EXPECT_DOUBLE_EQ(real.d_value, 2.5);
  EXPECT_EQ(real.i_value, 0);

  const event flag(4, 9, true);
  EXPECT_EQ(flag.value_type, value_type::boolean);
  EXPECT_TRUE(flag.b_value);
  EXPECT_EQ(flag.i_value, 1);
  EXPECT_DOUBLE_EQ(flag.d_value, 1.0);
}

TEST(event_record, defaults_mark_every_field_unset) {
  const event e;
  EXPECT_EQ(e.type, 0);
  EXPECT_EQ(e.id, -1);
  EXPECT_EQ(e.caller_id, -1);
  EXPECT_EQ(e.mouse_state, -1);
  EXPECT_DOUBLE_EQ(e.a_data, -1.0);
  EXPECT_DOUBLE_EQ(e.d_data, -1.0);
  EXPECT_EQ(e.value_type, 0);
  EXPECT_FALSE(e.undo_event);
  EXPECT_FALSE(e.redo_event);
}

// An event whose undo sub-event has a sub-event of its own: three levels.
event three_levels() {
  event top(3, 1, true);
  top.undo_event = std::make_unique<event>(3, 1, false);
  top.undo_event->undo_event = std::make_unique<event>(3, 1, 5);
  top.redo_event = std::make_unique<event>(3, 1, true);
  return top;
}

TEST(event_record, a_copy_owns_copies_of_every_level) {
  // Held by pointer so that the source can be destroyed below while the copy lives on.
  auto source = std::make_unique<event>(three_levels());
  event copy(*source);
  ASSERT_TRUE(copy.undo_event && copy.undo_event->undo_event && copy.redo_event);
  EXPECT_NE(copy.undo_event.get(), source->undo_event.get());
  EXPECT_NE(copy.undo_event->undo_event.get(), source->undo_event->undo_event.get());
  EXPECT_EQ(copy.undo_event->undo_event->i_value, 5);
  {
    // Ends with this block; sub-events shared with the source would be freed here.
    event doomed(*source);
  }
  EXPECT_EQ(source->undo_event->undo_event->i_value, 5) << "destroying a copy leaves the source whole";
  source.reset();
  EXPECT_EQ(copy.undo_event->undo_event->i_value, 5) << "and the other way round";
}

TEST(event_record, assignment_replaces_the_sub_events) {
  event target = three_levels();
  const event bare(1, 2);
  // bare has no sub-events, so the old ones must be dropped, not kept or merged.
  target = bare;
  EXPECT_FALSE(target.undo_event);
  EXPECT_FALSE(target.redo_event);
  EXPECT_EQ(target.id, 2);

  target = three_levels();
  ASSERT_TRUE(target.undo_event);
  EXPECT_FALSE(target.undo_event->b_value);
}

TEST(event_record, assigning_an_event_its_own_sub_event_is_safe) {
  event e = three_levels();
  // The right side is owned by the left, so freeing the old sub-events before copying would
  // destroy the source halfway. Afterwards e is the former middle level, with the 5 as its undo
  // event.
  e = *e.undo_event;
  EXPECT_FALSE(e.b_value);
  ASSERT_TRUE(e.undo_event);
  EXPECT_EQ(e.undo_event->i_value, 5);
  const event& same = e;  // through a reference: a plain "e = e" draws a warning
  e = same;
  EXPECT_EQ(e.undo_event->i_value, 5);
}

struct name_case {
  int type;
  const char* name;
};

class event_type_name : public ::testing::TestWithParam<name_case> {};

TEST_P(event_type_name, is_the_mapping_display_text) {
  EXPECT_EQ(mapping::get_event_type_name(GetParam().type), GetParam().name);
}

// The numbering has gaps: 34 to 41 and 43 have no name although 42 does, so a range check cannot
// replace the lookup.
INSTANTIATE_TEST_SUITE_P(
    table, event_type_name,
    ::testing::Values(name_case{0, "Button Pressed Event"}, name_case{12, "Value Changed Event"},
                      name_case{16, "Delete Selection Event"}, name_case{33, "Auto Value Event"},
                      name_case{42, "Fold Event"}, name_case{15, "Invalid Event Type"},
                      name_case{34, "Invalid Event Type"}, name_case{35, "Invalid Event Type"},
                      name_case{36, "Invalid Event Type"}, name_case{37, "Invalid Event Type"},
                      name_case{38, "Invalid Event Type"}, name_case{39, "Invalid Event Type"},
                      name_case{40, "Invalid Event Type"}, name_case{41, "Invalid Event Type"},
                      name_case{43, "Invalid Event Type"}, name_case{-1, "Invalid Event Type"}));

}  // namespace
}  // namespace oxel::oglui
